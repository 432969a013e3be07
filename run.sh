#!/usr/bin/env bash
# Installs what is missing, builds, and serves the catalogue on this machine (scripts/demo):
# prints the address and a walk-through, and serves until Ctrl-C.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"
scripts/install-deps
scripts/build release
exec scripts/demo
