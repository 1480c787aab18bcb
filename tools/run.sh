#!/usr/bin/env bash
# Builds the project and starts it in the simulator world <repo>/world/.
#
# The world is created when missing; its folders are added again when gone,
# and an existing world/sim/settings.ini is kept as it is.  With a display
# the screen is a desktop window; without one the headless screen runs and
# this script prints how to drive it with simctl.
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
WORLD="$REPO/world"

"$REPO/tools/setup.sh" normal

mkdir -p "$WORLD/sim" "$WORLD/mnt/GAG/CORTALIX" "$WORLD/dev" \
  "$WORLD/usr/local/lib/minigui/fonts" "$WORLD/usr/language" \
  "$WORLD/usr/local/pda/brivel" "$WORLD/tmp" "$WORLD/screenshots"
if [[ ! -f "$WORLD/sim/settings.ini" ]]; then
  cat >"$WORLD/sim/settings.ini" <<'INI'
; Settings of the simulator world (each key may be overridden by the
; environment variable CORTALIX_<KEY>, e.g. CORTALIX_SCALE=3).
[device]
language=0
screen=auto
scale=2
INI
fi

export CORTALIX_ROOT="$WORLD"
PROGRAM="$REPO/build/sim/showcase"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  export CORTALIX_SCREEN=headless
  SOCKET="${CORTALIX_CONTROL_SOCKET:-$WORLD/sim/screen.sock}"
  cat <<EOT
No display: the headless screen runs.  Drive it from another terminal:
  $REPO/build/tools/simctl --socket $SOCKET tap 68 268     # the TAP ME button
  $REPO/build/tools/simctl --socket $SOCKET png $PWD/shot.png   # a screenshot
  $REPO/build/tools/simctl --socket $SOCKET tap 180 268    # the QUIT button
  $REPO/build/tools/simctl --socket $SOCKET key 1          # Escape quits too
EOT
fi

cd "$WORLD"
exec "$PROGRAM" "$@"
