#!/usr/bin/env bash
# Creates (or completes) the device root of a simulator world for the shell:
#
#   sim/make_world.sh ROOT [BUILD_DIR]
#
#   ROOT/mnt/GAG/CORTALIX/            the shell's working directory with
#       revuvi.ini                    its profile (kept when it exists)
#       res/                          logos and check mark (tools/make_res)
#       HELP/ VEHICLES/ save/         help libraries, vehicle tree, recordings
#   ROOT/usr/local/lib/minigui/fonts/ the printer's font files (copied from
#                                     BUILD_DIR/printer_fonts, else written
#                                     with BUILD_DIR/tools/printer_fonts)
#   ROOT/usr/language/ ROOT/usr/local/pda/brivel/ ROOT/dev/ ROOT/tmp/
#   ROOT/sim/settings.ini             the world's device settings (kept when
#                                     it exists)
#
# BUILD_DIR defaults to <repo>/build.  Files that exist are left alone except
# the bitmaps of res/ and the font files, which are written again.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 ROOT [BUILD_DIR]" >&2
  exit 2
fi
REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ROOT="$1"
BUILD="${2:-$REPO/build}"
WORK="$ROOT/mnt/GAG/CORTALIX"
FONTS="$ROOT/usr/local/lib/minigui/fonts"

mkdir -p "$WORK/res" "$WORK/HELP" "$WORK/VEHICLES" "$WORK/save" "$FONTS" \
  "$ROOT/usr/language" "$ROOT/usr/local/pda/brivel" "$ROOT/dev" "$ROOT/tmp" "$ROOT/sim"

# The profile, as the shell writes profiles: CR LF line ends, sections
# separated by an empty line (which is what ends a section's body).
if [[ ! -f "$WORK/revuvi.ini" ]]; then
  printf '%s\r\n' '[UserSetup]' 'ShowCortalixVersion=1' 'BodyDownVoice=1' 'ButtonDownVoice=1' '' \
    '[Communication]' 'Port=0' >"$WORK/revuvi.ini"
fi

if [[ ! -f "$ROOT/sim/settings.ini" ]]; then
  cat >"$ROOT/sim/settings.ini" <<'INI'
; Settings of the simulator world (each key may be overridden by the
; environment variable CORTALIX_<KEY>, e.g. CORTALIX_SCALE=3).
[device]
language=0
screen=auto
scale=2
INI
fi

if [[ -x "$BUILD/tools/make_res" ]]; then
  "$BUILD/tools/make_res" "$WORK/res"
else
  echo "make_world: $BUILD/tools/make_res not built: no logos in res/" >&2
fi

if compgen -G "$BUILD/printer_fonts/*.bin" >/dev/null; then
  cp -f "$BUILD"/printer_fonts/*.bin "$FONTS/"
elif [[ -x "$BUILD/tools/printer_fonts" ]]; then
  "$BUILD/tools/printer_fonts" "$FONTS"
else
  echo "make_world: no printer fonts in $BUILD: the printer prints plain characters" >&2
fi
