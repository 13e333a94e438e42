#!/usr/bin/env bash
# Builds the demo setup and runs it in a fresh prefix: silently, or with --wizard in its windows
# (on the current display).
#   examples/demo/run.sh [--wizard] [OUTDIR]     (default: a new folder below /tmp)
# Installs the Debian packages it needs and builds into build/ first; QUILLSET_BUILD names an
# existing build folder to use instead.
set -euo pipefail
demo=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$demo/../.." && pwd)
bin=${QUILLSET_BUILD:-$root/build}/bin
wizard=false
if [[ ${1:-} == --wizard ]]; then
  wizard=true
  shift
fi
out=${1:-$(mktemp -d /tmp/quillset-demo-XXXXXX)}

# Set the machine up and build (both quick when already done), unless a build folder is given.
if [[ -z ${QUILLSET_BUILD:-} ]]; then
  bash "$root/.ci/install-packages"
  cmake -S "$root" -B "$root/build" -G Ninja > "$root/build.configure.log" 2>&1 \
    || { cat "$root/build.configure.log" >&2; exit 1; }
  cmake --build "$root/build" --target quillset zep_lib quillset-ui-gtk quillset-build -j"$(nproc)"
fi
bash "$demo/build.sh" "$bin" "$out"

log=$out/trace.log
rm -rf "$log" "$out/prefix"
mkdir -p "$out/prefix"
arguments=("/l=$log")
$wizard || arguments=(/s "${arguments[@]}")
set +e
QUILLSET_PREFIX=$out/prefix "$out/setup/setup" "${arguments[@]}"
code=$?
set -e

echo "trace log: $log"
echo "exit code: $code"
if ((code == 0)); then
  echo "result:    the setup finished"
  find "$out/prefix" -path '*Quillset Demo*' -type f 2>/dev/null | sed 's/^/installed: /' || true
else
  echo "result:    the setup failed (exit code $code)"
fi
exit "$code"
