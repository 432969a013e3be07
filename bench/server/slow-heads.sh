#!/usr/bin/env bash
# Normal calls while many clients send their request heads or bodies slowly, run by hand after a
# release build:
#   bench/server/slow-heads.sh [--server-cores LIST] [--client-cores LIST] [BUILD_DIR] [SECONDS] [SLOW]
#                              [HOST_PROGRAM] [BODY_RATE]
# ombrel-host (HOST_PROGRAM, else the build's, with its default 128 workers) serves JSON
# DummyWebMethod. SLOW clients (300 unless given) each send one byte of a request head every
# 0.5 s, or with BODY_RATE a whole head declaring a body of 1,000,000 bytes and then the body at
# BODY_RATE bytes per second (a quarter every 0.25 s), and connect again when the host drops them.
# Meanwhile a new client calls the method every 100 ms for SECONDS (10 unless given), each call
# on a connection of its own with 20 s to answer. Prints the calls' times (median_ms=, p90 and
# the longest), the calls that failed, and how often the slow clients were dropped.
set -euo pipefail
source "$(dirname "$0")/wrk-common.sh"
slow=${3:-300}
host_program=${4:-$build/bin/ombrel-host}
body_rate=${5:-0}

mkdir -p "$work/root"
printf '[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\n' > "$work/desc.txt"
"$build/bin/ypkpack" pack --description "$work/desc.txt" --output "$work/root/Ombrel.Ypk" >/dev/null
host_port=$(free_port)
serve_on_server_cores "$host_program" --root "$work/root" --port "$host_port" --library "$build/tests/libOmbrelBulk.so" \
  >"$work/host.log" 2>&1
pids+=("$served_pid")
wait_serving "$host_port"

echo "load average $(cut -d' ' -f1-3 /proc/loadavg); host on cores $server_cores, clients on $client_cores"
on_client_cores python3 - "$host_port" "$slow" "$seconds" "$body_rate" <<'PY'
import selectors, socket, statistics, sys, threading, time
port, count, seconds, body_rate = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
request = (b"POST /?cls=json&jsonmethod=DummyWebMethod HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
           b"Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}")
if body_rate:
    # The head at once, then a quarter of the rate's bytes every 0.25 s.
    head = b"POST /?cls=json&jsonmethod=DummyWebMethod HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n"
    first, piece, tick = len(head), max(1, body_rate // 4), 0.25
    head += b" " * 1000000
else:
    head = b"GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"a" * 100000
    first, piece, tick = 1, 1, 0.5
stop = threading.Event()
dropped = 0

def slow_clients():
    # Each slow client sends the next piece of its request every tick (its first piece the whole
    # head when it sends a body); a dropped one starts again.
    global dropped
    clients = {}
    def connect(i):
        s = socket.socket()
        s.setblocking(False)
        try:
            s.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        clients[i] = [s, 0]
    for i in range(count):
        connect(i)
    while not stop.is_set():
        began = time.monotonic()
        for i in range(count):
            s, sent = clients[i]
            size = first if sent == 0 else piece
            try:
                if s.send(head[sent:sent + size]) != size:
                    raise ConnectionError
                clients[i][1] += size
                try:
                    if s.recv(4096) == b"":
                        raise ConnectionError
                except BlockingIOError:
                    pass
            except (ConnectionError, BlockingIOError, OSError):
                s.close()
                dropped += 1
                connect(i)
        stop.wait(max(0.0, tick - (time.monotonic() - began)))
    for s, _ in clients.values():
        s.close()

thread = threading.Thread(target=slow_clients)
thread.start()
time.sleep(2.0)
times, failed = [], 0
end = time.monotonic() + seconds
while time.monotonic() < end:
    start = time.monotonic()
    try:
        c = socket.create_connection(("127.0.0.1", port), timeout=20)
        c.sendall(request)
        reply = b""
        while True:
            part = c.recv(65536)
            if not part:
                break
            reply += part
        c.close()
        if not reply.startswith(b"HTTP/1.1 200"):
            raise ConnectionError(reply[:40])
        times.append((time.monotonic() - start) * 1000)
    except OSError:
        failed += 1
    time.sleep(max(0.0, 0.1 - (time.monotonic() - start)))
stop.set()
thread.join()
times.sort()
if times:
    p90 = times[min(len(times) - 1, int(len(times) * 0.9))]
    print(f"slow clients {count}: calls {len(times) + failed}, failed {failed}, "
          f"median_ms={statistics.median(times):.1f} p90_ms={p90:.1f} max_ms={times[-1]:.1f}, "
          f"slow clients dropped {dropped} times")
else:
    print(f"slow clients {count}: calls {failed}, all failed, slow clients dropped {dropped} times")
PY
