#!/usr/bin/env bash
# Web methods under load (wrk on loopback, 64 kept connections), run by hand after a release build:
#   bench/server/webmethods-wrk.sh [--rounds N] [--server-cores LIST] [--client-cores LIST]
#                                  [BUILD_DIR] [SECONDS]
# Serves DummyWebMethod over JSON and SOAP and a 4 KiB resource through ombrel-host (the library
# with the bulk JSON method of the tests), and, through civetweb with the host's options, the very
# bytes of the host's JSON DummyWebMethod reply (head and body, recorded first) from memory; also
# a 400 KB JSON reply with compression, the JSON road while 64 more connections are held open
# idle, and the JSON road and the bare server with a new connection for every request. Every road
# runs once per round (../support/rounds.sh): printed are each one's requests per second, p50 and
# p99 latency, medians with their spread, the CPU per request of the serving process, and the
# ratios to the bare server (kept connections, and a new connection each).
set -euo pipefail
source "$(dirname "$0")/wrk-common.sh"

# Application root with compression on and a 4 KiB resource.
mkdir -p "$work/root" "$work/static" "$work/resources"
head -c 4096 /dev/urandom > "$work/resources/r4k.bin"
printf '[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\nUseCompression=true\n' > "$work/desc.txt"
printf 'MIME=application/octet-stream|bin\n' >> "$work/desc.txt"
"$build/bin/ypkpack" pack --description "$work/desc.txt" --resources "$work/resources" \
  --output "$work/root/Ombrel.Ypk" >/dev/null

host_port=$(free_port)
serve_on_server_cores "$build/bin/ombrel-host" --root "$work/root" --port "$host_port" \
  --library "$build/tests/libOmbrelBulk.so" >"$work/host.log" 2>&1
host_pid=$served_pid
pids+=("$host_pid")
wait_serving "$host_port"
record_reply "$host_port" "/?cls=json&jsonmethod=DummyWebMethod" application/json '{}' "$work/reply"
record_reply "$host_port" "/?cls=json&jsonmethod=DummyWebMethod" application/json '{}' "$work/reply-close" close
start_static_server "$work/reply" "$work/reply-close"
wait_serving "$static_port"

soap='<?xml version="1.0"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body><DummyWebMethod><DBObject/></DummyWebMethod></soap:Body></soap:Envelope>'

# Holds N connections to a port open without sending anything, opening a new one whenever the
# server drops one, until killed; sets idle_pid.
hold_idle() { # port count
  taskset -c "$client_cores" python3 - "$1" "$2" <<'PY' &
import selectors, socket, sys
port, count = int(sys.argv[1]), int(sys.argv[2])
sel = selectors.DefaultSelector()
def open_one():
    s = socket.create_connection(("127.0.0.1", port))
    sel.register(s, selectors.EVENT_READ)
for _ in range(count):
    open_one()
while True:
    for key, _ in sel.select():
        if not key.fileobj.recv(4096):
            sel.unregister(key.fileobj)
            key.fileobj.close()
            open_one()
PY
  idle_pid=$!
}

# The JSON road while 64 more connections are held open idle.
json_beside_idle() {
  hold_idle "$host_port" 64
  sleep 1
  wrk_figures "$host/?cls=json&jsonmethod=DummyWebMethod" -s "$work/json.lua"
  kill "$idle_pid"
}

post_script "$work/json.lua" '{}' 'application/json'
post_script "$work/soap.lua" "$soap" 'text/xml'
post_script "$work/bulk.lua" '{"Size":400000}' 'application/json' 'wrk.headers["Accept-Encoding"] = "gzip"'

host="http://127.0.0.1:$host_port"
static="http://127.0.0.1:$static_port"
served="echo $host_pid"
round_entry civetweb "wrk_figures $static/reply" "echo $static_pid"
round_entry json "wrk_figures '$host/?cls=json&jsonmethod=DummyWebMethod' -s $work/json.lua" "$served"
round_entry soap "wrk_figures '$host/?cls=soap' -s $work/soap.lua" "$served"
round_entry resource-4k "wrk_figures '$host/r4k.bin?cls=res'" "$served"
round_entry json-400k-gzip "wrk_figures '$host/?cls=json&jsonmethod=BulkReply' -s $work/bulk.lua" "$served"
round_entry json-64-idle json_beside_idle "$served"
round_entry civetweb-close "wrk_figures $static/reply-close -H 'Connection: close'" "echo $static_pid" civetweb-close
round_entry json-close "wrk_figures '$host/?cls=json&jsonmethod=DummyWebMethod' -s $work/json.lua -H 'Connection: close'" \
  "$served" civetweb-close
status=0
rounds_run || status=1
rounds_report
exit "$status"
