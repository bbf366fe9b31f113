#!/usr/bin/env bash
# Makes the README's picture of the "Scan bus" dialog from the real program, under a virtual X
# server, against the device simulator on a pseudo-terminal: five stations at two speeds (one
# with a faulty check field) and an inventory that knows some of them, read with parsetta-cli,
# one of them since moved and one with older firmware stored, one device missing.
#
#   scripts/scan_dialog_shot.sh [OUT.png]      (default docs/scan-bus.png)
#
# Needs a built tree (build/) and, beyond the program's own packages, xdotool, imagemagick and
# sqlite3 (apt-get install xdotool imagemagick sqlite3). The clicks go to the places of the
# dialog's widgets at its default size; a changed layout needs new places here.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/scan-bus.png}")
bin=$PWD/build/bin
for tool in xvfb-run xdotool import sqlite3; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
line=$work/line

listening() {
    for _ in $(seq 50); do
        grep -q 'listening:' "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "$0: the simulator did not start, see $1" >&2
    exit 1
}
"$bin/parsetta-devsim" --db "$bin/devices.db" --pty "$line" --device 000D@1 --device 0008@7 \
    --device 0006@9,baud=9600 --device 0009@12,fault=crc --device 0106@20 >"$work/line.log" 2>&1 &
pids+=($!)
"$bin/parsetta-devsim" --db "$bin/devices.db" --tcp 127.0.0.1:0 --device 0009@5 \
    >"$work/tcp.log" 2>&1 &
pids+=($!)
listening "$work/line.log"
listening "$work/tcp.log"
port=$(sed -n 's/.*listening: Modbus TCP on [0-9.]*:\([0-9]*\)$/\1/p' "$work/tcp.log")

# The inventory, as a technician's earlier visits left it.
for address in 1 7 20; do
    "$bin/parsetta-cli" --rtu "$line" read --address "$address" >/dev/null
done
"$bin/parsetta-cli" --tcp "127.0.0.1:$port" read --address 5 >/dev/null
db=$XDG_DATA_HOME/KOLVANE/RERUDADadivod/kolvanebus.db
sqlite3 "$db" "
    UPDATE mb_parameter SET value='3' WHERE modreg=45010
        AND pid=(SELECT id FROM mb_node WHERE parentID=0 AND devid='0008');
    UPDATE mb_node SET addr=3 WHERE parentID=0 AND devid='0008';
    UPDATE mb_parameter SET value='255' WHERE modreg=43029 AND pid IN (SELECT id FROM mb_node
        WHERE parentID=(SELECT id FROM mb_node WHERE parentID=0 AND devid='0106'));"

# The window on the simulated line, in English, without the about box.
mkdir -p "$XDG_CONFIG_HOME/KOLVANE"
cat >"$XDG_CONFIG_HOME/KOLVANE/RERUDADadivod.conf" <<EOF
[General]
Protocol=1
COMPort=$line
BaudRate=6
Parity=0
Timeout=300
Address=1
StartInfo=0
Language=en
PosX=10
PosY=10
DimX=1180
DimY=860
TreeView=300
EOF

export BIN=$bin OUT=$out
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
    set -euo pipefail
    "$BIN/parsetta" >/dev/null 2>&1 &
    gui=$!
    trap "kill $gui 2>/dev/null || true" EXIT
    main=$(xdotool search --sync --name "RERUDADadivod ::" | head -1)
    sleep 2 # the start sequence fills the tree 800 ms after the window shows
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool mousemove $((X + 256)) $((Y + 30)) click 1 # the scan tool button above the tree
    dialog=$(xdotool search --sync --name "^Scan bus$" | head -1)
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    xdotool mousemove $((X + 291)) $((Y + 99)) click 1 # tick 9600 baud
    xdotool mousemove $((X + 50)) $((Y + 184)) click 1 # Start scan
    sleep 25 # two line settings of 247 stations
    import -window "$dialog" "$OUT"
'
echo "$out"
