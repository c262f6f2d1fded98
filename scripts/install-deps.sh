#!/usr/bin/env bash
# Installs every build and test dependency of Tavo from Debian packages.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libvterm-dev libncurses-dev libshp-dev
  tmux clang clang-format libclang-rt-14-dev
  libacl1-dev acl attr
  python3 python3-dbf python3-dbfread dbview time
  lintian dpkg-dev man-db groff-base bash-completion
  nodejs
  libhamlib-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Debian's npm only where no npm came with nodejs (some nodejs builds carry
# their own and conflict with the separate package).
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
else
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The independent ADIF parser of the ADIF tests, from the npm registry, into
# the build folder (never into the repository). TAVO_NPM_DIR overrides the
# folder; CMake passes the same default to the tests.
npm_dir=${TAVO_NPM_DIR:-"$(cd "$(dirname "$0")/.." && pwd)/build/npm"}
npm_pkg=adif-parser-ts
npm_version=0.7.7
if [ -f "$npm_dir/node_modules/$npm_pkg/package.json" ] &&
  grep -q "\"version\": *\"$npm_version\"" "$npm_dir/node_modules/$npm_pkg/package.json"; then
  echo "install-deps: $npm_pkg $npm_version present"
else
  mkdir -p "$npm_dir"
  npm install --prefix "$npm_dir" --no-audit --no-fund --no-save --loglevel=error \
    "$npm_pkg@$npm_version"
fi
