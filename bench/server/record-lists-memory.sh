#!/usr/bin/env bash
# What long lists in request bodies cost the host, run by hand after a release build:
#   bench/server/record-lists-memory.sh [BUILD_DIR] [CLIENTS]
# ombrel-host serves the catalogue on embedded Firebird (catalogue-road.sh host-firebird) with an
# identity stand-in of its own, started afresh for each case so that no case meets memory an
# earlier one freed. Each case sends its body from CLIENTS clients at once (8 unless given):
#   add-300k       AddCAT_MItems of 300,000 empty records (900 KB), signed in
#   add-65k        AddCAT_MItems of 65,000 empty records, the most a body may hold, signed in
#   unknown-300k   GetCAT_Suppliers with 300,000 {} under a key no method reads, unsigned
#   soap-140k      AddCAT_MItems over SOAP with 140,000 <item/>, signed in
#   soap-65k       the same with 65,000 <item/>
#   offers-60k     UpsertCAT_SupplierInformation of one element with 60,000 empty offers, signed in
#   prices-60k     the same with 600 offers of 100 empty price breaks each, within every limit
# Printed per case: the host's resident memory before, its peak while the calls ran (sampled every
# 2 ms) and the peak's growth, in MiB, and the first answer's text. Goal: each case adds under
# 50 MiB at its peak with 8 clients.
set -euo pipefail
source "$(dirname "$0")/wrk-common.sh"
clients=${2:-8}
road_script="$top/catalogue/service/tests/system/catalogue-road.sh"
start_identity_standin
state="$work/road"

run_case() { # name
  "$road_script" start host-firebird "$state" --build "$build" --threads 32 \
    --identity "http://127.0.0.1:$id_port/?cls=soap" >"$work/start.log" 2>&1 ||
    { echo "the catalogue did not start: $(cat "$work/start.log")" >&2; exit 1; }
  (source "$state/road.env" && python3 - "$1" "$CATALOGUE_PORT" "$CATALOGUE_PID" "$clients" "$session") <<'PY'
import json, socket, sys, threading, time
case, port, pid, clients, session = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]

def rss():
    with open(f"/proc/{pid}/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith("VmRSS:")) / 1024

def post(target, kind, body, extra=b""):
    s = socket.create_connection(("127.0.0.1", port), timeout=120)
    s.sendall(b"POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: %s\r\n%sContent-Length: %d\r\n\r\n"
              % (target.encode(), kind.encode(), extra, len(body)) + body)
    answer = b""
    while chunk := s.recv(65536):
        answer += chunk
    s.close()
    return answer.split(b"\r\n\r\n", 1)[-1].decode(errors="replace")

def empties(n):
    return "[" + ",".join(["{}"] * n) + "]"

def soap(items):
    return (b'<?xml version="1.0"?><soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">'
            b"<soap:Header><SessionID>" + session.encode() + b"</SessionID></soap:Header><soap:Body><AddCAT_MItems_>"
            b"<Records>" + b"<item/>" * items + b"</Records></AddCAT_MItems_></soap:Body></soap:Envelope>")

json_kind, json_add = "application/json", "/?cls=json&jsonmethod=AddCAT_MItems"
cases = {
    "add-300k": (json_add, json_kind, '{"SessionID":"%s","Records":%s}' % (session, empties(300000))),
    "add-65k": (json_add, json_kind, '{"SessionID":"%s","Records":%s}' % (session, empties(65000))),
    "unknown-300k": ("/?cls=json&jsonmethod=GetCAT_Suppliers", json_kind, '{"Unknown":%s}' % empties(300000)),
    "soap-140k": ("/?cls=soap", "text/xml", soap(140000)),
    "soap-65k": ("/?cls=soap", "text/xml", soap(65000)),
    "offers-60k": ("/?cls=json&jsonmethod=UpsertCAT_SupplierInformation", json_kind,
                   '{"SessionID":"%s","BatchItems":[{"BatchedSItems":%s}]}' % (session, empties(60000))),
    "prices-60k": ("/?cls=json&jsonmethod=UpsertCAT_SupplierInformation", json_kind,
                   '{"SessionID":"%s","BatchItems":[{"BatchedSItems":[%s]}]}'
                   % (session, ",".join(['{"SItemPricings":%s}' % empties(100)] * 600))),
}
target, kind, body = cases[case]
body = body if isinstance(body, bytes) else body.encode()
# One small call first, so that the host has made what every call needs.
post("/?cls=json&jsonmethod=GetCAT_Suppliers", json_kind, b"{}")
time.sleep(1)
before = peak = rss()
answers = []
threads = [threading.Thread(target=lambda: answers.append(post(target, kind, body))) for _ in range(clients)]
for t in threads:
    t.start()
while any(t.is_alive() for t in threads):
    peak = max(peak, rss())
    time.sleep(0.002)
for t in threads:
    t.join()
text = answers[0] if answers else ""
for key in ("Message", "__jsonerror__", "faultstring"):
    at = text.find(key)
    if at >= 0:
        text = text[at:at + 110]
        break
print(f"{case:<13} {clients:>2} clients  {len(body) / 1024:7.0f} KiB  RSS {before:6.1f} -> {peak:6.1f} MiB"
      f"  +{peak - before:6.1f} MiB  {text[:110]!r}")
PY
  "$road_script" stop "$state" >/dev/null 2>&1 || true
}

echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
for name in add-300k add-65k unknown-300k soap-140k soap-65k offers-60k prices-60k; do
  run_case "$name"
done
