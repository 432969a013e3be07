#!/usr/bin/env bash
# Web methods under load (wrk on loopback, 64 kept connections), run by hand after a release build:
#   bench/server/webmethods-wrk.sh [BUILD_DIR] [SECONDS]
# Serves DummyWebMethod over JSON and SOAP and a 4 KiB resource through ombrel-host (the library
# with the bulk JSON method of the tests), and "{}" from memory through civetweb with the host's
# options; prints requests per second and p99 latency of each and their ratios to the bare
# server, a 400 KB JSON reply with compression, the JSON road again while 64 more connections are
# held open idle, and the JSON road and the bare server with a new connection for every request.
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
"$build/bin/ombrel-host" --root "$work/root" --port "$host_port" --library "$build/tests/libOmbrelBulk.so" \
  >"$work/host.log" 2>&1 &
pids+=($!)
start_static_server
wait_serving "$host_port" "$static_port"

soap='<?xml version="1.0"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/"><soap:Body><DummyWebMethod><DBObject/></DummyWebMethod></soap:Body></soap:Envelope>'

# Holds N connections to a port open without sending anything, opening a new one whenever the
# server drops one, until killed.
hold_idle() { # port count
  python3 - "$1" "$2" <<'PY' &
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
  pids+=($!)
}

post_script "$work/json.lua" '{}' 'application/json'
post_script "$work/soap.lua" "$soap" 'text/xml'
post_script "$work/bulk.lua" '{"Size":400000}' 'application/json' 'wrk.headers["Accept-Encoding"] = "gzip"'

host="http://127.0.0.1:$host_port"
read -r s_rps s_p99 < <(measure "http://127.0.0.1:$static_port/memory.json")
read -r j_rps j_p99 < <(measure "$host/?cls=json&jsonmethod=DummyWebMethod" "$work/json.lua")
read -r x_rps x_p99 < <(measure "$host/?cls=soap" "$work/soap.lua")
read -r r_rps r_p99 < <(measure "$host/r4k.bin?cls=res")
read -r b_rps b_p99 < <(measure "$host/?cls=json&jsonmethod=BulkReply" "$work/bulk.lua")
hold_idle "$host_port" 64
sleep 1
read -r i_rps i_p99 < <(measure "$host/?cls=json&jsonmethod=DummyWebMethod" "$work/json.lua")
read -r sc_rps sc_p99 < <(close_each=1 measure "http://127.0.0.1:$static_port/memory.json")
read -r jc_rps jc_p99 < <(close_each=1 measure "$host/?cls=json&jsonmethod=DummyWebMethod" "$work/json.lua")

printf '%-44s %12s %10s %10s %10s\n' "road (64 kept connections)" "requests/s" "p99 ms" "rps ratio" "p99 ratio"
row() { # name rps p99 [base-rps base-p99]
  printf '%-44s %12.0f %10.2f %10.2f %10.2f\n' "$1" "$2" "$3" "$(bc -l <<<"$2/${4:-$s_rps}")" "$(bc -l <<<"$3/${5:-$s_p99}")"
}
row 'bare civetweb, "{}" from memory' "$s_rps" "$s_p99"
row "JSON DummyWebMethod" "$j_rps" "$j_p99"
row "SOAP DummyWebMethod" "$x_rps" "$x_p99"
row "4 KiB resource (cls=res)" "$r_rps" "$r_p99"
row "JSON 400 KB reply, gzip" "$b_rps" "$b_p99"
row "JSON DummyWebMethod, 64 idle held open" "$i_rps" "$i_p99"
printf '%-44s\n' "road (a new connection for every request)"
row 'bare civetweb, "{}" from memory' "$sc_rps" "$sc_p99" "$sc_rps" "$sc_p99"
row "JSON DummyWebMethod" "$jc_rps" "$jc_p99" "$sc_rps" "$sc_p99"
