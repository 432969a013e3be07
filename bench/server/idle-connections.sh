#!/usr/bin/env bash
# A new client against many idle kept connections, run by hand after a release build:
#   bench/server/idle-connections.sh [--server-cores LIST] [--client-cores LIST] [BUILD_DIR] [IDLE] [THREADS]
# ombrel-host with THREADS workers (16 unless given) serves JSON DummyWebMethod; IDLE clients
# (1000 unless given) each post one request and then keep their connection open without a word.
# Prints how long a new client then waits for its reply (five times, one after the other), and
# what became of the idle clients: answered, and closed by the host or still open.
set -euo pipefail
source "$(dirname "$0")/wrk-common.sh"
idle=${2:-1000}
threads=${3:-16}

mkdir -p "$work/root"
printf '[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\n' > "$work/desc.txt"
"$build/bin/ypkpack" pack --description "$work/desc.txt" --output "$work/root/Ombrel.Ypk" >/dev/null
host_port=$(free_port)
serve_on_server_cores "$build/bin/ombrel-host" --root "$work/root" --port "$host_port" \
  --library "$build/tests/libOmbrelBulk.so" --threads "$threads" >"$work/host.log" 2>&1
pids+=("$served_pid")
wait_serving "$host_port"

echo "load average $(cut -d' ' -f1-3 /proc/loadavg); host on cores $server_cores, clients on $client_cores"
on_client_cores python3 - "$host_port" "$idle" <<'PY'
import selectors, socket, sys, time
port, count = int(sys.argv[1]), int(sys.argv[2])
request = (b"POST /?cls=json&jsonmethod=DummyWebMethod HTTP/1.1\r\nHost: x\r\n"
           b"Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}")

sel = selectors.DefaultSelector()
answered, closed = set(), set()
clients = []
for _ in range(count):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(request)
    s.setblocking(False)
    sel.register(s, selectors.EVENT_READ)
    clients.append(s)

def pump(seconds):
    # Reads what the host sends the idle clients for a while: a reply, or the end.
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for key, _ in sel.select(max(0.0, end - time.monotonic())):
            s = key.fileobj
            try:
                data = s.recv(65536)
            except ConnectionError:
                data = b""
            if data.startswith(b"HTTP/1.1 "):
                answered.add(s)
            if not data:
                closed.add(s)
                sel.unregister(s)

pump(1.0)
for i in range(5):
    start = time.monotonic()
    c = socket.create_connection(("127.0.0.1", port))
    c.sendall(request)
    reply = b""
    while b"\r\n\r\n{" not in reply and not reply.endswith(b"}"):
        part = c.recv(65536)
        if not part:
            break
        reply += part
    took = (time.monotonic() - start) * 1000
    c.close()
    status = reply.split(b"\r\n", 1)[0].decode(errors="replace")
    print(f"new client {i + 1}: {took:8.1f} ms  {status}")
    pump(0.2)
print(f"idle clients: {count}, answered {len(answered)}, closed by the host {len(closed)}, "
      f"still open {count - len(closed)}")
PY
