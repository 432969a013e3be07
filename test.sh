#!/usr/bin/env bash
# Installs what is missing, checks the format of the C and C++ files (scripts/check-format),
# builds, starts the services the tests need and runs every test: all tests in the optimised
# build, the unit tests under AddressSanitizer + UndefinedBehaviorSanitizer, the threaded tests
# under ThreadSanitizer. Exits non-zero on any failure.
# The sanitizer builds run in the background (at a lower priority, one after the other) while the
# optimised build's tests run, and each one's tests start as soon as it is built, also at the lower
# priority: the optimised build's tests spend much of their time waiting for servers, so the
# sanitizer builds and tests take the idle cores. OMBREL_JOBS sets the parallel jobs (default: the
# number of cores). Whatever a killed test left running from the run's folders or build trees is
# ended at the end.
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
# Counts the passed and failed tests of a ctest output LOG whose exit code was RC.
count_ctest() { # LOG RC
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  if [[ -n "$line" ]]; then
    local f t
    f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$line")
    passed=$((passed + t - f)); failed=$((failed + f))
  fi
  [[ $2 -eq 0 ]] || status=1
}
# Runs the tests of build DIR, those labelled LABEL or all.
run_tests() { # DIR [LABEL]
  local args=(--test-dir "$1" --output-on-failure -j "$jobs" --timeout 600)
  [[ -n ${2:-} ]] && args+=(-L "$2")
  ctest "${args[@]}"
}

# The sanitizer builds, one after the other, in the background at a lower priority; each one's
# tests start once it is built, beside the next build. A build's output goes to <build>/build.log
# and its exit code to <build>/build.rc, its tests' output to <build>/ctest.log and their exit
# code to <build>/ctest.rc.
sanitizer_runs() {
  renice -n 10 -p "$BASHPID" >/dev/null
  local kind label
  for kind in asan tsan; do
    label=unit
    [[ $kind == tsan ]] && label=threads
    scripts/build "$kind" >"$top/build-$kind/build.log" 2>&1
    echo $? >"$top/build-$kind/build.rc"
    if [[ $(cat "$top/build-$kind/build.rc") == 0 ]]; then
      # A temporary folder of their own: the same tests of the optimised build may run meanwhile.
      mkdir -m 755 "$run_tmp/$kind"
      {
        TMPDIR="$run_tmp/$kind" run_tests "build-$kind" "$label" >"$top/build-$kind/ctest.log" 2>&1
        echo $? >"$top/build-$kind/ctest.rc"
      } &
    fi
  done
  wait
}
# Prints the output of the sanitizer build KIND's tests and counts them, or the end of the build's
# output when it failed.
sanitizer_result() { # KIND
  local dir="$top/build-$1"
  if [[ $(cat "$dir/build.rc" 2>/dev/null) != 0 ]]; then
    echo "== the $1 build failed:"
    tail -n 40 "$dir/build.log"
    status=1
    return
  fi
  cat "$dir/ctest.log"
  count_ctest "$dir/ctest.log" "$(cat "$dir/ctest.rc" 2>/dev/null || echo 1)"
}

# Ends what a killed test left running: every orphan (its parent ended) running a program of a
# build tree or of the run's temporary folder, or whose command line names that folder, and Apache
# started on a configuration in a build tree.
stop_leftovers() {
  local trees=("$top/build" "$top/build-asan" "$top/build-tsan") pid parent command exe dir signal found=0
  for signal in TERM KILL; do
    while read -r pid parent command; do
      [[ $parent == 1 ]] || continue
      exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
      command=" $command"
      for dir in "$run_tmp" "${trees[@]}"; do
        if [[ $exe == "$dir"/* || $command == *" $run_tmp/"* || ($exe == */apache2 && $command == *" $dir/"*) ]]; then
          kill -"$signal" "$pid" 2>/dev/null && found=1
          break
        fi
      done
    done < <(ps -eww -o pid= -o ppid= -o args=)
    ((found)) || return 0
    [[ $signal == TERM ]] && sleep 5
  done
  return 0
}

scripts/build release || exit 1
trap 'scripts/services stop; stop_leftovers; rm -rf "$run_tmp"' EXIT
scripts/services start || exit 1
mkdir -p build-asan build-tsan
rm -f build-asan/build.rc build-tsan/build.rc build-asan/ctest.rc build-tsan/ctest.rc
set -m # a process group of their own, so that an interrupted run ends them too
sanitizer_runs &
sanitizer_pid=$!
set +m
trap 'kill -- "-$sanitizer_pid" 2>/dev/null; scripts/services stop; stop_leftovers; rm -rf "$run_tmp"' EXIT

echo "== optimised build: every test (the sanitizer builds and their tests run meanwhile)"
log=$(mktemp)
run_tests build 2>&1 | tee "$log"
count_ctest "$log" "${PIPESTATUS[0]}"
rm -f "$log"

wait "$sanitizer_pid"
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build: unit tests"
sanitizer_result asan
echo "== ThreadSanitizer build: threaded tests"
sanitizer_result tsan

echo "$passed passed, $failed failed"
exit $status
