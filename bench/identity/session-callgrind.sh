#!/usr/bin/env bash
# Instructions per request of ISGetSessionInfo (session cached) and of DummyWebMethod over JSON on
# the identity site, counted by callgrind (repeatable on a loaded machine, unlike rates):
#   bench/identity/session-callgrind.sh [BUILD_DIR]
# The site (tests/libOmbrelIdentityMethods.so beside an identity stand-in, as webmethods-wrk.sh
# starts it) runs under callgrind for 50 and for 550 requests of one method on one kept
# connection; the difference of the two totals per request is printed (start-up, the first
# session look-up and the stop cancel out). Needs valgrind; the programs are copied without
# their split debug information, which valgrind cannot read.
set -euo pipefail
source "$(dirname "$0")/../server/wrk-common.sh"

start_identity_standin
mkdir -p "$work/site/root" "$work/bin" "$work/tests"
printf '[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\n' > "$work/desc.txt"
"$build/bin/ypkpack" pack --description "$work/desc.txt" --output "$work/site/root/Ombrel.Ypk" >/dev/null
printf '[Services]\nIdentityServiceURL=http://127.0.0.1:%s/?cls=soap\n' "$id_port" > "$work/site/LocalOrrin.ini"
objcopy --strip-debug "$build/bin/ombrel-host" "$work/bin/ombrel-host"
objcopy --strip-debug "$build/tests/libOmbrelIdentityMethods.so" "$work/tests/libOmbrelIdentityMethods.so"

# Posts one warm-up and then COUNT requests of METHOD on one kept connection, each answer read whole.
cat > "$work/client.py" <<'PY'
import http.client, sys
port, method, body, count = int(sys.argv[1]), sys.argv[2], sys.argv[3], int(sys.argv[4])
site = http.client.HTTPConnection("127.0.0.1", port)
for _ in range(count + 1):
    site.request("POST", f"/?cls=json&jsonmethod={method}", body, {"Content-Type": "application/json"})
    site.getresponse().read()
PY

# Total instructions of one site run serving COUNT requests of METHOD with BODY.
site_run() { # method body count
  local port out pid
  port=$(free_port)
  out="$work/callgrind.$1.$3"
  LD_LIBRARY_PATH="$build/lib" valgrind --tool=callgrind --callgrind-out-file="$out" "$work/bin/ombrel-host" \
    --root "$work/site/root" --port "$port" --library "$work/tests/libOmbrelIdentityMethods.so" >"$work/site.log" 2>&1 &
  pid=$!
  for _ in $(seq 300); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.2; done
  python3 "$work/client.py" "$port" "$1" "$2" "$3"
  kill -TERM "$pid"
  wait "$pid" || true
  awk '/^summary:/ {print $2}' "$out"
}

per_request() { # method body
  local short long
  short=$(site_run "$1" "$2" 50)
  long=$(site_run "$1" "$2" 550)
  echo $(((long - short) / 500))
}

dummy=$(per_request DummyWebMethod '{}')
info=$(per_request ISGetSessionInfo "{\"SessionID\":\"$session\",\"DontUseCache\":0}")
printf '%-46s %14s\n' "road (one kept connection)" "instructions"
printf '%-46s %14d\n' "JSON DummyWebMethod" "$dummy" "JSON ISGetSessionInfo, session cached" "$info"
