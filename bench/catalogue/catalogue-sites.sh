# Catalogue sites for the load scripts, sourced after ../server/wrk-common.sh (the sites need the
# identity stand-in of start_identity_standin): a copy of the catalogue root per site with its database
# made, filled with manufactured items numbered in GUID order, served by ombrel-host.

mkdir -p "$work/fblock"
export FIREBIRD_LOCK="$work/fblock"

# A copy of the catalogue root with the data source section given, its database made.
prepare_site() { # name data-source-section
  local dir="$work/$1"
  mkdir -p "$dir"
  cp -r "$build/share/catalogue/root" "$dir/root"
  printf '[General]\nDataPath=data\n[Services]\nIdentityServiceURL=http://127.0.0.1:%s/?cls=soap\n%s' \
    "$id_port" "$2" > "$dir/LocalOrrin.ini"
  "$build/bin/ombrel-dbtool" --root "$dir/root" init >"$dir/dbtool.log" 2>&1
}

# Serves a prepared site on the server cores; sets site_port and site_pid.
serve_site() { # name
  site_port=$(free_port)
  serve_on_server_cores "$build/bin/ombrel-host" --root "$work/$1/root" --port "$site_port" \
    --library "$build/lib/libOmbrel.so" >"$work/$1.log" 2>&1
  site_pid=$served_pid
  pids+=("$site_pid")
  wait_serving "$site_port"
}

# The site "firebird" on embedded Firebird with ROWS items, loaded before it is served (one process
# holds the file).
prepare_firebird_site() { # rows
  prepare_site firebird $'[DataSource]\nDataSourceType=Firebird\nDatabaseFile=db/catalog.fdb\nUser=SYSDBA\n'
  isql-fb -q -user SYSDBA "$work/firebird/root/db/catalog.fdb" >/dev/null <<SQL
SET TERM ^ ;
EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN
  WHILE (I < $1) DO BEGIN
    INSERT INTO CAT_MItem (GUID, HRID, Name, SKU) VALUES ('{' || LPAD(:I, 36, '0') || '}', 'H' || :I, 'Item ' || :I, 'SKU' || :I);
    I = I + 1;
  END
END^
SET TERM ; ^
COMMIT;
SQL
}

# The site "mariadb" on a database of its own on the MariaDB of build/services with ROWS items;
# sets db and the client function mdb. False (with the reason) when MariaDB is not running.
prepare_mariadb_site() { # rows
  local env_file="$top/build/services/mariadb.env"
  if [[ ! -f "$env_file" ]]; then
    echo "MariaDB is not running (no $env_file); start it with scripts/services start" >&2
    return 1
  fi
  source "$env_file"
  db="bench_catalogue_$$"
  mdb() { mariadb --no-defaults -h "$MARIADB_HOST" -P "$MARIADB_PORT" -u "$MARIADB_USER" -p"$MARIADB_PASSWORD" "$@"; }
  mdb -e "CREATE DATABASE $db"
  trap 'mdb -e "DROP DATABASE IF EXISTS $db" || true; cleanup' EXIT
  prepare_site mariadb "$(printf '[DataSource]\nDataSourceType=MySQL\nDBLocation=%s:%s\nUser=%s\nPassword=%s\nDatabaseName=%s\n' \
    "$MARIADB_HOST" "$MARIADB_PORT" "$MARIADB_USER" "$MARIADB_PASSWORD" "$db")"
  mdb "$db" -e "SET SESSION max_recursive_iterations = $1; INSERT INTO CAT_MItem (GUID, HRID, Name, SKU)
    WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < $1 - 1)
    SELECT CONCAT('{', LPAD(i, 36, '0'), '}'), CONCAT('H', i), CONCAT('Item ', i), CONCAT('SKU', i) FROM s"
}
