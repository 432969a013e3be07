#!/usr/bin/env bash
# The catalogue's hand-written read and batch methods under load, run by hand after a release
# build, with scripts/services started when MariaDB is to be measured too:
#   bench/catalogue/custom-webmethods-wrk.sh [--rounds N] [--server-cores LIST] [--client-cores LIST]
#                                            [BUILD_DIR] [SECONDS]
# Serves libOmbrel.so through ombrel-host on a copy of the catalogue root beside an identity
# stand-in, stores 100 manufactured items, each offered by three suppliers with a latest snapshot
# of three price breaks, straight into the database (embedded Firebird; MariaDB of build/services
# when it runs, served beside it), and prints per database:
#   - GETCAT_PricingDetails for the 100 items over JSON (wrk, 8 connections), the two sites taking
#     turns in rounds (../support/rounds.sh): the medians of requests/s, p50, p99 with their
#     spread and the CPU per request of the host (and mariadbd);
#   - the stored-pricing statement for the same items through the database's own client
#     (isql-fb, mariadb) in the same run: ms per statement over 200 runs in one session, the
#     statement wrapped in a row count so that the client's formatting is not measured;
#   - UpsertCAT_SupplierInformation with "SkipImmediatePriceUpdate": elements stored per second
#     in batches of 500 new parts with one offer each.
set -euo pipefail
source "$(dirname "$0")/../server/wrk-common.sh"
# ITEMS: how many manufactured items one call asks for.
items=${ITEMS:-100}
runs=200

start_identity_standin

source "$(dirname "$0")/catalogue-sites.sh"

guid() { printf '{%036d}' "$1"; }
guid_list() { # quoted, comma-separated GUIDs of the manufactured items
  local i out=""
  for ((i = 0; i < items; i++)); do out+="${out:+,}'$(guid "$i")'"; done
  echo "$out"
}
json_guids() {
  local i out=""
  for ((i = 0; i < items; i++)); do out+="${out:+,}\"$(guid "$i")\""; done
  echo "$out"
}

# The rows: manufactured items 0..99 under one category; suppliers 1..3, each with an
# organisation and a category; per item and supplier a supplier item, its latest snapshot and
# three price breaks. GUIDs are numbered: items 0.., suppliers 10001.., supplier items 20000..
seed_sql() {
  local i s n
  echo "INSERT INTO CAT_MOrganization (GUID, HRID, Name) VALUES ('{MO}', 'ACME', 'Acme');"
  echo "INSERT INTO CAT_MItemCategory (GUID, HRID, Name, OrganizationGUID) VALUES ('{MC}', 'Reg', 'Reg', '{MO}');"
  for s in 1 2 3; do
    echo "INSERT INTO CAT_Supplier (GUID, HRID, Name, IsActive) VALUES ('$(guid $((10000 + s)))', 'Sup$s', 'Sup$s', 1);"
    echo "INSERT INTO CAT_SOrganization (GUID, HRID, Name, SupplierGUID) VALUES ('{SO$s}', 'Org$s', 'Org$s', '$(guid $((10000 + s)))');"
    echo "INSERT INTO CAT_SItemCategory (GUID, HRID, Name, SOrganizationGUID) VALUES ('{SC$s}', 'Cat$s', 'Cat$s', '{SO$s}');"
  done
  for ((i = 0; i < items; i++)); do
    echo "INSERT INTO CAT_MItem (GUID, HRID, Name, SKU, MItemCategoryGUID) VALUES ('$(guid "$i")', 'H$i', 'Item $i', 'SKU$i', '{MC}');"
    for s in 1 2 3; do
      n=$((20000 + i * 3 + s))
      echo "INSERT INTO CAT_SItem (GUID, SKU, MItemGUID, SItemCategoryGUID) VALUES ('$(guid $n)', 'S$n', '$(guid "$i")', '{SC$s}');"
      echo "INSERT INTO CAT_SItemHistory (GUID, SItemGUID, AvailableQuantity, Currency) VALUES ('{H$n}', '$(guid $n)', 50, 'USD');"
      echo "INSERT INTO CAT_SItemHistoryOptimization (SItemGUID, HistoryGUID, AvailableQuantity, Currency) VALUES ('$(guid $n)', '{H$n}', 50, 'USD');"
      echo "INSERT INTO CAT_SItemPricing (GUID, SItemHistoryGUID, BreakQuantity, Price) VALUES ('{P$n-1}', '{H$n}', 1, 2.5);"
      echo "INSERT INTO CAT_SItemPricing (GUID, SItemHistoryGUID, BreakQuantity, Price) VALUES ('{P$n-10}', '{H$n}', 10, 2.25);"
      echo "INSERT INTO CAT_SItemPricing (GUID, SItemHistoryGUID, BreakQuantity, Price) VALUES ('{P$n-100}', '{H$n}', 100, 2);"
    done
  done
}

