#!/usr/bin/env bash
# Creates (or refreshes) the device root of a simulator world for the shell:
#
#   sim/make_world.sh [--vehicles DIR] ROOT [BUILD_DIR]
#
#   ROOT/mnt/GAG/CORTALIX/            the shell's working directory with
#       revuvi.ini                    its profile (kept when it exists)
#       res/                          logos and check mark (tools/make_res)
#       HELP/HELP_<LL>.GAG            the shell's help libraries, built from
#                                     resources/help/HELP_<LL>.txt
#       VEHICLES/<MAKE>/ICON.BMP      the demo makes of sim/vehicles (below)
#       VEHICLES/<MAKE>/<VERSION>/    INI_<LL>, DIAG.EXE, DOWNLOAD.BIN,
#                                     the make's *.GAG libraries and BMP/
#       save/                         recordings (left alone)
#   ROOT/usr/local/lib/minigui/fonts/ the printer's font files (copied from
#                                     BUILD_DIR/printer_fonts, else written
#                                     with BUILD_DIR/tools/printer_fonts)
#   ROOT/usr/language/<l>/custom.txt.<l>
#                                     labels of the report's workshop lines,
#                                     from sim/world/custom/ (UTF-8) in the
#                                     encoding of language <l>
#   ROOT/usr/local/pda/brivel/ ROOT/dev/ ROOT/tmp/
#   ROOT/sim/settings.ini             the world's device settings (kept when
#                                     it exists; language= is the device's
#                                     system-language value)
#   ROOT/sim/flash.bin                the device flash with the workshop
#                                     record of sim/world/flash_record.txt at
#                                     byte 688 (written only when missing)
#   ROOT/sim/cache/                   libraries built for the makes, copied
#                                     into every version directory
#
# The demo makes: every directory sim/vehicles/<MAKE> (or DIR/<MAKE> with
# --vehicles) that holds a make.ini.  Section [make] of make.ini (read with
# BUILD_DIR/tools/profile_get, by the profile module's rules for settings
# files):
#   program=<target>   installed as DIAG.EXE from BUILD_DIR/sim/demo/<target>
#                      (a hard link where the file system allows, else a copy;
#                      a warning, not a failure, when it is not built)
#   lib=<dir>          the directory, relative to the vehicles directory,
#                      whose lib/ holds the library sources (default: the
#                      make's own directory)
#   icon_*=...         the drawing of ICON.BMP (see tools/make_icon.cpp)
# Every sub-directory named like V11.20 (one letter, a version number) is a
# version; its INI_<LL> marker files (UTF-8: line 1 the title, lines 2 to 6
# the description) are converted to the encoding of language LL.  The
# library sources lib/<NAME>_<LL>.txt, lib/DSTREAM_BOUNDS.txt and
# lib/PICTURE.txt are built with BUILD_DIR/tools/textlib and, with lib/BMP/,
# installed into every version directory.  DOWNLOAD.BIN is a box program
# image made up from the make and version names: the same bytes on every run.
# The build makes the icons and images of the repository's demo makes into
# BUILD_DIR/sim/world_files (target world_files) and they are copied from
# there; for another vehicles directory they are made with
# BUILD_DIR/tools/make_icon and BUILD_DIR/tools/make_download.
#
# Running it again refreshes what it installed and keeps what the user made:
# revuvi.ini, settings.ini, flash.bin, VEHICLES/SORT.INI, save/, and makes
# or versions that did not come from the vehicles directory.  Installed
# makes and versions whose sources are gone are removed (a make it installed
# carries the list of its versions in VEHICLES/<MAKE>/.world).  Libraries,
# markers and icons are rebuilt only when their source is newer.
#
# Nothing is written outside ROOT; ROOT may not be empty or "/".  Exit
# status 0, 1 with a message for a bad source (make.ini, marker, library
# source that textlib rejects), 2 for wrong arguments.
#
# BUILD_DIR defaults to <repo>/build.
set -euo pipefail
shopt -s nullglob
export LC_ALL=C

