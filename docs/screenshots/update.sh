#!/usr/bin/env bash
# Makes the pictures of the demo's wizard pages and of the retry forms of web media in this folder:
# the window tests walk the wizard and answer the forms on a virtual display, picturing each.
#   docs/screenshots/update.sh [BUILD]     (default: build-test, as tests/run-all.sh leaves it)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-test}
cmake --build "$build" --target qs_test_window -j"$(nproc)"
QUILLSET_BIN=$build/bin QUILLSET_SOURCE=$root QUILLSET_SCREENSHOTS=$here ASAN_OPTIONS=detect_leaks=0 \
  bash "$root/tests/window/run-under-display.sh" "$build/bin/qs_test_window" --gtest_filter='DemoWizard.*:LocalizedDemoWizard.*:RetryFormWindows.*:LanguageFormWindow.*'
