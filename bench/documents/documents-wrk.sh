#!/usr/bin/env bash
# Documents under load (wrk on loopback), run by hand after a release build:
#   bench/documents/documents-wrk.sh [BUILD_DIR] [SECONDS]
# Serves a copy of the sample root (<build>/share/documents-root) through ombrel-host with the
# documents' test library: the form "Parts" with 50 rows from embedded Firebird ("form") and the
# bootstrap page. civetweb serves the same bytes as static files. Prints requests per second of
# each, the ratio of ombrel-host to civetweb and its goal (form 0.25, page 0.5).
set -euo pipefail
source "$(dirname "$0")/../server/wrk-common.sh"

cp -r "$build/share/documents-root" "$work/root"
mkdir -p "$work/static" "$work/firebird-lock"
host_port=$(free_port)
FIREBIRD_LOCK="$work/firebird-lock" "$build/bin/ombrel-host" --root "$work/root" --port "$host_port" \
  --library "$build/tests/libOmbrelDocuments.so" >"$work/host.log" 2>&1 &
pids+=($!)
start_static_server
wait_serving "$host_port" "$static_port"

host="http://127.0.0.1:$host_port"
static="http://127.0.0.1:$static_port"
form_target="/Parts?cls=form&PageSize=50"
page_target="/Home"
# The static peer serves exactly the bytes ombrel-host answers.
fetch() { # target file
  local status
  status=$(curl -s -o "$work/static/$2" -w '%{http_code}' "$host$1")
  if [[ "$status" != 200 ]]; then
    echo "ombrel-host answered $status for $1:" >&2
    cat "$work/static/$2" >&2
    exit 1
  fi
}
fetch "$form_target" form.html
fetch "$page_target" page.html
rows=$(grep -o 'PART_NO\|P-0[0-9]*' "$work/static/form.html" | grep -c '^P-' || true)
echo "form: $(wc -c <"$work/static/form.html") bytes, $rows part numbers; page: $(wc -c <"$work/static/page.html") bytes"

printf '%-22s %14s %14s %8s %6s\n' "road" "ombrel-host" "civetweb" "ratio" "goal"
row() { # name host-line static-line goal
  local h s
  h=${2%% *}
  s=${3%% *}
  printf '%-22s %14.0f %14.0f %8.2f %6s\n' "$1" "$h" "$s" "$(bc -l <<<"$h/$s")" "$4"
}
row "form of 50 rows" "$(measure "$host$form_target")" "$(measure "$static/form.html")" 0.25
row "bootstrap page" "$(measure "$host$page_target")" "$(measure "$static/page.html")" 0.5
