#!/usr/bin/env bash
# The web-method bases under load (wrk on loopback, 64 kept connections), run by hand after a
# release build:
#   bench/api/webmethod-bases-wrk.sh [BUILD_DIR] [SECONDS]
# Serves the bases' test library (tests/libOmbrelBases.so: embedded Firebird data source,
# identity client) through ombrel-host beside an identity stand-in with its shipped seed, and
# compares an authenticated method with an empty body (BasesEmpty, over JSON) with the
# framework's DummyWebMethod on the same host: first with the session cached, then on a second
# host with the sessions cache off (every call a GetSessionInfo round trip to the stand-in).
set -euo pipefail
source "$(dirname "$0")/../server/wrk-common.sh"

mkdir -p "$work/fblock"
start_identity_standin

# Starts the test library on its own root with the sessions cache on or off; sets site_port. Run
# in this shell, not in a command substitution, so that the host joins the processes stopped on
# exit.
start_site() { # name on|off
  local dir="$work/$1" port
  mkdir -p "$dir/root"
  printf '[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\n' > "$dir/desc.txt"
  "$build/bin/ypkpack" pack --description "$dir/desc.txt" --output "$dir/root/Ombrel.Ypk" >/dev/null
  cp "$build/share/firebird/FirebirdDbTemplate.fdb" "$dir/root/bases.fdb"
  printf '[Services]\nIdentityServiceURL=http://127.0.0.1:%s/?cls=soap\n[DataSource]\nDataSourceType=Firebird\nDatabaseFile=bases.fdb\n' \
    "$id_port" > "$dir/LocalOrrin.ini"
  port=$(free_port)
  FIREBIRD_LOCK="$work/fblock" OMBREL_BASES_SESSION_CACHE="$2" "$build/bin/ombrel-host" --root "$dir/root" \
    --port "$port" --library "$build/tests/libOmbrelBases.so" >"$dir.log" 2>&1 &
  pids+=($!)
  wait_serving "$port"
  site_port=$port
}
start_site cached on
cached_port=$site_port
start_site uncached off
uncached_port=$site_port

post_script "$work/dummy.lua" '{}' 'application/json'
post_script "$work/empty.lua" "{\"SessionID\":\"$session\"}" 'application/json'
# Each method once, so that the session is cached and a refusal shows before the measurement.
for port in "$cached_port" "$uncached_port"; do
  reply=$(curl -s --data-binary "{\"SessionID\":\"$session\"}" "http://127.0.0.1:$port/?cls=json&jsonmethod=BasesEmpty")
  if [[ "$reply" != "{}" ]]; then echo "BasesEmpty on port $port answered: $reply" >&2; exit 1; fi
done

read -r d_rps d_p99 < <(measure "http://127.0.0.1:$cached_port/?cls=json&jsonmethod=DummyWebMethod" "$work/dummy.lua")
read -r c_rps c_p99 < <(measure "http://127.0.0.1:$cached_port/?cls=json&jsonmethod=BasesEmpty" "$work/empty.lua")
read -r u_rps u_p99 < <(measure "http://127.0.0.1:$uncached_port/?cls=json&jsonmethod=BasesEmpty" "$work/empty.lua")

printf '%-52s %12s %10s %10s\n' "JSON over 64 kept connections" "requests/s" "p99 ms" "rps ratio"
row() { printf '%-52s %12.0f %10.2f %10.2f\n' "$1" "$2" "$3" "$(bc -l <<<"$2/$d_rps")"; }
row "DummyWebMethod" "$d_rps" "$d_p99"
row "AuthenticatedMethod, empty body, session cached" "$c_rps" "$c_p99"
row "AuthenticatedMethod, empty body, sessions cache off" "$u_rps" "$u_p99"
