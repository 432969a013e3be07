# Shared set-up of the catalogue load scripts, sourced after wrk-common.sh and
# start_identity_standin: prepare_site copies the built catalogue root beside a LocalOrrin.ini
# naming the identity stand-in and a data source and makes its database; serve_site serves it
# through ombrel-host.
# A copy of the catalogue root with the data source section given, its database made.
prepare_site() { # name data-source-section
  local dir="$work/$1"
  mkdir -p "$dir"
  cp -r "$build/share/catalogue/root" "$dir/root"
  printf '[General]\nDataPath=data\n[Services]\nIdentityServiceURL=http://127.0.0.1:%s/?cls=soap\n%s' \
    "$id_port" "$2" > "$dir/LocalOrrin.ini"
  "$build/bin/ombrel-dbtool" --root "$dir/root" init >"$dir/dbtool.log" 2>&1
}
# Serves a prepared site; sets site_port.
serve_site() { # name
  site_port=$(free_port)
  "$build/bin/ombrel-host" --root "$work/$1/root" --port "$site_port" --library "$build/lib/libOmbrel.so" \
    >"$work/$1.log" 2>&1 &
  pids+=($!)
  wait_serving "$site_port"
}
