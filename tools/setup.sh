#!/usr/bin/env bash
# Installs what building and testing Oxa Paint needs, and nothing twice:
# Debian packages only when missing, npm packages from the lockfile only
# when it changed. Run by `make run` and `make test`.
set -euo pipefail
cd "$(dirname "$0")/.."

# --npm-only: just the npm packages (what `make build` needs before bundling
# the page), for a machine whose Debian packages are already in place.
npm_only=false
[[ "${1:-}" == "--npm-only" ]] && npm_only=true

packages=(
  build-essential cmake ninja-build pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev
  nlohmann-json3-dev libbrotli-dev libwebp-dev libtiff-dev libboost-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libx11-dev libxtst-dev
  xvfb xauth x11-utils
  xdotool openbox wmctrl xclip desktop-file-utils shared-mime-info python3-pil
)

missing=()
$npm_only || for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "installed" ]] || missing+=("$package")
done
if ! command -v node >/dev/null 2>&1; then
  if $npm_only; then
    echo "setup: Node.js is not installed; run \`make run\` or \`make test\` once, which install it." >&2
    exit 1
  fi
  missing+=(nodejs npm)
fi

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

node_major=$(node -p 'process.versions.node.split(".")[0]')
if ((node_major < 20)); then
  echo "setup: Node.js 20 or later is needed (found $(node --version))" >&2
  exit 1
fi

# npm ci only when the lockfile differs from what was installed last.
stamp=node_modules/.oxapaint-lock
if [[ ! -f "$stamp" ]] || ! cmp -s package-lock.json "$stamp"; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