die() {
  echo "make_world: $*" >&2
  exit 1
}
warn() { echo "make_world: $*" >&2; }
usage() {
  echo "usage: $0 [--vehicles DIR] ROOT [BUILD_DIR]" >&2
  exit 2
}

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VEHICLES_SRC="$REPO/sim/vehicles"
WORLD_SRC="$REPO/sim/world"
HELP_SRC="$REPO/resources/help"

if [[ $# -ge 1 && "$1" == "--vehicles" ]]; then
  [[ $# -ge 2 ]] || usage
  VEHICLES_SRC="$2"
  shift 2
fi
if [[ $# -lt 1 || $# -gt 2 ]]; then
  usage
fi
[[ -n "$1" ]] || die "refusing an empty ROOT"
ROOT="$(realpath -m -- "$1")"
[[ "$ROOT" != "/" ]] || die "refusing ROOT \"/\": the world is made inside a directory of its own"
BUILD="${2:-$REPO/build}"
WORK="$ROOT/mnt/GAG/CORTALIX"
FONTS="$ROOT/usr/local/lib/minigui/fonts"
CACHE="$ROOT/sim/cache"
TEXTLIB="$BUILD/tools/textlib"
MAKE_ICON="$BUILD/tools/make_icon"
MAKE_DOWNLOAD="$BUILD/tools/make_download"
PROFILE_GET="$BUILD/tools/profile_get"
# The icons and box program images of the repository's demo makes, made by
# the build (target world_files); for other vehicle directories the tools
# above make them here.
WORLD_FILES="$BUILD/sim/world_files/VEHICLES"
FROM_BUILD=0
[[ "$(realpath -m -- "$VEHICLES_SRC")" == "$(realpath -m -- "$REPO/sim/vehicles")" ]] && FROM_BUILD=1

mkdir -p "$WORK/res" "$WORK/HELP" "$WORK/VEHICLES" "$WORK/save" "$FONTS" \
  "$ROOT/usr/language" "$ROOT/usr/local/pda/brivel" "$ROOT/dev" "$ROOT/tmp" "$ROOT/sim" "$CACHE"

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
; language: the device's system-language value 0 to 16 (0 English,
; 2 simplified Chinese, 5 German, 6 French, 14 Arabic, ...).
[device]
language=0
screen=auto
scale=2
INI
fi

if [[ -x "$BUILD/tools/make_res" ]]; then
  "$BUILD/tools/make_res" "$WORK/res"
else
  warn "$BUILD/tools/make_res not built: no logos in res/"
fi

if compgen -G "$BUILD/printer_fonts/*.bin" >/dev/null; then
  cp -f "$BUILD"/printer_fonts/*.bin "$FONTS/"
elif [[ -x "$BUILD/tools/printer_fonts" ]]; then
  "$BUILD/tools/printer_fonts" "$FONTS"
else
  warn "no printer fonts in $BUILD: the printer prints plain characters"
fi

# ---------------------------------------------------------------- helpers
# Encodings of the languages' texts, by data-file code and by the directory
# code of /usr/language.
declare -A CHARSET=([EN]=ASCII [CN]=GB2312 [JP]=EUC-JP [DE]=ISO-8859-1 [HK]=BIG5
  [FR]=ISO-8859-1 [PT]=ISO-8859-1 [RU]=ISO-8859-5 [IT]=ISO-8859-1 [ES]=ISO-8859-1
  [PL]=ISO-8859-2 [TR]=ISO-8859-9 [NL]=ISO-8859-1 [GR]=ISO-8859-7 [HU]=ISO-8859-2
  [AR]=ISO-8859-6)
declare -A LABEL_CHARSET=([en]=ASCII [ch]=GB2312 [tw]=BIG5 [jp]=EUC-JP [de]=ISO-8859-1
  [fr]=ISO-8859-1 [it]=ISO-8859-1 [ru]=ISO-8859-5 [es]=ISO-8859-1 [pt]=ISO-8859-1
  [pl]=ISO-8859-2 [tr]=ISO-8859-9 [nl]=ISO-8859-1 [ar]=ISO-8859-6 [gr]=ISO-8859-7
  [hu]=ISO-8859-2)

NAME_RE='^[A-Za-z0-9_][A-Za-z0-9_.-]*$'
VERSION_RE='^[A-Za-z][0-9]+(\.[0-9]+)*$'

# up_to_date OUT SRC...: OUT exists and is newer than every SRC.
up_to_date() {
  local out="$1" src
  shift
  [[ -e "$out" ]] || return 1
  for src in "$@"; do
    [[ "$out" -nt "$src" ]] || return 1
  done
}

# convert SRC OUT CHARSET: a UTF-8 text file in another encoding (written
# beside OUT, then renamed over it).
convert() {
  local err
  if ! err="$(iconv -f UTF-8 -t "$3" "$1" 2>&1 >"$2.part")"; then
    rm -f "$2.part"
    die "$1: cannot be converted to $3: ${err#iconv: }"
  fi
  mv -f "$2.part" "$2"
}

# ---------------------------------------------------------------- libraries
# build_libs LIBDIR: builds the libraries of LIBDIR/lib into the cache (once
# a run) and sets LIB_CACHE to the cache directory, or to "" when there is
# nothing to install.
declare -A BUILT=()
TEXTLIB_WARNED=0
build_libs() {
  local libdir="$1" key src base args out g
  key="${libdir//\//_}"
  LIB_CACHE="$CACHE/lib/$key"
  if [[ -n "${BUILT[$key]:-}" ]]; then
    [[ "${BUILT[$key]}" == yes ]] || LIB_CACHE=""
    return 0
  fi
  BUILT[$key]=no
  if [[ ! -d "$VEHICLES_SRC/$libdir/lib" ]]; then
    warn "no library sources in $VEHICLES_SRC/$libdir/lib yet: makes using them get no libraries"
    LIB_CACHE=""
    return 0
  fi
  if [[ ! -x "$TEXTLIB" ]]; then
    if [[ $TEXTLIB_WARNED == 0 ]]; then
      warn "$TEXTLIB not built: no text libraries installed"
      TEXTLIB_WARNED=1
    fi
    LIB_CACHE=""
    return 0
  fi
  mkdir -p "$LIB_CACHE"
  for src in "$VEHICLES_SRC/$libdir/lib"/*.txt; do
    base="${src##*/}"
    base="${base%.txt}"
    if [[ "$base" =~ ^(TEXT|TCODE|TCODES|TCODEH|DSTREAM|DSTREAMH|DSTREAMU)_([A-Z][A-Z])$ ]]; then
      [[ -n "${CHARSET[${BASH_REMATCH[2]}]:-}" ]] || die "$src: unknown language code ${BASH_REMATCH[2]}"
      args=(--language "${BASH_REMATCH[2]}")
    elif [[ "$base" == DSTREAM_BOUNDS || "$base" == PICTURE ]]; then
      args=()
    else
      warn "$src: not the source of a library the shell reads, skipped"
      continue
    fi
    out="$LIB_CACHE/$base.GAG"
    up_to_date "$out" "$src" "$TEXTLIB" && continue
    "$TEXTLIB" build "${args[@]}" "$src" "$out.part" >/dev/null ||
      { rm -f "$out.part"; die "textlib rejected $src"; }
    mv -f "$out.part" "$out"
  done
  # Libraries whose source is gone.
  for g in "$LIB_CACHE"/*.GAG; do
    base="${g##*/}"
    [[ -f "$VEHICLES_SRC/$libdir/lib/${base%.GAG}.txt" ]] || rm -f "$g"
  done
  BUILT[$key]=yes
}

# install_libs LIBDIR VERSION_DIR: the libraries and bitmaps of LIBDIR into
# a version directory.
install_libs() {
  local libdir="$1" dst="$2" g
  build_libs "$libdir"
  [[ -n "$LIB_CACHE" ]] || return 0
  local gags=("$LIB_CACHE"/*.GAG)
  if [[ ${#gags[@]} -gt 0 ]]; then
    cp -p -u "${gags[@]}" "$dst/"
  fi
  for g in "$dst"/*.GAG; do
    [[ -f "$LIB_CACHE/${g##*/}" ]] || rm -f "$g"
  done
  if [[ -d "$VEHICLES_SRC/$libdir/lib/BMP" ]]; then
    mkdir -p "$dst/BMP"
    cp -R -p -u "$VEHICLES_SRC/$libdir/lib/BMP/." "$dst/BMP/"
  fi
}

# ---------------------------------------------------------------- made files
# install_copy FILE DST: DST becomes a copy of FILE (written beside and
# renamed over) unless it holds the same bytes already.
install_copy() {
  cmp -s -- "$1" "$2" && return 0
  cp -f -- "$1" "$2.part"
  mv -f -- "$2.part" "$2"
}

# install_download MAKE VERSION DST_DIR: the version's box program image
# DOWNLOAD.BIN (tools/make_download.cpp: the same bytes on every run).
DOWNLOAD_WARNED=0
install_download() {
  local made="$WORLD_FILES/$1/$2/DOWNLOAD.BIN" dst="$3/DOWNLOAD.BIN"
  if [[ $FROM_BUILD == 1 && -f "$made" ]]; then
    install_copy "$made" "$dst"
  elif [[ -x "$MAKE_DOWNLOAD" ]]; then
    up_to_date "$dst" "$MAKE_DOWNLOAD" || "$MAKE_DOWNLOAD" "$1" "$2" "$dst" || die "no DOWNLOAD.BIN for $1 $2"
  elif [[ $DOWNLOAD_WARNED == 0 ]]; then
    warn "$MAKE_DOWNLOAD not built: versions without DOWNLOAD.BIN cannot program the box"
    DOWNLOAD_WARNED=1
  fi
}

# install_icon MAKE SRC_DIR DST_DIR: the make's ICON.BMP (tools/make_icon.cpp).
ICON_WARNED=0
install_icon() {
  local made="$WORLD_FILES/$1/ICON.BMP" ini="$2/make.ini" dst="$3/ICON.BMP"
  if [[ $FROM_BUILD == 1 ]] && up_to_date "$made" "$ini"; then
    install_copy "$made" "$dst"
  elif [[ -x "$MAKE_ICON" ]]; then
    up_to_date "$dst" "$ini" "$MAKE_ICON" || "$MAKE_ICON" --name "$1" "$ini" "$dst" || die "no icon for $1"
  elif [[ $ICON_WARNED == 0 ]]; then
    warn "$MAKE_ICON not built: makes without ICON.BMP are not shown"
    ICON_WARNED=1
  fi
}

# ---------------------------------------------------------------- makes
# make_ini_value FILE KEY: sets VALUE to KEY of section [make] ("" when
# missing); a make.ini that profile_get refuses ends the script.
make_ini_value() {
  local rc=0
  VALUE="$("$PROFILE_GET" --quiet "$1" make "$2")" || rc=$?
  case $rc in
    0) ;;
    1) VALUE="" ;;
    *) die "$1: not a usable make.ini" ;;
  esac
}

