#!/usr/bin/env bash
# The identity web methods and the page header under load (wrk on loopback, 64 kept
# connections), run by hand after a release build:
#   bench/identity/webmethods-wrk.sh [--rounds N] [--server-cores LIST] [--client-cores LIST]
#                                    [BUILD_DIR] [SECONDS]
# One ombrel-host serves the identity test library (tests/libOmbrelIdentityMethods.so) against an
# identity stand-in; every road runs once per round (../support/rounds.sh). Prints the medians of
# requests per second and latency with their spread, the CPU per request of the site and the
# stand-in, and the ratios the goals name:
#   ISGetSessionInfo over JSON with the session cached, against DummyWebMethod: at least 0.85 of
#     its requests per second;
#   ISLogin over JSON (by digest, with an empty SessionID so no session is tried first), against
#     the stand-in's Login posted directly: at most 1.5 times its latency;
#   the test page head with a valid session cookie, against the page without cookies: at least
#     0.8 of its requests per second.
set -euo pipefail
source "$(dirname "$0")/../server/wrk-common.sh"

start_identity_peers

# Warm the sessions cache with the stand-in's session.
curl -s -o /dev/null -H 'Content-Type: application/json' \
  --data-binary "{\"SessionID\":\"$session\",\"DontUseCache\":0}" "$host/?cls=json&jsonmethod=ISGetSessionInfo"

post_script "$work/dummy.lua" '{}' 'application/json'
post_script "$work/info.lua" "{\"SessionID\":\"$session\",\"DontUseCache\":0}" 'application/json'
printf 'wrk.headers["Cookie"] = "JRV_SID_2=%s; JRV_LLR_2=true"\n' "$session" > "$work/cookie.lua"

served="echo $host_pid"
round_entry dummy "wrk_figures '$host/?cls=json&jsonmethod=DummyWebMethod' -s $work/dummy.lua" "$served"
round_entry getsessioninfo "wrk_figures '$host/?cls=json&jsonmethod=ISGetSessionInfo' -s $work/info.lua" "$served"
login_rounds
round_entry page "wrk_figures $host/page" "$served" page
round_entry page-cookie "wrk_figures $host/page -s $work/cookie.lua" "$served" page
status=0
rounds_run || status=1
rounds_report
echo
echo "ISGetSessionInfo / DummyWebMethod requests/s: $(rounds_ratio getsessioninfo dummy rps) (goal >= 0.85)"
# Mean latency over kept connections is connections / requests per second.
echo "ISLogin / stand-in Login mean latency:        $(rounds_ratio standin-login islogin rps) (goal <= 1.5)," \
  "p99 $(rounds_ratio islogin standin-login p99ms)"
echo "page head with cookie / without requests/s:   $(rounds_ratio page-cookie page rps) (goal >= 0.8)"
exit "$status"
