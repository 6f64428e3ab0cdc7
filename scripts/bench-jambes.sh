#!/usr/bin/env bash
# The legs beside a newcomer every 2 s (bench_attaques' BM_Jambes/a..f) for
# one or more relay builds, paired and alternated: each run takes every leg
# once per relay, the relays' order turned round from one run to the next,
# so that a machine that gets busier weighs on both alike. Prints each
# leg's figures per relay and run, then keeps the JSON in the folder named
# at the end.
#   scripts/bench-jambes.sh [-n RUNS] [-r NAME=RELAY ...] [LEGS]
# RUNS: 2 by default. RELAY: a relay program, or a build folder holding
# relay/sorv-relay; without -r, this build's relay alone ("this"). LEGS:
# among a b c d e f (all by default), e.g. "a d". The benchmark program and
# the main-server peer are this build's (BUILD_DIR, build/release by
# default) whatever the relay. The relay runs on RELAY_CPUS (6,7), the rest
# on BENCH_CPUS (4,5). Extra options for bench_attaques in BENCH_ARGS (a
# quick run: BENCH_ARGS="--legs=3,1000,4096,8 --legs-readers=2
# --leg-flood=20,8,524288").
set -euo pipefail
cd "$(dirname "$0")/.."

runs=2
noms=()
relais=()
while getopts "n:r:" o; do
  case "$o" in
  n) runs="$OPTARG" ;;
  r)
    noms+=("${OPTARG%%=*}")
    relais+=("${OPTARG#*=}")
    ;;
  *)
    sed -n '2,17p' "$0" >&2
    exit 2
    ;;
  esac
done
shift $((OPTIND - 1))
legs="${*:-a b c d e f}"
build="${BUILD_DIR:-build/release}"
bench="$build/bench/bench_attaques"
if [ ! -x "$bench" ]; then
  echo "$bench missing: build a Release tree with -DSORV_BENCH=ON first" >&2
  exit 2
fi
if [ ${#relais[@]} -eq 0 ]; then
  noms=(this)
  relais=("$build")
fi

out="$(mktemp -d "${TMPDIR:-/tmp}/bench-jambes.XXXXXX")"
# Each relay through a wrapper that pins it (the relay keeps its process).
for i in "${!relais[@]}"; do
  r="${relais[$i]}"
  [ -d "$r" ] && r="$r/relay/sorv-relay"
  r="$(readlink -f "$r")"
  if [ ! -x "$r" ]; then
    echo "relay ${noms[$i]}: $r is not a program" >&2
    exit 2
  fi
  printf '#!/bin/sh\nexec taskset -c %s %s "$@"\n' "${RELAY_CPUS:-6,7}" "$r" >"$out/relais-${noms[$i]}.sh"
  chmod +x "$out/relais-${noms[$i]}.sh"
  echo "${noms[$i]}: $r" >&2
done

for run in $(seq 1 "$runs"); do
  for leg in $legs; do
    ordre=("${!noms[@]}")
    # Every other run, the relays in the other order.
    if [ $((run % 2)) -eq 0 ]; then
      inverse=()
      for ((k = ${#ordre[@]} - 1; k >= 0; k--)); do inverse+=("${ordre[$k]}"); done
      ordre=("${inverse[@]}")
    fi
    for i in "${ordre[@]}"; do
      nom="${noms[$i]}"
      echo "run $run/$runs, leg $leg, $nom ($(date -u +%H:%M:%S), load $(cut -d' ' -f1 /proc/loadavg))" >&2
      # shellcheck disable=SC2086
      SORV_BANC_RELAIS="$out/relais-$nom.sh" taskset -c "${BENCH_CPUS:-4,5}" "$bench" ${BENCH_ARGS:-} \
        --benchmark_filter="^BM_Jambes/$leg/" --benchmark_out="$out/$leg-$nom-$run.json" \
        --benchmark_out_format=json >"$out/$leg-$nom-$run.txt" 2>&1 || true
    done
  done
done

python3 - "$out" "$runs" "$legs" "${noms[@]}" <<'EOF'
import json, sys

dossier, runs, legs, noms = sys.argv[1], int(sys.argv[2]), sys.argv[3].split(), sys.argv[4:]
ETAPES = ["ident", "identification", "authentication", "login", "order"]


def lire(leg, nom, run):
    try:
        with open(f"{dossier}/{leg}-{nom}-{run}.json") as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("run_type", "iteration") == "iteration":
                    return b
    except (OSError, ValueError):
        pass
    return None


for leg in legs:
    print(f"leg {leg}")
    for nom in noms:
        for run in range(1, runs + 1):
            b = lire(leg, nom, run)
            if b is None or b.get("error_occurred"):
                print(f"  {nom} run {run}: no figures ({b.get('error_message') if b else 'no output'})")
                continue
            etapes = {e: b.get(f"newcomer_step_{e}_worst_s", 0.0) for e in ETAPES}
            pire = max(etapes, key=etapes.get)
            print(
                f"  {nom} run {run}: peak {b['rss_peak_MiB']:.0f} MiB; newcomers {b['newcomers_answered']:.0f} of "
                f"{b['newcomers']:.0f} (whole within 10 s {b['newcomers_whole_within_10s']:.0f}), slowest attempt "
                f"{b['newcomer_worst_s']:.1f} s, slowest step {pire} {etapes[pire]:.1f} s; largest cut "
                f"{b['largest_cut_MiB']:.0f} MiB; good {b['good_within_10s_during']:.0f} of "
                f"{b['good_sent_during']:.0f} (worst {b['good_worst_rtt_ms'] / 1000:.1f} s); "
                f"{'met' if b.get('target_met') else 'missed'}"
            )
            print("    steps: " + ", ".join(f"{e} {etapes[e]:.1f}" for e in ETAPES))
print(f"JSON and outputs in {dossier}")
EOF
