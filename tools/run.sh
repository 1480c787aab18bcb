#!/usr/bin/env bash
# Builds what the simulator world needs (tools/setup.sh run: the target
# "world", no test programs) and runs the world <repo>/world/.
#
#   tools/run.sh [LAUNCHER OPTIONS] [-- SHELL ARGS]
#                             the shell, with the interface box and the printer
#                             simulators running beside it (build/sim/world_launcher;
#                             options such as --headless or --no-refresh are
#                             passed on)
#   tools/run.sh --showcase   the platform showcase instead of the shell
#
# The launcher refreshes the world with sim/make_world.sh (its profile and
# world/sim/settings.ini are kept as they are), starts the simulators and the
# shell, and ends every process of the world when the shell ends or on Ctrl-C.
# With a display the screen is a desktop window; without one the headless
# screen runs and the launcher prints how to drive it with simctl.  The logs
# are in world/sim/log/.
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORLD="$REPO/world"
BUILD="$REPO/build"

SHOWCASE=0
if [[ "${1:-}" == "--showcase" ]]; then
  SHOWCASE=1
  shift
fi

"$REPO/tools/setup.sh" run

if [[ $SHOWCASE -eq 0 ]]; then
  exec "$BUILD/sim/world_launcher" --world "$WORLD" --build "$BUILD" "$@"
fi

"$REPO/sim/make_world.sh" "$WORLD" "$BUILD"
mkdir -p "$WORLD/screenshots"
export CORTALIX_ROOT="$WORLD"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  export CORTALIX_SCREEN=headless
  SIMCTL="$BUILD/tools/simctl --socket ${CORTALIX_CONTROL_SOCKET:-$WORLD/sim/screen.sock}"
  cat <<EOT
No display: the headless screen runs.  Drive it from another terminal:
  $SIMCTL tap 68 268     # the TAP ME button
  $SIMCTL png $WORLD/screenshots/shot.png   # a screenshot
  $SIMCTL tap 180 268    # the QUIT button
  $SIMCTL key 1          # Escape quits too
EOT
fi
cd "$WORLD"
exec "$BUILD/sim/showcase" "$@"
