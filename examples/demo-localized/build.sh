#!/usr/bin/env bash
# Builds the localized demo into OUTDIR/setup: the demo's project with German and French
# translations of its wizard and messages, and the language selection at its start.
#   examples/demo-localized/build.sh BINDIR OUTDIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$1
out=$2
bash "$here/../demo/build.sh" "$bin" "$out"
project=$out/project
# The demo's project, asking for the language first; the component's description is translated,
# so its statement gets the identifier the translation files know it by.
sed -e 's/^language-dialog = false$/language-dialog = true/' \
    -e 's/^\(  Define Component "Program" .*\)$/\1 @id={D3E0A001-0000-4000-8000-000000000001}/' \
    "$here/../demo/setup.qsp" > "$project/setup.qsp"
grep -q '^language-dialog = true$' "$project/setup.qsp"
grep -q '@id={D3E0A001-0000-4000-8000-000000000001}' "$project/setup.qsp"
cp "$here/support/"* "$project/support/"
"$bin/quillset-build" "$project/setup.qsp" -o "$out/setup"
