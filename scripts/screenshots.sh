#!/usr/bin/env bash
# Makes the pictures of the README and the manual from the real program, under a virtual X
# server, against the device simulator on a pseudo-terminal (Modbus RTU, a UT10 at address 1 and
# an AI4 at 2, both read into the inventory with parsetta-cli first):
#   docs/manual/images/main-window.png         main window with the UT10 chosen
#   docs/manual/images/device-diagnostics.png  Diagnostics › Device diagnostics
#   docs/manual/images/modbus-diagnostics.png  Diagnostics › Modbus diagnostics
#   docs/manual/images/settings.png            Settings › Communication
#
#   scripts/screenshots.sh [LANGUAGE]      (default en; de and fr give the other languages)
#
# Needs a built tree (build/) and, beyond the program's own packages, xdotool and imagemagick
# (apt-get install xdotool imagemagick). The clicks go to the places of the menus and the tree at
# the window's size set below; a changed layout needs new places here.
set -euo pipefail
cd "$(dirname "$0")/.."
language=${1:-en}
out=$PWD/docs/manual/images
bin=$PWD/build/bin
for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
sim=
cleanup() {
    [ -n "$sim" ] && kill "$sim" 2>/dev/null && wait "$sim" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
line=$work/line

"$bin/parsetta-devsim" --db "$bin/devices.db" --pty "$line" --device 000D@1,rfid=SN00010001 \
    --device 0006@2,rfid=SN00060002 >"$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 50); do
    grep -q 'listening:' "$work/sim.log" 2>/dev/null && break
    sleep 0.1
done
grep -q 'listening:' "$work/sim.log" || { echo "$0: the simulator did not start" >&2; exit 1; }
for address in 1 2; do
    "$bin/parsetta-cli" --rtu "$line" read --address "$address" >/dev/null
done

# The window's settings: protocol (1 Modbus RTU, 0 the device's service interface) and line.
settings() {
    mkdir -p "$XDG_CONFIG_HOME/KOLVANE"
    cat >"$XDG_CONFIG_HOME/KOLVANE/RERUDADadivod.conf" <<CONF
[General]
Protocol=$1
COMPort=$2
BaudRate=6
Parity=0
Timeout=300
Address=1
StartInfo=0
Language=$language
PosX=0
PosY=0
DimX=1100
DimY=760
TreeView=280
CONF
}

# One run of the window under its own X server: it starts, the first device of the tree is
# chosen, then the commands given run; click X Y, shot X Y NAME (a menu title at X, its item at
# Y, the dialog that opens saved as NAME.png).
run_window() {
    OUT=$out BIN=$bin xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
        set -euo pipefail
        "$BIN/parsetta" >/dev/null 2>&1 &
        gui=$!
        trap "kill $gui 2>/dev/null || true" EXIT
        main=$(xdotool search --sync --name "RERUDADadivod ::" | head -1)
        sleep 2 # the start sequence fills the tree 800 ms after the window shows
        eval "$(xdotool getwindowgeometry --shell "$main")"
        click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; sleep "${3:-1}"; }
        # The newest visible window of the program besides the main window.
        newest() { xdotool search --onlyvisible --class parsetta | grep -vx "$main" | tail -1; }
        press() { xdotool windowfocus --sync "$1" key "$2"; sleep "${3:-1}"; }
        shot() {
            click "$1" 8 0.5
            click "$1" "$2" 3
            local dialog
            dialog=$(newest)
            [ -n "$dialog" ] || { echo "no dialog opened for $3" >&2; exit 1; }
            # A command that asks for the station address first: the proposed one.
            if [ -n "${4:-}" ]; then
                press "$dialog" Return 4
                dialog=$(newest)
            fi
            import -window "$dialog" "$OUT/$3.png"
            press "$dialog" Escape
        }
        click 120 76
        '"$1"
}

mkdir -p "$out"
settings 1 "$line"
run_window '
    import -window "$main" "$OUT/main-window.png"
    shot 135 29 device-diagnostics address
    shot 208 105 settings'

# The Modbus diagnostics come through a device's service interface.
kill "$sim" && wait "$sim" 2>/dev/null || true
"$bin/parsetta-devsim" --db "$bin/devices.db" --pty "$line" --service \
    --device 000D@1,rfid=SN00010001,baud=9600 >"$work/sim.log" 2>&1 &
sim=$!
for _ in $(seq 50); do
    grep -q 'listening:' "$work/sim.log" 2>/dev/null && break
    sleep 0.1
done
settings 0 "$line"
run_window 'shot 135 51 modbus-diagnostics'
echo "pictures written to $out"
