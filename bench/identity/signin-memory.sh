#!/usr/bin/env bash
# The catalogue's resident memory under sign-ins, run by hand after a release build:
#   bench/identity/signin-memory.sh [--build DIR] [--signins N] [--idle SECONDS] [--connections N]
#                                   [--server-cores LIST] [--client-cores LIST]
# ombrel-host on embedded Firebird (catalogue-road.sh host-firebird) against an identity stand-in of
# its own; wrk on the client cores sends ISLogin calls of the demo user over JSON (by the password's
# digest, no session tried first: each makes a new session) over 64 kept connections, in runs of
# 10 s until N were answered (default 1,000,000), then the host stays idle for SECONDS (default
# 60: the catalogue keeps a session 20 s, its sweeper looks every 5 s, and the host hands freed
# memory back every 30 s). Printed: the host's resident memory at the start (one sign-in), after
# the N sign-ins and after the idle time, with the ratios to the start, and after each run. Goal:
# memory flat, following the sign-ins of the last 25 s instead of their total: no sample above the
# start and 25 s of sign-ins at the highest rate of a run at 4 KiB each, and the idle host holding
# at most half of what the run added (glibc keeps part of the freed memory). The stand-in forgets
# a session after 60 s unread, so that its own store stays small.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build="$top/build" signins=1000000 idle=60 conns=64
rest=()
while (($#)); do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --signins) signins=$2; shift 2 ;;
    --idle) idle=$2; shift 2 ;;
    --connections) conns=$2; shift 2 ;;
    --server-cores | --client-cores) rest+=("$1" "$2"); shift 2 ;;
    *) echo "usage: signin-memory.sh [--build DIR] [--signins N] [--idle SECONDS] [--connections N] [--server-cores LIST] [--client-cores LIST]" >&2; exit 2 ;;
  esac
done
set -- ${rest[@]+"${rest[@]}"} "$build"
source "$top/bench/server/wrk-common.sh"
source "$top/bench/system/catalogue-mix.sh"
connections=$conns
stop_roads_on_exit

standin_idle_seconds=60 start_identity_standin

state="$work/host-firebird"
states+=("$state")
on_server_cores "$road_script" start host-firebird "$state" --build "$build" --threads "$connections" \
  --identity "http://127.0.0.1:$id_port/?cls=soap" >"$state.start" 2>&1 ||
  { echo "host-firebird did not start: $(cat "$state.start")" >&2; exit 1; }
url=$(source "$state/road.env" && echo "$CATALOGUE_URL")
pid=$(source "$state/road.env" && echo "$CATALOGUE_PID")

printf '/?cls=json&jsonmethod=ISLogin\tapplication/json\t{"Username":"demo","Password":"%s","PasswordEncoded":1,"SessionID":""}\n' \
  "$digest" >"$work/signin.mix"
rss_mib() { awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status"; }
# Sign-ins in runs of 10 s until at least N were answered; adds each run's figures to
# $work/runs and the host's memory after it to $work/samples.
sign_in() { # n
  local done=0 t=$((connections < 4 ? connections : 4)) line
  while ((done < $1)); do
    on_client_cores wrk -t"$t" -c"$connections" -d10s --timeout 30s -s "$top/bench/system/catalogue-load.lua" \
      "$url/" -- "$work/signin.mix" 0 >"$work/wrk.txt" 2>&1
    line=$(grep '^MIX ' "$work/wrk.txt") || { echo "wrk failed: $(cat "$work/wrk.txt")" >&2; exit 1; }
    echo "$line" >>"$work/runs"
    done=$((done + $(sed 's/.* requests=\([0-9]*\).*/\1/' <<<"$line")))
    rss_mib >>"$work/samples"
    echo >>"$work/samples"
  done
  signed_in=$done
}

curl -s -H 'Content-Type: application/json' --data-binary "$(cut -f3 "$work/signin.mix")" "$url/?cls=json&jsonmethod=ISLogin" |
  grep -q '"SessionID":"[0-9a-f]' || { echo "demo could not sign in" >&2; exit 1; }
start_rss=$(rss_mib)
started=$(date +%s)
sign_in "$signins"
after_rss=$(rss_mib)
seconds=$(($(date +%s) - started))
sleep "$idle"
idle_rss=$(rss_mib)

awk '{ for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] += kv[2] } }
     END { printf "%d sign-ins, %.0f a second; non2xx=%d socket=%d success0=%d\n", v["requests"],
           v["requests"] / v["seconds"], v["non2xx"], v["socket"], v["success0"] }' "$work/runs"
printf '%-28s %10s %8s\n' "" "RSS (MiB)" "/ start"
printf '%-28s %10s %8s\n' "start (one sign-in)" "$start_rss" "1.00"
printf '%-28s %10s %8s\n' "after $signed_in sign-ins (${seconds} s)" "$after_rss" "$(awk -v a="$after_rss" -v s="$start_rss" 'BEGIN {printf "%.2f", a / s}')"
printf '%-28s %10s %8s\n' "after ${idle} s idle" "$idle_rss" "$(awk -v a="$idle_rss" -v s="$start_rss" 'BEGIN {printf "%.2f", a / s}')"
echo "after each 10 s of sign-ins (MiB): $(tr '\n' ' ' <"$work/samples")"
grep -qE ' (non2xx|success0|connect|read|write|timeout)=[1-9]' "$work/runs" && exit 1
# Flat: no sample above the start and what the sessions of 25 s of sign-ins at the highest rate of
# a run take at 4 KiB each (some 2.2 KiB measured), and the idle host holding at most half of what
# the run added.
bound=$(awk -v s="$start_rss" '{ for (i = 2; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
  r = v["requests"] / v["seconds"]; if (r > m) m = r } END { printf "%.1f", s + 25 * m * 4 / 1024 }' "$work/runs")
peak=$(sort -g "$work/samples" | tail -1)
echo "bound of the run: $bound MiB (highest sample $peak MiB)"
awk -v p="$peak" -v b="$bound" -v i="$idle_rss" -v s="$start_rss" 'BEGIN {exit !(p <= b && i - s <= (p - s) / 2)}'
