# shellcheck shell=bash
# Sourced by the scripts that start servers.
# free_port BUILD: prints a TCP port on 127.0.0.1 for a server about to start. From the tests'
# allocator when BUILD has it (BUILD/tests/ombrel-test-port): the port is claimed until the server
# binds it or the calling script ends, so servers started at once by tests running in parallel
# never get the same one. Otherwise a random port that nothing listens on. Either way the port lies
# below the kernel's range for outgoing connections (/proc/sys/net/ipv4/ip_local_port_range), where
# no client's connect can hold it while the server is down.
free_port() {
  local build=${1:-} port
  if [[ -n $build && -x $build/tests/ombrel-test-port ]]; then
    "$build/tests/ombrel-test-port" --hold-while $$
    return
  fi
  local first
  first=$(first_outgoing_port)
  for _ in $(seq 1 100); do
    port=$((10000 + RANDOM % (first - 10000)))
    if [[ -z $(ss -ltnH "sport = :$port" 2>/dev/null) ]]; then
      echo "$port"
      return 0
    fi
  done
  echo "no free port found" >&2
  return 1
}

# The first port of the kernel's range for outgoing connections (32768 when it cannot be read, or
# when the range leaves nothing above 10000 below it).
first_outgoing_port() {
  local low
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || low=0
  ((low > 10001)) || low=32768
  echo "$low"
}

# Whether port $1 suits a server: below the outgoing range and nothing listening on it.
port_usable() {
  [[ $1 =~ ^[0-9]+$ ]] && (($1 < $(first_outgoing_port))) && [[ -z $(ss -ltnH "sport = :$1" 2>/dev/null) ]]
}
