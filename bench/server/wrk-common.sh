# Shared set-up of the wrk load scripts, sourced after `set -euo pipefail`:
# $top (checkout), $build ([BUILD_DIR] argument), $seconds ([SECONDS] argument), $work (a
# temporary folder removed on exit), $pids (processes stopped on exit), free_port, post_script,
# and the interleaved rounds of ../support/rounds.sh, whose options (--rounds N, --server-cores
# LIST, --client-cores LIST) every script takes before its other arguments and leaves out of them.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../support/rounds.sh
source "$top/bench/support/rounds.sh"
rounds_options_of "$@"
set -- ${rounds_rest[@]+"${rounds_rest[@]}"}
build=${1:-$top/build}
seconds=${2:-10}
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  restore_pins
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# Starts civetweb serving $work/static (and "{}" at /memory.json, and each reply file given, as
# record_reply wrote it, at /<its name>) with ombrel-host's options, on the server cores; sets
# static_port and static_pid.
start_static_server() { # [reply-file...]
  if [[ ! -x $build/bench/static-civetweb ]]; then
    echo "$build/bench/static-civetweb is not built: cmake --build $build --target benchmarks" >&2
    exit 1
  fi
  static_port=$(free_port)
  serve_on_server_cores "$build/bench/static-civetweb" "$work/static" "$static_port" "$@" >"$work/static.log" 2>&1
  static_pid=$served_pid
  pids+=("$static_pid")
}

# Writes the whole reply (head and body) of one POST to a server into FILE, for civetweb to send
# the same bytes; with "close", the request asks for the connection to be closed after it.
record_reply() { # port target content-type body file [close]
  python3 - "$@" <<'PY'
import re, socket, sys
port, target, kind, body, out = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4].encode(), sys.argv[5]
extra = b"Connection: close\r\n" if sys.argv[6:] == ["close"] else b""
s = socket.create_connection(("127.0.0.1", port))
s.sendall(b"POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\n%sContent-Type: %s\r\nContent-Length: %d\r\n\r\n%s"
          % (target.encode(), extra, kind.encode(), len(body), body))
answer = s.makefile("rb")
head = b""
while not head.endswith(b"\r\n\r\n"):
    head += answer.readline()
length = int(re.search(rb"(?i)\r\ncontent-length: *(\d+)", head).group(1))
open(out, "wb").write(head + answer.read(length))
PY
}

# Waits (up to 5 s each) until every given loopback port answers HTTP.
wait_serving() {
  local port
  for port in "$@"; do
    for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
  done
}

# A wrk script that posts a body with a content type (and an extra header line).
post_script() { # file body content-type [extra header line]
  {
    printf 'wrk.method = "POST"\nwrk.body = [[%s]]\nwrk.headers["Content-Type"] = "%s"\n' "$2" "$3"
    if [[ -n "${4:-}" ]]; then printf "%s\n" "$4"; fi
  } > "$1"
}

# The SOAP envelope of an identity operation.
identity_envelope() { # operation header-extra body
  printf '<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema"><SOAP-ENV:Header><APIVersion xsi:type="xsd:string" xmlns="urn:ombrel:identity">3.0</APIVersion>%s</SOAP-ENV:Header><SOAP-ENV:Body><%s xmlns="urn:ombrel:identity">%s</%s></SOAP-ENV:Body></SOAP-ENV:Envelope>' \
    "$2" "$1" "$3" "$1"
}

# The demo user's password "demo" as its MD5 digest, and the stand-in's Login envelope with it.
digest=$(printf demo | md5sum | cut -d' ' -f1)
login_envelope=$(identity_envelope Login '' "<Username xsi:type=\"xsd:string\">demo</Username><Password xsi:type=\"xsd:string\">$digest</Password><SecureLogin xsi:type=\"xsd:boolean\">true</SecureLogin>")

