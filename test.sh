#!/usr/bin/env bash
# Installs what is missing, builds, starts the services the tests need and runs every test:
# all tests in the optimised build, the unit tests under AddressSanitizer + UndefinedBehaviorSanitizer,
# the threaded tests under ThreadSanitizer. Exits non-zero on any failure.
set -uo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"
jobs=${OMBREL_JOBS:-$(nproc)}

scripts/install-deps || exit 1

passed=0; failed=0; status=0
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

scripts/build release || exit 1
scripts/services start || { scripts/services stop; exit 1; }
trap 'scripts/services stop' EXIT

echo "== optimised build: every test"
run_ctest build ""

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build: unit tests"
if scripts/build asan; then run_ctest build-asan unit; else status=1; fi

echo "== ThreadSanitizer build: threaded tests"
if scripts/build tsan; then run_ctest build-tsan threads; else status=1; fi

echo "$passed passed, $failed failed"
exit $status
