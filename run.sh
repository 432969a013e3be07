#!/usr/bin/env bash
# Installs what is missing for the build and the demo, builds what the demo serves (scripts/build
# demo: the catalogue, its host and tools, the stub plug-in and the identity stand-in), and serves
# the catalogue on this machine (scripts/demo): prints the address and a walk-through, and serves
# until Ctrl-C; its options (--port N, --state DIR) go to scripts/demo. ./test.sh installs and builds
# the rest.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"
scripts/install-deps
scripts/build demo
exec scripts/demo "$@"
