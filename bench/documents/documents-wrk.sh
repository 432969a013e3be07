#!/usr/bin/env bash
# Documents under load (wrk on loopback), run by hand after a release build, as root or as a user
# who may start Apache:
#   bench/documents/documents-wrk.sh [--rounds N] [--server-cores LIST] [--client-cores LIST]
#                                    [BUILD_DIR] [SECONDS]
# The form "Parts" with 50 rows from embedded Firebird ("form") and the bootstrap page, on two
# roads: the sample root (<build>/share/documents-root) as the plug-in application it is, served
# by ombrel-host with the documents' test library, where every request takes its attachments from
# the process's pool and gives them back; and the same root packed as a stand-alone application
# (type 0) served by ombrel-xapp, whose Apache serving process pools the attachments. civetweb
# serves the same bytes as static files. Beside them, the engine's side of the plug-in's form:
# form-statements, before the hosts start, serves the form in process on a copy of the root with
# the SQL monitor installed and prints the statements a request runs (band record sets: the rows,
# the group counts); form-engine-load runs them on that copy through the bare client library, one
# attachment per thread and each statement prepared once, with as many threads as wrk has
# connections. Every road runs once per round (../support/rounds.sh); printed are the medians of
# requests per second and latency with their spread, the CPU per request of the serving processes,
# each road's ratio to civetweb and its goal (form 0.25, page 0.5), and the form on ombrel-host
# against the engine with its goal (0.5).
set -euo pipefail
source "$(dirname "$0")/../server/wrk-common.sh"

