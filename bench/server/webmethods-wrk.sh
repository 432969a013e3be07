#!/usr/bin/env bash
# Web methods under load (wrk on loopback), run by hand after a release build:
#   bench/server/webmethods-wrk.sh [BUILD_DIR] [SECONDS]
# Serves DummyWebMethod over JSON and SOAP through ombrel-host (the library with the bulk JSON
# method of the tests), and a static "{}" file through civetweb with the host's options; prints
# requests per second and p99 latency of each, the ratios to the static file, and a 400 KB JSON
# reply with compression.
set -euo pipefail
source "$(dirname "$0")/wrk-common.sh"

# Application root with compression on.
mkdir -p "$work/root" "$work/static"
printf '[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\nUseCompression=true\n' > "$work/desc.txt"
"$build/bin/ypkpack" pack --description "$work/desc.txt" --output "$work/root/Ombrel.Ypk" >/dev/null
printf '{}' > "$work/static/static.json"

host_port=$(free_port)
"$build/bin/ombrel-host" --root "$work/root" --port "$host_port" --library "$build/tests/libOmbrelBulk.so" \
  >"$work/host.log" 2>&1 &
pids+=($!)
start_static_server
wait_serving "$host_port" "$static_port"

post_script() { # file body content-type [extra header line]
  {
    printf 'wrk.method = "POST"\nwrk.body = [[%s]]\nwrk.headers["Content-Type"] = "%s"\n' "$2" "$3"
    if [[ -n "${4:-}" ]]; then printf "%s\n" "$4"; fi
  } > "$1"
}
soap='<?xml version="1.0"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body><DummyWebMethod><DBObject/></DummyWebMethod></soap:Body></soap:Envelope>'

# One wrk run: prints "requests/s p99-ms".
measure() { # url [script]
  local out
  if [[ -n "${2:-}" ]]; then
    out=$(wrk -t4 -c32 -d"${seconds}s" --latency -s "$2" "$1")
  else
    out=$(wrk -t4 -c32 -d"${seconds}s" --latency "$1")
  fi
  local rps p99
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p99=$(awk '$1=="99%" {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; print v}' <<<"$out")
  echo "$rps $p99"
}

post_script "$work/json.lua" '{}' 'application/json'
post_script "$work/soap.lua" "$soap" 'text/xml'
post_script "$work/bulk.lua" '{"Size":400000}' 'application/json' 'wrk.headers["Accept-Encoding"] = "gzip"'

read -r s_rps s_p99 < <(measure "http://127.0.0.1:$static_port/static.json")
read -r j_rps j_p99 < <(measure "http://127.0.0.1:$host_port/?cls=json&jsonmethod=DummyWebMethod" "$work/json.lua")
read -r x_rps x_p99 < <(measure "http://127.0.0.1:$host_port/?cls=soap" "$work/soap.lua")
read -r b_rps b_p99 < <(measure "http://127.0.0.1:$host_port/?cls=json&jsonmethod=BulkReply" "$work/bulk.lua")

printf '%-34s %12s %10s %10s %10s\n' "road" "requests/s" "p99 ms" "rps ratio" "p99 ratio"
row() { printf '%-34s %12.0f %10.2f %10.2f %10.2f\n' "$1" "$2" "$3" "$(bc -l <<<"$2/$s_rps")" "$(bc -l <<<"$3/$s_p99")"; }
row 'static "{}" (civetweb)' "$s_rps" "$s_p99"
row "JSON DummyWebMethod" "$j_rps" "$j_p99"
row "SOAP DummyWebMethod" "$x_rps" "$x_p99"
row "JSON 400 KB reply, gzip" "$b_rps" "$b_p99"
