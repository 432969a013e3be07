#!/usr/bin/env bash
# Installs what is missing, checks the format of the C and C++ files (scripts/check-format),
# builds, starts the services the tests need and runs every test: all tests in the optimised
# build, the unit tests under AddressSanitizer + UndefinedBehaviorSanitizer, the threaded tests
# under ThreadSanitizer. Exits non-zero on any failure.
# The sanitizer builds run in the background (at a lower priority, one after the other) while the
# tests of the builds before them run: the optimised build's tests spend much of their time waiting
# for servers, so the builds take the idle cores. OMBREL_JOBS sets the parallel jobs (default: the
# number of cores).
set -uo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"
jobs=${OMBREL_JOBS:-$(nproc)}

scripts/install-deps --tests || exit 1

# Temporary files of the builds, services and tests go to a folder of this run, removed at the
# end, so the system's temporary folder is left as it was. Others may enter it: run as root,
# Apache's children (user nobody) serve from folders made there.
run_tmp=$(mktemp -d) || exit 1
chmod 755 "$run_tmp"
export TMPDIR="$run_tmp"
trap 'rm -rf "$run_tmp"' EXIT

passed=0; failed=0; status=0

echo "== format check"
scripts/check-format || status=1
run_ctest() { # DIR LABEL-REGEX
  local dir=$1 label=$2 log
  log=$(mktemp)
  local args=(--test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600)
  [[ -n "$label" ]] && args+=(-L "$label")
  ctest "${args[@]}" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [[ -n "$line" ]]; then
    local f t
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + t - f)); failed=$((failed + f))
  fi
  rm -f "$log"
  [[ $rc -eq 0 ]] || status=1
}

# The sanitizer builds, one after the other, in the background; each one's output goes to
# <build>/build.log and its exit code to <build>/build.rc once it is done.
sanitizer_builds() {
  local kind
  for kind in asan tsan; do
    nice -n 10 scripts/build "$kind" >"$top/build-$kind/build.log" 2>&1
    echo $? >"$top/build-$kind/build.rc"
  done
}
# Waits for the sanitizer build KIND; false, with the end of its output, when it failed.
sanitizer_build_done() {
  local dir="$top/build-$1"
  while [[ ! -f $dir/build.rc ]] && kill -0 "$builds_pid" 2>/dev/null; do
    sleep 2
  done
  [[ $(cat "$dir/build.rc" 2>/dev/null) == 0 ]] && return 0
  echo "== the $1 build failed:"
  tail -n 40 "$dir/build.log"
  return 1
}

scripts/build release || exit 1
trap 'scripts/services stop; rm -rf "$run_tmp"' EXIT
scripts/services start || exit 1
mkdir -p build-asan build-tsan
rm -f build-asan/build.rc build-tsan/build.rc
set -m # a process group of their own, so that an interrupted run ends them too
sanitizer_builds &
builds_pid=$!
set +m
trap 'kill -- "-$builds_pid" 2>/dev/null; scripts/services stop; rm -rf "$run_tmp"' EXIT

echo "== optimised build: every test (the sanitizer builds run meanwhile)"
run_ctest build ""

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build: unit tests"
if sanitizer_build_done asan; then run_ctest build-asan unit; else status=1; fi

echo "== ThreadSanitizer build: threaded tests"
if sanitizer_build_done tsan; then run_ctest build-tsan threads; else status=1; fi

echo "$passed passed, $failed failed"
exit $status
