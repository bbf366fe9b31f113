#!/usr/bin/env bash
# Makes the README's picture of the "History" view from the real program, under a virtual X
# server, against the device simulator over Modbus TCP: the device read, a setting edited and
# written, read again, and the first snapshot compared with the database.
#
#   scripts/history_view_shot.sh [OUT.png]      (default docs/history-view.png)
#
# Needs a built tree (build/) and, beyond the program's own packages, xdotool, imagemagick and
# sqlite3 (apt-get install xdotool imagemagick sqlite3). The clicks go to the places of the
# window's widgets at their default sizes; a changed layout needs new places here.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/history-view.png}")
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

"$bin/parsetta-devsim" --db "$bin/devices.db" --tcp 127.0.0.1:0 --device 000D@1,rfid=SN00010001 \
    >"$work/tcp.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    grep -q 'listening:' "$work/tcp.log" 2>/dev/null && break
    sleep 0.1
done
port=$(sed -n 's/.*listening: Modbus TCP on [0-9.]*:\([0-9]*\)$/\1/p' "$work/tcp.log")
[ -n "$port" ] || { echo "$0: the simulator did not start, see $work/tcp.log" >&2; exit 1; }

# Read, edit two settings, write, read again: three snapshots.
cli=("$bin/parsetta-cli" --lang en --tcp "127.0.0.1:$port")
"${cli[@]}" read --address 1 >/dev/null
db=$XDG_DATA_HOME/KOLVANE/RERUDADadivod/kolvanebus.db
sqlite3 "$db" "
    UPDATE mb_parameter SET value='25' WHERE modreg=41002;
    UPDATE mb_parameter SET value='4.5' WHERE modreg=41104;"
"${cli[@]}" write --address 1 --yes >/dev/null
"${cli[@]}" read --address 1 >/dev/null

mkdir -p "$XDG_CONFIG_HOME/KOLVANE"
cat >"$XDG_CONFIG_HOME/KOLVANE/RERUDADadivod.conf" <<EOF2
[General]
Protocol=2
Host=127.0.0.1
Port=$port
Timeout=500
Address=1
StartInfo=0
Language=en
PosX=10
PosY=10
DimX=1180
DimY=860
TreeView=300
EOF2

export BIN=$bin OUT=$out
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
    set -euo pipefail
    "$BIN/parsetta" >/dev/null 2>&1 &
    gui=$!
    trap "kill $gui 2>/dev/null || true" EXIT
    main=$(xdotool search --sync --name "RERUDADadivod ::" | head -1)
    sleep 2 # the start sequence fills the tree 800 ms after the window shows
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool mousemove $((X + 90)) $((Y + ${DEVICE_Y:-84})) click 1 # the device in the tree
    sleep 0.5
    xdotool click 3 # its pop-up menu
    sleep 0.5
    xdotool key h # History ...
    dialog=$(xdotool search --sync --name "^History$" | head -1)
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    xdotool mousemove $((X + 80)) $((Y + ${ROW3_Y:-122})) click 1 # the first snapshot
    sleep 0.3
    xdotool mousemove $((X + 172)) $((Y + ${BUTTON_Y:-300})) click 1 # "Compare with database"
    sleep 1
    import -window "$dialog" "$OUT"
'
echo "$out"
