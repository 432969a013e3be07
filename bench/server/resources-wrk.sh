#!/usr/bin/env bash
# Resources under load (wrk on loopback), run by hand after a release build:
#   bench/server/resources-wrk.sh [--rounds N] [--server-cores LIST] [--client-cores LIST] [BUILD_DIR] [SECONDS]
# Serves a 4 KiB and a 512 KiB resource from an archive made by ypkpack with cls=res through
# ombrel-host, and the same bytes as static files through civetweb with the host's options;
# also the 304 road (If-None-Match with the ETag) of both; 32 kept connections. Every road runs
# once per round (../support/rounds.sh): printed are the medians of requests per second and latency
# with their spread, the CPU per request of the server and the ratio of ombrel-host to civetweb.
set -euo pipefail
source "$(dirname "$0")/wrk-common.sh"

mkdir -p "$work/root" "$work/static"
head -c 4096 /dev/urandom > "$work/static/r4k.bin"
head -c 524288 /dev/urandom > "$work/static/r512k.bin"
printf '[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\nMIME=application/octet-stream|bin\n' \
  > "$work/desc.txt"
"$build/bin/ypkpack" pack --description "$work/desc.txt" --resources "$work/static" --output "$work/root/Ombrel.Ypk" \
  >/dev/null

host_port=$(free_port)
# The framework-only library of the tests: the catalogue's own does not start without its supplier
# library beside it.
serve_on_server_cores "$build/bin/ombrel-host" --root "$work/root" --port "$host_port" \
  --library "$build/tests/libOmbrelBulk.so" >"$work/host.log" 2>&1
host_pid=$served_pid
pids+=("$host_pid")
start_static_server
wait_serving "$host_port" "$static_port"

etag() { curl -s -D - -o /dev/null "$1" | awk -F': ' 'tolower($1)=="etag" {sub(/\r$/,"",$2); print $2}'; }
host="http://127.0.0.1:$host_port"
static="http://127.0.0.1:$static_port"
host_etag=$(etag "$host/r4k.bin?cls=res")
static_etag=$(etag "$static/r4k.bin")

connections=32
round_entry civetweb-4k "wrk_figures $static/r4k.bin" "echo $static_pid" civetweb-4k
round_entry host-4k "wrk_figures '$host/r4k.bin?cls=res'" "echo $host_pid" civetweb-4k
round_entry civetweb-512k "wrk_figures $static/r512k.bin" "echo $static_pid" civetweb-512k
round_entry host-512k "wrk_figures '$host/r512k.bin?cls=res'" "echo $host_pid" civetweb-512k
round_entry civetweb-304 "wrk_figures $static/r4k.bin -H 'If-None-Match: $static_etag'" "echo $static_pid" civetweb-304
round_entry host-304 "wrk_figures '$host/r4k.bin?cls=res' -H 'If-None-Match: $host_etag'" "echo $host_pid" civetweb-304
status=0
rounds_run || status=1
rounds_report
exit "$status"
