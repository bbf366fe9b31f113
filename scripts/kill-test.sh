#!/usr/bin/env bash
# The long variant of the database kill test: a child killed before every file operation of each
# kind of database work (./test.sh runs a sample of them). Usage: scripts/kill-test.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target devcomm_database_kill_test
PARSETTA_KILL_POINTS=all "$build/tests-bin/devcomm_database_kill_test"
