#!/usr/bin/env bash
# Two catalogue nodes behind Apache's balancer against one node behind the same balancer, run by
# hand after a release build with scripts/services started (MariaDB):
#   bench/system/balancer-load.sh [--build DIR] [--requests N] [--warm-up SECONDS] [--max-seconds S]
# Nodes A and B (ombrel-host on one MariaDB database, 64 workers each, StubA, the parts and the
# signed-in user of catalogue-load.sh) serve while a balancer (catalogue-road.sh balance) in front
# of A alone, then one in front of A and B, each gets the mix of catalogue-load.sh (wrk, 64 kept
# connections, N requests, default 200,000, after a warm-up). Printed per run: requests,
# requests/s, p99, non-2xx replies, socket errors, replies with Success 0 and the machine's load
# average (1 minute) before and after; then the two nodes' requests/s over the one node's. The
# machine may be shared: the ratio and the load averages say more than the rates. Exit code 1
# when a run had an error, 77 when MariaDB is not running.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build="$top/build" requests=200000 warm_up=10 max_seconds=0
# shellcheck source=catalogue-mix.sh
source "$here/catalogue-mix.sh"
while (($#)); do
  load_option "$1" "${2:-}" ||
    { echo "usage: balancer-load.sh [--build DIR] [--requests N] [--warm-up SECONDS] [--max-seconds S]" >&2; exit 2; }
  shift 2
done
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
  "$road_script" start host-mariadb "$work/$node" --build "$build" --threads "$connections" --database "$database" \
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

load_average() { cut -d' ' -f1 /proc/loadavg; }
declare -A rps_of
failed=0
printf '%-10s %10s %10s %9s %8s %8s %9s %10s %10s\n' nodes requests "req/s" "p99 ms" non-2xx socket success0 \
  "load pre" "load post"
for run in one two; do
  nodes=("$(node_url a)")
  [[ $run == two ]] && nodes+=("$(node_url b)")
  states+=("$work/balancer-$run")
  "$road_script" balance "$work/balancer-$run" --build "$build" --threads $((connections * 2)) "${nodes[@]}" \
    >"$work/balancer-$run.start" 2>&1 ||
    { echo "the balancer did not start: $(cat "$work/balancer-$run.start")" >&2; failed=1; continue; }
  url=$(node_url "balancer-$run")
  write_mix "$work/$run.mix" "$session" "${guids[@]}"
  warm_up_mix "$run" "$url" || { failed=1; continue; }
  load_pre=$(load_average)
  measure_mix "$run" "$url" || { failed=1; continue; }
  load_post=$(load_average)
  rps_of[$run]=$rps
  printf '%-10s %10d %10d %9.2f %8d %8d %9d %10s %10s\n' "$run" "$m_requests" "$rps" "$m_p99ms" "$m_non2xx" \
    "$m_socket" "$m_success0" "$load_pre" "$load_post"
  ((m_non2xx + m_socket + m_success0 == 0)) || failed=1
  "$road_script" stop "$work/balancer-$run" >/dev/null 2>&1 || true
done
if [[ -n ${rps_of[one]:-} && -n ${rps_of[two]:-} ]]; then
  printf 'two nodes / one node behind the balancer: %s (%s cores)\n' \
    "$(awk -v t="${rps_of[two]}" -v o="${rps_of[one]}" 'BEGIN {printf "%.2f", t / o}')" "$(nproc)"
fi
(source "$top/build/services/mariadb.env" &&
  mariadb --defaults-extra-file=<(printf '[client]\nuser=%s\npassword=%s\n' "$MARIADB_USER" "$MARIADB_PASSWORD") \
    --host="$MARIADB_HOST" --port="$MARIADB_PORT" -e "DROP DATABASE IF EXISTS \`$database\`") || true
exit "$failed"
