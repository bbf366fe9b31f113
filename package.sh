#!/usr/bin/env bash
# Builds the Debian package of Parsetta into build/package/ (installs what is missing first).
# Install it with: sudo apt-get install ./build/package/parsetta_*.deb
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
ensure_packages

cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target package
ls -1 build/package/*.deb
