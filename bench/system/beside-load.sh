#!/usr/bin/env bash
# One road beside a second busy road on the same cores, run by hand after a release build with
# scripts/services started (MariaDB; the Firebird server for host-fbserver):
#   bench/system/beside-load.sh [--build DIR] [--road ROAD] [--beside ROAD] [--mix load|pricing-page]
#                               [--seconds S] [--warm-up SECONDS] [--connections N]
#                               [--rounds N] [--server-cores LIST] [--client-cores LIST]
# The road (default host-firebird) and the busy one (default host-mariadb) are set up as
# catalogue-load.sh sets them up, both on the server cores, each host in a session of its own as
# a service manager runs it (the kernel shares busy cores between sessions, then threads). In
# interleaved rounds (../support/rounds.sh, default 5) wrk sends the mix (default pricing-page) to
# the road for S seconds (default 10) over N kept connections (default 64): alone ("solo"), and
# while a second wrk keeps the busy road loaded the same way ("beside"). Printed: the medians of
# both with their spread, the CPU per request of the road's serving processes, the time-outs and
# dropped connections (read errors: no reply at all) over all rounds, and the goals: beside at
# least 0.4 of solo, p99 under 1 s, no time-out and no dropped connection. Exit code 1 when a run
# had an error, 77 when a road could not run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build="$top/build" requests=0 road=host-firebird beside=host-mariadb warm_up=5 max_seconds=0
# shellcheck source=catalogue-mix.sh
source "$here/catalogue-mix.sh"
mix=pricing-page run_seconds=10
read_load_options "beside-load.sh [--build DIR] [--road ROAD] [--beside ROAD] [--mix load|pricing-page] [--seconds S] [--warm-up SECONDS] [--connections N] [--rounds N] [--server-cores LIST] [--client-cores LIST]" \
  "--road=road --beside=beside" "$@"
[[ $road != "$beside" ]] || { echo "--road and --beside name the same road" >&2; exit 2; }
set -- "$build"
source "$here/../server/wrk-common.sh"
stop_roads_on_exit
chmod 755 "$work"

start_identity_standin
failed=0
start_roads_with_mix "$road" "$beside"
((${#started[@]} == 2)) || { echo "both roads must run" >&2; exit 77; }
road_url=$(source "$work/$road/road.env" && echo "$CATALOGUE_URL")
beside_url=$(source "$work/$beside/road.env" && echo "$CATALOGUE_URL")

# The road's run while a second wrk keeps the busy road loaded from a second before to its end.
beside_figures() {
  local busy
  on_client_cores wrk -t"$(wrk_threads)" -c"$connections" -d"$((run_seconds + 2))s" --timeout 30s \
    -s "$here/catalogue-load.lua" "$beside_url/" -- "$work/$beside.mix" 0 >"$work/busy.wrk" 2>&1 &
  busy=$!
  sleep 1
  mix_figures "$road" "$road_url"
  wait "$busy"
}

round_entry solo "mix_figures $road $road_url" "road_pids $work/$road"
round_entry beside beside_figures "road_pids $work/$road"
rounds_run || failed=1
rounds_report
echo
errors() { awk -v name="$1" -v key="$2" '$1 == name { for (i = 2; i <= NF; ++i) if (index($i, key "=") == 1) s += substr($i, length(key) + 2) } END { print s + 0 }' "$work/rounds.txt"; }
echo "$road beside $beside / solo: $(rounds_ratio beside solo rps) (goal >= 0.4)"
echo "p99 beside: $(rounds_median beside p99ms) ms (goal < 1000); time-outs $(errors beside timeout)," \
  "dropped connections $(errors beside read) (goal: none)"
grep -qE ' (non2xx|success0|connect|read|write|timeout)=[1-9]' "$work/rounds.txt" && failed=1
exit "$failed"
