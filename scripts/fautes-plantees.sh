#!/usr/bin/env bash
# Plants one fault per flow rule in a copy of the flow policy, builds the
# flow simulation alone against each copy and runs it (the named scenarios
# and the seeded mixes), and prints whether each fault was caught, and by
# what: a scenario or seed breaking a promise it keeps with the policy as it
# is. Works in a temporary folder; never touches the tree.
#   scripts/fautes-plantees.sh [--graines N] [--jobs J] [FAULT-NAME...]
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
graines=200
jobs=3
choisies=()
while [ $# -gt 0 ]; do
  case "$1" in
    --graines) graines=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) choisies+=("$1"); shift ;;
  esac
done

cxx=${CXX:-$(command -v clang++ || command -v g++)}
qt=$(pkg-config --cflags Qt6Core 2>/dev/null || echo "-I/usr/include/x86_64-linux-gnu/qt6 -I/usr/include/x86_64-linux-gnu/qt6/QtCore")
drapeaux=(-std=c++20 -O1 -DQT_NO_VERSION_TAGGING $qt)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/fautes-plantees.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

mkdir -p "$tmp/src/net/transport" "$tmp/src/tests/net/transport" "$tmp/obj" "$tmp/fautes"
cp "$racine"/net/transport/{PolitiqueFlux,ProgresSocket}.{h,cpp} "$tmp/src/net/transport/"
cp "$racine"/tests/net/transport/SimulationFlux{.h,.cpp,Main.cpp} "$tmp/src/tests/net/transport/"
politique="$tmp/src/net/transport/PolitiqueFlux.cpp"

# The simulation's own objects, once.
for f in tests/net/transport/SimulationFlux tests/net/transport/SimulationFluxMain net/transport/ProgresSocket; do
  "$cxx" "${drapeaux[@]}" -I"$tmp/src" -c "$tmp/src/$f.cpp" -o "$tmp/obj/$(basename "$f").o" &
done
wait

