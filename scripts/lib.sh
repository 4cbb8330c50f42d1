# Shared by scripts/run, scripts/test and scripts/bench. Source it; do not run it.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 4)}"

# Installs the packages of scripts/deps that are missing: all of them, or with "program" only those
# the program needs (the ones above the line "#@ tests"). As root it runs apt-get itself; otherwise
# through sudo where there is one, and else it prints the command to run and stops.
ensure_deps() {
  local wanted missing=() runner=()
  if [ "${1:-all}" = program ]; then
    wanted=$(sed -e '/^#@ tests/,$d' -e 's/#.*//' -e 's/[[:space:]]//g' "$ROOT/scripts/deps" | grep -v '^$')
  else
    wanted=$(sed -e 's/#.*//' -e 's/[[:space:]]//g' "$ROOT/scripts/deps" | grep -v '^$')
  fi
  for pkg in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Missing packages: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "Install them first (as root), then run this again:"
      echo "  apt-get update && apt-get install -y ${missing[*]}"
      exit 1
    fi
    echo "Installing them with sudo."
    runner=(sudo)
  fi
  "${runner[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${runner[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

# configure <build dir> <cmake args...>
configure() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
}
