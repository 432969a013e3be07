#!/usr/bin/env bash
# Resources under load (wrk on loopback), run by hand after a release build:
#   bench/server/resources-wrk.sh [BUILD_DIR] [SECONDS]
# Serves a 4 KiB and a 512 KiB resource from an archive made by ypkpack with cls=res through
# ombrel-host, and the same bytes as static files through civetweb with the host's options;
# also the 304 road (If-None-Match with the ETag) of both. Prints requests per second of each
# and the ratio of ombrel-host to civetweb.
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
"$build/bin/ombrel-host" --root "$work/root" --port "$host_port" >"$work/host.log" 2>&1 &
pids+=($!)
start_static_server
wait_serving "$host_port" "$static_port"

etag() { curl -s -D - -o /dev/null "$1" | awk -F': ' 'tolower($1)=="etag" {sub(/\r$/,"",$2); print $2}'; }
rps() { # url [header]
  local args=(-t4 -c32 -d"${seconds}s")
  if [[ -n "${2:-}" ]]; then args+=(-H "$2"); fi
  wrk "${args[@]}" "$1" | awk '/Requests\/sec/ {print $2}'
}

host="http://127.0.0.1:$host_port"
static="http://127.0.0.1:$static_port"
host_etag=$(etag "$host/r4k.bin?cls=res")
static_etag=$(etag "$static/r4k.bin")

printf '%-22s %14s %14s %8s\n' "road" "ombrel-host" "civetweb" "ratio"
row() { printf '%-22s %14.0f %14.0f %8.2f\n' "$1" "$2" "$3" "$(bc -l <<<"$2/$3")"; }
row "4 KiB resource" "$(rps "$host/r4k.bin?cls=res")" "$(rps "$static/r4k.bin")"
row "512 KiB resource" "$(rps "$host/r512k.bin?cls=res")" "$(rps "$static/r512k.bin")"
row "304 (If-None-Match)" "$(rps "$host/r4k.bin?cls=res" "If-None-Match: $host_etag")" \
  "$(rps "$static/r4k.bin" "If-None-Match: $static_etag")"