# The faults: a name, then a Perl substitution on PolitiqueFlux.cpp (whole
# file in one string). One rule each.
fautes=(
  "mark-not-enforced"          's/if \(AConnexion\.Retenue\)\n\s*return TAttente::Marque;//'
  "mark-without-awaited"       's/const int64_t marque = Marque\(\*c\);/const int64_t marque = c->Tenu.File;/'
  "budget-never-spent"         's/(if \(tenus > FReglages\.Budget\)\n\s*)FDepasse = true;/${1}FDepasse = false;/'
  "budget-read-rule-off"       's/if \(FDepasse && tient\)\n\s*return TAttente::Budget;//'
  "first-answer-rule-off"      's/(\s*)return TAttente::PremiereReponse;/${1}(void)0;/'
  "unknown-max-not-enforced"   's/FInconnues(Nouveaux)? >= PlacesInconnues\(\)/false/; s/if \(nouveaux >= places\)/if (false)/'
  "read-order-keeps-slot"      's/(a\.Lu = AMaintenant;\n)\s*LibererInconnue\(a\);\n(\s*LibererNouvelle\(a\);\n)?/$1/'
  "answer-size-not-learnt"     's/(void TPolitiqueFlux::Apprendre\(uint64_t AClasse, int64_t ATaille\)\n\{\n)/$1    if (AClasse != 0 || ATaille >= 0)\n        return;\n/'
  "cap-ignored"                's/if \(FPleines && tient\)\n\s*return TAttente::Plafond;//'
  "cap-counts-read-orders"     's/const int64_t attendues = FAttendues - FAttenduesLues;/const int64_t attendues = FAttendues;/'
  "drains-always"              's/(bool TPolitiqueFlux::EmissionLente\(const TConnexion& AConnexion, TInstant AMaintenant\) const\n\{)/$1\n    return false;/; s/(bool TPolitiqueFlux::ReceptionLente\(const TConnexion& AConnexion, TInstant AMaintenant\) const\n\{)/$1\n    return false;/'
  "frame-senders-never-cut"    's/const bool lente = EmissionLente\(c, AMaintenant\) \|\| ReceptionLente\(c, AMaintenant\);/const bool lente = EmissionLente(c, AMaintenant);/'
  "cuts-smallest-first"        's/if \(a\.Tenu != b\.Tenu\)\n(\s*)return a\.Tenu > b\.Tenu;/if (a.Tenu != b.Tenu)\n${1}return a.Tenu < b.Tenu;/'
  "cuts-past-three-quarters"   's/if \(APourNouveaux \? PlacesInconnues\(\) > FInconnuesNouveaux \+ FNouveauxLien : !FDepasse\)\n\s*break;//'
  "slow-readers-not-spared"    's/if \(emission && plusGrandImmobile > candidat\.Tenu \+ candidat\.Tenu \/ 8\)\n\s*continue;//'
  "write-timeout-off"          's/if \(FReglages\.DelaiEcriture > 0 && c\.Retenue/if (false && c.Retenue/'
  "read-answers-never-forgotten" 's/\(a\.Lu >= 0 && AMaintenant - a\.Lu >= FReglages\.DelaiOubli\)/(false)/'
  "answers-kept-when-gone"     's/(FTenus -= c->Tenu\.Total\(\);\n)\s*OublierAttendues\(\*c\);\n/$1/'
  "link-bound-off"             's/(bool TPolitiqueFlux::Tient\(const TCharge& ACharge, const TPoids& APoids\) const\n\{)/$1\n    if (APoids.Duree >= 0)\n        return true;/'
  "unknowns-together"          's/if \(inconnues >= 2\)\n\s*return false;//'
  "link-loss-ignored"          's/(void TPolitiqueFlux::LienPerdu\(TInstant AMaintenant\)\n\{)/$1\n    if (AMaintenant >= 0)\n        return;/'
  "answer-retires-oldest-only" 's/RetirerEnVol\(tete \+ 1, AMaintenant, true\);/RetirerEnVol(1, AMaintenant, true);/'
  "waits-reversed"             's/return a\.Nouveau \? a\.Depuis > b\.Depuis : a\.Depuis < b\.Depuis;/return a.Nouveau ? a.Depuis < b.Depuis : a.Depuis > b.Depuis;/'
  "newcomers-last"             's/if \(a\.Nouveau != b\.Nouveau\)\n(\s*)return a\.Nouveau;/if (a.Nouveau != b.Nouveau)\n${1}return !a.Nouveau;/'
  "waits-not-looked-again"     's/(\/\/ event that did not come\.\n)\s*FRelireTous = true;\n/$1/'
  "large-answer-without-room" 's/if \(!Tient\(AConnexion, 0\)\)\n\s*return TAttente::Budget;//'
  "watch-walks-everyone"       's/(void TPolitiqueFlux::MettreAJourActive\(TIdent AIdent, const TConnexion& AConnexion\)\n\{\n)/$1    FActives.insert(AIdent);\n    if (AIdent != 0)\n        return;\n/'
  "link-turns-never-given-back" 's/(void TPolitiqueFlux::RelireLien\(TInstant AMaintenant, std::vector<TIdent>& ARelire\)\n\{)/$1\n    if (AMaintenant >= 0)\n        return;/'
  "link-wait-holds-no-slot"    's/c && !it->second\.Nouveau && c->Logue/false && c && !it->second.Nouveau \&\& c->Logue/'
  "no-room-for-newcomers"      's/else if \(presses && /else if (false \&\& presses \&\& /'
  "room-by-largest-answer"     's/^    return AConnexion\.ReponseConnue;$/    return std::max(AConnexion.ReponseConnue, FReponseMax);/m'
)