# read_make_ini FILE: sets PROGRAM and LIBDIR from section [make].
read_make_ini() {
  local file="$1" rc=0
  "$PROFILE_GET" --quiet "$file" make || rc=$?
  case $rc in
    0) ;;
    1) die "$file: no [make] section" ;;
    *) die "$file: not a usable make.ini" ;;
  esac
  make_ini_value "$file" program
  PROGRAM="$VALUE"
  make_ini_value "$file" lib
  LIBDIR="$VALUE"
  [[ -n "$PROGRAM" ]] || die "$file: [make] has no program= (the demo program installed as DIAG.EXE)"
  [[ "$PROGRAM" =~ ^[A-Za-z0-9_]+$ ]] || die "$file: program=$PROGRAM is not a program target name"
  if [[ -n "$LIBDIR" ]]; then
    [[ "$LIBDIR" =~ ^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*$ && ! "/$LIBDIR/" =~ /\.\.?/ ]] ||
      die "$file: lib=$LIBDIR is not a directory inside $VEHICLES_SRC"
  fi
}

declare -A PROGRAM_WARNED=()
# install_version MAKE SRC_DIR DST_DIR
install_version() {
  local make="$1" src="$2" dst="$3" f ll out exe title lines
  mkdir -p "$dst"
  local markers=("$src"/INI_*)
  [[ ${#markers[@]} -gt 0 ]] || warn "$src: no INI_<LL> marker file: the version is not listed"
  for f in "${markers[@]}"; do
    ll="${f##*/INI_}"
    [[ -n "${CHARSET[$ll]:-}" ]] || die "$f: unknown language code \"$ll\""
    out="$dst/INI_$ll"
    up_to_date "$out" "$f" && continue
    [[ -s "$f" && -z "$(tail -c 1 "$f")" ]] || die "$f: the marker must end with a line feed"
    mapfile -t lines <"$f"
    [[ ${#lines[@]} -le 6 ]] || die "$f: ${#lines[@]} lines; a marker holds a title and at most 5 description lines"
    convert "$f" "$out" "${CHARSET[$ll]}"
    IFS= read -r title <"$out" || true
    [[ ${#title} -le 98 ]] || { rm -f "$out"; die "$f: the title is ${#title} bytes long; at most 98 are shown"; }
  done
  # Markers whose source is gone.
  for f in "$dst"/INI_*; do
    [[ -f "$src/${f##*/}" ]] || rm -f "$f"
  done

  exe="$BUILD/sim/demo/$PROGRAM"
  if [[ -x "$exe" ]]; then
    # A hard link to the built program where the file system allows (the
    # linker writes a new file, so a rebuild never changes an installed
    # program), else a copy; made beside and renamed over, so that a running
    # DIAG.EXE is no obstacle.
    if [[ ! "$dst/DIAG.EXE" -ef "$exe" ]] && ! up_to_date "$dst/DIAG.EXE" "$exe"; then
      ln -f "$exe" "$dst/DIAG.EXE.part" 2>/dev/null || cp "$exe" "$dst/DIAG.EXE.part"
      mv -f "$dst/DIAG.EXE.part" "$dst/DIAG.EXE"
    fi
  elif [[ -z "${PROGRAM_WARNED[$PROGRAM]:-}" ]]; then
    warn "$exe not built: no DIAG.EXE for the makes using it"
    PROGRAM_WARNED[$PROGRAM]=1
  fi

  install_download "$make" "${dst##*/}" "$dst"
  install_libs "${LIBDIR:-$make}" "$dst"
}

install_make() {
  local make="$1" src="$VEHICLES_SRC/$1" dst="$WORK/VEHICLES/$1" d v old
  read_make_ini "$src/make.ini"
  if [[ -n "$LIBDIR" && ! -d "$VEHICLES_SRC/$LIBDIR" ]]; then
    warn "$src/make.ini: lib=$LIBDIR: no such directory yet"
  fi
  mkdir -p "$dst"
  install_icon "$make" "$src" "$dst"

  local versions=()
  for d in "$src"/*/; do
    v="${d%/}"
    v="${v##*/}"
    [[ "$v" == lib ]] && continue
    if [[ ! "$v" =~ $VERSION_RE ]]; then
      warn "$src/$v: not a version directory (one letter and a version number, e.g. V11.20), skipped"
      continue
    fi
    versions+=("$v")
    install_version "$make" "$src/$v" "$dst/$v"
  done
  # Versions installed before whose sources are gone.
  if [[ -f "$dst/.world" ]]; then
    while IFS= read -r old; do
      if [[ "$old" =~ $VERSION_RE && ! -d "$src/$old" ]]; then
        rm -rf -- "${dst:?}/$old"
      fi
    done <"$dst/.world"
  fi
  printf '%s\n' "${versions[@]}" >"$dst/.world"
}

[[ -d "$VEHICLES_SRC" ]] || die "$VEHICLES_SRC: no such vehicles directory"
MAKE_INIS=("$VEHICLES_SRC"/*/make.ini)
if [[ ${#MAKE_INIS[@]} -gt 0 && ! -x "$PROFILE_GET" ]]; then
  warn "$PROFILE_GET not built: the make.ini files cannot be read, no makes installed"
  MAKE_INIS=()
fi
for ini in "${MAKE_INIS[@]}"; do
  make="${ini%/make.ini}"
  make="${make##*/}"
  [[ "$make" =~ $NAME_RE ]] || die "$VEHICLES_SRC/$make: not a usable make directory name"
  install_make "$make"
done
# Makes installed before whose sources are gone (only those this script made).
for d in "$WORK/VEHICLES"/*/; do
  make="${d%/}"
  make="${make##*/}"
  if [[ -f "$WORK/VEHICLES/$make/.world" && ! -f "$VEHICLES_SRC/$make/make.ini" ]]; then
    rm -rf -- "${WORK:?}/VEHICLES/$make"
  fi
done

# ---------------------------------------------------------------- help
for src in "$HELP_SRC"/HELP_*.txt; do
  ll="${src##*/HELP_}"
  ll="${ll%.txt}"
  [[ -n "${CHARSET[$ll]:-}" ]] || die "$src: unknown language code \"$ll\""
  [[ -x "$TEXTLIB" ]] || { warn "$TEXTLIB not built: no help libraries"; break; }
  out="$WORK/HELP/HELP_$ll.GAG"
  up_to_date "$out" "$src" "$TEXTLIB" && continue
  "$TEXTLIB" build --language "$ll" "$src" "$out.part" >/dev/null ||
    { rm -f "$out.part"; die "textlib rejected $src"; }
  mv -f "$out.part" "$out"
done

# ---------------------------------------------------------------- report labels
for src in "$WORLD_SRC"/custom/custom.txt.*; do
  l="${src##*.}"
  [[ -n "${LABEL_CHARSET[$l]:-}" ]] || die "$src: unknown language directory code \"$l\""
  out="$ROOT/usr/language/$l/custom.txt.$l"
  up_to_date "$out" "$src" && continue
  mapfile -t lines <"$src"
  [[ ${#lines[@]} -eq 13 ]] || die "$src: ${#lines[@]} lines; expected a heading and 12 labels"
  mkdir -p "$ROOT/usr/language/$l"
  convert "$src" "$out" "${LABEL_CHARSET[$l]}"
  mapfile -t lines <"$out"
  for line in "${lines[@]:1}"; do
    [[ ${#line} -le 40 ]] || { rm -f "$out"; die "$src: label \"$line\" is longer than 40 bytes"; }
  done
done

# ---------------------------------------------------------------- flash
# The flash image: erased (0xFF) bytes, the 288-byte workshop record at 688.
FLASH="$ROOT/sim/flash.bin"
if [[ ! -e "$FLASH" && -f "$WORLD_SRC/flash_record.txt" ]]; then
  declare -a FIELD=()
  while IFS= read -r line || [[ -n "$line" ]]; do
    [[ -z "$line" || "$line" == \#* ]] && continue
    [[ "$line" =~ ^(1[01]|[0-9])=(.*)$ ]] || die "$WORLD_SRC/flash_record.txt: bad line \"$line\""
    FIELD[${BASH_REMATCH[1]}]="${BASH_REMATCH[2]}"
  done <"$WORLD_SRC/flash_record.txt"
  # Fields in the order of the record (field 8 lies before field 7) and sizes.
  ORDER=(0 1 2 3 4 5 6 8 7 9 10 11)
  SIZE=(16 16 20 20 20 20 32 32 32 32 32 16)
  {
    head -c 688 /dev/zero | tr '\0' '\377'
    for i in "${!ORDER[@]}"; do
      text="${FIELD[${ORDER[$i]}]:-}"
      [[ ${#text} -lt ${SIZE[$i]} ]] ||
        die "flash_record.txt: field ${ORDER[$i]} holds at most $((SIZE[i] - 1)) bytes"
      printf '%s' "$text"
      head -c $((SIZE[i] - ${#text})) /dev/zero
    done
    head -c $((1024 - 688 - 288)) /dev/zero | tr '\0' '\377'
  } >"$FLASH.part"
  mv -f "$FLASH.part" "$FLASH"
fi
