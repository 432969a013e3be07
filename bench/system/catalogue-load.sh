#!/usr/bin/env bash
# The catalogue under load as users meet it, run by hand after a release build with
# scripts/services started (MariaDB):
#   bench/system/catalogue-load.sh [--build DIR] [--requests N] [--roads "ROAD ..."] [--warm-up SECONDS]
#                                  [--max-seconds S]
# Each road (default: ombrel-host on MariaDB, Apache on MariaDB, ombrel-host on embedded
# Firebird; catalogue-road.sh serves them, ombrel-host with one worker per connection) gets StubA,
# 40 parts made through the API and a signed-in demo user; wrk then sends N requests (default
# 1,000,000) over 64 kept connections, a mix of JSON and SOAP GetCAT_MItems, GETCAT_PricingDetails
# for 20 parts and GetItemsForSync, after a warm-up whose rate sets the run's duration (wrk runs
# for a time; each of its threads stops after its share of N), at most S seconds when given. Printed per road: requests, requests/s, p50, p99,
# non-2xx replies, socket errors, replies with Success 0, and the resident memory of the serving
# processes after the warm-up and at the end (sampled every 5 s); then Apache's requests/s over
# ombrel-host's on MariaDB (goal >= 0.8). wrk waits up to 30 s for a reply, so slow replies show in
# p99 and only failed connections count as socket errors. Goals: no errors, memory growth under
# 5 %. The exit code is 1 when any road had an error, 77 when MariaDB is not running for any road.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build="$top/build" requests=1000000 roads="host-mariadb apache-mariadb host-firebird" warm_up=10 max_seconds=0
# shellcheck source=catalogue-mix.sh
source "$here/catalogue-mix.sh"
while (($#)); do
  if [[ $1 == --roads ]]; then
    roads=$2
  elif ! load_option "$1" "${2:-}"; then
    echo "usage: catalogue-load.sh [--build DIR] [--requests N] [--roads \"ROAD ...\"] [--warm-up SECONDS] [--max-seconds S]" >&2
    exit 2
  fi
  shift 2
done
set -- "$build"
source "$here/../server/wrk-common.sh"
stop_roads_on_exit
chmod 755 "$work" # Apache's children serve as nobody when run as root

start_identity_standin

# The resident memory in KiB of a process and its children.
rss_of() { # pid
  local total=0 pid
  for pid in "$1" $(pgrep -P "$1" || true); do
    total=$((total + $(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)))
  done
  echo "$total"
}

declare -A rps_of
failed=0 ran=0
printf '%-15s %10s %10s %9s %9s %8s %8s %9s %10s %10s %8s\n' road requests "req/s" "p50 ms" "p99 ms" non-2xx socket \
  success0 "RSS warm" "RSS end" growth
for road in $roads; do
  if [[ $road != host-firebird && ! -f $top/build/services/mariadb.env ]]; then
    echo "$road: skipped, MariaDB is not running (scripts/services start)" >&2
    continue
  fi
  ran=1
  state="$work/$road"
  states+=("$state")
  "$road_script" start "$road" "$state" --build "$build" --threads "$connections" \
    --plugin "$build/suppliers/Supplier_Stub.so" --identity "http://127.0.0.1:$id_port/?cls=soap" >"$work/$road.start" 2>&1 ||
    { echo "$road did not start: $(cat "$work/$road.start")" >&2; failed=1; continue; }
  "$road_script" suppliers "$state" --stub "StubA=$top/tools/tessaly-cli/samples/stuba.options" >"$work/$road.suppliers" 2>&1 ||
    { echo "$road: suppliers not set up: $(cat "$work/$road.suppliers")" >&2; failed=1; continue; }
  # shellcheck disable=SC1091
  source "$state/road.env"
  road_session=$("$road_script" signin "$state")
  mapfile -t guids < <(make_parts "$CATALOGUE_URL" "$road_session")
  write_mix "$work/$road.mix" "$road_session" "${guids[@]}"

  warm_up_mix "$road" "$CATALOGUE_URL" || { failed=1; continue; }
  rss_warm=$(rss_of "$CATALOGUE_PID")
  (while kill -0 "$CATALOGUE_PID" 2>/dev/null; do rss_of "$CATALOGUE_PID"; sleep 5; done) >"$work/$road.rss" &
  sampler=$!
  measured=1
  measure_mix "$road" "$CATALOGUE_URL" || measured=0
  rss_end=$(rss_of "$CATALOGUE_PID")
  kill "$sampler" 2>/dev/null || true
  wait "$sampler" 2>/dev/null || true
  ((measured)) || { failed=1; continue; }
  rps_of[$road]=$rps
  growth=$(awk -v w="$rss_warm" -v e="$rss_end" 'BEGIN {printf "%.1f%%", w ? (e - w) * 100 / w : 0}')
  printf '%-15s %10d %10d %9.2f %9.2f %8d %8d %9d %9dM %9dM %8s\n' "$road" "$m_requests" "$rps" "$m_p50ms" "$m_p99ms" "$m_non2xx" \
    "$m_socket" "$m_success0" $((rss_warm / 1024)) $((rss_end / 1024)) "$growth"
  echo "  socket errors: connect $m_connect, read $m_read, write $m_write, timeout $m_timeout"
  echo "  RSS samples (MiB, every 5 s): $(awk '{printf "%d ", $1 / 1024}' "$work/$road.rss")"
  ((m_non2xx + m_socket + m_success0 == 0)) || failed=1
  "$road_script" stop "$state" >/dev/null 2>&1 || true
done
if [[ -n ${rps_of[host-mariadb]:-} && -n ${rps_of[apache-mariadb]:-} ]]; then
  printf 'Apache / ombrel-host on MariaDB: %s (goal >= 0.8)\n' \
    "$(awk -v a="${rps_of[apache-mariadb]}" -v h="${rps_of[host-mariadb]}" 'BEGIN {printf "%.2f", a / h}')"
fi
((ran)) || exit 77
exit "$failed"
