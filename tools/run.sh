#!/usr/bin/env bash
# Builds the project and starts the shell in the simulator world <repo>/world/.
#
#   tools/run.sh              the shell, with the interface box and the printer
#                             simulators running beside it
#   tools/run.sh --showcase   the platform showcase instead of the shell
#
# The world is created or completed by sim/make_world.sh (its profile and
# world/sim/settings.ini are kept as they are).  With a display the screen is
# a desktop window; without one the headless screen runs and this script
# prints how to drive it with simctl.  The simulators stop when the shell
# ends, and on Ctrl-C.
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORLD="$REPO/world"
BUILD="$REPO/build"

SHOWCASE=0
if [[ "${1:-}" == "--showcase" ]]; then
  SHOWCASE=1
  shift
fi

"$REPO/tools/setup.sh" normal
"$REPO/sim/make_world.sh" "$WORLD" "$BUILD"
mkdir -p "$WORLD/screenshots"

export CORTALIX_ROOT="$WORLD"
HEADLESS=0
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  export CORTALIX_SCREEN=headless
  HEADLESS=1
fi
SOCKET="${CORTALIX_CONTROL_SOCKET:-$WORLD/sim/screen.sock}"
SIMCTL="$BUILD/tools/simctl --socket $SOCKET"

if [[ $SHOWCASE -eq 1 ]]; then
  if [[ $HEADLESS -eq 1 ]]; then
    cat <<EOT
No display: the headless screen runs.  Drive it from another terminal:
  $SIMCTL tap 68 268     # the TAP ME button
  $SIMCTL png $PWD/shot.png   # a screenshot
  $SIMCTL tap 180 268    # the QUIT button
  $SIMCTL key 1          # Escape quits too
EOT
  fi
  cd "$WORLD"
  exec "$BUILD/sim/showcase" "$@"
fi

# The simulators run in the background for as long as the shell does.  The
# shell runs in the background too, so that Ctrl-C or a TERM reaches this
# script at once: it then ends the shell, and on exit the simulators.
SIM_PIDS=()
SHELL_PID=""
stop_all() {
  local pid
  for pid in $SHELL_PID "${SIM_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $SHELL_PID "${SIM_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  SHELL_PID=""
  SIM_PIDS=()
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$BUILD/sim/printer_sim" --root "$WORLD" &
SIM_PIDS+=($!)
"$BUILD/sim/box_sim" --root "$WORLD" &
SIM_PIDS+=($!)

if [[ $HEADLESS -eq 1 ]]; then
  cat <<EOT
No display: the headless screen runs.  Drive it from another terminal:
  $SIMCTL tap 120 215    # START
  $SIMCTL tap 150 280    # BOX INFO.
  $SIMCTL tap 210 280    # HELP
  $SIMCTL png $PWD/shot.png   # a screenshot
  $SIMCTL tap 30 280     # QUIT
EOT
fi

cd "$WORLD"
"$BUILD/shell/cortalix_shell" "$@" </dev/null &
SHELL_PID=$!
status=0
wait "$SHELL_PID" || status=$?
SHELL_PID=""
exit "$status"
