# shellcheck shell=bash
# Interleaved rounds for the benchmark scripts that compare roads (hosts, servers, databases).
# A figure taken on a shared machine drifts by tens of per cent from one minute to the next, so
# roads measured one after the other compare the machine's moods. Here every road runs once per
# round, in an order that rotates each round, with the servers and the load generator pinned to
# disjoint cores; the report gives each road's medians with their spread, its ratio to the first
# road, the load average seen before its runs and the CPU that the processes serving it (the
# database server too) spent per request.
#
# Sourced (bash, set -euo pipefail) by bench/server/wrk-common.sh and bench/system/catalogue-mix.sh;
# the rounds need $work (a temporary folder), wrk_figures $seconds. Options every script takes,
# read by rounds_option: --rounds N (default 5), --server-cores LIST and --client-cores LIST
# (taskset lists; by default the last quarter of the cores, at least one, runs the load generator
# and the rest the servers: 0-5 and 6-7 on 8 cores).
#
#   on_server_cores CMD...   runs CMD on the server cores (its children inherit them)
#   on_client_cores CMD...   runs CMD on the client cores
#   serve_on_server_cores CMD...
#                            starts CMD in the background on the server cores; sets served_pid
#   pin_service PID...       moves a running server (every thread) onto the server cores until the
#                            script ends (restore_pins, called on exit, gives its cores back)
#   round_entry NAME COMMAND [PIDS-COMMAND [BASE]]
#                            a road: COMMAND (evaluated in this shell, run once per round) prints,
#                            as its last line, key=value figures: rps= (requests per second) and,
#                            as it has them, requests= and others (p99ms=, socket=, ...);
#                            PIDS-COMMAND prints the ids of the processes that serve it, asked
#                            before each run; its ratios are to road BASE (default: the first)
#   rounds_run               runs the rounds, printing each run; false when a run failed
#   rounds_report            the medians, spreads, ratios, loads and CPU per request
#   rounds_median NAME KEY   the median of one figure of one road
#   rounds_ratio NAME BASE KEY
#                            the median of one figure of road NAME over that of road BASE
#   wrk_figures URL [WRK-ARGS...]
#                            one wrk run on the client cores (-d$seconds, $connections kept
#                            connections): prints its figures as a round's command must
#   tree_pids PID...         the processes and all their descendants (Apache's children)
#   service_pid NAME         the server of scripts/services NAME (mariadb, firebird), if running

[[ -z ${rounds_sourced:-} ]] || return 0
rounds_sourced=1
rounds=5
rounds_nproc=$(nproc)
if ((rounds_nproc >= 2)); then
  rounds_clients=$(((rounds_nproc + 3) / 4))
  server_cores="0-$((rounds_nproc - rounds_clients - 1))"
  client_cores="$((rounds_nproc - rounds_clients))-$((rounds_nproc - 1))"
else
  server_cores=0 client_cores=0
fi

# Sets rounds, server_cores or client_cores from the option and its value; false for another.
rounds_option() { # option value
  case "$1" in
    --rounds)
      [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "--rounds ${2:-}: a number of rounds" >&2; exit 2; }
      rounds=$2
      ;;
    --server-cores | --client-cores)
      taskset -c "${2:-x}" true 2>/dev/null || { echo "$1 ${2:-}: not a list of this machine's cores" >&2; exit 2; }
      if [[ $1 == --server-cores ]]; then server_cores=$2; else client_cores=$2; fi
      ;;
    *) return 1 ;;
  esac
}

