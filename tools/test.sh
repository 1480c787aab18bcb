#!/usr/bin/env bash
# Builds both trees (tools/setup.sh both) and runs every test in each:
# build/ (normal) and build-asan/ (AddressSanitizer + UBSan).  Exits non-zero
# when either run fails; ends with the summary lines of both runs.
#
# The tests run as on a machine without a display (DISPLAY and
# WAYLAND_DISPLAY are removed) and without the caller's CORTALIX_* settings,
# so a desktop session changes nothing.
set -uo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$REPO"

"$REPO/tools/setup.sh" both || { echo "test: setup failed" >&2; exit 1; }

unset DISPLAY WAYLAND_DISPLAY
while IFS='=' read -r name _; do
  [[ "$name" == CORTALIX_* ]] && unset "$name"
done < <(env)

# Sanitizer errors stop the test that hit them.  Leak checking is on when
# LeakSanitizer can run here: it needs to stop and inspect the process
# (ptrace-like access), which some containers forbid; there every sanitized
# program would end in "LeakSanitizer has encountered a fatal error", so a
# probe run decides and leak checking is switched off with a notice.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
ASAN_COMMON="halt_on_error=1:abort_on_error=0"
detect_leaks=1
probe="$(find "$REPO/build-asan/tests" -maxdepth 1 -type f -name 'test_*' -perm -u+x 2>/dev/null | head -n 1)"
if [[ -n "$probe" ]]; then
  if ! probe_out="$(ASAN_OPTIONS="$ASAN_COMMON:detect_leaks=1" "$probe" --gtest_list_tests 2>&1)" &&
     grep -q 'LeakSanitizer has encountered a fatal error' <<<"$probe_out"; then
    detect_leaks=0
    echo "test: LeakSanitizer cannot run here (no ptrace access); leak checking is off"
  fi
fi
export ASAN_OPTIONS="$ASAN_COMMON:detect_leaks=$detect_leaks"

logs=()
run_ctest() {
  local dir="$1" log
  log="$(mktemp)"
  logs+=("$log")
  echo "== ctest $dir"
  ctest --test-dir "$REPO/$dir" --output-on-failure -j2 2>&1 | tee "$log"
  return "${PIPESTATUS[0]}"
}

run_ctest build; rc_normal=$?
run_ctest build-asan; rc_asan=$?

echo
echo "== summary"
for i in 0 1; do
  name=(build build-asan)
  echo "-- ${name[$i]}:"
  sed -n '/tests passed,/,$p' "${logs[$i]}" | grep -v '^Errors while running CTest' || true
done
rm -f "${logs[@]}"

if [[ $rc_normal -ne 0 || $rc_asan -ne 0 ]]; then
  exit 1
fi
exit 0
