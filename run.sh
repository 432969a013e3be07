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

echo
echo "A supplier search through Tessaly.so over the stub plug-in (tools/tessaly-cli/samples):"
build/bin/tessaly-cli --folder build/suppliers \
  --options StubA=tools/tessaly-cli/samples/stuba.options \
  --list --mpn LM358 --spn 296-1411-5-ND --keyword dip

echo
echo "The ODBC supplier over a sample parts database (odbcsupplier/demo), next to the stub plug-in:"
odbcsupplier/demo/make-sample build/demo
build/bin/tessaly-cli --folder build/suppliers \
  --options StubA=tools/tessaly-cli/samples/stuba.options --options ODBC=build/demo/odbc.options \
  --list --mpn LM358 --spn R-0001 --keyword "Capacitor ceramic" --count 4
