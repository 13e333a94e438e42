#!/usr/bin/env bash
# Builds the demo setup from this project into OUTDIR/setup, with the programs of a build folder.
#   examples/demo/build.sh BINDIR OUTDIR
set -euo pipefail
demo=$(cd "$(dirname "$0")" && pwd)
bin=$1
out=$2
for file in quillset-build quillset zep.lib quillset-ui-gtk.so; do
  [[ -e $bin/$file ]] || { echo "missing: $bin/$file" >&2; exit 1; }
done
# The package is made at build time, beside a copy of the project, so the source tree stays clean.
project=$out/project
rm -rf "$project" "$out/setup"
mkdir -p "$project"
cp "$demo/setup.qsp" "$project/"
cp -r "$demo/support" "$project/"
# wixl takes file sources relative to the current folder only.
(cd "$demo" && wixl -D ProductDir=product -o "$project/demo.msi" demo.wxs)
"$bin/quillset-build" "$project/setup.qsp" -o "$out/setup"
