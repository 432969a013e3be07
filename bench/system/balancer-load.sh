#!/usr/bin/env bash
# Two catalogue nodes behind Apache's balancer against one node behind the same balancer, run by
# hand after a release build with scripts/services started (MariaDB):
#   bench/system/balancer-load.sh [--build DIR] [--requests N | --seconds S] [--warm-up SECONDS]
#                                 [--max-seconds S] [--mix load|pricing-page] [--rounds N]
#                                 [--server-cores LIST] [--client-cores LIST]
# Nodes A and B (ombrel-host on one MariaDB database, 64 workers each, StubA, the parts and the
# signed-in user of catalogue-load.sh) serve, all on the server cores, behind two balancers
# (catalogue-road.sh balance): one in front of A alone, one in front of A and B. After a warm-up
# each, the two take turns in interleaved rounds (../support/rounds.sh, default 5), each run the
# mix of catalogue-load.sh (wrk on the client cores, 64 kept connections, N requests per
# balancer over all rounds, default 200,000). Printed: the medians of requests/s, p50 and p99 with
# their spread, the CPU per request of every serving process (balancer, nodes, mariadbd), the
# load average, the errors over all rounds; then the two nodes' requests/s over the one node's.
# Exit code 1 when a run had an error, 77 when MariaDB is not running.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build="$top/build" requests=200000 warm_up=10 max_seconds=0
# shellcheck source=catalogue-mix.sh
source "$here/catalogue-mix.sh"
read_load_options "balancer-load.sh [--build DIR] [--requests N | --seconds S] [--warm-up SECONDS] [--max-seconds S] [--mix load|pricing-page] [--rounds N] [--server-cores LIST] [--client-cores LIST]" \
  "" "$@"
[[ -f $top/build/services/mariadb.env ]] ||
  { echo "skipped: MariaDB is not running (scripts/services start)" >&2; exit 77; }
set -- "$build"
source "$here/../server/wrk-common.sh"
stop_roads_on_exit

start_identity_standin
database="bench_balanced_$$"
fresh=(--fresh)
for node in a b; do
  states+=("$work/$node")
  on_server_cores "$road_script" start host-mariadb "$work/$node" --build "$build" --threads "$connections" --database "$database" \
    "${fresh[@]}" --plugin "$build/suppliers/Supplier_Stub.so" --identity "http://127.0.0.1:$id_port/?cls=soap" \
    >"$work/$node.start" 2>&1 || { echo "node $node did not start: $(cat "$work/$node.start")" >&2; exit 1; }
  fresh=()
done
for node in a b; do
  "$road_script" suppliers "$work/$node" --stub "StubA=$top/tools/tessaly-cli/samples/stuba.options" \
    >"$work/$node.suppliers" 2>&1 || { echo "node $node: suppliers not set up: $(cat "$work/$node.suppliers")" >&2; exit 1; }
done
# The address of the road (node or balancer) started in $work/NAME.
# shellcheck disable=SC1090
node_url() { (source "$work/$1/road.env" && echo "$CATALOGUE_URL"); }
session=$("$road_script" signin "$work/a")
mapfile -t guids < <(make_parts "$(node_url a)" "$session")

failed=0
pin_database_servers host-mariadb
for run in one two; do
  nodes=("$(node_url a)")
  [[ $run == two ]] && nodes+=("$(node_url b)")
  states+=("$work/balancer-$run")
  on_server_cores "$road_script" balance "$work/balancer-$run" --build "$build" --threads $((connections * 2)) "${nodes[@]}" \
    >"$work/balancer-$run.start" 2>&1 ||
    { echo "the balancer did not start: $(cat "$work/balancer-$run.start")" >&2; exit 1; }
  url=$(node_url "balancer-$run")
  write_mix "$work/$run.mix" "$session" "${guids[@]}"
  warm_up_mix "$run" "$url" || exit 1
  served="tree_pids $(source "$work/balancer-$run/road.env" && echo "$CATALOGUE_PID")"
  for node in a ${nodes[1]:+b}; do served+=" $(source "$work/$node/road.env" && echo "$CATALOGUE_PID")"; done
  round_entry "$run" "mix_figures $run $url" "$served; service_pid mariadb"
done
rounds_run || failed=1
rounds_report
printf '\ntwo nodes / one node behind the balancer: %s (servers on cores %s)\n' "$(rounds_ratio two one rps)" "$server_cores"
grep -qE ' (non2xx|success0|connect|read|write|timeout)=[1-9]' "$work/rounds.txt" && failed=1
(source "$top/build/services/mariadb.env" &&
  mariadb --defaults-extra-file=<(printf '[client]\nuser=%s\npassword=%s\n' "$MARIADB_USER" "$MARIADB_PASSWORD") \
    --host="$MARIADB_HOST" --port="$MARIADB_PORT" -e "DROP DATABASE IF EXISTS \`$database\`") || true
exit "$failed"
