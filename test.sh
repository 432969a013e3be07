#!/usr/bin/env bash
# Installs what is missing, checks the format of the C and C++ files (scripts/check-format),
# builds, starts the services the tests need and runs every test: the integration tests in the
# optimised build, the unit tests under AddressSanitizer + UndefinedBehaviorSanitizer, the threaded
# tests under ThreadSanitizer. Exits non-zero on any failure.
# The sanitizer work runs in the background from the start, at a lower priority: the
# ThreadSanitizer build, then the AddressSanitizer build with, beside it, the threaded tests once
# the services are up. It takes the cores that the optimised build leaves idle at its start and end,
# and those of the integration tests, which spend much of their time waiting for servers; the run
# ends with the AddressSanitizer unit tests, many short processes that keep every core busy.
# OMBREL_JOBS sets the parallel jobs (default: the number of cores).
set -uo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top" || exit 1
jobs=${OMBREL_JOBS:-$(nproc)}
export OMBREL_JOBS=$jobs

scripts/install-deps --tests || exit 1

# Temporary files of the builds, services and tests go to a folder of this run, removed at the
# end, so the system's temporary folder is left as it was. Others may enter it: run as root,
# Apache's children (user nobody) serve from folders made there.
run_tmp=$(mktemp -d) || exit 1
chmod 755 "$run_tmp"
export TMPDIR="$run_tmp"
# The debug channel's folder of the processes the tests start goes there too, not into /tmp or a
# developer's own runtime folder, where a development host may listen.
mkdir -m 700 "$run_tmp/runtime" && export XDG_RUNTIME_DIR="$run_tmp/runtime"
trap 'rm -rf "$run_tmp"' EXIT

passed=0; failed=0; status=0

# Runs the tests of build DIR with the label LABEL (every test when empty); its output goes to LOG.
ctest_into() { # DIR LABEL LOG
  local dir=$1 label=$2 log=$3
  local args=(--test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600)
  [[ -n "$label" ]] && args+=(-L "$label")
  rm -rf "$dir/test-results"
  ctest "${args[@]}" >"$log" 2>&1
}
# Runs the tests of build DIR with the label LABEL, shown and counted.
run_ctest() { # DIR LABEL
  local log
  log=$(mktemp)
  ctest_into "$1" "$2" "$log" &
  local pid=$!
  tail -f --pid="$pid" "$log"
  wait "$pid" || status=1
  count_run "$1" "$log"
  rm -f "$log"
}
# Adds the results of a CTest run of build DIR, from its output LOG, to the totals.
count_run() { # DIR LOG
  if [[ -d $1/test-results ]]; then
    count_shards "$1/test-results" "$2"
  else
    count_results "$2"
  fi
}
# Adds the results of a CTest run, from its output LOG, to the totals.
count_results() {
  local line f t
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  [[ -n $line ]] || return 0
  f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
  passed=$((passed + t - f)); failed=$((failed + f))
}
# Counts the cases of a sanitizer build's run, whose tests are mostly shards of cases (named
# <program>:<k>/<n>), from the shards' result files (RESULTS/<program>.<k>.xml). A failed shard
# whose file shows no failed case (a crash, or a sanitizer report at exit) counts as one failed
# case more. Tests that are no shards count one each.
count_shards() { # RESULTS CTEST-LOG
  local results=$1 log=$2 file counts shard
  passed=$((passed + $(grep -cE 'Test +#[0-9]+: [^ :]+ \.* +Passed' "$log")))
  failed=$((failed + $(grep -cE '^[[:space:]]*[0-9]+ - [^ :]+ \(' "$log")))
  for file in "$results"/*.xml; do
    [[ -f $file ]] || continue
    counts=$(sed -nE 's/.*<testsuites tests="([0-9]+)" failures="([0-9]+)".*/\1 \2/p' "$file")
    [[ -n $counts ]] || continue
    passed=$((passed + ${counts% *} - ${counts#* })); failed=$((failed + ${counts#* }))
  done
  while read -r shard; do
    file="$results/${shard%%:*}.$(cut -d/ -f1 <<<"${shard#*:}").xml"
    grep -qE '<testsuites tests="[0-9]+" failures="[1-9]' "$file" 2>/dev/null || failed=$((failed + 1))
  done < <(sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+:[0-9]+\/[0-9]+) \(.*/\1/p' "$log")
}

# The sanitizer work, in the background at a lower priority: the ThreadSanitizer build, then the
# AddressSanitizer build and, beside it, the threaded tests once the foreground has started the
# services. Each build's output goes to <build>/build.log and its exit code to <build>/build.rc once
# it is done; the threaded tests' output to build-tsan/ctest.log and their exit code to
# build-tsan/ctest.rc.
sanitizer_work() {
  renice -n 10 -p "$BASHPID" >/dev/null
  build_in_background tsan
  [[ $(cat build-tsan/build.rc) == 0 ]] && threaded_tests &
  build_in_background asan
  wait
}
threaded_tests() {
  until [[ -f $run_tmp/services.up ]]; do sleep 1; done
  ctest_into build-tsan threads build-tsan/ctest.log
  echo $? >build-tsan/ctest.rc
}
build_in_background() { # KIND
  scripts/build "$1" >"build-$1/build.log" 2>&1
  echo $? >"build-$1/build.rc"
}
# Waits until the background work has written FILE; false when it ended without.
background_done() { # FILE
  while [[ ! -f $1 ]] && kill -0 "$background_pid" 2>/dev/null; do
    sleep 2
  done
  [[ -f $1 ]]
}
# Waits for the sanitizer build KIND; false, with the end of its output, when it failed.
sanitizer_build_done() { # KIND
  background_done "build-$1/build.rc"
  [[ $(cat "build-$1/build.rc" 2>/dev/null) == 0 ]] && return 0
  echo "== the $1 build failed:"
  tail -n 40 "build-$1/build.log"
  return 1
}
mkdir -p build-asan build-tsan
rm -f build-asan/build.rc build-tsan/build.rc build-tsan/ctest.rc
set -m # a process group of their own, so that an interrupted run ends them too
sanitizer_work &
background_pid=$!
set +m
trap 'kill -- "-$background_pid" 2>/dev/null; rm -rf "$run_tmp"' EXIT

# The format check runs beside the optimised build's configuration; its output is shown after it.
format_log="$run_tmp/check-format.log"
scripts/check-format >"$format_log" 2>&1 &
format_pid=$!

scripts/build integration || exit 1
echo "== format check"
cat "$format_log"
wait "$format_pid" || status=1
trap 'kill -- "-$background_pid" 2>/dev/null; scripts/services stop; rm -rf "$run_tmp"' EXIT
scripts/services start || exit 1
touch "$run_tmp/services.up"

echo "== optimised build: integration tests (the sanitizer work runs meanwhile)"
run_ctest build ""

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build: unit tests"
if sanitizer_build_done asan; then run_ctest build-asan unit; else status=1; fi

echo "== ThreadSanitizer build: threaded tests (run meanwhile)"
if sanitizer_build_done tsan && background_done build-tsan/ctest.rc; then
  cat build-tsan/ctest.log
  [[ $(cat build-tsan/ctest.rc) == 0 ]] || status=1
  count_run build-tsan build-tsan/ctest.log
else
  status=1
fi

echo "$passed passed, $failed failed"
exit $status
