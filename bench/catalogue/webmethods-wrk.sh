#!/usr/bin/env bash
# The generic catalogue web methods under load (wrk on loopback), run by hand after a release
# build, with scripts/services started when MariaDB is to be measured too:
#   bench/catalogue/webmethods-wrk.sh [BUILD_DIR] [SECONDS]
# Serves libOmbrel.so through ombrel-host on a copy of the catalogue root beside an identity
# stand-in with its shipped seed, loads 100,000 CAT_MItem rows straight into the database
# (embedded Firebird; MariaDB of build/services when it runs) and measures GetCAT_MItems for the
# first page and the page at offset 50,000 over JSON and SOAP, with 8 connections and with one.
set -euo pipefail
source "$(dirname "$0")/../server/wrk-common.sh"
rows=100000

source "$(dirname "$0")/catalogue-sites.sh"
start_identity_standin

# The rounds of a served site: each form, offset and number of connections; their ratios are to
# the same road on the Firebird site.
add_site_rounds() { # label port serving-pids
  local cursor kind url script count road
  for cursor in "" 50000; do
    post_script "$work/$1-json-${cursor:-0}.lua" "{\"SessionID\":\"$session\",\"InputCursor\":\"$cursor\"}" 'application/json'
    post_script "$work/$1-soap-${cursor:-0}.lua" "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header><SessionID>$session</SessionID></soap:Header><soap:Body><GetCAT_MItems><InputCursor>$cursor</InputCursor></GetCAT_MItems></soap:Body></soap:Envelope>" 'text/xml'
    for kind in json soap; do
      url="http://127.0.0.1:$2/?cls=$kind"
      [[ $kind == json ]] && url="$url&jsonmethod=GetCAT_MItems"
      script="$work/$1-$kind-${cursor:-0}.lua"
      if ! curl -s -X POST --data-binary @<(sed -n 's/^wrk.body = \[\[\(.*\)\]\]$/\1/p' "$script") "$url" |
        grep -q '"Success":1\|<Success>true</Success>'; then
        echo "$1: GetCAT_MItems over $kind did not succeed" >&2
      fi
      for count in 8 1; do
        road="$kind-${cursor:-0}-c$count"
        round_entry "$1-$road" "connections=$count wrk_figures '$url' -s $script" "$3" "firebird-$road"
      done
    done
  done
}

prepare_firebird_site "$rows"
serve_site firebird
add_site_rounds firebird "$site_port" "echo $site_pid"

if prepare_mariadb_site "$rows"; then
  serve_site mariadb
  pin_service "$(service_pid mariadb)"
  add_site_rounds mariadb "$site_port" "echo $site_pid; service_pid mariadb"
fi
status=0
rounds_run || status=1
rounds_report
exit "$status"
