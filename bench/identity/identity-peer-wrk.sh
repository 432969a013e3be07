#!/usr/bin/env bash
# The identity client's peer under load (wrk on loopback, kept connections), run by hand after a
# release build:
#   bench/identity/identity-peer-wrk.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
# One identity stand-in and one ombrel-host serving the identity test library
# (tests/libOmbrelIdentityMethods.so) against it. Prints requests per second and p99 latency,
# and the ratios the goals name:
#   ISLogin over JSON (by digest, no session tried first), against the stand-in's Login posted
#     directly in the same run (before and after, averaged): at most 1.3 times its mean latency;
#     the same Login posted through the site's relay page is the floor: the extra hop alone;
#   the stand-in at 100,000 live sessions against the same stand-in fresh, for Login and for
#     GetSessionInfo: at least 0.9 of its requests per second.
set -euo pipefail
source "$(dirname "$0")/../server/wrk-common.sh"
connections=${3:-64}

start_identity_peers
standin="http://127.0.0.1:$id_port/?cls=soap"
info=$(identity_envelope GetSessionInfo "<SessionID xsi:type=\"xsd:string\" xmlns=\"urn:ombrel:identity\">$session</SessionID>" '')
post_script "$work/standin-info.lua" "$info" 'text/xml' 'wrk.headers["SOAPAction"] = "\"GetSessionInfo\""'

# Signs in, 2 seconds at a time, until $1 more sessions are held (none goes idle within the run).
fill_sessions() {
  local made=0 out
  while (( made < $1 )); do
    out=$(wrk -t4 -c64 -d2s -s "$work/standin-login.lua" "$standin")
    made=$(( made + $(awk '/requests in/ {print $1}' <<<"$out") ))
  done
}

read -r f_rps f_p99 < <(measure "$standin" "$work/standin-info.lua")
measure_login_against_standin
# CPU seconds (user and system, in clock ticks) a process has used.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The CPU each ISLogin costs the site and the stand-in, one connection: the floor of the ratio
# above is (site + stand-in) / stand-in once the CPUs are busy.
site_ticks=$(cpu_ticks "${pids[1]}")
standin_ticks=$(cpu_ticks "${pids[0]}")
one=$(wrk -t1 -c1 -d"${seconds}s" -s "$work/islogin.lua" "$host/?cls=json&jsonmethod=ISLogin")
one_requests=$(awk '/requests in/ {print $1}' <<<"$one")
ticks_ms=$(bc -l <<<"1000/$(getconf CLK_TCK)")
site_ms=$(bc -l <<<"($(cpu_ticks "${pids[1]}")-$site_ticks)*$ticks_ms/$one_requests")
standin_ms=$(bc -l <<<"($(cpu_ticks "${pids[0]}")-$standin_ticks)*$ticks_ms/$one_requests")
fill_sessions 100000
read -r hf_rps hf_p99 < <(measure "$standin" "$work/standin-info.lua")
read -r hl_rps hl_p99 < <(measure "$standin" "$work/standin-login.lua")

printf '%-52s %12s %10s\n' "road ($connections kept connections)" "requests/s" "p99 ms"
row() { printf '%-52s %12.0f %10.2f\n' "$1" "$2" "$3"; }
row "stand-in GetSessionInfo, fresh" "$f_rps" "$f_p99"
row "stand-in Login posted directly, before" "$s1_rps" "$s1_p99"
row "stand-in Login through the site's relay (floor)" "$r_rps" "$r_p99"
row "JSON ISLogin by digest" "$l_rps" "$l_p99"
row "stand-in Login posted directly, after" "$s2_rps" "$s2_p99"
row "stand-in GetSessionInfo, 100,000 more sessions" "$hf_rps" "$hf_p99"
row "stand-in Login, 100,000 more sessions" "$hl_rps" "$hl_p99"
# Mean latency over kept connections is connections / requests per second.
printf '\nISLogin / stand-in Login mean latency:             %.2f (goal <= 1.3), p99 %.2f\n' \
  "$(bc -l <<<"$s_rps/$l_rps")" "$(bc -l <<<"$l_p99/$s_p99")"
printf 'relay (floor) / stand-in Login mean latency:        %.2f; ISLogin / relay %.2f\n' \
  "$(bc -l <<<"$s_rps/$r_rps")" "$(bc -l <<<"$r_rps/$l_rps")"
printf 'CPU per ISLogin, one connection: site %.3f ms, stand-in %.3f ms (floor of the ratio %.2f)\n' \
  "$site_ms" "$standin_ms" "$(bc -l <<<"($site_ms+$standin_ms)/$standin_ms")"
printf 'stand-in at 100,000 sessions / fresh, GetSessionInfo: %.2f (goal >= 0.9)\n' "$(bc -l <<<"$hf_rps/$f_rps")"
printf 'stand-in at 100,000 sessions / fresh, Login:          %.2f (goal >= 0.9)\n' "$(bc -l <<<"$hl_rps/$s1_rps")"
