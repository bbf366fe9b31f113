#!/usr/bin/env bash
# Makes the README's picture of the user database page from the real program in service mode,
# under a virtual X server: an inventory of three devices read from the device simulator with
# parsetta-cli, the page opened with the database button, "Alle Nodes" run, and one cell of the
# grid being edited (the row indicator shows the edit, "Post" and "Cancel" are enabled).
#
#   scripts/database_page_shot.sh [OUT.png]      (default docs/database-page.png)
#
# Needs a built tree (build/) and, beyond the program's own packages, xdotool and imagemagick
# (apt-get install xdotool imagemagick). The clicks go to the places of the window's widgets at
# the size set below; a changed layout needs new places here.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/database-page.png}")
bin=$PWD/build/bin
for tool in xvfb-run xdotool import; do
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

"$bin/parsetta-devsim" --db "$bin/devices.db" --tcp 127.0.0.1:0 --device 000D@1 \
    --device 0006@2 --device 0008@3 >"$work/tcp.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do
    grep -q 'listening:' "$work/tcp.log" 2>/dev/null && break
    sleep 0.1
done
port=$(sed -n 's/.*listening: Modbus TCP on [0-9.]*:\([0-9]*\)$/\1/p' "$work/tcp.log")
[ -n "$port" ] || { echo "$0: the simulator did not start, see $work/tcp.log" >&2; exit 1; }
for address in 1 2 3; do
    "$bin/parsetta-cli" --lang en --tcp "127.0.0.1:$port" read --address "$address" >/dev/null
done

mkdir -p "$XDG_CONFIG_HOME/KOLVANE"
cat >"$XDG_CONFIG_HOME/KOLVANE/RERUDADadivod.conf" <<EOF
[General]
StartInfo=0
Language=en
PosX=0
PosY=0
DimX=1240
DimY=820
TreeView=250
InfoView=150
EOF

# The program looks for its template in the current folder first.
cd "$bin"
export BIN=$bin OUT=$out
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
    set -euo pipefail
    "$BIN/parsetta" /KOLVANE >/dev/null 2>&1 &
    gui=$!
    trap "kill $gui 2>/dev/null || true" EXIT
    main=$(xdotool search --sync --name "RERUDADadivod ::" | head -1)
    sleep 2 # the start sequence fills the tree 800 ms after the window shows
    eval "$(xdotool getwindowgeometry --shell "$main")"
    click() { xdotool mousemove $((X + $1)) $((Y + $2)) click "${3:-1}"; sleep 0.5; }
    click 15 40   # the database button above the tree
    click 467 739 # "Alle Nodes"
    click 440 283 # the title of the third node
    xdotool key F2 ctrl+a type "Channel 4 (spare)"
    sleep 0.5
    import -window "$main" "$OUT"
'
echo "$out"
