#!/usr/bin/env bash
# Serves the catalogue on one road, for the system tests, the benchmarks and scripts/demo.
#
#   catalogue-road.sh start ROAD STATE [--build DIR] [--port N] [--threads N] [--plugin FILE[:NAME]]...
#                     [--identity URL] [--mariadb-env FILE] [--firebird-env FILE] [--database NAME] [--fresh]
#                     [--s3-env FILE] [--uploads FOLDER] [--engine-requests N] [--trusted-proxy ADDRESS]...
#   catalogue-road.sh balance STATE [--build DIR] [--port N] [--threads N] NODE-URL...
#   catalogue-road.sh suppliers STATE [--stub BRAND=OPTIONS-FILE]... [--odbc OPTIONS-FILE] [--wait SECONDS]
#   catalogue-road.sh signin STATE [USER [PASSWORD]]        prints a new session id (default demo/demo)
#   catalogue-road.sh stop STATE
#   catalogue-road.sh stop-all FOLDER
#   catalogue-road.sh running STATE                         prints the pid serving from STATE, if any
#
# ROAD is one of
#   host-firebird    ombrel-host on embedded Firebird (the file STATE/catalogue.fdb)
#   host-mariadb     ombrel-host on the MariaDB server of scripts/services
#   host-fbserver    ombrel-host on the Firebird server of scripts/services (the file STATE/catalogue.fdb,
#                    opened by that server; --firebird-env names its firebird.env)
#   apache-mariadb   Apache with mod_ombrel (hosts/apache/apache2.conf.in) on that MariaDB server
#
# start copies the built catalogue root into STATE/root (<build>/share/catalogue/apache-root for
# Apache, packed as an Apache plug-in), refreshing its archive and libraries and keeping its logs,
# adds the plug-ins given (--plugin <build>/suppliers/Supplier_Stub.so for the stub brands), and
# keeps STATE/LocalOrrin.ini (mode 0600) between runs, updating the identity and MariaDB
# addresses. A database that does not exist yet is made by ombrel-dbtool init (a MariaDB database
# named --database, default from STATE's name); --fresh drops the road's database first. The
# identity service is --identity, else the stand-in of scripts/services
# (build/services/identity.env). --s3-env names an s3rver.env (scripts/services): the catalogue's
# file storage is then that S3 peer's bucket (its lax endpoint; keys below the database's name).
# --uploads (ombrel-host roads, as root) mounts FOLDER over the root's upload folder
# (_OmbrelUploads) in the host's own mount namespace, as a folder shared over the network would
# be mounted on each machine. --engine-requests N (host-firebird) sets how many statements work
# inside the embedded engine at once (EngineRequests of [Limits]; 0 is one per processor) in
# LocalOrrin.ini, where it stays for later starts. --trusted-proxy names a balancer or proxy in
# front whose X-Forwarded-For names the client (TrustedProxies of [Security], kept for later
# starts; balance's Apache on this machine comes from 127.0.0.1). The port is --port, else a free
# one.
# --threads N serves N kept connections at once: ombrel-host with N workers, Apache's one child
# with 2N (below). Run as root, an Apache road serves the root, the data folder and LocalOrrin.ini
# from a folder of the temporary folder, where Apache's children (user nobody) reach them; stop
# moves them back (apache_stage).
# It returns once the catalogue answers, or fails with the reason (exit code 1).
#
# start writes STATE/road.env, read with `source`:
#   ROAD, CATALOGUE_URL (http://127.0.0.1:PORT, no slash), CATALOGUE_PORT, CATALOGUE_PID (ombrel-host,
#   or Apache's main process), CATALOGUE_ROOT, CATALOGUE_DATA (DataPath), CATALOGUE_LOGS (the folders
#   and files the catalogue and its host log to, space separated), CATALOGUE_DATABASE (the Firebird
#   file or the MariaDB database), IDENTITY_URL. No secret is written there.
#
# balance starts Apache's mod_proxy_balancer (hosts/apache/balancer.conf.in) on --port, else a free
# one, in front of the catalogues at the NODE-URLs (http://HOST:PORT, each a road started here or
# any catalogue elsewhere), with --threads N client connections served at once (default 128). It
# offers a node requests only while the node's health check (GET /?cls=health, every 2 s) answers
# 200: a node just started gets none until its supplier plug-ins have loaded. It
# writes STATE/road.env as start does (ROAD=balancer; CATALOGUE_PID is Apache's main process) and
# returns once Apache answers; stop stops it.
#
# stop-all stops every road whose state is a folder below FOLDER, and the services started in a
# folder FOLDER/*/services (a test's own identity stand-in or MariaDB server): what a test killed at
# its time-out left running.
#
# suppliers waits until GetCAT_Suppliers lists every supplier named (the plug-ins load about 30 s
# after the start), signs in as demo and stores, for each, a supplier organisation named after it
# with its GUID as SupplierGUID, and its options: a stub brand's text as it is, the ODBC options
# with their file name, so the catalogue checks their database link. Every call is an upsert, so a
# second run repeats them harmlessly.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../../../.." && pwd)

