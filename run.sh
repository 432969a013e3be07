#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"
scripts/install-deps
scripts/build release
echo
echo "Built in $top/build:"
for d in bin lib suppliers; do
  [[ -d build/$d ]] && find "build/$d" -maxdepth 1 -type f -printf '  %p\n' | sort
done
