#!/usr/bin/env bash
# The relay beside a direct connection, the plain forwarder and HAProxy for
# 4 KiB orders, with the codec's floor of one carried order, RUNS times
# (default 5, all in a row): prints the median (and range) of each leg's
# rate, CPU time per order of each process and latency, then the median of
# each run's ratios that the relay's targets name. Run it pinned and on an
# otherwise quiet machine, e.g.
#   taskset -c 4-7 scripts/bench-ratios.sh [BUILD_DIR]
# RELAY_CPUS=0,1 starts the relays on those CPUs only (the rest stays where
# the script runs: taskset -c 2-7 beside it).
# BUILD_DIR defaults to build/release (bash scripts/setup.sh release, which
# also installs HAProxy). The JSON of each run stays in the folder printed
# at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/release}"
runs="${RUNS:-5}"
for b in bench_codec bench_relais; do
  if [ ! -x "$build/bench/$b" ]; then
    echo "$build/bench/$b missing: build a Release tree with -DSORV_BENCH=ON first" >&2
    exit 2
  fi
done
[ -x /usr/sbin/haproxy ] || echo "note: /usr/sbin/haproxy missing, its leg is skipped (bash scripts/setup.sh release)" >&2

out="$(mktemp -d "${TMPDIR:-/tmp}/bench-ratios.XXXXXX")"
for i in $(seq 1 "$runs"); do
  echo "run $i/$runs" >&2
  "$build/bench/bench_codec" --benchmark_filter='^OrdreRelayeCodec/bytes:4096$' \
    --benchmark_out="$out/codec-$i.json" --benchmark_out_format=json >"$out/codec-$i.txt" 2>&1
  "$build/bench/bench_relais" ${RELAY_CPUS:+--relay-cpus="$RELAY_CPUS"} --benchmark_filter='^BM_Ordres/relay:[0-9]/bytes:4096/|^BM_OrdresClients|^BM_Latence' \
    --benchmark_out="$out/relais-$i.json" --benchmark_out_format=json >"$out/relais-$i.txt" 2>&1
done

python3 - "$out" "$runs" <<'EOF'
import json, re, statistics, sys

dossier, runs = sys.argv[1], int(sys.argv[2])
LEGS = ["direct", "relay", "forwarder", "haproxy", "relay-loop"]
PROCS = ["client", "peer", "relay", "forwarder", "haproxy"]


def lire(nom):
    with open(f"{dossier}/{nom}") as f:
        return json.load(f)["benchmarks"]


def us(b, champ):
    facteur = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b.get("time_unit", "ns")]
    return b[champ] * facteur


# One dict per run: key -> value.
mesures = []
for i in range(1, runs + 1):
    m = {}
    for b in lire(f"codec-{i}.json"):
        if b.get("run_type", "iteration") == "iteration" and not b.get("error_occurred"):
            m["floor_us"] = us(b, "cpu_time")
    for b in lire(f"relais-{i}.json"):
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        o = re.match(r"BM_Ordres/relay:(\d)/bytes:4096/pipelined:(\d)", b["name"])
        l = re.match(r"BM_Latence/relay:(\d)", b["name"])
        c = re.match(r"BM_OrdresClients/relay:(\d)", b["name"])
        if c:
            cle = (LEGS[int(c.group(1))], "32 clients")
            m[cle + ("orders_per_s",)] = b["items_per_second"]
        elif o:
            cle = (LEGS[int(o.group(1))], "pipelined" if o.group(2) == "1" else "synchronous")
            m[cle + ("orders_per_s",)] = b["items_per_second"]
        elif l:
            cle = (LEGS[int(l.group(1))], "latency")
            m[cle + ("p50_us",)] = b["p50_us"]
            m[cle + ("p99_us",)] = b["p99_us"]
        else:
            continue
        for p in PROCS:
            if f"{p}_cpu_us_per_order" in b:
                m[cle + (p,)] = b[f"{p}_cpu_us_per_order"]
    mesures.append(m)


def serie(cle):
    return [m[cle] for m in mesures if cle in m]


def fmt(v):
    return f"{v:,.1f}" if abs(v) < 100 else f"{v:,.0f}"


def median(cle):
    s = serie(cle)
    if not s:
        return "-"
    t = fmt(statistics.median(s))
    return t if len(s) == 1 else f"{t} ({fmt(min(s))}-{fmt(max(s))})"


