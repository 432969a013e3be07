# shellcheck shell=bash
# The catalogue's load mixes for wrk (catalogue-load.lua), sourced by the load scripts with $here
# (this folder) and $top set. It sets road_script, connections (64), threads (4) of wrk, mix
# ("load") and run_seconds (0), and sources ../support/rounds.sh. load_option reads the options
# every load script takes; after wrk-common.sh, stop_roads_on_exit stops the roads whose state
# folders the script adds to states. json_call, make_parts and write_mix prepare a catalogue;
# warm_up_mix and mix_figures run wrk against it, on the load generator's cores; start_road
# starts a road on the servers' cores and road_pids names the processes that serve it.
road_script="$top/catalogue/service/tests/system/catalogue-road.sh"
connections=64 threads=4 mix=load run_seconds=0
# shellcheck source=../support/rounds.sh
source "$top/bench/support/rounds.sh"

# Sets build, requests, warm_up, max_seconds, run_seconds, connections or mix from --build,
# --requests, --warm-up, --max-seconds, --seconds, --connections or --mix and VALUE, or a rounds
# option (--rounds, --server-cores, --client-cores); false for any other option. The mixes:
#   load          JSON and SOAP GetCAT_MItems, GETCAT_PricingDetails for 20 parts and
#                 GetItemsForSync, one of each in turn
#   pricing-page  GETCAT_PricingDetails for 20 parts and a GetCAT_MItems page filtered by a SKU
#                 prefix (37 of the 40 parts), one of each in turn
load_option() { # option value
  case "$1" in
    --build) build=$2 ;;
    --requests) requests=$2 ;;
    --warm-up) warm_up=$2 ;;
    --max-seconds) max_seconds=$2 ;;
    --seconds) run_seconds=$2 ;;
    --connections)
      [[ $2 =~ ^[1-9][0-9]*$ ]] || { echo "--connections $2: a number of connections" >&2; exit 2; }
      connections=$2
      ;;
    --mix)
      [[ $2 == load || $2 == pricing-page ]] || { echo "--mix $2: load or pricing-page" >&2; exit 2; }
      mix=$2
      ;;
    *) rounds_option "$1" "${2:-}" ;;
  esac
}

