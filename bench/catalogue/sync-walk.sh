#!/usr/bin/env bash
# A full sync walk through GetItemsForSync, run by hand after a release build, with
# scripts/services started when MariaDB is to be measured too:
#   bench/catalogue/sync-walk.sh [BUILD_DIR]
# Serves libOmbrel.so through ombrel-host on a copy of the catalogue root beside an identity
# stand-in, loads 100,000 CAT_MItem rows straight into the database (embedded Firebird; MariaDB of
# build/services when it runs) and walks them in 200 pages of 500 over JSON on one kept
# connection. Then the same 200 paging statements run through the database's own client (for
# Firebird after the server stopped: one process holds the file). Prints both times and the
# deepest page's; the walk should take at most twice the client's time.
set -euo pipefail
source "$(dirname "$0")/../server/wrk-common.sh" "${1:-}"
rows=100000
pages=$((rows / 500))

source "$(dirname "$0")/catalogue-sites.sh"
start_identity_standin

# The walk: prints "total-seconds deepest-page-seconds"; fails unless the pages hold every row once.
walk() { # port
  python3 - "$1" "$session" "$rows" <<'PY'
import http.client, json, sys, time
port, session, rows = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
conn = http.client.HTTPConnection("127.0.0.1", port)
body = json.dumps({"SessionID": session})
seen, last, start = set(), 0.0, time.perf_counter()
while True:
    t = time.perf_counter()
    conn.request("POST", "/?cls=json&jsonmethod=GetItemsForSync", body, {"Content-Type": "application/json"})
    reply = json.loads(conn.getresponse().read())
    took = time.perf_counter() - t
    if reply["MethodResult"]["Success"] != 1:
        sys.exit("the walk failed: %s" % reply["MethodResult"]["Message"])
    items = reply["Items"]
    if not items:
        break
    last = took
    seen.update(i["GUID"] for i in items)
    if len(items) < 500:
        break
total = time.perf_counter() - start
if len(seen) != rows:
    sys.exit("the walk returned %d distinct items of %d" % (len(seen), rows))
print("%.3f %.4f" % (total, last))
PY
}

seconds_since() { python3 -c "import sys,time; print('%.3f' % (time.time() - float(sys.argv[1])))" "$1"; }

printf '%-9s %12s %12s %14s %14s\n' database "walk s" "client s" "walk deep ms" "client deep ms"

prepare_firebird_site "$rows"
fdb="$work/firebird/root/db/catalog.fdb"
serve_site firebird
read -r fb_walk fb_deep < <(walk "$site_port")
kill "$site_pid"
wait "$site_pid" 2>/dev/null || true
{
  for ((p = 0; p < pages; p++)); do
    echo "SELECT FIRST 500 SKIP $((p * 500)) * FROM CAT_MItem ORDER BY GUID;"
  done
} >"$work/fb-pages.sql"
start=$(date +%s.%N)
isql-fb -q -user SYSDBA "$fdb" -i "$work/fb-pages.sql" >/dev/null
fb_client=$(seconds_since "$start")
fb_client_deep=$(printf 'SET STATS ON;\nSELECT FIRST 500 SKIP %d * FROM CAT_MItem ORDER BY GUID;\n' $((rows - 500)) |
  isql-fb -q -user SYSDBA "$fdb" 2>&1 | sed -n 's/^Elapsed time *= *\([0-9.]*\).*/\1/p' | head -1)
printf '%-9s %12s %12s %14.1f %14.1f\n' firebird "$fb_walk" "$fb_client" "$(echo "$fb_deep * 1000" | bc -l)" \
  "$(echo "${fb_client_deep:-0} * 1000" | bc -l)"

if prepare_mariadb_site "$rows"; then
  serve_site mariadb
  read -r my_walk my_deep < <(walk "$site_port")
  {
    for ((p = 0; p < pages; p++)); do
      echo "SELECT * FROM CAT_MItem ORDER BY GUID LIMIT 500 OFFSET $((p * 500));"
    done
  } >"$work/my-pages.sql"
  start=$(date +%s.%N)
  mdb "$db" <"$work/my-pages.sql" >/dev/null
  my_client=$(seconds_since "$start")
  my_client_deep=$(mdb "$db" -N -e "SET profiling = 1; SELECT * FROM CAT_MItem ORDER BY GUID LIMIT 500 OFFSET $((rows - 500));
    SHOW PROFILES;" | awk 'NF >= 3 && $3 ~ /^SELECT/ { d = $2 } END { print d }')
  printf '%-9s %12s %12s %14.1f %14.1f\n' mariadb "$my_walk" "$my_client" "$(echo "$my_deep * 1000" | bc -l)" \
    "$(echo "${my_client_deep:-0} * 1000" | bc -l)"
fi
