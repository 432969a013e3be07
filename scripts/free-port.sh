# shellcheck shell=bash
# Sourced by the scripts that start servers.
# free_port BUILD: prints a TCP port on 127.0.0.1 for a server about to start. From the tests'
# allocator when BUILD has it (BUILD/tests/ombrel-test-port): the port is claimed until the server
# binds it or the calling script ends, so servers started at once by tests running in parallel
# never get the same one. Otherwise a random port that nothing listens on.
free_port() {
  local build=${1:-} port
  if [[ -n $build && -x $build/tests/ombrel-test-port ]]; then
    "$build/tests/ombrel-test-port" --hold-while $$
    return
  fi
  for _ in $(seq 1 100); do
    port=$((20000 + RANDOM % 40000))
    if [[ -z $(ss -ltnH "sport = :$port" 2>/dev/null) ]]; then
      echo "$port"
      return 0
    fi
  done
  echo "no free port found" >&2
  return 1
}