# The stored-pricing statement for the 100 items and the three suppliers.
pricing_sql() {
  echo "SELECT M.GUID AS MItem_GUID, M.Name AS MItem_Name, M.SKU AS MItem_SKU, M.Description AS MItem_Description,
 CAT_MOrganization.GUID AS MOrganization_GUID, CAT_MOrganization.Name AS MOrganization_Name,
 CAT_MItemCategory.GUID AS MItemCategory_GUID, CAT_MItemCategory.Name AS MItemCategory_Name,
 CAT_MItemCategory.Description AS MItemCategory_Description, S.GUID AS SItem_GUID, S.SKU AS SItem_SKU,
 S.Description AS SItem_Description, S.URL AS SItem_URL, S.PricingLastCheckedAt AS SItem_PricingLastCheckedAt,
 CAT_SItemCategory.GUID AS SItemCategory_GUID, CAT_SItemCategory.Name AS SItemCategory_Name,
 CAT_SItemCategory.Description AS SItemCategory_Description, CAT_SOrganization.GUID AS SOrganization_GUID,
 CAT_SOrganization.Name AS SOrganization_Name, HO.HistoryGUID AS SItemHistory_GUID,
 CURRENT_TIMESTAMP AS SItemHistory_CreatedAt, CURRENT_TIMESTAMP AS SItemHistory_LastModifiedAt,
 HO.AvailableQuantity AS SItemHistory_AvailableQuantity, HO.Currency AS SItemHistory_Currency,
 CAT_SItemPricing.GUID AS SItemPricing_GUID, CAT_SItemPricing.BreakQuantity AS SItemPricing_BreakQuantity,
 CAT_SItemPricing.Price AS SItemPricing_Price, CAT_Supplier.GUID AS SItemSupplierGUID,
 CAT_Supplier.Name AS SItemSupplierName
FROM CAT_MItem M LEFT JOIN CAT_SItem S ON S.MItemGUID = M.GUID
 LEFT JOIN CAT_SItemHistoryOptimization HO ON HO.SItemGUID = S.GUID
 LEFT JOIN CAT_SItemPricing ON CAT_SItemPricing.SItemHistoryGUID = HO.HistoryGUID
 LEFT JOIN CAT_SItemCategory ON CAT_SItemCategory.GUID = S.SItemCategoryGUID
 LEFT JOIN CAT_SOrganization ON CAT_SOrganization.GUID = CAT_SItemCategory.SOrganizationGUID
 LEFT JOIN CAT_MItemCategory ON M.MItemCategoryGUID = CAT_MItemCategory.GUID
 LEFT JOIN CAT_MOrganization ON CAT_MOrganization.GUID = CAT_MItemCategory.OrganizationGUID
 LEFT JOIN CAT_Supplier ON CAT_SOrganization.SupplierGUID = CAT_Supplier.GUID
WHERE M.GUID IN ($(guid_list)) AND CAT_SOrganization.SupplierGUID IN ('$(guid 10001)','$(guid 10002)','$(guid 10003)');"
}

# Milliseconds per statement: $runs runs in one client session, less the same session with a
# trivial statement. Arguments: the client command and the trivial statement.
client_ms() { # trivial-statement command...
  local trivial=$1 start end base i
  shift
  { for ((i = 0; i < runs; i++)); do echo "$trivial"; done; } > "$work/trivial.sql"
  # The server runs the whole statement; only its row count crosses to the client.
  local statement
  statement="SELECT COUNT(*) FROM ($(pricing_sql | sed 's/;$//')) T;"
  { for ((i = 0; i < runs; i++)); do echo "$statement"; done; } > "$work/pricing.sql"
  start=$(date +%s%N); "$@" < "$work/trivial.sql" > /dev/null; end=$(date +%s%N); base=$((end - start))
  start=$(date +%s%N); "$@" < "$work/pricing.sql" > /dev/null; end=$(date +%s%N)
  awk -v t=$((end - start - base)) -v n="$runs" 'BEGIN { printf "%.2f", t / n / 1e6 }'
}