print(f"4 KiB orders, median of {runs} runs (range); CPU in us per order, user + system of each process")
print(f"{'leg':10} {'mode':12} {'orders/s':24} " + " ".join(f"{p:>22}" for p in PROCS))
for leg in LEGS:
    for mode in ("synchronous", "pipelined", "32 clients"):
        print(f"{leg:10} {mode:12} {median((leg, mode, 'orders_per_s')):24} "
              + " ".join(f"{median((leg, mode, p)):>22}" for p in PROCS))
print()
print(f"{'leg':10} {'p50 us':24} {'p99 us':24} " + " ".join(f"{p:>22}" for p in PROCS))
for leg in LEGS:
    print(f"{leg:10} {median((leg, 'latency', 'p50_us')):24} {median((leg, 'latency', 'p99_us')):24} "
          + " ".join(f"{median((leg, 'latency', p)):>22}" for p in PROCS))
print()
print(f"codec floor of one carried 4 KiB order: {median('floor_us')} us")
print()

# Ratios within each run, then their median.
def ratio(nom, f, cible, plus_petit_mieux):
    valeurs = []
    for m in mesures:
        try:
            valeurs.append(f(m))
        except (KeyError, ZeroDivisionError):
            pass
    if not valeurs:
        print(f"{nom:58} -")
        return
    v = statistics.median(valeurs)
    tenu = v <= cible if plus_petit_mieux else v >= cible
    plage = f" ({min(valeurs):.2f}-{max(valeurs):.2f})" if len(valeurs) > 1 else ""
    print(f"{nom:58} {v:.2f}{plage}  target {'<=' if plus_petit_mieux else '>='} {cible}: "
          f"{'met' if tenu else 'missed'}")


P = "pipelined"
ratio("relay CPU / (codec floor + forwarder CPU), 4 KiB pipelined",
      lambda m: m[("relay", P, "relay")] / (m["floor_us"] + m[("forwarder", P, "forwarder")]), 1.2, True)
ratio("relay orders/s / direct, 4 KiB pipelined",
      lambda m: m[("relay", P, "orders_per_s")] / m[("direct", P, "orders_per_s")], 0.95, False)
ratio("relay orders/s / HAProxy, 4 KiB pipelined",
      lambda m: m[("relay", P, "orders_per_s")] / m[("haproxy", P, "orders_per_s")], 1.0, False)
C = "32 clients"
ratio("relay orders/s / direct, 32 clients 4 KiB pipelined",
      lambda m: m[("relay", C, "orders_per_s")] / m[("direct", C, "orders_per_s")], 0.95, False)
ratio("relay CPU / (codec floor + forwarder CPU), 32 clients",
      lambda m: m[("relay", C, "relay")] / (m["floor_us"] + m[("forwarder", P, "forwarder")]), 1.2, True)
# The codec beside the loop against the loop alone (the second relay).
for mode in (P, C):
    ratio(f"relay orders/s / loop alone, {mode}",
          lambda m, mode=mode: m[("relay", mode, "orders_per_s")] / m[("relay-loop", mode, "orders_per_s")], 1.0, False)
    ratio(f"relay CPU / loop alone CPU, {mode}",
          lambda m, mode=mode: m[("relay", mode, "relay")] / m[("relay-loop", mode, "relay")], 1.2, True)
for q in ("p50_us", "p99_us"):
    # Added latency: the leg's round trip minus the direct one in the same run.
    ajout = lambda m, leg, q=q: m[(leg, "latency", q)] - m[("direct", "latency", q)]
    relais = [ajout(m, "relay") for m in mesures if ("relay", "latency", q) in m]
    ha = [ajout(m, "haproxy") for m in mesures if ("haproxy", "latency", q) in m]
    if relais and ha:
        d = [ajout(m, "relay") - ajout(m, "haproxy") for m in mesures
             if ("relay", "latency", q) in m and ("haproxy", "latency", q) in m]
        v = statistics.median(d)
        print(f"{'latency added ' + q[:3] + ': relay minus HAProxy (us)':58} {v:+.1f} ({min(d):+.1f} to {max(d):+.1f}); "
              f"added: relay {statistics.median(relais):.1f}, HAProxy {statistics.median(ha):.1f}  "
              f"target <= 0: {'met' if v <= 0 else 'missed'}")
print()
print(f"raw figures: {dossier}")
EOF
