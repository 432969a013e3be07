#!/usr/bin/env bash
# The catalogue under load as users meet it, run by hand after a release build with
# scripts/services started (MariaDB; the Firebird server for host-fbserver):
#   bench/system/catalogue-load.sh [--build DIR] [--roads "ROAD ..."] [--mix load|pricing-page]
#                                  [--requests N | --seconds S] [--warm-up SECONDS] [--max-seconds S]
#                                  [--connections N] [--rounds N] [--server-cores LIST] [--client-cores LIST]
# Each road (default: ombrel-host on MariaDB, Apache on MariaDB, ombrel-host on embedded
# Firebird; also host-fbserver, ombrel-host on the Firebird server, and host-firebird-gN, the
# embedded road with at most N statements inside its engine at once; catalogue-road.sh serves
# them, ombrel-host with one worker per connection) is started on the server cores and gets StubA,
# 40 parts made through the API and a signed-in demo user; after a warm-up each, the roads take
# turns in interleaved rounds (../support/rounds.sh, default 5), wrk on the client cores sending the mix
# (catalogue-mix.sh; default "load") over 64 kept connections (--connections): N requests per road
# over all rounds (default 1,000,000; each run N / rounds, at most S seconds when --max-seconds is
# given), or runs of S seconds with --seconds. Printed per road: the medians of requests/s, p50
# and p99 with their spread and ratio to the first road, the CPU per request of every process that
# serves it (host, Apache's children, mariadbd, the Firebird server), the load average, non-2xx
# replies, socket errors and replies with Success 0 over all rounds; then the resident memory of
# each road's host after its warm-up and at the end (sampled every 5 s). wrk waits up to 30 s for
# a reply, so slow replies show in p99 and only failed connections count as socket errors. Goals:
# no errors, memory growth under 5 %. The exit code is 1 when any road had an error, 77 when no
# road could run (MariaDB or the Firebird server not running).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build="$top/build" requests=1000000 roads="host-mariadb apache-mariadb host-firebird" warm_up=10 max_seconds=0
# shellcheck source=catalogue-mix.sh
source "$here/catalogue-mix.sh"
read_load_options "catalogue-load.sh [--build DIR] [--roads \"ROAD ...\"] [--mix load|pricing-page] [--requests N | --seconds S] [--warm-up SECONDS] [--max-seconds S] [--connections N] [--rounds N] [--server-cores LIST] [--client-cores LIST]" \
  "--roads=roads" "$@"
set -- "$build"
source "$here/../server/wrk-common.sh"
stop_roads_on_exit
chmod 755 "$work" # Apache's children serve as nobody when run as root

start_identity_standin

# The resident memory in KiB of a process and its children.
rss_of() { # pid
  local total=0 pid
  for pid in "$1" $(pgrep -P "$1" || true); do
    total=$((total + $(awk '/^VmRSS:/ {v = $2} END {print v + 0}' "/proc/$pid/status" 2>/dev/null || echo 0)))
  done
  echo "$total"
}

declare -A rss_warm
failed=0
start_roads_with_mix $roads
for road in "${started[@]}"; do
  round_entry "$road" "mix_figures $road $(source "$work/$road/road.env" && echo "$CATALOGUE_URL")" "road_pids $work/$road"
  rss_warm[$road]=$(rss_of "${pid_of[$road]}")
  (while kill -0 "${pid_of[$road]}" 2>/dev/null; do rss_of "${pid_of[$road]}"; sleep 5; done) >"$work/$road.rss" &
done

rounds_run || failed=1
rounds_report
echo
printf '%-15s %10s %10s %8s  %s\n' road "RSS warm" "RSS end" growth "RSS samples (MiB, every 5 s)"
for road in "${started[@]}"; do
  rss_end=$(rss_of "${pid_of[$road]}")
  printf '%-15s %9dM %9dM %8s  %s\n' "$road" $((rss_warm[$road] / 1024)) $((rss_end / 1024)) \
    "$(awk -v w="${rss_warm[$road]}" -v e="$rss_end" 'BEGIN {printf "%.1f%%", w ? (e - w) * 100 / w : 0}')" \
    "$(awk '{printf "%d ", $1 / 1024}' "$work/$road.rss")"
done
grep -qE ' (non2xx|success0|connect|read|write|timeout)=[1-9]' "$work/rounds.txt" && failed=1
exit "$failed"
