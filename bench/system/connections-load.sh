#!/usr/bin/env bash
# Throughput against the number of kept connections, run by hand after a release build with
# scripts/services started (MariaDB; the Firebird server for host-fbserver):
#   bench/system/connections-load.sh [--build DIR] [--roads "ROAD ..."] [--counts "N ..."]
#                                    [--mix load|pricing-page] [--seconds S] [--warm-up SECONDS]
#                                    [--rounds N] [--server-cores LIST] [--client-cores LIST]
# Each road (default: ombrel-host on embedded Firebird and on MariaDB; catalogue-road.sh serves
# them with as many workers as the largest count) is set up as catalogue-load.sh sets it up; then,
# in interleaved rounds (../support/rounds.sh, default 5), wrk sends the mix (default
# pricing-page) for S seconds (default 10) over each count of kept connections (default 1 2 4 8
# 16 64). Printed: each road and count's medians with their spread, the CPU per request of every
# process that serves it, and per road each count's rate over the road's best (goal: no drop of
# more than 10 % from the best point as the connections grow). Exit code 1 when a run had an
# error, 77 when no road could run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build="$top/build" requests=0 roads="host-firebird host-mariadb" counts="1 2 4 8 16 64" warm_up=5 max_seconds=0
# shellcheck source=catalogue-mix.sh
source "$here/catalogue-mix.sh"
mix=pricing-page run_seconds=10
read_load_options "connections-load.sh [--build DIR] [--roads \"ROAD ...\"] [--counts \"N ...\"] [--mix load|pricing-page] [--seconds S] [--warm-up SECONDS] [--rounds N] [--server-cores LIST] [--client-cores LIST]" \
  "--roads=roads --counts=counts" "$@"
[[ $counts =~ ^[1-9][0-9]*( [1-9][0-9]*)*$ ]] || { echo "--counts \"$counts\": numbers of connections" >&2; exit 2; }
connections=$(tr ' ' '\n' <<<"$counts" | sort -n | tail -n 1)
set -- "$build"
source "$here/../server/wrk-common.sh"
stop_roads_on_exit
chmod 755 "$work"

start_identity_standin
start_roads_with_mix $roads
for road in "${started[@]}"; do
  url=$(source "$work/$road/road.env" && echo "$CATALOGUE_URL")
  for count in $counts; do
    round_entry "$road@$count" "connections=$count mix_figures $road $url" "road_pids $work/$road" "$road@$connections"
  done
done
failed=0
rounds_run || failed=1
rounds_report
echo
printf '%-15s %8s %10s %8s\n' road connections "req/s" "÷ best"
for road in "${started[@]}"; do
  best=0
  for count in $counts; do best=$(awk -v a="$best" -v b="$(rounds_median "$road@$count" rps)" 'BEGIN {print (b > a ? b : a)}'); done
  for count in $counts; do
    rps=$(rounds_median "$road@$count" rps)
    printf '%-15s %8s %10.0f %8.2f\n' "$road" "$count" "${rps:-0}" "$(awk -v a="${rps:-0}" -v b="$best" 'BEGIN {print (b > 0 ? a / b : 0)}')"
  done
done
grep -qE ' (non2xx|success0|connect|read|write|timeout)=[1-9]' "$work/rounds.txt" && failed=1
exit "$failed"