construire() { # dir
  "$cxx" "${drapeaux[@]}" -I"$1" -I"$tmp/src" -c "$1/net/transport/PolitiqueFlux.cpp" -o "$1/PolitiqueFlux.o" 2>"$1/erreurs" \
    && "$cxx" "$1/PolitiqueFlux.o" "$tmp"/obj/*.o -o "$1/simulation_flux" 2>>"$1/erreurs"
}
executer() { # dir -> $dir/echecs: "scenario|seed|promise" lines
  local rc=0
  timeout 300 "$1/simulation_flux" --brut --graines "$graines" >"$1/sortie" 2>&1 || rc=$?
  echo "$rc" >"$1/rc"
  awk '/^echec /{ l=$NF; s=$(NF-1); $1=""; $NF=""; $(NF-1)=""; gsub(/^ +| +$/, ""); n=$0;
                  for (i = 1; i <= length(l); ++i) print n "|" s "|" substr(l, i, 1) }' "$1/sortie" | sort -u >"$1/echecs"
}

# The policy as it is.
mkdir -p "$tmp/fautes/base/net/transport"
cp "$politique" "$tmp/fautes/base/net/transport/"
cp "$tmp/src/net/transport/PolitiqueFlux.h" "$tmp/fautes/base/net/transport/"
construire "$tmp/fautes/base" || { cat "$tmp/fautes/base/erreurs"; exit 1; }
executer "$tmp/fautes/base"

planter() { # index
  local nom=${fautes[$1]} motif=${fautes[$(($1 + 1))]}
  local d="$tmp/fautes/$nom"
  mkdir -p "$d/net/transport"
  cp "$tmp/src/net/transport/PolitiqueFlux.h" "$d/net/transport/"
  perl -0pe "$motif" "$politique" >"$d/net/transport/PolitiqueFlux.cpp"
  if cmp -s "$politique" "$d/net/transport/PolitiqueFlux.cpp"; then
    echo "non planted" >"$d/verdict"; return
  fi
  if ! construire "$d"; then
    echo "non built" >"$d/verdict"; return
  fi
  executer "$d"
  local rc; rc=$(cat "$d/rc")
  local nouveaux; nouveaux=$(comm -13 "$tmp/fautes/base/echecs" "$d/echecs" | wc -l)
  if [ "$rc" -gt 1 ]; then
    echo "caught crash-or-timeout(rc=$rc)" >"$d/verdict"
  elif [ "$nouveaux" -gt 0 ]; then
    # By promise: how many runs broke it anew, and the first named scenario
    # that did (else the first mix).
    local premier; premier=$(comm -13 "$tmp/fautes/base/echecs" "$d/echecs" | awk -F'|' '
      { n[$3]++
        if ($1 != "mix" && !($3 in p)) p[$3] = $1
        if ($1 == "mix" && !($3 in m)) m[$3] = "mix seed " $2 }
      END { for (k in n) printf "%s:%d(%s) ", k, n[k], (k in p) ? p[k] : m[k] }')
    # A named scenario tells which rule; a mix alone may be chance.
    if comm -13 "$tmp/fautes/base/echecs" "$d/echecs" | grep -qv '^mix|'; then
      echo "caught $nouveaux $premier" >"$d/verdict"
    else
      echo "caught-by-mixes-only $nouveaux $premier" >"$d/verdict"
    fi
  else
    echo "MISSED" >"$d/verdict"
  fi
}

indices=()
for ((i = 0; i < ${#fautes[@]}; i += 2)); do
  if [ ${#choisies[@]} -eq 0 ] || printf '%s\n' "${choisies[@]}" | grep -qx "${fautes[$i]}"; then
    indices+=("$i")
  fi
done
actifs=0
for i in "${indices[@]}"; do
  planter "$i" &
  actifs=$((actifs + 1))
  if [ "$actifs" -ge "$jobs" ]; then wait -n || true; actifs=$((actifs - 1)); fi
done
wait

echo "Planted faults in PolitiqueFlux.cpp, simulation_flux run on the named scenarios and $graines mixes."
echo "Baseline (the policy as it is): $(wc -l <"$tmp/fautes/base/echecs") scenario|seed|promise breaches."
printf '%-30s %s\n' "fault" "verdict: new breaches (promise:count(first scenario/seed))"
manquees=0
melanges=0
for i in "${indices[@]}"; do
  nom=${fautes[$i]}
  v=$(cat "$tmp/fautes/$nom/verdict")
  printf '%-30s %s\n' "$nom" "$v"
  case "$v" in
    caught-by-mixes-only*) melanges=$((melanges + 1)) ;;
    caught*) ;;
    *) manquees=$((manquees + 1)) ;;
  esac
done
echo "letters: M memory, S service, L link bound, X cuts, V visits, F forgetting, W waits"
echo "$((${#indices[@]} - manquees)) of ${#indices[@]} caught, $melanges of them by seeded mixes only"
[ "$manquees" -eq 0 ]
