# Shared set-up of the wrk load scripts, sourced after `set -euo pipefail`:
# $top (checkout), $build ([BUILD_DIR] argument), $seconds ([SECONDS] argument), $work (a
# temporary folder removed on exit), $pids (processes stopped on exit) and free_port.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$top/build}
seconds=${2:-10}
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Starts civetweb serving $work/static (and "{}" at /memory.json) with ombrel-host's options; sets
# static_port.
start_static_server() {
  static_port=$(free_port)
  "$build/bench/static-civetweb" "$work/static" "$static_port" >"$work/static.log" 2>&1 &
  pids+=($!)
}

# Waits (up to 5 s each) until every given loopback port answers HTTP.
wait_serving() {
  local port
  for port in "$@"; do
    for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
  done
}
