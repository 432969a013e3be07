#!/usr/bin/env bash
# One road's requests per second over 64 kept connections, for ../shared/measure/interleave:
#   bench/server/road-rate.sh ROAD [BUILD_DIR] [SECONDS]
# ROAD: civetweb ("{}" from memory through civetweb with the host's options), json (DummyWebMethod
# over JSON through ombrel-host, the library of the bulk tests), dummy or session (DummyWebMethod,
# or ISGetSessionInfo with the session cached, through ombrel-host serving the identity test
# library beside an identity stand-in). The servers run on cores 0-3 and wrk on cores 4-7
# (SERVER_CORES and CLIENT_CORES change them). Prints "rps=N p99=MS". For example:
#   interleave civetweb="bench/server/road-rate.sh civetweb" json="bench/server/road-rate.sh json"
set -euo pipefail
road=${1:?usage: road-rate.sh civetweb|json|dummy|session [BUILD_DIR] [SECONDS]}
shift
source "$(dirname "$0")/wrk-common.sh"
server_cores=${SERVER_CORES:-0-3}
client_cores=${CLIENT_CORES:-4-7}

case "$road" in
civetweb)
  mkdir -p "$work/static"
  static_port=$(free_port)
  taskset -c "$server_cores" "$build/bench/static-civetweb" "$work/static" "$static_port" >"$work/static.log" 2>&1 &
  pids+=($!)
  wait_serving "$static_port"
  url="http://127.0.0.1:$static_port/memory.json"
  script=""
  ;;
json)
  mkdir -p "$work/root" "$work/resources"
  printf '[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\nUseCompression=true\n' > "$work/desc.txt"
  "$build/bin/ypkpack" pack --description "$work/desc.txt" --resources "$work/resources" \
    --output "$work/root/Ombrel.Ypk" >/dev/null
  host_port=$(free_port)
  taskset -c "$server_cores" "$build/bin/ombrel-host" --root "$work/root" --port "$host_port" \
    --library "$build/tests/libOmbrelBulk.so" >"$work/host.log" 2>&1 &
  pids+=($!)
  wait_serving "$host_port"
  url="http://127.0.0.1:$host_port/?cls=json&jsonmethod=DummyWebMethod"
  script="$work/json.lua"
  post_script "$script" '{}' 'application/json'
  ;;
dummy | session)
  start_identity_standin
  start_identity_site
  # The site's threads move to the server cores once it serves.
  taskset -a -p -c "$server_cores" "${pids[-1]}" >/dev/null
  info="{\"SessionID\":\"$session\",\"DontUseCache\":0}"
  curl -s -o /dev/null -H 'Content-Type: application/json' --data-binary "$info" \
    "$host/?cls=json&jsonmethod=ISGetSessionInfo"
  script="$work/road.lua"
  if [[ $road == dummy ]]; then
    url="$host/?cls=json&jsonmethod=DummyWebMethod"
    post_script "$script" '{}' 'application/json'
  else
    url="$host/?cls=json&jsonmethod=ISGetSessionInfo"
    post_script "$script" "$info" 'application/json'
  fi
  ;;
*)
  echo "road-rate.sh: unknown road $road" >&2
  exit 2
  ;;
esac

# wrk on the client cores; one short warm-up run, then the measured one.
wrk_path=$(type -P wrk)
wrk() { taskset -c "$client_cores" "$wrk_path" "$@"; }
seconds=1 measure "$url" $script >/dev/null
read -r rps p99 < <(measure "$url" $script)
echo "rps=$rps p99=$p99"