fail() {
  echo "catalogue-road: $*" >&2
  exit 1
}

# shellcheck source=../../../../scripts/free-port.sh
source "$top/scripts/free-port.sh"

# The HTTP status of a GET of PATH on PORT, 000 when nothing answers.
http_status() {
  curl -s -o /dev/null --max-time 10 -w '%{http_code}' "http://127.0.0.1:$1$2" 2>/dev/null || true
}

# Posts the JSON body on stdin to web method $2 of the catalogue at URL $1; prints the reply.
json_call() {
  curl -s --max-time "${3:-30}" -H 'Content-Type: application/json' --data-binary @- "$1/?cls=json&jsonmethod=$2"
}

# Replaces KEY's line in INI file $1 (KEY=...), or does nothing when it is absent.
ini_set() {
  local file=$1 key=$2 value=$3
  awk -v k="$key" -v v="$value" 'index($0, k "=") == 1 { print k "=" v; next } { print }' "$file" >"$file.new"
  chmod 600 "$file.new"
  mv "$file.new" "$file"
}

# Sets KEY=VALUE in SECTION of INI file $1, the section's other lines kept; adds the section when
# the file lacks it.
ini_put() {
  local file=$1 section=$2 key=$3 value=$4
  (umask 077 && awk -v s="[$section]" -v k="$key" -v v="$value" '
    /^\[/ { if (inside && !done) { print k "=" v; done = 1 } inside = ($0 == s) }
    inside && index($0, k "=") == 1 { next }
    { print }
    END { if (!done) { if (!inside) print s; print k "=" v } }' "$file" >"$file.new")
  mv "$file.new" "$file"
}

# Runs the mariadb client on the server of $mariadb_env as its user; the password reaches it
# through an option file on a pipe, never the command line.
mariadb_client() {
  mariadb --defaults-extra-file=<(printf '[client]\nuser=%s\npassword=%s\n' "$MARIADB_USER" "$MARIADB_PASSWORD") \
    --host="$MARIADB_HOST" --port="$MARIADB_PORT" --batch --skip-column-names "$@"
}

road_start() {
  local road=${1:-} state=${2:-}
  [[ -n $road && -n $state ]] || fail "usage: catalogue-road.sh start ROAD STATE [options]"
  shift 2
  local build="$top/build" port="" threads="" identity="" mariadb_env="$top/build/services/mariadb.env"
  local firebird_env="$top/build/services/firebird.env"
  local database="" plugins=() fresh=0 s3_env="" uploads="" engine_requests="" trusted_proxies=()
  while (($#)); do
    case "$1" in
      --build) build=$2; shift 2 ;;
      --port) port=$2; shift 2 ;;
      --threads) threads=$2; shift 2 ;;
      --plugin) plugins+=("$2"); shift 2 ;;
      --identity) identity=$2; shift 2 ;;
      --mariadb-env) mariadb_env=$2; shift 2 ;;
      --firebird-env) firebird_env=$2; shift 2 ;;
      --database) database=$2; shift 2 ;;
      --fresh) fresh=1; shift ;;
      --s3-env) s3_env=$2; shift 2 ;;
      --uploads) uploads=$2; shift 2 ;;
      --engine-requests) engine_requests=$2; shift 2 ;;
      --trusted-proxy)
        [[ $2 =~ ^[0-9A-Fa-f:.]{2,45}$ ]] || fail "--trusted-proxy $2: an IPv4 or IPv6 address"
        trusted_proxies+=("$2")
        shift 2
        ;;
      *) fail "unknown option $1" ;;
    esac
  done
  case "$road" in
    host-firebird | host-mariadb | host-fbserver | apache-mariadb) ;;
    *) fail "unknown road $road (host-firebird, host-mariadb, host-fbserver, apache-mariadb)" ;;
  esac
  if [[ -n $uploads ]]; then
    [[ $road == host-* ]] || fail "--uploads serves ombrel-host roads only"
    ((EUID == 0)) || fail "--uploads mounts a folder: run as root"
    [[ -d $uploads ]] || fail "no folder $uploads"
    uploads=$(cd "$uploads" && pwd)
  fi
  [[ -z $s3_env || -f $s3_env ]] || fail "no s3rver.env $s3_env"
  [[ -z $threads || $threads =~ ^[1-9][0-9]{0,4}$ ]] || fail "--threads $threads: a number from 1 to 99999"
  if [[ -n $engine_requests ]]; then
    [[ $road == host-firebird ]] || fail "--engine-requests serves the embedded Firebird road only"
    [[ $engine_requests =~ ^[0-9]{1,4}$ ]] || fail "--engine-requests $engine_requests: a number from 0 to 9999"
  fi
  [[ -d $build ]] || fail "no build folder $build"
  build=$(cd "$build" && pwd)
  local source="$build/share/catalogue/root"
  [[ $road == apache-* ]] && source="$build/share/catalogue/apache-root"
  [[ -f $source/Ombrel.Ypk && -x $build/bin/ombrel-host && -x $build/bin/ombrel-dbtool && -f $build/lib/libOmbrel.so ]] ||
    fail "the catalogue is not built in $build (scripts/build release)"
  command -v curl >/dev/null && command -v jq >/dev/null || fail "curl and jq are needed (scripts/install-deps)"

  mkdir -p "$state"
  state=$(cd "$state" && pwd)
  local root="$state/root" data="$state/data" ini="$state/LocalOrrin.ini"
  local running
  running=$(serving_pid "$state")
  [[ -z $running ]] || fail "a catalogue already runs in $state (pid $running)"
  apache_unstage "$state"
  rm -f "$state/road.env" "$state/catalogue.pid"

  if [[ -z $identity ]]; then
    [[ -f $top/build/services/identity.env ]] ||
      fail "no identity service: start one with scripts/services start identity, or give --identity URL"
    identity=$(source "$top/build/services/identity.env" && echo "${IDENTITY_URL:-}")
  fi
  [[ -n $identity ]] || fail "no identity service URL"

  # The root: archive and libraries from the build on every start; logs and uploads stay.
  mkdir -p "$root" "$data"
  cp -R "$source/." "$root/"
  local plugin name
  for plugin in "${plugins[@]}"; do
    name=$(basename "${plugin%%:*}")
    [[ $plugin == *:* ]] && name=${plugin#*:}
    [[ -f ${plugin%%:*} ]] || fail "no plug-in ${plugin%%:*}"
    cp "${plugin%%:*}" "$root/_OmbrelResources/Suppliers/$name"
  done

  # LocalOrrin.ini, one folder above the root: written once, its service addresses kept current.
  local fresh_ini=0 database_text
  [[ -f $ini ]] || fresh_ini=1
  case "$road" in
    host-firebird)
      database="$state/catalogue.fdb"
      database_text=$'[DataSource]\nDataSourceType=Firebird\nDatabaseFile='"$database"$'\nUser=SYSDBA\n'
      ;;
    host-fbserver)
      [[ -f $firebird_env ]] ||
        fail "no Firebird server: start one with scripts/services start firebird, or give --firebird-env FILE"
      # shellcheck disable=SC1090
      source "$firebird_env"
      database="$state/catalogue.fdb"
      database_text=$'[DataSource]\nDataSourceType=Firebird\nDBLocation='"$FIREBIRD_HOST:$FIREBIRD_PORT"$'\nDatabaseFile='"$database"$'\nUser='"$FIREBIRD_USER"$'\nPassword='"$FIREBIRD_PASSWORD"$'\n'
      ;;
    *)
      [[ -f $mariadb_env ]] || fail "no MariaDB server: start one with scripts/services start, or give --mariadb-env FILE"
      # shellcheck disable=SC1090
      source "$mariadb_env"
      [[ -n $database ]] || database="road_$(basename "$state" | tr -c 'A-Za-z0-9_\n' '_' | cut -c1-50)"
      [[ $database =~ ^[A-Za-z0-9_]+$ ]] || fail "database name $database: letters, digits and _ only"
      database_text=$'[DataSource]\nDataSourceType=MySQL\nDBLocation='"$MARIADB_HOST:$MARIADB_PORT"$'\nUser='"$MARIADB_USER"$'\nPassword='"$MARIADB_PASSWORD"$'\nDatabaseName='"$database"$'\n'
      ;;
  esac
  # Self-registration off; the administrators are those of the identity stand-in's demo
  # organisation; SQLite database files may lie anywhere in the state folder, and as root also in
  # the temporary folder, where samples that Apache's children must read are served from.
  local admin_account security_text odbc_folders=$state
  admin_account=$(sed -n 's/^\[Account \(.*\)\]$/\1/p' "$top/catalogue/identity/standin/users.ini" | head -1)
  (($(id -u) == 0)) && odbc_folders="$state;${TMPDIR:-/tmp}"
  security_text=$'[Security]\nSelfRegistration=false\nAdministratorAccountID='"$admin_account"$'\nODBCFolders='"$odbc_folders"$'\n'
  if ((fresh_ini)); then
    (umask 077 && printf '[General]\nDataPath=%s\n[Services]\nIdentityServiceURL=%s\n%s%s' "$data" "$identity" \
      "$database_text" "$security_text" >"$ini")
  else
    ini_set "$ini" IdentityServiceURL "$identity"
    case "$road" in
      host-firebird) ;;
      host-fbserver)
        ini_set "$ini" DBLocation "$FIREBIRD_HOST:$FIREBIRD_PORT"
        ini_set "$ini" Password "$FIREBIRD_PASSWORD"
        ;;
      *) ini_set "$ini" DBLocation "$MARIADB_HOST:$MARIADB_PORT" ;;
    esac
    grep -q '^\[Security\]' "$ini" || printf '%s' "$security_text" >>"$ini"
  fi
  if [[ -n $s3_env ]]; then
    # The section is written anew on every start: the peer's port changes between runs.
    awk '/^\[/ { skip = ($0 == "[FileStorage]") } !skip' "$ini" >"$ini.new"
    (
      # shellcheck disable=SC1090
      source "$s3_env"
      printf '[FileStorage]\nFileStorageType=S3\nPublicKey=%s\nPrivateKey=%s\nBucket=%s\nKeyPrefix=%s\nEndpoint=%s\n' \
        "$S3RVER_ACCESS_KEY" "$S3RVER_SECRET_KEY" "$S3RVER_BUCKET" "$(basename "${database%.fdb}")" "$S3RVER_LAX_ENDPOINT"
    ) >>"$ini.new"
    mv "$ini.new" "$ini"
  fi
  if [[ -n $engine_requests ]]; then
    ini_put "$ini" Limits EngineRequests "$engine_requests"
  fi
  if ((${#trusted_proxies[@]})); then
    ini_put "$ini" Security TrustedProxies "$(IFS=';' && echo "${trusted_proxies[*]}")"
  fi
  chmod 600 "$ini"

  # The database, made on the first start only.
  export FIREBIRD_LOCK="$state/firebird-lock"
  mkdir -p "$FIREBIRD_LOCK"
  local make_database=0
  if [[ $road == host-firebird || $road == host-fbserver ]]; then
    ((fresh)) && rm -f "$database"
    [[ -f $database ]] || make_database=1
  else
    if ((fresh)); then
      mariadb_client -e "DROP DATABASE IF EXISTS \`$database\`" || fail "cannot drop the MariaDB database $database"
    fi
    [[ $(mariadb_client -e "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '$database'") == 0 ]] &&
      make_database=1
    mariadb_client -e "CREATE DATABASE IF NOT EXISTS \`$database\` CHARACTER SET utf8mb4" ||
      fail "cannot make the MariaDB database $database"
  fi
  if ((make_database)); then
    "$build/bin/ombrel-dbtool" --root "$root" init >"$state/dbtool.log" 2>&1 ||
      fail "ombrel-dbtool could not make the database: $(tail -n 5 "$state/dbtool.log")"
  fi

  [[ -n $port ]] || port=$(free_port "$build") || fail "no free port found"
  [[ -z $(ss -ltnH "sport = :$port" 2>/dev/null) ]] || fail "port $port is taken"
  local pid logs library="$build/lib/libOmbrel.so"
  if [[ $road == host-* ]]; then
    local args=(--root "$root" --port "$port" --library "$build/lib/libOmbrel.so")
    [[ -n $threads ]] && args+=(--threads "$threads")
    local run=("$build/bin/ombrel-host" "${args[@]}")
    if [[ -n $uploads ]]; then
      # The mount lives as long as the host's namespace; bash becomes the host (same pid).
      mkdir -p "$root/_OmbrelUploads"
      # shellcheck disable=SC2016
      run=(unshare --mount --propagation private -- /bin/bash -c 'mount --bind "$1" "$2" && exec "${@:3}"' mount-uploads
        "$uploads" "$root/_OmbrelUploads" "${run[@]}")
    fi
    # In a session of its own, as a service manager starts it: beside another busy road the kernel
    # shares the cores between the roads, not between all their threads (this road's engine work
    # runs on few threads).
    setsid "${run[@]}" </dev/null >"$state/host.log" 2>&1 &
    pid=$!
    logs="$state/host.log $root/Log $data/logs"
  else
    ((EUID == 0)) && apache_stage "$state" "$build"
    pid=$(apache_start "$state" "$root" "$data" "$ini" "$build" "$library" "$port" "$threads")
    logs="$state/apache/error.log $state/apache/apache2.out $root/Log $data/logs"
  fi
  # Known at once, so that a stop finds it even when this script is interrupted now.
  echo "$pid" >"$state/catalogue.pid"

  local why_files=("$state/host.log")
  [[ $road == host-* ]] || why_files=("$state/apache/error.log" "$state/apache/apache2.out")
  await_serving "$state" "$pid" "$port" "${why_files[@]}"
  write_road_env "$state" "$road" "$port" "$pid" "$root" "$data" "$logs" "$database" "$identity"
}

# Waits until the process PID serving from STATE answers HTTP on PORT (any answer: the
# application starts before the host listens); otherwise stops it and fails with the end of the
# files given.
await_serving() {
  local state=$1 pid=$2 port=$3 status=000
  shift 3
  for _ in $(seq 1 240); do
    kill -0 "$pid" 2>/dev/null || break
    status=$(http_status "$port" /robots.txt)
    [[ $status != 000 ]] && break
    sleep 0.25
  done
  if [[ $status == 000 ]]; then
    local why
    why=$(tail -n 5 "$@" 2>/dev/null)
    kill -0 "$pid" 2>/dev/null && { kill "$pid"; wait_gone "$pid" 60 || kill -KILL "$pid"; }
    rm -f "$state/catalogue.pid"
    apache_unstage "$state"
    fail "the catalogue did not start on port $port: $why"
  fi
}

# STATE/road.env: road, port, pid, root, data folder, logs, database, identity URL.
write_road_env() {
  local state=$1
  {
    printf 'ROAD=%q\n' "$2"
    printf 'CATALOGUE_URL=%q\n' "http://127.0.0.1:$3"
    printf 'CATALOGUE_PORT=%q\n' "$3"
    printf 'CATALOGUE_PID=%q\n' "$4"
    printf 'CATALOGUE_ROOT=%q\n' "$5"
    printf 'CATALOGUE_DATA=%q\n' "$6"
    printf 'CATALOGUE_LOGS=%q\n' "$7"
    printf 'CATALOGUE_DATABASE=%q\n' "$8"
    printf 'IDENTITY_URL=%q\n' "$9"
  } >"$state/road.env"
  echo "catalogue-road: $2 on http://127.0.0.1:$3 (pid $4)"
}

# Apache's mod_proxy_balancer in front of the node URLs (balance, above).
road_balance() {
  local state=${1:-}
  [[ -n $state ]] || fail "usage: catalogue-road.sh balance STATE [options] NODE-URL..."
  shift
  local build="$top/build" port="" threads=128 nodes=()
  while (($#)); do
    case "$1" in
      --build) build=$2; shift 2 ;;
      --port) port=$2; shift 2 ;;
      --threads) threads=$2; shift 2 ;;
      http://*)
        # Written into Apache's configuration: nothing but a host, a port and a path.
        [[ $1 =~ ^http://[A-Za-z0-9.-]+(:[0-9]{1,5})?(/[A-Za-z0-9._~/-]*)?$ ]] ||
          fail "node URL $1: http://HOST[:PORT][/PATH] of letters, digits and .-_~/ only"
        nodes+=("${1%/}")
        shift
        ;;
      *) fail "unknown option $1" ;;
    esac
  done
  ((${#nodes[@]})) || fail "no node URL given"
  [[ $threads =~ ^[1-9][0-9]{0,4}$ ]] || fail "--threads $threads: a number from 1 to 99999"
  local apache=/usr/sbin/apache2 modules=/usr/lib/apache2/modules
  [[ -x $apache && -f $modules/mod_proxy_balancer.so ]] || fail "Apache is not installed (scripts/install-deps)"
  mkdir -p "$state/apache"
  state=$(cd "$state" && pwd)
  local running
  running=$(serving_pid "$state")
  [[ -z $running ]] || fail "a balancer already runs in $state (pid $running)"
  rm -f "$state/road.env" "$state/catalogue.pid"
  [[ -n $port ]] || port=$(free_port "$build") || fail "no free port found"
  local conf_dir="$state/apache" user group members="" node hcuri
  user=$(id -un) group=$(id -gn)
  ((EUID == 0)) && user=nobody group=nogroup
  for node in "${nodes[@]}"; do
    # The health check's path follows the node's own path, if it has one.
    hcuri="/?cls=health"
    [[ $node =~ ^http://[^/]+/ ]] && hcuri="?cls=health"
    members+="    BalancerMember \"$node\" connectiontimeout=2 retry=300 hcmethod=GET hcuri=$hcuri hcinterval=2"$'\n'
  done
  awk -v members="${members%$'\n'}" '$0 == "@MEMBERS@" { print members; next } { print }' \
    "$top/hosts/apache/balancer.conf.in" |
    sed -e "s|@STATE_DIR@|$conf_dir|g" -e "s|@PORT@|$port|g" -e "s|@USER@|$user|g" -e "s|@GROUP@|$group|g" \
      -e "s|@APACHE_MODULES_DIR@|$modules|g" -e "s|@THREADS@|$threads|g" >"$conf_dir/apache2.conf"
  "$apache" -DFOREGROUND -f "$conf_dir/apache2.conf" </dev/null >"$conf_dir/apache2.out" 2>&1 &
  local pid=$!
  echo "$pid" >"$state/catalogue.pid"
  await_serving "$state" "$pid" "$port" "$conf_dir/error.log" "$conf_dir/apache2.out"
  write_road_env "$state" balancer "$port" "$pid" "" "" "$conf_dir/error.log $conf_dir/apache2.out" "" ""
}

# Apache from the project's template on PORT, its files in STATE/apache; prints its main pid. With
# THREADS kept connections its one child has twice as many workers: the event MPM closes kept
# connections whenever no worker is idle (a client that has just sent a request there loses it),
# and a worker stays busy a moment after its reply has gone, while its client may already be
# sending the next request, so each connection may hold two workers at once.
# As root its children serve as nobody, who is given the root, the data folder and LocalOrrin.ini
# (moved by apache_stage to where nobody reaches them) and the library LIBRARY. The folder above
# the root is the document root: the children walk the path of every request below it.
apache_start() {
  local state=$1 root=$2 data=$3 ini=$4 build=$5 library=$6 port=$7 threads=${8:-}
  local apache=/usr/sbin/apache2 modules=/usr/lib/apache2/modules
  local conf_dir="$state/apache" user group
  [[ -x $apache && -f $modules/mod_mpm_event.so ]] || fail "Apache is not installed (scripts/install-deps)"
  [[ -f $build/lib/mod_ombrel.so ]] || fail "mod_ombrel.so is not built in $build/lib"
  mkdir -p "$conf_dir"
  if ((EUID == 0)); then
    user=nobody group=nogroup
    chown -R "$user:$group" "$root" "$data" "$ini"
    runuser -u "$user" -- test -r "$ini" -a -r "$library" -a -x "$root" ||
      fail "Apache's user $user cannot reach $ini, $root or $library"
  else
    user=$(id -un) group=$(id -gn)
  fi
  sed -e "s|@STATE_DIR@|$conf_dir|g" -e "s|@PORT@|$port|g" -e "s|@USER@|$user|g" -e "s|@GROUP@|$group|g" \
    -e "s|@APACHE_MODULES_DIR@|$modules|g" -e "s|@MOD_OMBREL@|$build/lib/mod_ombrel.so|g" -e "s|@ROOT@|$root|g" \
    -e "s|@LIBRARY@|$library|g" -e "s|^DocumentRoot .*|DocumentRoot \"${root%/*}\"|" \
    "$top/hosts/apache/apache2.conf.in" >"$conf_dir/apache2.conf"
  if [[ -n $threads ]]; then
    sed -i -E "s/^(ThreadLimit|ThreadsPerChild|MaxRequestWorkers|MaxSpareThreads) [0-9]+$/\1 $((threads * 2 + 48))/" \
      "$conf_dir/apache2.conf"
  fi
  "$apache" -DFOREGROUND -f "$conf_dir/apache2.conf" </dev/null >"$conf_dir/apache2.out" 2>&1 &
  echo $!
}

# As root Apache's children serve as nobody, who may be unable to enter the folders above STATE (a
# checkout only root may enter). For the run the root, the data folder and LocalOrrin.ini (DataPath
# updated) move into a new folder of the temporary folder that nobody reaches, with links to (or
# copies of) the libraries of BUILD/lib; STATE/apache/serving names that folder. Sets root, data,
# ini and library to the moved ones. apache_unstage moves them back and removes the folder.
apache_stage() {
  local state=$1 build=$2 serving lib
  mkdir -p "$state/apache"
  serving=$(mktemp -d "${TMPDIR:-/tmp}/ombrel-road-XXXXXX") || fail "cannot make a folder in ${TMPDIR:-/tmp}"
  chmod 755 "$serving"
  echo "$serving" >"$state/apache/serving"
  mv "$root" "$data" "$ini" "$serving/"
  root="$serving/root" data="$serving/data" ini="$serving/LocalOrrin.ini"
  ini_set "$ini" DataPath "$data"
  mkdir "$serving/lib"
  for lib in "$build"/lib/*.so*; do
    ln "$lib" "$serving/lib/" 2>/dev/null || cp "$lib" "$serving/lib/"
  done
  library="$serving/lib/$(basename "$library")"
}

# Moves what apache_stage moved out of STATE back, owned again by STATE's owner (Apache's user
# had them while it served), and removes its folder; nothing when none is out.
apache_unstage() {
  local state=$1 serving item
  [[ -f $state/apache/serving ]] || return 0
  serving=$(cat "$state/apache/serving")
  if [[ $serving == */ombrel-road-* && -d $serving ]]; then
    for item in root data LocalOrrin.ini; do
      if [[ -e $serving/$item ]]; then
        rm -rf "${state:?}/$item"
        mv "$serving/$item" "$state/"
        chown -R "$(stat -c %u:%g "$state")" "$state/$item"
      fi
    done
    rm -rf "$serving"
    [[ -f $state/LocalOrrin.ini ]] && ini_set "$state/LocalOrrin.ini" DataPath "$state/data"
  fi
  rm -f "$state/apache/serving"
}

# Waits up to SECONDS for process PID to end; false when it is still there.
wait_gone() {
  local pid=$1 tenths=$(($2 * 10))
  for _ in $(seq 1 "$tenths"); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  ! kill -0 "$pid" 2>/dev/null
}

road_env() {
  local state=${1:-}
  [[ -n $state && -f $state/road.env ]] || fail "no catalogue started in ${state:-STATE} (no road.env)"
  # shellcheck disable=SC1091
  source "$state/road.env"
}

# The pid of the catalogue serving from STATE (its host or Apache's main process), from
# STATE/catalogue.pid, written as soon as it was started; empty when none runs. A pid is taken
# only while its command line names STATE, so a stale file never names another process.
serving_pid() {
  local state=$1 pid
  [[ -f $state/catalogue.pid ]] || return 0
  pid=$(cat "$state/catalogue.pid")
  [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null &&
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "$state/" && echo "$pid"
  return 0
}

road_stop() {
  local state=${1:-} pid
  [[ -n $state ]] || fail "usage: catalogue-road.sh stop STATE"
  [[ -d $state ]] || return 0
  state=$(cd "$state" && pwd)
  pid=$(serving_pid "$state")
  if [[ -n $pid ]]; then
    kill -TERM "$pid"
    if ! wait_gone "$pid" 60; then
      kill -KILL "$pid" 2>/dev/null || true
      apache_unstage "$state"
      fail "the catalogue (pid $pid) did not stop within 60 s and was killed"
    fi
  fi
  apache_unstage "$state"
  rm -f "$state/road.env" "$state/catalogue.pid"
}

road_stop_all() {
  local folder=${1:-} found status=0
  [[ -n $folder ]] || fail "usage: catalogue-road.sh stop-all FOLDER"
  [[ -d $folder ]] || return 0
  while IFS= read -r -d '' found; do
    (road_stop "$(dirname "$found")") || status=1
  done < <(find "$folder" -mindepth 2 -maxdepth 4 -name catalogue.pid -print0)
  while IFS= read -r -d '' found; do
    OMBREL_SERVICES_DIR="$found" "$top/scripts/services" stop >/dev/null || status=1
  done < <(find "$folder" -mindepth 2 -maxdepth 2 -type d -name services -print0)
  return $status
}

# A new session id of USER (default demo, password demo) from ISLogin.
road_signin() {
  road_env "${1:-}"
  local reply session
  reply=$(ROAD_USER=${2:-demo} ROAD_PASSWORD=${3:-demo} \
    jq -n '{Username: env.ROAD_USER, Password: env.ROAD_PASSWORD, PasswordEncoded: false}' |
    json_call "$CATALOGUE_URL" ISLogin) || fail "ISLogin did not answer at $CATALOGUE_URL"
  session=$(jq -r '.UserAccount.SessionID // empty' <<<"$reply" 2>/dev/null || true)
  [[ -n $session ]] || fail "ISLogin refused: $(jq -c '.MethodResult // .' <<<"$reply" 2>/dev/null || echo "$reply")"
  echo "$session"
}

# The ODBC options file to store for the road in STATE: FILE itself, or, on an Apache road run as
# root whose children (user nobody) cannot read the database file FILE names (a checkout only root
# may enter), a copy of FILE naming a copy of that database in the road's serving folder, which
# nobody reads (the copy is gone at stop). Says so in one line.
odbc_options_served() {
  local state=$1 file=$2 serving database copy
  [[ $EUID == 0 && -f $state/apache/serving ]] || { echo "$file"; return; }
  serving=$(cat "$state/apache/serving")
  database=$(sed -n 's/^ConnectionString=.*[{;]Database=\([^;]*\).*$/\1/Ip' "$file" | head -1)
  if [[ -z $database || ! -f $database ]] || runuser -u nobody -- test -r "$database"; then
    echo "$file"
    return
  fi
  mkdir -p "$serving/odbc"
  copy="$serving/odbc/$(basename "$database")"
  cp "$database" "$copy"
  chown -R nobody:nogroup "$serving/odbc"
  awk -v from="Database=$database" -v to="Database=$copy" \
    '{ i = index($0, from); if (i) $0 = substr($0, 1, i - 1) to substr($0, i + length(from)); print }' \
    "$file" >"$state/apache/odbc.options"
  echo "catalogue-road: Apache's user nobody cannot read $database (a folder above it is closed to" \
    "others): the catalogue reads a copy, $copy, until the road stops" >&2
  echo "$state/apache/odbc.options"
}

road_suppliers() {
  local state=${1:-}
  shift || true
  road_env "$state"
  local wait=150 names=() files=() checked=()
  while (($#)); do
    case "$1" in
      --stub) names+=("${2%%=*}"); files+=("${2#*=}"); checked+=(0); shift 2 ;;
      --odbc) names+=(ODBC); files+=("$2"); checked+=(1); shift 2 ;;
      --wait) wait=$2; shift 2 ;;
      *) fail "unknown option $1" ;;
    esac
  done
  local i
  for i in "${!files[@]}"; do
    [[ -f ${files[$i]} ]] || fail "no options file ${files[$i]}"
    ((checked[i])) && files[i]=$(odbc_options_served "$state" "${files[$i]}")
  done

  # The suppliers' GUIDs, once every one named is registered.
  local deadline=$((SECONDS + wait)) suppliers="" missing=""
  while :; do
    suppliers=$(echo '{}' | json_call "$CATALOGUE_URL" GetCAT_Suppliers "$wait" || true)
    missing=""
    for i in "${!names[@]}"; do
      [[ -n $suppliers ]] &&
        jq -e --arg n "${names[$i]}" 'any(.Records[]?; .Name == $n and (.GUID // "") != "")' \
          <<<"$suppliers" >/dev/null 2>&1 ||
        missing+=" ${names[$i]}"
    done
    [[ -z $missing ]] && break
    ((SECONDS < deadline)) || fail "suppliers not registered within $wait s:$missing"
    sleep 1
  done

  local session guid reply
  session=$(road_signin "$state")
  for i in "${!names[@]}"; do
    guid=$(jq -r --arg n "${names[$i]}" '[.Records[] | select(.Name == $n)][0].GUID' <<<"$suppliers")
    reply=$(jq -n --arg s "$session" --arg n "${names[$i]}" --arg g "$guid" \
      '{SessionID: $s, Item: {GUID: "", HRID: $n, Name: $n, SupplierGUID: $g}}' |
      json_call "$CATALOGUE_URL" UpsertCAT_SOrganization)
    jq -e '.MethodResult.Success == 1' <<<"$reply" >/dev/null 2>&1 ||
      fail "the supplier organisation ${names[$i]} was not stored: $reply"
    local file_name=""
    ((checked[i])) && file_name=$(basename "${files[$i]}")
    reply=$(jq -n --arg s "$session" --arg g "$guid" --arg f "$file_name" --rawfile d "${files[$i]}" \
      '{SessionID: $s, Item: {GUID: "", SupplierGUID: $g, FileName: $f, Data: $d, Interval: 0}}' |
      json_call "$CATALOGUE_URL" UpsertCAT_SupplierOption)
    jq -e '.MethodResult.Success == 1' <<<"$reply" >/dev/null 2>&1 ||
      fail "the options of ${names[$i]} were refused: $(jq -c '.MethodResult' <<<"$reply" 2>/dev/null || echo "$reply")"
    echo "catalogue-road: supplier ${names[$i]} ($guid) set up"
  done
}

command=${1:-}
shift || true
case "$command" in
  start) road_start "$@" ;;
  balance) road_balance "$@" ;;
  stop) road_stop "$@" ;;
  stop-all) road_stop_all "$@" ;;
  signin) road_signin "$@" ;;
  suppliers) road_suppliers "$@" ;;
  running) serving_pid "${1:?usage: catalogue-road.sh running STATE}" ;;
  *) fail "usage: catalogue-road.sh start|balance|suppliers|signin|stop|stop-all|running ... (see the head of this script)" ;;
esac
