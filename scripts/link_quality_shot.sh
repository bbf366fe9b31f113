#!/usr/bin/env bash
# Makes the README's picture of the link-quality page (docs/link-quality.png) from the real window
# under a virtual X server, against the simulator behind a simulated serial device server
# (parsetta-devsim --rtu-tcp): a read pass of a UT10 at address 1, then a request to the silent
# station 7. The GUI test of the link figures runs the steps and saves the window.
#
#   scripts/link_quality_shot.sh [BUILD_DIR]      (default build)
#
# Needs a built tree and xvfb-run (package xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
command -v xvfb-run >/dev/null || { echo "$0: xvfb-run is missing (apt-get install xvfb)" >&2; exit 2; }
test=$build/tests-bin/app_link_quality_guitest
[ -x "$test" ] || { echo "$0: $test is not built" >&2; exit 2; }
LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 PARSETTA_LINK_SHOT=$PWD/docs/link-quality.png QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x900x24" "$test" panelMatchesTheDevicesOwnCounters
echo "docs/link-quality.png"
