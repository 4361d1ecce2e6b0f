#!/usr/bin/env bash
# The window's in-process tests that need a display, which a top-level window cannot be made
# without under wine: run on an X server of their own with a window manager.
#   window_win32_display_test.sh TESTS_EXE WINDOW_PROBE_EXE WINE_PREFIX
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail
tests=$1
# shellcheck disable=SC2034 # both read by e2e_support.sh
probe=$2 prefix=$3

# shellcheck source=e2e_support.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_support.sh"

wine "$tests" 2>&1 | tr -d '\r'