# Starts an identity stand-in with its shipped seed in $work/NAME (default identity) and signs in
# its demo user; sets id_port, id_pid and session. With standin_idle_seconds set, the stand-in
# forgets a session unread for that many seconds (its own setting says 1,800).
start_identity_standin() { # [name]
  local name=${1:-identity}
  cp -r "$build/share/identity-standin" "$work/$name"
  if [[ -n ${standin_idle_seconds:-} ]]; then
    sed -i "s/^SessionIdleSeconds=.*/SessionIdleSeconds=$standin_idle_seconds/" "$work/$name/Ombrel.ini"
  fi
  id_port=$(free_port)
  serve_on_server_cores "$build/bin/ombrel-host" --root "$work/$name" --port "$id_port" \
    --library "$build/lib/libIdentityStandIn.so" >"$work/$name.log" 2>&1
  id_pid=$served_pid
  pids+=("$id_pid")
  wait_serving "$id_port"
  session=$(curl -s -H 'Content-Type: text/xml' -H 'SOAPAction: "Login"' --data-binary "$login_envelope" \
    "http://127.0.0.1:$id_port/?cls=soap" | sed -n 's/.*<SessionId[^>]*>\([^<]*\)<.*/\1/p')
  if [[ -z "$session" ]]; then echo "signing in at the identity stand-in failed" >&2; exit 1; fi
}

# Starts ombrel-host serving the identity test library (tests/libOmbrelIdentityMethods.so) with
# the stand-in of start_identity_standin as its identity service; sets host_port, host_pid and host.
start_identity_site() {
  mkdir -p "$work/site/root"
  printf '[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\n' > "$work/desc.txt"
  "$build/bin/ypkpack" pack --description "$work/desc.txt" --output "$work/site/root/Ombrel.Ypk" >/dev/null
  printf '[Services]\nIdentityServiceURL=http://127.0.0.1:%s/?cls=soap\n' "$id_port" > "$work/site/LocalOrrin.ini"
  host_port=$(free_port)
  serve_on_server_cores "$build/bin/ombrel-host" --root "$work/site/root" --port "$host_port" \
    --library "$build/tests/libOmbrelIdentityMethods.so" >"$work/host.log" 2>&1
  host_pid=$served_pid
  pids+=("$host_pid")
  wait_serving "$host_port"
  host="http://127.0.0.1:$host_port"
}

# Starts the stand-in and the site and writes the wrk scripts of the sign-in comparison:
# $work/standin-login.lua (the stand-in's Login, posted directly or through the site's relay page)
# and $work/islogin.lua (ISLogin over JSON by the digest, with an empty SessionID so that no
# session is tried first).
start_identity_peers() {
  start_identity_standin
  start_identity_site
  post_script "$work/standin-login.lua" "$login_envelope" 'text/xml' 'wrk.headers["SOAPAction"] = "\"Login\""'
  post_script "$work/islogin.lua" "{\"Username\":\"demo\",\"Password\":\"$digest\",\"PasswordEncoded\":1,\"SessionID\":\"\"}" \
    'application/json'
}

# The rounds of the sign-in comparison: the stand-in's Login posted directly ("standin-login"),
# the same Login posted to the site's relay page, which sends it on through the HTTP client as it
# is ("relay-login": the extra hop alone, without the identity client's work), and ISLogin over
# JSON ("islogin"); the CPU of the site and the stand-in is counted for each.
login_rounds() {
  round_entry standin-login "wrk_figures 'http://127.0.0.1:$id_port/?cls=soap' -s '$work/standin-login.lua'" "echo $id_pid $host_pid"
  round_entry relay-login "wrk_figures '$host/relay' -s '$work/standin-login.lua'" "echo $id_pid $host_pid" standin-login
  round_entry islogin "wrk_figures '$host/?cls=json&jsonmethod=ISLogin' -s '$work/islogin.lua'" "echo $id_pid $host_pid" standin-login
}
