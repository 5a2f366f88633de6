#!/usr/bin/env bash
# Sets up, builds and starts the window program on the bundled sample database.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
exec "$root/build/bin/tallowmere" "$root/build/sample/main.idx" "$@"