# Takes the rounds options out of the positional parameters of the script that sources this (its
# other arguments stay in order); call as: rounds_options_of "$@"; set -- "${rounds_rest[@]}".
rounds_options_of() {
  rounds_rest=()
  while (($#)); do
    if [[ $1 == --* ]] && rounds_option "$1" "${2:-}"; then
      shift 2
    else
      rounds_rest+=("$1")
      shift
    fi
  done
}

on_server_cores() { taskset -c "$server_cores" "$@"; }
on_client_cores() { taskset -c "$client_cores" "$@"; }
# Starts CMD in the background on the server cores (redirections given to this apply to it); sets
# served_pid to CMD's id.
serve_on_server_cores() {
  taskset -c "$server_cores" "$@" &
  served_pid=$!
}

rounds_pinned=()
pin_service() {
  local pid
  for pid in "$@"; do
    rounds_pinned+=("$pid:$(taskset -p "$pid" | awk '{print $NF}')")
    taskset -a -p -c "$server_cores" "$pid" >/dev/null
  done
}
restore_pins() {
  local entry
  for entry in ${rounds_pinned[@]+"${rounds_pinned[@]}"}; do
    taskset -a -p "${entry#*:}" "${entry%%:*}" >/dev/null 2>&1 || true
  done
  rounds_pinned=()
}

tree_pids() {
  local pid
  for pid in "$@"; do
    echo "$pid"
    # shellcheck disable=SC2046
    tree_pids $(pgrep -P "$pid" || true)
  done
}

service_pid() { # mariadb | firebird
  local file="$top/build/services/$1/mariadbd.pid"
  [[ $1 == firebird ]] && file="$top/build/services/firebird/firebird.pid"
  [[ -f $file ]] && kill -0 "$(cat "$file")" 2>/dev/null && cat "$file"
  return 0
}

# CPU seconds (user and system, every thread) the processes have used; gone ones count 0.
cpu_seconds() {
  local pid ticks=0 t
  for pid in "$@"; do
    t=$(awk '{sub(/^.*\) /, ""); print $12 + $13}' "/proc/$pid/stat" 2>/dev/null) || t=0
    ticks=$((ticks + ${t:-0}))
  done
  awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.3f", t / hz}'
}

round_names=()
declare -A round_commands round_pids round_bases
round_entry() { # name command [pids-command [base]]
  round_names+=("$1")
  round_commands[$1]=$2
  round_pids[$1]=${3:-}
  round_bases[$1]=${4:-${round_names[0]}}
}

rounds_run() {
  local r i n=${#round_names[@]} name out figures load pids c0 c1 t0 t1 failed=0 extra
  echo "rounds: $rounds, servers on cores $server_cores, load generator on $client_cores ($(nproc) cores)"
  for ((r = 0; r < rounds; r++)); do
    for ((i = 0; i < n; i++)); do
      name=${round_names[(r + i) % n]}
      load=$(cut -d' ' -f1 /proc/loadavg)
      pids=""
      [[ -n ${round_pids[$name]} ]] && pids=$(eval "${round_pids[$name]}" | tr '\n' ' ')
      # shellcheck disable=SC2086
      c0=$(cpu_seconds $pids)
      t0=$EPOCHREALTIME
      if out=$(eval "${round_commands[$name]}" 2>"$work/round.err") && figures=$(tail -n 1 <<<"$out") && [[ $figures =~ (^| )rps=[0-9] ]]; then
        t1=$EPOCHREALTIME
        # shellcheck disable=SC2086
        c1=$(cpu_seconds $pids)
        extra=""
        if [[ -n $pids ]]; then
          extra=$(awk -v f="$figures" -v c="$(bc -l <<<"$c1 - $c0")" -v s="$(bc -l <<<"$t1 - $t0")" 'BEGIN {
            n = split(f, kv, " "); for (i = 1; i <= n; ++i) { split(kv[i], p, "="); v[p[1]] = p[2] }
            q = ("requests" in v) ? v["requests"] : v["rps"] * s
            if (q > 0) printf " cpu_ms=%.4f", c * 1000 / q }')
        fi
        echo "$name round=$((r + 1)) load=$load $figures$extra" >>"$work/rounds.txt"
        echo "round $((r + 1))/$rounds $name: $figures$extra (load $load)"
      else
        failed=1
        echo "round $((r + 1))/$rounds $name: FAILED: $(cat - "$work/round.err" <<<"${out:-}" | tail -n 3 | tr '\n' ' ' | cut -c1-300)"
      fi
    done
  done
  return "$failed"
}

# The figures that are counts (errors and the like) are summed over the rounds; every other figure
# is given as its median [lowest-highest], and the rate and CPU per request also as a ratio to
# those of the road's base.
round_totals="non2xx socket connect read write timeout success0 errors"
rounds_report() {
  local name bases=""
  for name in "${round_names[@]}"; do bases+=" $name=${round_bases[$name]}"; done
  echo
  awk -v order="${round_names[*]}" -v bases="$bases" -v totals="$round_totals" '
    function fmt(v) {
      if (v >= 100) return sprintf("%.0f", v)
      if (v >= 10) return sprintf("%.1f", v)
      return sprintf(v >= 1 ? "%.2f" : "%.3f", v)
    }
    function median(list,   n, a, i, j, t) {
      n = split(list, a, " ")
      for (i = 2; i <= n; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] + 0 > t + 0; --j) a[j + 1] = a[j]; a[j + 1] = t }
      lo = a[1]; hi = a[n]
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    BEGIN {
      split(totals, t, " "); for (i in t) total[t[i]] = 1
      n = split(bases, bb, " "); for (i = 1; i <= n; ++i) { split(bb[i], p, "="); base_of[p[1]] = p[2] }
    }
    {
      name = $1; runs[name]++
      for (i = 2; i <= NF; ++i) {
        split($i, p, "="); k = p[1]
        if (k == "round") continue
        if (!((name, k) in seen)) { seen[name, k] = 1; keys[name] = keys[name] " " k }
        values[name, k] = values[name, k] " " p[2]
        sum[name, k] += p[2]
      }
    }
    END {
      n = split(order, names, " ")
      for (r = 1; r <= n; ++r) {
        name = names[r]
        med_rps[name] = median(values[name, "rps"])
        med_cpu[name] = values[name, "cpu_ms"] == "" ? 0 : median(values[name, "cpu_ms"])
      }
      for (r = 1; r <= n; ++r) {
        name = names[r]
        if (!runs[name]) { printf "%s: no run succeeded\n", name; continue }
        b = base_of[name]
        line = sprintf("%-16s %d rounds", name, runs[name])
        errors = ""
        m = split(keys[name], ks, " ")
        for (i = 1; i <= m; ++i) {
          k = ks[i]
          if (k == "requests") continue
          if (k in total) { if (sum[name, k]) errors = errors sprintf(" %s %d", k, sum[name, k]); continue }
          med = median(values[name, k])
          if (k == "load") { line = line sprintf("  load %.1f-%.1f", lo, hi); continue }
          line = line sprintf("  %s %s [%s-%s]", k, fmt(med), fmt(lo), fmt(hi))
          if (b != name && k == "rps" && med_rps[b] > 0) line = line sprintf(" (%.2fx %s)", med / med_rps[b], b)
          if (b != name && k == "cpu_ms" && med_cpu[b] > 0) line = line sprintf(" (%.2fx %s)", med / med_cpu[b], b)
        }
        print line "  " (errors == "" ? "no errors" : "ERRORS" errors)
      }
    }' "$work/rounds.txt"
}

rounds_median() { # name key
  awk -v name="$1" -v key="$2" '$1 == name { for (i = 2; i <= NF; ++i) if (index($i, key "=") == 1) print substr($i, length(key) + 2) }' \
    "$work/rounds.txt" | sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

rounds_ratio() { # name base key
  awk -v a="$(rounds_median "$1" "$3")" -v b="$(rounds_median "$2" "$3")" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'
}

wrk_figures() { # url [wrk args...]
  local url=$1 c=${connections:-64} out
  shift
  out=$(on_client_cores wrk -t"$((c < 4 ? c : 4))" -c"$c" -d"${seconds}s" --latency "$@" "$url") || return 1
  awk 'function ms(v) { if (v ~ /us$/) { sub(/us/, "", v); return v / 1000 } if (v ~ /ms$/) { sub(/ms/, "", v); return v }
                        if (v ~ /s$/) { sub(/s/, "", v); return v * 1000 } return v }
       / requests in / { q = $1 } /Requests\/sec/ { r = $2 } $1 == "50%" { p50 = ms($2) } $1 == "99%" { p99 = ms($2) }
       /Non-2xx/ { bad = $NF }
       /Socket errors/ { gsub(/,/, ""); c = $4; rd = $6; w = $8; t = $10 }
       END { printf "rps=%s requests=%d p50ms=%.3f p99ms=%.3f non2xx=%d connect=%d read=%d write=%d timeout=%d\n",
                    r, q, p50, p99, bad, c, rd, w, t }' <<<"$out"
}
