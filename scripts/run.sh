#!/usr/bin/env bash
# Installs what is missing, builds the viewer and starts it: scripts/run.sh [FILE|FOLDER]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$root/build" -DVISTREL_TESTS=OFF -DVISTREL_BENCH=OFF
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: start the viewer under Xvfb with: xvfb-run -a $0 $*" >&2
  exit 1
fi
exec "$root/build/src/app/vistrel" "$@"
