#!/usr/bin/env bash
# The identity web methods and the page header under load (wrk on loopback, 64 kept
# connections), run by hand after a release build:
#   bench/identity/webmethods-wrk.sh [BUILD_DIR] [SECONDS]
# One ombrel-host serves the identity test library (tests/libOmbrelIdentityMethods.so) against an
# identity stand-in. Prints requests per second and p99 latency, and the ratios the goals name:
#   ISGetSessionInfo over JSON with the session cached, against DummyWebMethod: at least 0.7 of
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

read -r d_rps d_p99 < <(measure "$host/?cls=json&jsonmethod=DummyWebMethod" "$work/dummy.lua")
read -r g_rps g_p99 < <(measure "$host/?cls=json&jsonmethod=ISGetSessionInfo" "$work/info.lua")
# The stand-in slows as its sessions pile up: its direct Login is measured before and after
# ISLogin and the two averaged.
measure_login_against_standin
read -r p_rps p_p99 < <(measure "$host/page")
read -r c_rps c_p99 < <(measure "$host/page" "$work/cookie.lua")

printf '%-46s %12s %10s\n' "road (64 kept connections)" "requests/s" "p99 ms"
row() { printf '%-46s %12.0f %10.2f\n' "$1" "$2" "$3"; }
row "JSON DummyWebMethod" "$d_rps" "$d_p99"
row "JSON ISGetSessionInfo, session cached" "$g_rps" "$g_p99"
row "stand-in Login posted directly, before" "$s1_rps" "$s1_p99"
row "stand-in Login posted directly, after" "$s2_rps" "$s2_p99"
row "stand-in Login through the site's relay" "$r_rps" "$r_p99"
row "JSON ISLogin by digest" "$l_rps" "$l_p99"
row "page head, no cookies" "$p_rps" "$p_p99"
row "page head, valid session cookie" "$c_rps" "$c_p99"
printf '\nISGetSessionInfo / DummyWebMethod requests/s: %.2f (goal >= 0.7)\n' "$(bc -l <<<"$g_rps/$d_rps")"
# Mean latency over kept connections is connections / requests per second.
printf 'ISLogin / stand-in Login mean latency:        %.2f (goal <= 1.5), p99 %.2f\n' \
  "$(bc -l <<<"$s_rps/$l_rps")" "$(bc -l <<<"$l_p99/$s_p99")"
printf 'page head with cookie / without requests/s:   %.2f (goal >= 0.8)\n' "$(bc -l <<<"$c_rps/$p_rps")"
