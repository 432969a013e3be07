#!/usr/bin/env bash
# Instructions per request, counted by callgrind (repeatable on a loaded machine, unlike rates):
#   bench/server/host-callgrind.sh [BUILD_DIR]
# Serves the JSON DummyWebMethod through ombrel-host (the library of the bulk tests), and "{}"
# from memory through civetweb, each under callgrind for 4 kept connections of 50 and of 550
# requests; prints the difference of the two totals per request (start-up and stop cancel out).
# Needs valgrind; the programs are copied without their split debug information, which
# valgrind cannot read.
set -euo pipefail
source "$(dirname "$0")/wrk-common.sh"

mkdir -p "$work/root" "$work/resources" "$work/static" "$work/bin" "$work/tests" "$work/lib"
printf '[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\nUseCompression=true\n' > "$work/desc.txt"
"$build/bin/ypkpack" pack --description "$work/desc.txt" --resources "$work/resources" \
  --output "$work/root/Ombrel.Ypk" >/dev/null
objcopy --strip-debug "$build/bin/ombrel-host" "$work/bin/ombrel-host"
objcopy --strip-debug "$build/bench/static-civetweb" "$work/bin/static-civetweb"
objcopy --strip-debug "$build/tests/libOmbrelBulk.so" "$work/tests/libOmbrelBulk.so"
for f in "$build"/lib/*.so*; do objcopy --strip-debug "$f" "$work/lib/$(basename "$f")"; done

# Sends COUNT requests on each of CONNECTIONS kept connections, each answer read whole.
cat > "$work/client.py" <<'PY'
import socket, sys
port, connections, count, target = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
if target == "json":
    request = (b"POST /?cls=json&jsonmethod=DummyWebMethod HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               b"Content-Type: application/json\r\nContent-Length: 2\r\n\r\n{}")
else:
    request = b"GET /memory.json HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
sockets = [socket.create_connection(("127.0.0.1", port)) for _ in range(connections)]
for _ in range(count):
    for s in sockets:
        s.sendall(request)
        data = b""
        while b"\r\n\r\n" not in data:
            data += s.recv(65536)
        head, body = data.split(b"\r\n\r\n", 1)
        length = next(int(l.split(b":")[1]) for l in head.split(b"\r\n") if l.lower().startswith(b"content-length:"))
        while len(body) < length:
            body += s.recv(65536)
PY

# Total instructions of one server run under callgrind serving COUNT requests per connection.
count_run() { # count target program args...
  local count=$1 target=$2 port out pid
  shift 2
  port=$(free_port)
  out="$work/callgrind.$target.$count"
  valgrind --tool=callgrind --callgrind-out-file="$out" "$@" "$port" >"$work/server.log" 2>&1 &
  pid=$!
  for _ in $(seq 300); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.2; done
  python3 "$work/client.py" "$port" 4 "$count" "$target"
  kill -TERM "$pid"
  wait "$pid" || true
  awk '/^summary:/ {print $2}' "$out"
}

per_request() { # target program args... (the port is appended)
  local short long
  short=$(count_run 50 "$@")
  long=$(count_run 550 "$@")
  echo $(((long - short) / 2000))
}

host=$(per_request json "$work/bin/ombrel-host" --root "$work/root" --library "$work/tests/libOmbrelBulk.so" --port)
bare=$(per_request memory "$work/bin/static-civetweb" "$work/static")
printf '%-40s %14s\n' "road (4 kept connections)" "instructions"
printf '%-40s %14d\n' 'bare civetweb, "{}" from memory' "$bare" "JSON DummyWebMethod" "$host"
