#!/usr/bin/env bash
# A stand-alone application under its own Apache (wrk on loopback, 64 kept connections), run by
# hand after a release build:
#   bench/server/xapp-wrk.sh [--rounds N] [--server-cores LIST] [--client-cores LIST] [BUILD_DIR] [SECONDS]
# JSON DummyWebMethod through the configuration ombrel-xapp generates for a master (the minimal
# root packed as type 0) against the project's Apache template (hosts/apache/apache2.conf.in)
# serving the same resources packed as type 3, both on the server cores, taking turns in rounds
# (../support/rounds.sh); prints the medians of requests per second and latency with their spread,
# the CPU per request of each Apache (with its children), their ratio (goal: at least 0.9), and
# the time from starting each to its first answer.
# Run as root, both serve as nobody (ombrel-xapp is started as that user).
set -euo pipefail
source "$(dirname "$0")/wrk-common.sh"

chmod 755 "$work"
mkdir -p "$work/lib" "$work/bin" "$work/xapp" "$work/template"
cp "$build"/lib/*.so "$build"/tests/*.so "$work/lib/"
cp "$build/bin/ombrel-xapp" "$work/bin/"
library="$work/lib/libOmbrelFramework.so"
description="$top/hosts/apache/tests/apache-root/description.txt"
resources="$top/framework/server/minimal-root/resources"
xapp_port=$(free_port)
template_port=$(free_port)

sed -e 's/^AppType = 3/AppType = 0/' -e "s/^HttpPort = .*/HttpPort = $xapp_port/" "$description" >"$work/xapp.txt"
"$build/bin/ypkpack" pack --description "$work/xapp.txt" --resources "$resources" \
  --output "$work/xapp/Ombrel.Ypk" >/dev/null
printf '[Apache]\nListenAddress=127.0.0.1\n' >"$work/xapp/Ombrel.ini"
cp "$build/share/apache-root/Ombrel.Ypk" "$work/template/"

user=$(id -un) group=$(id -gn) as_user=()
if [[ $(id -u) == 0 ]]; then
  user=nobody group=nogroup as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chown -R "$user:$group" "$work"
sed -e "s#@STATE_DIR@#$work/template#g; s#@PORT@#$template_port#; s#@USER@#$user#; s#@GROUP@#$group#" \
  -e "s#@APACHE_MODULES_DIR@#/usr/lib/apache2/modules#; s#@MOD_OMBREL@#$work/lib/mod_ombrel.so#" \
  -e "s#@ROOT@#$work/template#; s#@LIBRARY@#$library#" "$top/hosts/apache/apache2.conf.in" >"$work/template.conf"

json='{"DBObject":{}}'
# Seconds from now until a JSON call on the port answers 200.
first_answer() { # start-seconds port
  local code
  for _ in $(seq 3000); do
    code=$(curl -s -o /dev/null -w '%{http_code}' -H 'Content-Type: application/json' -d "$json" \
      "http://127.0.0.1:$2/?cls=json&jsonmethod=DummyWebMethod" || true)
    if [[ $code == 200 ]]; then
      awk -v now="$(date +%s.%N)" -v start="$1" 'BEGIN {print now - start}'
      return
    fi
    sleep 0.01
  done
  echo "no answer on port $2" >&2
  exit 1
}

start=$(date +%s.%N)
serve_on_server_cores /usr/sbin/apache2 -f "$work/template.conf" -DFOREGROUND >"$work/template.log" 2>&1
template_pid=$served_pid
pids+=("$template_pid")
template_start=$(first_answer "$start" "$template_port")
start=$(date +%s.%N)
serve_on_server_cores ${as_user[@]+"${as_user[@]}"} "$work/bin/ombrel-xapp" --root "$work/xapp" --library "$library" -nb \
  >"$work/xapp.log" 2>&1
xapp_pid=$served_pid
pids+=("$xapp_pid")
xapp_start=$(first_answer "$start" "$xapp_port")

post_script "$work/json.lua" "$json" application/json
round_entry template "wrk_figures 'http://127.0.0.1:$template_port/?cls=json&jsonmethod=DummyWebMethod' -s $work/json.lua" \
  "tree_pids $template_pid"
round_entry xapp "wrk_figures 'http://127.0.0.1:$xapp_port/?cls=json&jsonmethod=DummyWebMethod' -s $work/json.lua" \
  "tree_pids $xapp_pid"
status=0
rounds_run || status=1
rounds_report
printf 'ratio ombrel-xapp / template: %s (goal >= 0.9)\n' "$(rounds_ratio xapp template rps)"
printf 'start to first answer: template apache2 %.2f s, ombrel-xapp %.2f s\n' "$template_start" "$xapp_start"
exit "$status"
