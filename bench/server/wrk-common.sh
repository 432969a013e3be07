# Shared set-up of the wrk load scripts, sourced after `set -euo pipefail`:
# $top (checkout), $build ([BUILD_DIR] argument), $seconds ([SECONDS] argument), $work (a
# temporary folder removed on exit), $pids (processes stopped on exit), free_port, post_script
# and measure (wrk runs).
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

# A wrk script that posts a body with a content type (and an extra header line).
post_script() { # file body content-type [extra header line]
  {
    printf 'wrk.method = "POST"\nwrk.body = [[%s]]\nwrk.headers["Content-Type"] = "%s"\n' "$2" "$3"
    if [[ -n "${4:-}" ]]; then printf "%s\n" "$4"; fi
  } > "$1"
}

# One wrk run over $connections kept connections (64 unless the script sets it), or a new
# connection for every request when $close_each is set: prints "requests/s p99-ms".
measure() { # url [script]
  local out args=(-t4 -c"${connections:-64}" -d"${seconds}s" --latency)
  if [[ -n "${close_each:-}" ]]; then args+=(-H "Connection: close"); fi
  if [[ -n "${2:-}" ]]; then args+=(-s "$2"); fi
  out=$(wrk "${args[@]}" "$1")
  if grep -q "Non-2xx\|Socket errors" <<<"$out"; then echo "wrk reported errors for $1:" >&2; echo "$out" >&2; fi
  local rps p99
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p99=$(awk '$1=="99%" {v=$2; if (v ~ /us$/) {sub(/us/,"",v); v/=1000} else if (v ~ /ms$/) {sub(/ms/,"",v)} else if (v ~ /s$/) {sub(/s/,"",v); v*=1000}; print v}' <<<"$out")
  echo "$rps $p99"
}

# The SOAP envelope of an identity operation.
identity_envelope() { # operation header-extra body
  printf '<?xml version="1.0"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:xsd="http://www.w3.org/2001/XMLSchema"><SOAP-ENV:Header><APIVersion xsi:type="xsd:string" xmlns="urn:ombrel:identity">3.0</APIVersion>%s</SOAP-ENV:Header><SOAP-ENV:Body><%s xmlns="urn:ombrel:identity">%s</%s></SOAP-ENV:Body></SOAP-ENV:Envelope>' \
    "$2" "$1" "$3" "$1"
}

# The demo user's password "demo" as its MD5 digest, and the stand-in's Login envelope with it.
digest=$(printf demo | md5sum | cut -d' ' -f1)
login_envelope=$(identity_envelope Login '' "<Username xsi:type=\"xsd:string\">demo</Username><Password xsi:type=\"xsd:string\">$digest</Password><SecureLogin xsi:type=\"xsd:boolean\">true</SecureLogin>")

# Starts an identity stand-in with its shipped seed and signs in its demo user; sets id_port and
# session.
start_identity_standin() {
  cp -r "$build/share/identity-standin" "$work/identity"
  id_port=$(free_port)
  "$build/bin/ombrel-host" --root "$work/identity" --port "$id_port" --library "$build/lib/libIdentityStandIn.so" \
    >"$work/identity.log" 2>&1 &
  pids+=($!)
  wait_serving "$id_port"
  session=$(curl -s -H 'Content-Type: text/xml' -H 'SOAPAction: "Login"' --data-binary "$login_envelope" \
    "http://127.0.0.1:$id_port/?cls=soap" | sed -n 's/.*<SessionId[^>]*>\([^<]*\)<.*/\1/p')
  if [[ -z "$session" ]]; then echo "signing in at the identity stand-in failed" >&2; exit 1; fi
}

# Starts ombrel-host serving the identity test library (tests/libOmbrelIdentityMethods.so) with
# the stand-in of start_identity_standin as its identity service; sets host_port and host.
start_identity_site() {
  mkdir -p "$work/site/root"
  printf '[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\n' > "$work/desc.txt"
  "$build/bin/ypkpack" pack --description "$work/desc.txt" --output "$work/site/root/Ombrel.Ypk" >/dev/null
  printf '[Services]\nIdentityServiceURL=http://127.0.0.1:%s/?cls=soap\n' "$id_port" > "$work/site/LocalOrrin.ini"
  host_port=$(free_port)
  "$build/bin/ombrel-host" --root "$work/site/root" --port "$host_port" \
    --library "$build/tests/libOmbrelIdentityMethods.so" >"$work/host.log" 2>&1 &
  pids+=($!)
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

# ISLogin over JSON against the stand-in's Login posted directly, in the same run, with the floor
# between them: the same Login posted to the site's relay page, which sends it on through the HTTP
# client as it is (the extra hop alone, without the identity client's work). The stand-in is
# measured before and after and the two averaged. Sets s1_rps s1_p99 (before), r_rps r_p99
# (relay), l_rps l_p99 (ISLogin), s2_rps s2_p99 (after) and s_rps s_p99 (the average).
measure_login_against_standin() {
  read -r s1_rps s1_p99 < <(measure "http://127.0.0.1:$id_port/?cls=soap" "$work/standin-login.lua")
  read -r r_rps r_p99 < <(measure "$host/relay" "$work/standin-login.lua")
  read -r l_rps l_p99 < <(measure "$host/?cls=json&jsonmethod=ISLogin" "$work/islogin.lua")
  read -r s2_rps s2_p99 < <(measure "http://127.0.0.1:$id_port/?cls=soap" "$work/standin-login.lua")
  s_rps=$(bc -l <<<"($s1_rps+$s2_rps)/2")
  s_p99=$(bc -l <<<"($s1_p99+$s2_p99)/2")
}
