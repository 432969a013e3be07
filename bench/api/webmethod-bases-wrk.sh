#!/usr/bin/env bash
# The web-method bases under load (wrk on loopback, 64 kept connections), run by hand after a
# release build:
#   bench/api/webmethod-bases-wrk.sh [--rounds N] [--server-cores LIST] [--client-cores LIST]
#                                     [BUILD_DIR] [SECONDS]
# Serves the bases' test library (tests/libOmbrelBases.so: embedded Firebird data source,
# identity client) through ombrel-host beside an identity stand-in with its shipped seed, and
# compares an authenticated method with an empty body (BasesEmpty, over JSON) with the
# framework's DummyWebMethod on the same host: first with the session cached, then on a second
# host with the sessions cache off (every call a GetSessionInfo round trip to the stand-in). Every
# road runs once per round (../support/rounds.sh): printed are the medians of requests per second
# and latency with their spread, the ratios to DummyWebMethod and the CPU per request of the host
# (and of the stand-in, for the uncached road).
set -euo pipefail
source "$(dirname "$0")/../server/wrk-common.sh"

mkdir -p "$work/fblock"
start_identity_standin

# Starts the test library on its own root with the sessions cache on or off; sets site_port and
# site_pid. Run in this shell, not in a command substitution, so that the host joins the processes
# stopped on exit.
start_site() { # name on|off
  local dir="$work/$1" port
  mkdir -p "$dir/root"
  printf '[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\n' > "$dir/desc.txt"
  "$build/bin/ypkpack" pack --description "$dir/desc.txt" --output "$dir/root/Ombrel.Ypk" >/dev/null
  cp "$build/share/firebird/FirebirdDbTemplate.fdb" "$dir/root/bases.fdb"
  printf '[Services]\nIdentityServiceURL=http://127.0.0.1:%s/?cls=soap\n[DataSource]\nDataSourceType=Firebird\nDatabaseFile=bases.fdb\n' \
    "$id_port" > "$dir/LocalOrrin.ini"
  port=$(free_port)
  FIREBIRD_LOCK="$work/fblock" OMBREL_BASES_SESSION_CACHE="$2" serve_on_server_cores "$build/bin/ombrel-host" \
    --root "$dir/root" --port "$port" --library "$build/tests/libOmbrelBases.so" >"$dir.log" 2>&1
  site_pid=$served_pid
  pids+=("$site_pid")
  wait_serving "$port"
  site_port=$port
}
start_site cached on
cached_port=$site_port cached_pid=$site_pid
start_site uncached off
uncached_port=$site_port uncached_pid=$site_pid

post_script "$work/dummy.lua" '{}' 'application/json'
post_script "$work/empty.lua" "{\"SessionID\":\"$session\"}" 'application/json'
# Each method once, so that the session is cached and a refusal shows before the measurement.
for port in "$cached_port" "$uncached_port"; do
  reply=$(curl -s --data-binary "{\"SessionID\":\"$session\"}" "http://127.0.0.1:$port/?cls=json&jsonmethod=BasesEmpty")
  if [[ "$reply" != "{}" ]]; then echo "BasesEmpty on port $port answered: $reply" >&2; exit 1; fi
done

round_entry dummy "wrk_figures 'http://127.0.0.1:$cached_port/?cls=json&jsonmethod=DummyWebMethod' -s $work/dummy.lua" \
  "echo $cached_pid"
round_entry bases-cached "wrk_figures 'http://127.0.0.1:$cached_port/?cls=json&jsonmethod=BasesEmpty' -s $work/empty.lua" \
  "echo $cached_pid"
round_entry bases-uncached \
  "wrk_figures 'http://127.0.0.1:$uncached_port/?cls=json&jsonmethod=BasesEmpty' -s $work/empty.lua" "echo $uncached_pid $id_pid"
status=0
rounds_run || status=1
rounds_report
exit "$status"