# Reads a load script's arguments: load_option's options, and each option named in EXTRA as
# --NAME=VARIABLE (space separated) into its VARIABLE; prints USAGE and exits 2 on any other.
read_load_options() { # usage extra argument...
  local usage=$1 extra=" $2 " var
  shift 2
  while (($#)); do
    if [[ $1 == --* && $extra == *" $1="* ]]; then
      var=${extra#*" $1="}
      printf -v "${var%% *}" '%s' "${2:-}"
    elif ! load_option "$1" "${2:-}"; then
      echo "usage: $usage" >&2
      exit 2
    fi
    shift 2
  done
}

# Starts ROAD in the state folder STATE on the servers' cores with the stub plug-in and the
# identity stand-in of start_identity_standin and adds STATE to states; false (with the reason)
# when it did not start. host-firebird-gN is the embedded road with at most N statements inside
# its engine at once (--engine-requests N), to run beside the same road with other sizes.
start_road() { # road state [catalogue-road.sh start options...]
  local road=$1 state=$2
  shift 2
  states+=("$state")
  if [[ $road =~ ^host-firebird-g([0-9]+)$ ]]; then
    set -- --engine-requests "${BASH_REMATCH[1]}" "$@"
    road=host-firebird
  fi
  on_server_cores "$road_script" start "$road" "$state" --build "$build" --threads "$connections" \
    --plugin "$build/suppliers/Supplier_Stub.so" --identity "http://127.0.0.1:$id_port/?cls=soap" "$@" \
    >"$state.start" 2>&1 || { echo "$road did not start: $(cat "$state.start")" >&2; return 1; }
}

# Sets up StubA on the road started in STATE (it waits for the plug-ins, which load some 30 s
# after the start: start every road first); false (with the reason) when that failed.
set_up_stub() { # state
  "$road_script" suppliers "$1" --stub "StubA=$top/tools/tessaly-cli/samples/stuba.options" >"$1.suppliers" 2>&1 ||
    { echo "$(basename "$1"): suppliers not set up: $(cat "$1.suppliers")" >&2; return 1; }
}

# The processes that serve a road started in STATE: its host (Apache with its children) and its
# database server (MariaDB or the Firebird server of scripts/services).
road_pids() { # state
  local road pid
  road=$(source "$1/road.env" && echo "$ROAD")
  pid=$(source "$1/road.env" && echo "$CATALOGUE_PID")
  tree_pids "$pid"
  case "$road" in
    *-mariadb) service_pid mariadb ;;
    host-fbserver) service_pid firebird ;;
  esac
}

# Starts each road given whose database server runs (start_road; the others are skipped with a
# word) in $work/ROAD, sets up StubA, 40 parts and the mix $work/ROAD.mix on it, pins the database
# servers and warms every road up; sets started (the roads that are ready), pid_of (each one's
# host or Apache) and failed=1 when a road did not start. Exits 77 when no road is ready.
start_roads_with_mix() { # road...
  local road service launched=() session guids
  started=()
  declare -gA pid_of
  for road in "$@"; do
    case "$road" in
      host-fbserver) service=firebird ;;
      host-firebird | host-firebird-g*) service="" ;;
      *) service=mariadb ;;
    esac
    if [[ -n $service && -z $(service_pid "$service") ]]; then
      echo "$road: skipped, the $service server is not running (scripts/services start $service)" >&2
      continue
    fi
    if start_road "$road" "$work/$road"; then launched+=("$road"); else failed=1; fi
  done
  for road in ${launched[@]+"${launched[@]}"}; do
    set_up_stub "$work/$road" || { failed=1; continue; }
    # shellcheck disable=SC1091
    source "$work/$road/road.env"
    session=$("$road_script" signin "$work/$road")
    mapfile -t guids < <(make_parts "$CATALOGUE_URL" "$session")
    write_mix "$work/$road.mix" "$session" "${guids[@]}"
    started+=("$road")
    pid_of[$road]=$CATALOGUE_PID
  done
  ((${#started[@]})) || exit 77
  pin_database_servers "${started[@]}"
  for road in "${started[@]}"; do
    warm_up_mix "$road" "$(source "$work/$road/road.env" && echo "$CATALOGUE_URL")" || exit 1
  done
}

# Moves the database servers the roads use onto the servers' cores for the run.
pin_database_servers() { # road...
  local road pid
  for road in $(printf '%s\n' "$@" | sed -n 's/^.*-mariadb$/mariadb/p; s/^host-fbserver$/firebird/p' | sort -u); do
    pid=$(service_pid "$road")
    [[ -z $pid ]] || pin_service "$pid"
  done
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

# The bodies of the mix $mix, one "path<TAB>type<TAB>body" line each.
write_mix() { # file session guid...
  local file=$1 session=$2
  shift 2
  local list
  list=$(printf '%s\n' "$@" | jq -R . | jq -sc .)
  if [[ $mix == pricing-page ]]; then
    {
      printf '/?cls=json&jsonmethod=GETCAT_PricingDetails\tapplication/json\t{"SessionID":"%s","MItemGUIDs":%s}\n' "$session" "$list"
      printf '/?cls=json&jsonmethod=GetCAT_MItems\tapplication/json\t{"SessionID":"%s","Filter":"SKU LIKE '"'LOAD-00%%'"'"}\n' "$session"
    } >"$file"
    return
  fi
  {
    printf '/?cls=json&jsonmethod=GetCAT_MItems\tapplication/json\t{"SessionID":"%s"}\n' "$session"
    printf '/?cls=soap\ttext/xml\t<?xml version="1.0"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Header><SessionID>%s</SessionID></soap:Header><soap:Body><GetCAT_MItems><InputCursor></InputCursor></GetCAT_MItems></soap:Body></soap:Envelope>\n' "$session"
    printf '/?cls=json&jsonmethod=GETCAT_PricingDetails\tapplication/json\t{"SessionID":"%s","MItemGUIDs":%s}\n' "$session" "$list"
    printf '/?cls=json&jsonmethod=GetItemsForSync\tapplication/json\t{"SessionID":"%s","APIVersion":"1","Options":[]}\n' "$session"
  } >"$file"
}

# wrk's threads for $connections connections: $threads, or one per connection when fewer.
wrk_threads() { echo $((connections < threads ? connections : threads)); }

# wrk for $warm_up seconds against URL with the mix $work/NAME.mix; sets duration_NAME, the
# seconds a measured run takes: $run_seconds when that is not 0, else long enough for $requests
# requests over all $rounds rounds at the warm-up's rate (at most $max_seconds when that is not
# 0). False when the warm-up failed.
warm_up_mix() { # name url
  local duration
  on_client_cores wrk -t"$(wrk_threads)" -c"$connections" -d"${warm_up}s" --timeout 30s -s "$here/catalogue-load.lua" "$2/" \
    -- "$work/$1.mix" 0 >"$work/$1.warm" 2>&1
  duration=$(awk -v n="$((requests / rounds))" -v max="$max_seconds" -v fixed="$run_seconds" '/^MIX / {
      for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
      rate = v["requests"] / v["seconds"]; d = int(n / (rate > 0 ? rate : 1) * 1.1) + 5
      if (max > 0 && d > max) d = max; print (fixed > 0 ? fixed : d) }' "$work/$1.warm")
  [[ -n $duration ]] || { echo "$1: the warm-up failed: $(cat "$work/$1.warm")" >&2; return 1; }
  printf -v "duration_${1//[^A-Za-z0-9_]/_}" '%s' "$duration"
}

# One measured run of the mix (warm_up_mix first): $requests / $rounds requests, or $run_seconds
# seconds when that is not 0. Prints its figures for the rounds: rps, requests, p50ms, p99ms and
# the counts non2xx, success0, connect, read, write and timeout. False when wrk failed.
mix_figures() { # name url
  local duration_var="duration_${1//[^A-Za-z0-9_]/_}" limit=0 line t
  t=$(wrk_threads)
  ((run_seconds > 0)) || limit=$(((requests / rounds + t - 1) / t))
  on_client_cores wrk -t"$t" -c"$connections" -d"${!duration_var}s" \
    --timeout 30s --latency -s "$here/catalogue-load.lua" "$2/" -- "$work/$1.mix" "$limit" >"$work/$1.wrk" 2>&1
  line=$(grep '^MIX ' "$work/$1.wrk") || { echo "$1: wrk failed: $(cat "$work/$1.wrk")" >&2; return 1; }
  awk '{ for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
         printf "rps=%.1f requests=%d p50ms=%s p99ms=%s non2xx=%d success0=%d connect=%d read=%d write=%d timeout=%d\n",
           v["requests"] / v["seconds"], v["requests"], v["p50ms"], v["p99ms"], v["non2xx"], v["success0"],
           v["connect"], v["read"], v["write"], v["timeout"] }' <<<"$line"
}
