#!/usr/bin/env bash
# Installs the Debian packages the project needs, when missing.
#   setup.sh          what building and running the two programs needs
#   setup.sh --tests  that, and what the tests, the benchmarks and the package checks need
#   setup.sh --xvfb   that, and a virtual X server for starting the window without a display
# Quick and silent when everything is there already.
set -euo pipefail

# Building and running tallowmere and tallowmere-cli.
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libsqlite3-dev
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
)
# The tests: GoogleTest, Google Benchmark, the sanitizer compiler, a private session bus for
# the launcher-badge test, the tools the install and package checks use, and Xvfb for looking
# at the window on a machine without a display.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  dbus dbus-bin
  dpkg-dev fakeroot file desktop-file-utils libxml2-utils shared-mime-info groff-base appstream
  sqlite3
  xvfb xauth
  python3-jsonschema
  lintian devscripts binutils librsvg2-bin
  at-spi2-core python3-pyatspi
)

case "${1:-}" in
  "") ;;
  --tests) packages+=("${test_packages[@]}") ;;
  --xvfb) packages+=(xvfb xauth) ;;
  *) echo "usage: $0 [--tests | --xvfb]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
