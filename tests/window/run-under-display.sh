#!/usr/bin/env bash
# Runs a program under a virtual display with a session bus of its own, on which GTK programs
# find the accessibility bus (the session bus starts it on the first request). The program's
# output and exit code are its own.
#
#   run-under-display.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM [ARGUMENTS...]" >&2
  exit 2
fi
# GTK leaves its programs off the accessibility bus when NO_AT_BRIDGE is 1.
unset NO_AT_BRIDGE
# The accessibility bus's socket and the toolkit's runtime files go to a folder of this run, not
# to the user's, so runs side by side do not meet.
runtime=$(mktemp -d /tmp/quillset-display-XXXXXX)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
# The user's desktop settings (theme, font scale) stay out of the windows under test.
export GSETTINGS_BACKEND=memory
# -a picks a free display from the number given before it; a random start keeps concurrent runs
# from racing for the same one. Without -noreset the server resets whenever its last client
# leaves, and drops the programs that connect meanwhile: the test's own first connection to read
# the accessibility bus's address is often that last client.
xvfb-run -n $((100 + RANDOM % 900)) -a -s "-screen 0 1280x1024x24 -noreset" dbus-run-session -- "$@"