# Elements per second of batches of 500 new parts with one offer each, skipping the refresh.
batch_rate() { # port
  local b i body start end total=0 elements=500 batches=4
  for ((b = 0; b < batches; b++)); do
    body="{\"SessionID\":\"$session\",\"Options\":[\"SkipImmediatePriceUpdate\"],\"BatchItems\":["
    for ((i = 0; i < elements; i++)); do
      if ((i > 0)); then body+=","; fi
      body+="{\"BatchedMItem\":{\"MOrganization\":{\"GUID\":\"\",\"HRID\":\"B\",\"Name\":\"Bench\"},\"MItemCategory\":{\"GUID\":\"\",\"HRID\":\"BC\"},\"MItem\":{\"GUID\":\"\",\"SKU\":\"B$b-$i\"}},\"BatchedSItems\":[{\"Supplier\":\"Sup1\",\"SOrganization\":{\"GUID\":\"\",\"HRID\":\"Org1\"},\"SItemCategory\":{\"GUID\":\"\",\"HRID\":\"Cat1\"},\"SItem\":{\"GUID\":\"\",\"SKU\":\"BS$b-$i\"}}]}"
    done
    body+="]}"
    printf '%s' "$body" > "$work/batch.json"
    start=$(date +%s%N)
    curl -s -X POST -H 'Content-Type: application/json' --data-binary @"$work/batch.json" \
      "http://127.0.0.1:$1/?cls=json&jsonmethod=UpsertCAT_SupplierInformation" > "$work/batch-reply.json" || true
    end=$(date +%s%N)
    grep -q '"Success":1' "$work/batch-reply.json" || echo "a batch did not succeed" >&2
    total=$((total + end - start))
  done
  awk -v t="$total" -v n=$((elements * batches)) 'BEGIN { printf "%.0f", n / (t / 1e9) }'
}

# The site's pricing road in the rounds, its reply checked first.
add_site_rounds() { # label port serving-pids
  local url="http://127.0.0.1:$2/?cls=json&jsonmethod=GETCAT_PricingDetails" rows
  post_script "$work/$1-pricing.lua" "{\"SessionID\":\"$session\",\"MItemGUIDs\":[$(json_guids)]}" 'application/json'
  rows=$(curl -s -X POST --data-binary "{\"SessionID\":\"$session\",\"MItemGUIDs\":[$(json_guids)]}" "$url" |
    grep -o '"SItemPricing_GUID"' | wc -l || true)
  [[ $rows -eq $((items * 9)) ]] || echo "$1: GETCAT_PricingDetails answered $rows rows, not $((items * 9))" >&2
  round_entry "$1" "connections=8 wrk_figures '$url' -s $work/$1-pricing.lua" "$3"
}

printf '%-9s %10s %8s %8s %12s %8s %14s\n' database "c8 req/s" "p50 ms" "p99 ms" "stmt ms" "p50/stmt" "batch elem/s"

prepare_site firebird $'[DataSource]\nDataSourceType=Firebird\nDatabaseFile=db/catalog.fdb\nUser=SYSDBA\n'
fdb="$work/firebird/root/db/catalog.fdb"
{ seed_sql; echo "COMMIT;"; } | isql-fb -q -user SYSDBA "$fdb" >/dev/null
declare -A statement_ms port_of
statement_ms[firebird]=$(client_ms "SELECT 1 FROM RDB\$DATABASE;" isql-fb -q -user SYSDBA "$fdb")
serve_site firebird
port_of[firebird]=$site_port
add_site_rounds firebird "$site_port" "echo $site_pid"

env_file="$top/build/services/mariadb.env"
if [[ -f "$env_file" ]]; then
  source "$env_file"
  db="bench_custom_$$"
  mdb() { mariadb --no-defaults -h "$MARIADB_HOST" -P "$MARIADB_PORT" -u "$MARIADB_USER" -p"$MARIADB_PASSWORD" "$@"; }
  mdb -e "CREATE DATABASE $db"
  trap 'mdb -e "DROP DATABASE IF EXISTS $db" || true; cleanup' EXIT
  prepare_site mariadb "$(printf '[DataSource]\nDataSourceType=MySQL\nDBLocation=%s:%s\nUser=%s\nPassword=%s\nDatabaseName=%s\n' \
    "$MARIADB_HOST" "$MARIADB_PORT" "$MARIADB_USER" "$MARIADB_PASSWORD" "$db")"
  seed_sql | mdb "$db"
  statement_ms[mariadb]=$(client_ms "SELECT 1;" mdb "$db")
  serve_site mariadb
  port_of[mariadb]=$site_port
  pin_service "$(service_pid mariadb)"
  add_site_rounds mariadb "$site_port" "echo $site_pid; service_pid mariadb"
else
  echo "MariaDB is not running (no $env_file); start it with scripts/services start" >&2
fi
status=0
rounds_run || status=1
rounds_report
echo
printf '%-9s %10s %8s %8s %12s %8s %14s\n' database "c8 req/s" "p50 ms" "p99 ms" "stmt ms" "p50/stmt" "batch elem/s"
for site in "${!port_of[@]}"; do
  p50=$(rounds_median "$site" p50ms)
  printf '%-9s %10.0f %8.2f %8.2f %12s %8.2f %14s\n' "$site" "$(rounds_median "$site" rps)" "$p50" \
    "$(rounds_median "$site" p99ms)" "${statement_ms[$site]}" "$(awk -v a="$p50" -v b="${statement_ms[$site]}" 'BEGIN { print a / b }')" \
    "$(batch_rate "${port_of[$site]}")"
done
exit "$status"