sample="$top/framework/documents/sample-root"
chmod 755 "$work"
mkdir -p "$work/static" "$work/firebird-lock" "$work/lib" "$work/bin" "$work/xapp"
cp -r "$build/share/documents-root" "$work/root"
cp "$build"/lib/*.so "$build"/tests/*.so "$work/lib/"
cp "$build/bin/ombrel-xapp" "$work/bin/"
host_port=$(free_port)
xapp_port=$(free_port)

# The stand-alone copy: the sample's description with its type changed and the port set, its
# resources and its database.
sed -e "s/^AppType = 1\$/AppType = 0\nHttpPort = $xapp_port/" "$sample/description.txt" >"$work/xapp.txt"
"$build/bin/ypkpack" pack --description "$work/xapp.txt" --resources "$sample/resources" \
  --output "$work/xapp/Ombrel.Ypk" >/dev/null
cp "$build/share/documents-root/documents.fdb" "$work/xapp/"
printf '[Apache]\nListenAddress=127.0.0.1\n' >"$work/xapp/Ombrel.ini"

user=$(id -un) group=$(id -gn) as_user=()
if [[ $(id -u) == 0 ]]; then
  user=nobody group=nogroup as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
chown -R "$user:$group" "$work/xapp" "$work/lib" "$work/bin"
mkdir -p "$work/xapp-lock"
chown "$user:$group" "$work/xapp-lock"

form_target="/Parts?cls=form&PageSize=50"
page_target="/Home"
# The engine's copy of the root, its statements taken before the hosts start (the embedded engine
# opens a file from one process at a time; the copy keeps the served files out of it).
cp -r "$build/share/documents-root" "$work/engine-root"
mkdir -p "$work/engine-lock"
OMBREL_ROOT_DIRECTORY="$work/engine-root" FIREBIRD_LOCK="$work/engine-lock" \
  "$build/bench/form-statements" "$form_target" "$work/statements.sql"

FIREBIRD_LOCK="$work/firebird-lock" serve_on_server_cores "$build/bin/ombrel-host" --root "$work/root" --port "$host_port" \
  --library "$build/tests/libOmbrelDocuments.so" >"$work/host.log" 2>&1
host_pid=$served_pid
pids+=("$host_pid")
FIREBIRD_LOCK="$work/xapp-lock" serve_on_server_cores ${as_user[@]+"${as_user[@]}"} "$work/bin/ombrel-xapp" --root "$work/xapp" \
  --library "$work/lib/libOmbrelDocuments.so" -nb >"$work/xapp.log" 2>&1
xapp_pid=$served_pid
pids+=("$xapp_pid")
start_static_server
wait_serving "$host_port" "$static_port" "$xapp_port"

host="http://127.0.0.1:$host_port"
xapp="http://127.0.0.1:$xapp_port"
static="http://127.0.0.1:$static_port"
# The static peer serves exactly the bytes a road answers, checked to be the 50-row form.
fetch() { # base target file
  local status
  status=$(curl -s -o "$work/static/$3" -w '%{http_code}' "$1$2")
  if [[ "$status" != 200 ]]; then
    echo "$1 answered $status for $2:" >&2
    cat "$work/static/$3" >&2
    exit 1
  fi
}
form_rows() { grep -o 'P-0[0-9]*' "$work/static/$1" | sort -u | wc -l; }
fetch "$host" "$form_target" form.html
fetch "$host" "$page_target" page.html
fetch "$xapp" "$form_target" xapp-form.html
fetch "$xapp" "$page_target" xapp-page.html
for form in form.html xapp-form.html; do
  rows=$(form_rows "$form")
  echo "$form: $(wc -c <"$work/static/$form") bytes, $rows part numbers"
  if [[ "$rows" != 50 ]]; then echo "$form is not the form of 50 rows" >&2; exit 1; fi
done
if ! cmp -s "$work/static/form.html" "$work/static/xapp-form.html"; then
  echo "the two roads answer different forms" >&2
  exit 1
fi

# The engine's run: its "REQUESTS-PER-SECOND P99-MS" as figures.
engine_figures() {
  # The sample attaches as its own user (DBUserID in description.txt).
  FIREBIRD_LOCK="$work/engine-lock" on_server_cores "$build/bench/form-engine-load" "$work/engine-root/documents.fdb" \
    OMBREL_DOCUMENTS "$work/statements.sql" "${connections:-64}" "$seconds" | awk '{print "rps=" $1 " p99ms=" $2}'
}

round_entry civetweb-form "wrk_figures $static/form.html" "echo $static_pid"
round_entry host-form "wrk_figures '$host$form_target'" "echo $host_pid" civetweb-form
round_entry civetweb-xapp-form "wrk_figures $static/xapp-form.html" "echo $static_pid" civetweb-xapp-form
round_entry xapp-form "wrk_figures '$xapp$form_target'" "tree_pids $xapp_pid" civetweb-xapp-form
round_entry civetweb-page "wrk_figures $static/page.html" "echo $static_pid" civetweb-page
round_entry host-page "wrk_figures '$host$page_target'" "echo $host_pid" civetweb-page
round_entry civetweb-xapp-page "wrk_figures $static/xapp-page.html" "echo $static_pid" civetweb-xapp-page
round_entry xapp-page "wrk_figures '$xapp$page_target'" "tree_pids $xapp_pid" civetweb-xapp-page
round_entry engine-form engine_figures "" engine-form
status=0
rounds_run || status=1
rounds_report
echo
printf 'form, plug-in (ombrel-host) / civetweb:      %s (goal 0.25)\n' "$(rounds_ratio host-form civetweb-form rps)"
printf 'form, stand-alone (ombrel-xapp) / civetweb:  %s (goal 0.25)\n' "$(rounds_ratio xapp-form civetweb-xapp-form rps)"
printf 'page, plug-in (ombrel-host) / civetweb:      %s (goal 0.5)\n' "$(rounds_ratio host-page civetweb-page rps)"
printf 'page, stand-alone (ombrel-xapp) / civetweb:  %s (goal 0.5)\n' "$(rounds_ratio xapp-page civetweb-xapp-page rps)"
printf 'form, plug-in (ombrel-host) / the engine:    %s (goal 0.5)\n' "$(rounds_ratio host-form engine-form rps)"
exit "$status"
