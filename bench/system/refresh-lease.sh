#!/usr/bin/env bash
# Supplier searches per price-refresh pass with N serving processes on one MariaDB database, run by
# hand after a release build with scripts/services started (MariaDB):
#   bench/system/refresh-lease.sh [--build DIR] [--processes "1 2 4"] [--parts N] [--delay MS]
#                                 [--without-lease]
# For each N: N ombrel-host processes (catalogue-road.sh host-mariadb) on a fresh database with the
# stub plug-in, StubA offering every part; the parts (default 20) are added through the processes
# in turn once the plug-ins have loaded; each search takes MS milliseconds (default 0; a pass
# longer than the refresh interval, 60 s, is what makes passes of several processes overlap). The stub logs every search (OMBREL_STUB_SEARCH_LOG). Once
# every part was searched, the script waits one more refresh interval (65 s: every process's
# refresh thread has woken since), then prints the StubA searches of the parts and how many
# processes made them. With one refresh per database the searches stay at the number of parts;
# with every process refreshing, every pass that starts while another one is under way searches
# the parts that one has not reached yet again (up to N times each): --without-lease drops the
# lease table right after the database is made, so that every process refreshes, as before the
# lease.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build="$top/build" processes="1 2 4" parts=20 delay=0 without_lease=0
while (($#)); do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --processes) processes=$2; shift 2 ;;
    --parts) parts=$2; shift 2 ;;
    --delay) delay=$2; shift 2 ;;
    --without-lease) without_lease=1; shift ;;
    *) echo "usage: refresh-lease.sh [--build DIR] [--processes \"N ...\"] [--parts N] [--delay MS] [--without-lease]" >&2; exit 2 ;;
  esac
done
[[ -f $top/build/services/mariadb.env ]] || { echo "no MariaDB server: scripts/services start mariadb" >&2; exit 77; }
set -- "$build"
source "$here/../server/wrk-common.sh"
source "$here/catalogue-mix.sh"
stop_roads_on_exit

start_identity_standin

{
  for ((i = 0; i < parts; i++)); do
    echo "item=LEASE-$i|A-LEASE-$i|Texas Instruments|Dual op amp|70|0.99@1,0.80@100|"
  done
  echo "delay=$delay"
} >"$work/stuba.options"
database="refresh_lease_bench_${without_lease}"

printf '%-10s %6s %16s %20s %22s\n' processes parts "StubA searches" "searching processes" "every process (before)"
for n in $processes; do
  export OMBREL_STUB_SEARCH_LOG="$work/searches-$n.log"
  urls=()
  for ((i = 1; i <= n; i++)); do
    state="$work/n$n-$i"
    states+=("$state")
    fresh=()
    ((i == 1)) && fresh=(--fresh)
    "$road_script" start host-mariadb "$state" --build "$build" --identity "http://127.0.0.1:$id_port/?cls=soap" \
      --plugin "$build/suppliers/Supplier_Stub.so" --database "${database}_$n" "${fresh[@]}" >/dev/null
    urls+=("$(source "$state/road.env" && echo "$CATALOGUE_URL")")
    if ((i == 1 && without_lease)); then
      # Before the plug-ins load (30 s after the start), so that no process finds the table.
      (
        source "$top/build/services/mariadb.env"
        mariadb --defaults-extra-file=<(printf '[client]\nuser=%s\npassword=%s\n' "$MARIADB_USER" "$MARIADB_PASSWORD") \
          --host="$MARIADB_HOST" --port="$MARIADB_PORT" "${database}_$n" -e "DROP TABLE CAT_RefreshLease"
      )
    fi
  done
  "$road_script" suppliers "$work/n$n-1" --stub "StubA=$work/stuba.options" >/dev/null
  session=$("$road_script" signin "$work/n$n-1")
  for ((i = 0; i < parts; i++)); do
    printf '{"SessionID":"%s","ManufacturerHRID":"TI","ManufacturerName":"Texas Instruments","Category1Name":"Amplifiers","ItemSKU":"LEASE-%d"}' \
      "$session" "$i" | json_call "${urls[i % n]}" UpsertCAT_ManufacturedItem >/dev/null
  done
  searched() {
    local count
    count=$(grep -c ' StubA mpn LEASE-' "$OMBREL_STUB_SEARCH_LOG" 2>/dev/null) || true
    echo "${count:-0}"
  }
  for _ in $(seq 1 300); do
    (($(searched) >= parts)) && break
    sleep 1
  done
  sleep 65
  searches=$(searched)
  searchers=$(grep ' StubA mpn LEASE-' "$OMBREL_STUB_SEARCH_LOG" 2>/dev/null | cut -d' ' -f1 | sort -u | wc -l)
  printf '%-10s %6s %16s %20s %22s\n' "$n" "$parts" "$searches" "$searchers" "$((n * parts))"
  for ((i = 1; i <= n; i++)); do "$road_script" stop "$work/n$n-$i" >/dev/null 2>&1 || true; done
done
