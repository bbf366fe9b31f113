#!/usr/bin/env bash
# Installs what is missing, builds, and starts Parsetta on its bundled template database.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
ensure_packages

cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"

# Simulated devices of the product line for as long as Parsetta runs: once as a Modbus TCP
# server, once as a serial device server (RTU frames over TCP) with the same stations.
devsim_pids=()
# start_devsim TRANSPORT PORT LOG: sets devsim_port to the port the simulator listens on.
start_devsim() {
    build/bin/parsetta-devsim "$1" "127.0.0.1:$2" --device 000D@1 --device 0006@2 \
        --device 0008@3 --device 0009@4 >"$3" 2>&1 &
    local pid=$!
    devsim_pids+=("$pid")
    for _ in $(seq 50); do
        if grep -q 'listening:' "$3" 2>/dev/null; then
            devsim_port=$(sed -n 's/.*listening: Modbus .*TCP on [0-9.]*:\([0-9]*\)$/\1/p' "$3")
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
stop_devsim() {
    for pid in "${devsim_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_devsim EXIT
tcp_log=build/devsim.log
gateway_log=build/devsim-rtu-tcp.log
if start_devsim --tcp 1502 "$tcp_log" || start_devsim --tcp 0 "$tcp_log"; then
    echo "Simulated devices are running: UT10 at address 1, AI4 at 2, DI4 at 3, DO4 at 4."
    echo "To reach them: Settings › Communication › Modbus TCP, host 127.0.0.1, port $devsim_port;"
    if start_devsim --rtu-tcp 1503 "$gateway_log" || start_devsim --rtu-tcp 0 "$gateway_log"; then
        echo "or, behind a simulated serial device server: Modbus RTU over TCP, host 127.0.0.1,"
        echo "port $devsim_port;"
    fi
    echo "then Device › Read from device with one of those addresses, or Device › Scan bus to find"
    echo "and add them all. Simulator logs: $tcp_log, $gateway_log"
else
    echo "The device simulator did not start (see $tcp_log); Parsetta starts without it."
fi

# Not exec: the shell stays to stop the simulator when Parsetta ends.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting Parsetta on a virtual X server (xvfb-run)."
    xvfb-run -a build/bin/parsetta "$@"
else
    build/bin/parsetta "$@"
fi
