#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang in build-fuzz/ and
# runs each for a bounded time.  Exits non-zero when a target finds a crash,
# a sanitizer error or a broken property (the input is kept in
# build-fuzz/fuzz-artifacts/).
#
#   tools/fuzz.sh [SECONDS]      seconds per target (default 30, or $FUZZ_TIME)
#
# Needs clang and the libFuzzer runtime: Debian 12 packages clang (or
# clang-14) and libclang-rt-14-dev.  The corpus each target grows is kept in
# build-fuzz/fuzz-corpus/<target>/, so later runs start where earlier ones
# ended; small seed inputs are made afresh on every run (libraries by the
# textlib tool from tests/fuzz/seed_texts.txt).
set -uo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TIME="${1:-${FUZZ_TIME:-30}}"
BUILD="$REPO/build-fuzz"
TARGETS=(fuzz_textlib_reader fuzz_textlib_roundtrip fuzz_format_text fuzz_show_packet)

if ! [[ "$TIME" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [SECONDS]" >&2
  exit 2
fi
# The project's packages plus clang and its libFuzzer runtime (nothing is built here).
EXTRA_PACKAGES="clang libclang-rt-14-dev" "$REPO/tools/setup.sh" none
if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "fuzz: clang is missing (Debian packages: clang libclang-rt-14-dev)" >&2
  exit 1
fi

# A tree configured with another compiler or generator cannot be switched.
if [[ -f "$BUILD/CMakeCache.txt" ]] &&
   ! grep -q '^FUZZ:BOOL=ON$' "$BUILD/CMakeCache.txt"; then
  rm -rf "$BUILD/CMakeCache.txt" "$BUILD/CMakeFiles"
fi
log="$(mktemp)"
if ! CC=clang CXX=clang++ cmake -S "$REPO" -B "$BUILD" -G Ninja -DFUZZ=ON \
       -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  echo "fuzz: configuring $BUILD failed" >&2
  exit 1
fi
rm -f "$log"
cmake --build "$BUILD" --target fuzzers textlib || { echo "fuzz: build failed" >&2; exit 1; }

SEEDS="$BUILD/fuzz-seeds"
SCRATCH="$(mktemp -d "$BUILD/fuzz-scratch.XXXXXX")"
trap 'rm -rf "$SCRATCH"' EXIT
rm -rf "$SEEDS"
mkdir -p "$BUILD/fuzz-artifacts" "${TARGETS[@]/#/$SEEDS/}" "${TARGETS[@]/#/$BUILD/fuzz-corpus/}"

# Seeds of the library reader: the same texts in every layout.
TEXTLIB="$BUILD/tools/textlib"
SOURCE="$REPO/tests/fuzz/seed_texts.txt"
"$TEXTLIB" build --language CN "$SOURCE" "$SEEDS/fuzz_textlib_reader/wcx.GAG" &&
"$TEXTLIB" build --language CN --signature LAH "$SOURCE" "$SEEDS/fuzz_textlib_reader/lah.GAG" &&
"$TEXTLIB" build --language CN --plain "$SOURCE" "$SEEDS/fuzz_textlib_reader/plain.GAG" ||
  { echo "fuzz: cannot build the seed libraries" >&2; exit 1; }

# Seeds of the writer-reader round trip: layout byte, 12 nonce bytes, then
# entries of ID (4), length (1, top bit: repeated) and text.
nonce='\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c'
printf "\x01${nonce}\x00\x00\x00\x01\x05hello\xff\xff\xff\xff\x83abc\x00\x00\x00\x00\x00" \
  >"$SEEDS/fuzz_textlib_roundtrip/wcx"
printf "\x02${nonce}\x12\x34\x56\x78\x09P0100\x00air" >"$SEEDS/fuzz_textlib_roundtrip/lah"
printf "\x00${nonce}\x00\x00\xab\xcd\x03one\x00\x00\xab\xce\x03two" >"$SEEDS/fuzz_textlib_roundtrip/plain"

# Seeds of the layout: language, mode, column count + 2, destination size
# (2), output size (2), per column kind and width (2), texts split by zeros.
printf '\x00\x01\x04\x08\x00\x04\x00\x01\x00\x06\x00\x00\x14P0100\x00Mass air flow circuit low input' \
  >"$SEEDS/fuzz_format_text/trouble_code"
printf '\x01\x00\x03\x04\x00\x04\x00\x00\x00\x05\xb0\xa1\xb0\xa2\xb0\xa3\xb0\xa4\xb0\xa5' \
  >"$SEEDS/fuzz_format_text/double_byte"
printf '\x02\x00\x04\x04\x00\x04\x00\x00\x00\x0d\x00\x00\x0d\xd3\xe4\xc7\xe5 \xd3\xe4\xc7\xe5\x00123 \x83rpm' \
  >"$SEEDS/fuzz_format_text/arabic"
printf '\x00\x00\x03\x00\x40\x00\x40\x00\x00\x04abc/def\r\nghi\\nxyz   end/' \
  >"$SEEDS/fuzz_format_text/breaks"

# Seeds of the show window: steps of kind 0 (a request: code index, 2-byte
# length, payload), 4 (a tap on the first bar), 5 (BACK / PRINT, or a point
# of an actuation test's buttons), 6 (a row) and 7 (a redraw).  Trouble
# codes (14), a data stream page of code 19 shown twice with a change of
# display mode, a stream selection (17) answered by OK, an actuation test
# (9) of six buttons pressed on the first row and scrolled to the second.
printf '\x00\x04\x00\x16\x00\x02\x00\x00\x00\x01\xff\xff\xff\xffX1\x00\x00\x00\x00\x02\x00\x00\x00\x01\x00\x05\x01\x05\x00' \
  >"$SEEDS/fuzz_show_packet/trouble_codes"
page19='\x00\x07\x00\x19\x00\x02\x00\x00\x00\x01\x00\x00\x00\x0112.5\x00\x00\x00\x00\x02\x00\x00\x00\x01D\x00'
printf "${page19}\\x04\\x03\\x07${page19}\\x04\\x01\\x07" >"$SEEDS/fuzz_show_packet/data_stream"
printf '\x00\x05\x00\x11\x00\x00\x00\x03\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x03\xa0\x06\x0a\x04\x02' \
  >"$SEEDS/fuzz_show_packet/stream_select"
page9='\x00\x0a\x00\x2b\x06\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x03'
page9="${page9}"'\x02\x00\x00\x00\x015\x00\x00\x00\x00\x02ON\x00\x00\x00\x00\x02'
printf "${page9}\\x07\\x05\\x40\\x05\\xf7\\x07${page9}\\x04\\x02${page9}" >"$SEEDS/fuzz_show_packet/actuation_test"

passed=0
failed=0
for target in "${TARGETS[@]}"; do
  echo "== $target: ${TIME} s"
  runlog="$BUILD/fuzz-artifacts/$target.log"
  FUZZ_SCRATCH="$SCRATCH" "$BUILD/tests/fuzz/$target" \
    -max_total_time="$TIME" -timeout=20 -rss_limit_mb=2048 -close_fd_mask=1 \
    -artifact_prefix="$BUILD/fuzz-artifacts/$target-" \
    "$BUILD/fuzz-corpus/$target" "$SEEDS/$target" >"$runlog" 2>&1
  rc=$?
  if [[ $rc -eq 0 ]]; then
    passed=$((passed + 1))
    grep -E '^Done [0-9]+ runs' "$runlog" || true
  else
    failed=$((failed + 1))
    tail -n 40 "$runlog" >&2
    echo "fuzz: $target failed (exit $rc); log: $runlog" >&2
  fi
done
echo "fuzz: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
