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
# for a time; each of its threads stops after its share of N), at most S seconds when given. Printed per road: requests, requests/s, p99,
# non-2xx replies, socket errors, replies with Success 0, and the resident memory of the serving
# processes after the warm-up and at the end (sampled every 5 s); then Apache's requests/s over
# ombrel-host's on MariaDB (goal >= 0.8). wrk waits up to 30 s for a reply, so slow replies show in
# p99 and only failed connections count as socket errors. Goals: no errors, memory growth under
# 5 %. The exit code is 1 when any road had an error, 77 when MariaDB is not running for any road.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build="$top/build" requests=1000000 roads="host-mariadb apache-mariadb host-firebird" warm_up=10 max_seconds=0
while (($#)); do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --requests) requests=$2; shift 2 ;;
    --roads) roads=$2; shift 2 ;;
    --warm-up) warm_up=$2; shift 2 ;;
    --max-seconds) max_seconds=$2; shift 2 ;;
    *) echo "usage: catalogue-load.sh [--build DIR] [--requests N] [--roads \"ROAD ...\"] [--warm-up SECONDS] [--max-seconds S]" >&2; exit 2 ;;
  esac
done
set -- "$build"
source "$here/../server/wrk-common.sh"
source "$here/road-common.sh"
chmod 755 "$work" # Apache's children serve as nobody when run as root
connections=64 threads=4

start_identity_standin

# The resident memory in KiB of a process and its children.
rss_of() { # pid
  local total=0 pid
  for pid in "$1" $(pgrep -P "$1" || true); do
    total=$((total + $(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)))
  done
  echo "$total"
}


# 40 parts through the API (the stub's three among them, so that they are priced); prints the
# GUIDs of the first 20.
make_parts() { # url session
  local i sku guid guids=()
  for i in $(seq 1 40); do
    case $i in 1) sku=LM358DR ;; 2) sku=LM358N ;; 3) sku=NE555P ;; *) sku=$(printf 'LOAD-%04d' "$i") ;; esac
    guid=$(jq -n --arg s "$2" --arg k "$sku" \
      '{SessionID: $s, ManufacturerHRID: "Texas Instruments", ManufacturerName: "Texas Instruments",
        Category1Name: "Amplifiers", ItemSKU: $k, ItemDescription: ("load part " + $k)}' |
      json_call "$1" UpsertCAT_ManufacturedItem | jq -r '.Guid // empty')
    [[ -n $guid ]] || { echo "making part $sku failed" >&2; exit 1; }
    guids+=("$guid")
  done
  printf '%s\n' "${guids[@]:0:20}"
}

# The mix's bodies, one "path<TAB>type<TAB>body" line each.
write_mix() { # file session guid...
  local file=$1 session=$2
  shift 2
  local list
  list=$(printf '%s\n' "$@" | jq -R . | jq -sc .)
  {
    printf '/?cls=json&jsonmethod=GetCAT_MItems\tapplication/json\t{"SessionID":"%s"}\n' "$session"
    printf '/?cls=soap\ttext/xml\t<?xml version="1.0"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Header><SessionID>%s</SessionID></soap:Header><soap:Body><GetCAT_MItems><InputCursor></InputCursor></GetCAT_MItems></soap:Body></soap:Envelope>\n' "$session"
    printf '/?cls=json&jsonmethod=GETCAT_PricingDetails\tapplication/json\t{"SessionID":"%s","MItemGUIDs":%s}\n' "$session" "$list"
    printf '/?cls=json&jsonmethod=GetItemsForSync\tapplication/json\t{"SessionID":"%s","APIVersion":"1","Options":[]}\n' "$session"
  } >"$file"
}

declare -A rps_of
failed=0 ran=0
printf '%-15s %10s %10s %9s %8s %8s %9s %10s %10s %8s\n' road requests "req/s" "p99 ms" non-2xx socket \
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

  wrk -t"$threads" -c"$connections" -d"${warm_up}s" --timeout 30s -s "$here/catalogue-load.lua" "$CATALOGUE_URL/" \
    -- "$work/$road.mix" 0 >"$work/$road.warm" 2>&1
  rss_warm=$(rss_of "$CATALOGUE_PID")
  # Long enough for N requests at the warm-up's rate, and some.
  duration=$(awk -v n="$requests" -v max="$max_seconds" '/^MIX / {
      for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
      rate = v["requests"] / v["seconds"]; d = int(n / (rate > 0 ? rate : 1) * 1.1) + 5
      if (max > 0 && d > max) d = max; print d }' "$work/$road.warm")
  [[ -n $duration ]] || { echo "$road: the warm-up failed: $(cat "$work/$road.warm")" >&2; failed=1; continue; }
  (while kill -0 "$CATALOGUE_PID" 2>/dev/null; do rss_of "$CATALOGUE_PID"; sleep 5; done) >"$work/$road.rss" &
  sampler=$!
  wrk -t"$threads" -c"$connections" -d"${duration}s" --timeout 30s --latency -s "$here/catalogue-load.lua" "$CATALOGUE_URL/" \
    -- "$work/$road.mix" $(((requests + threads - 1) / threads)) >"$work/$road.wrk" 2>&1
  rss_end=$(rss_of "$CATALOGUE_PID")
  kill "$sampler" 2>/dev/null || true
  wait "$sampler" 2>/dev/null || true
  line=$(grep '^MIX ' "$work/$road.wrk") || { echo "$road: wrk failed: $(cat "$work/$road.wrk")" >&2; failed=1; continue; }
  eval "$(tr ' ' '\n' <<<"${line#MIX }" | sed 's/^/m_/')"
  rps=$(awk -v r="$m_requests" -v s="$m_seconds" 'BEGIN {printf "%.0f", r / s}')
  rps_of[$road]=$rps
  growth=$(awk -v w="$rss_warm" -v e="$rss_end" 'BEGIN {printf "%.1f%%", w ? (e - w) * 100 / w : 0}')
  printf '%-15s %10d %10d %9.2f %8d %8d %9d %9dM %9dM %8s\n' "$road" "$m_requests" "$rps" "$m_p99ms" "$m_non2xx" \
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
