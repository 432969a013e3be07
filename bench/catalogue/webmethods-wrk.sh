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

# One wrk run: prints "requests/s p50-ms p99-ms".
run_wrk() { # connections url script
  local out threads=$(( $1 < 4 ? $1 : 4 ))
  out=$(on_client_cores wrk -t"$threads" -c"$1" -d"${seconds}s" --latency -s "$3" "$2")
  if grep -q "Non-2xx\|Socket errors" <<<"$out"; then echo "wrk reported errors for $2:" >&2; echo "$out" >&2; fi
  awk 'function ms(v) { if (v ~ /us$/) { sub(/us/, "", v); return v / 1000 } if (v ~ /ms$/) { sub(/ms/, "", v); return v }
                        if (v ~ /s$/) { sub(/s/, "", v); return v * 1000 } return v }
       /Requests\/sec/ { r = $2 } $1 == "50%" { p50 = ms($2) } $1 == "99%" { p99 = ms($2) }
       END { print r, p50, p99 }' <<<"$out"
}

measure_site() { # label port
  local cursor kind url script rps p50 p99 one_rps one_p50 one_p99
  for cursor in "" 50000; do
    post_script "$work/json.lua" "{\"SessionID\":\"$session\",\"InputCursor\":\"$cursor\"}" 'application/json'
    post_script "$work/soap.lua" "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header><SessionID>$session</SessionID></soap:Header><soap:Body><GetCAT_MItems><InputCursor>$cursor</InputCursor></GetCAT_MItems></soap:Body></soap:Envelope>" 'text/xml'
    for kind in json soap; do
      url="http://127.0.0.1:$2/?cls=$kind"
      [[ $kind == json ]] && url="$url&jsonmethod=GetCAT_MItems"
      script="$work/$kind.lua"
      if ! curl -s -X POST --data-binary @<(sed -n 's/^wrk.body = \[\[\(.*\)\]\]$/\1/p' "$script") "$url" |
        grep -q '"Success":1\|<Success>true</Success>'; then
        echo "$1: GetCAT_MItems over $kind did not succeed" >&2
      fi
      read -r rps p50 p99 < <(run_wrk 8 "$url" "$script")
      read -r one_rps one_p50 one_p99 < <(run_wrk 1 "$url" "$script")
      printf '%-10s %-5s %-8s %12.0f %9.2f %9.2f %12.0f %9.2f %9.2f\n' "$1" "$kind" "${cursor:-0}" \
        "$rps" "$p50" "$p99" "$one_rps" "$one_p50" "$one_p99"
    done
  done
}

printf '%-10s %-5s %-8s %12s %9s %9s %12s %9s %9s\n' database form offset "c8 req/s" "p50 ms" "p99 ms" \
  "c1 req/s" "p50 ms" "p99 ms"

prepare_firebird_site "$rows"
serve_site firebird
measure_site firebird "$site_port"

if prepare_mariadb_site "$rows"; then
  serve_site mariadb
  measure_site mariadb "$site_port"
fi
