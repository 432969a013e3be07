# shellcheck shell=bash
# The catalogue's load mix for wrk (catalogue-load.lua), sourced by the load scripts with $here
# (this folder) and $top set. It sets road_script, and connections (64) and threads (4) of wrk.
# load_option reads the options every load script takes; after wrk-common.sh, stop_roads_on_exit
# stops the roads whose state folders the script adds to states. json_call, make_parts and
# write_mix prepare a catalogue; warm_up_mix and measure_mix run wrk against it.
road_script="$top/catalogue/service/tests/system/catalogue-road.sh"
connections=64 threads=4

# Sets build, requests, warm_up or max_seconds from --build, --requests, --warm-up or --max-seconds
# and VALUE; false for any other option.
load_option() { # option value
  case "$1" in
    --build) build=$2 ;;
    --requests) requests=$2 ;;
    --warm-up) warm_up=$2 ;;
    --max-seconds) max_seconds=$2 ;;
    *) return 1 ;;
  esac
}

# On exit the roads of states are stopped, then wrk-common.sh cleans up.
stop_roads_on_exit() {
  states=()
  trap stop_roads EXIT
}
stop_roads() {
  for state in "${states[@]}"; do "$road_script" stop "$state" >/dev/null 2>&1 || true; done
  cleanup
}

# Posts the JSON body on stdin to web method $2 at URL $1.
json_call() { curl -s --max-time 60 -H 'Content-Type: application/json' --data-binary @- "$1/?cls=json&jsonmethod=$2"; }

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

# wrk for $warm_up seconds against URL with the mix $work/NAME.mix; sets duration, the seconds the
# measured run takes for $requests requests at the warm-up's rate, and some (at most
# $max_seconds when that is not 0). False when the warm-up failed.
warm_up_mix() { # name url
  wrk -t"$threads" -c"$connections" -d"${warm_up}s" --timeout 30s -s "$here/catalogue-load.lua" "$2/" \
    -- "$work/$1.mix" 0 >"$work/$1.warm" 2>&1
  duration=$(awk -v n="$requests" -v max="$max_seconds" '/^MIX / {
      for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
      rate = v["requests"] / v["seconds"]; d = int(n / (rate > 0 ? rate : 1) * 1.1) + 5
      if (max > 0 && d > max) d = max; print d }' "$work/$1.warm")
  [[ -n $duration ]] || { echo "$1: the warm-up failed: $(cat "$work/$1.warm")" >&2; return 1; }
}

# The measured run (warm_up_mix first): sets m_requests, m_seconds, m_p50ms, m_p99ms, m_non2xx, m_socket,
# m_success0, m_connect, m_read, m_write, m_timeout and rps. False when wrk failed.
measure_mix() { # name url
  wrk -t"$threads" -c"$connections" -d"${duration}s" --timeout 30s --latency -s "$here/catalogue-load.lua" "$2/" \
    -- "$work/$1.mix" $(((requests + threads - 1) / threads)) >"$work/$1.wrk" 2>&1
  local line
  line=$(grep '^MIX ' "$work/$1.wrk") || { echo "$1: wrk failed: $(cat "$work/$1.wrk")" >&2; return 1; }
  eval "$(tr ' ' '\n' <<<"${line#MIX }" | sed 's/^/m_/')"
  rps=$(awk -v r="$m_requests" -v s="$m_seconds" 'BEGIN {printf "%.0f", r / s}')
}
