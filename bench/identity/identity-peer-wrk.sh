#!/usr/bin/env bash
# The identity client's peer under load (wrk on loopback, kept connections), run by hand after a
# release build:
#   bench/identity/identity-peer-wrk.sh [--rounds N] [--server-cores LIST] [--client-cores LIST]
#                                       [BUILD_DIR] [SECONDS] [CONNECTIONS]
# One identity stand-in and one ombrel-host serving the identity test library
# (tests/libOmbrelIdentityMethods.so) against it, and a second stand-in holding 100,000 more live
# sessions; every road runs once per round (../support/rounds.sh). Prints the medians of requests
# per second and latency with their spread, the CPU per request of the site and the stand-in, and
# the ratios the goals name:
#   ISLogin over JSON (by digest, no session tried first), against the stand-in's Login posted
#     directly: at most 1.3 times its mean latency; the same Login posted through the site's relay
#     page is the floor: the extra hop alone; so is the CPU of site and stand-in per ISLogin over
#     the stand-in's own per Login, once the cores are busy;
#   the stand-in at 100,000 live sessions against the fresh one, for Login and for GetSessionInfo:
#     at least 0.9 of its requests per second.
set -euo pipefail
source "$(dirname "$0")/../server/wrk-common.sh"
connections=${3:-64}

start_identity_peers
standin="http://127.0.0.1:$id_port/?cls=soap"
info=$(identity_envelope GetSessionInfo "<SessionID xsi:type=\"xsd:string\" xmlns=\"urn:ombrel:identity\">$session</SessionID>" '')
post_script "$work/standin-info.lua" "$info" 'text/xml' 'wrk.headers["SOAPAction"] = "\"GetSessionInfo\""'
fresh_pid=$id_pid fresh_port=$id_port

# The second stand-in, signed in 2 seconds at a time until it holds 100,000 more sessions (none
# goes idle within the run); its GetSessionInfo asks for a session of its own.
start_identity_standin identity-full
full="http://127.0.0.1:$id_port/?cls=soap"
full_pid=$id_pid
made=0
while ((made < 100000)); do
  out=$(on_client_cores wrk -t4 -c64 -d2s -s "$work/standin-login.lua" "$full")
  made=$((made + $(awk '/requests in/ {print $1}' <<<"$out")))
done
info=$(identity_envelope GetSessionInfo "<SessionID xsi:type=\"xsd:string\" xmlns=\"urn:ombrel:identity\">$session</SessionID>" '')
post_script "$work/full-info.lua" "$info" 'text/xml' 'wrk.headers["SOAPAction"] = "\"GetSessionInfo\""'

round_entry standin-info "wrk_figures $standin -s $work/standin-info.lua" "echo $fresh_pid"
id_pid=$fresh_pid id_port=$fresh_port login_rounds
round_entry full-info "wrk_figures $full -s $work/full-info.lua" "echo $full_pid" standin-info
round_entry full-login "wrk_figures $full -s $work/standin-login.lua" "echo $full_pid" standin-login
status=0
rounds_run || status=1
rounds_report
echo
# Mean latency over kept connections is connections / requests per second.
echo "ISLogin / stand-in Login mean latency:                 $(rounds_ratio standin-login islogin rps) (goal <= 1.3)," \
  "p99 $(rounds_ratio islogin standin-login p99ms)"
echo "relay (floor) / stand-in Login mean latency:            $(rounds_ratio standin-login relay-login rps);" \
  "ISLogin / relay $(rounds_ratio relay-login islogin rps)"
echo "CPU of site and stand-in per ISLogin / per Login:       $(rounds_ratio islogin standin-login cpu_ms) (the floor of the first ratio)"
echo "stand-in at 100,000 sessions / fresh, GetSessionInfo:   $(rounds_ratio full-info standin-info rps) (goal >= 0.9)"
echo "stand-in at 100,000 sessions / fresh, Login:            $(rounds_ratio full-login standin-login rps) (goal >= 0.9)"
exit "$status"
