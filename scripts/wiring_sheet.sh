#!/usr/bin/env bash
# Renders every wiring view the template database can show into one contact sheet for a person
# to look at: for each device template, the configurations its wiring rules tell apart, each
# tile captioned with the device, its template and the settings shown. The views come from the
# program's own picture code (build/tools-bin/parsetta-wiring-tiles, offscreen): the rules of
# the template over its rows, composed as the service report composes the wiring view.
#
#   scripts/wiring_sheet.sh [OUT.png]      (default build/wiring-sheet.png)
#
# Needs a built tree (build/, with the target parsetta-wiring-tiles) and, beyond the program's
# own packages, imagemagick for the montage (apt-get install imagemagick).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/wiring-sheet.png}")
tiles_tool=$PWD/build/tools-bin/parsetta-wiring-tiles
database=$PWD/build/bin/devices.db
command -v montage >/dev/null || { echo "$0: montage is missing (apt-get install imagemagick)" >&2; exit 2; }
for file in "$tiles_tool" "$database"; do
    [[ -e $file ]] || { echo "$0: $file is missing; build first (cmake --build build --target parsetta-wiring-tiles)" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$tiles_tool" "$database" "$work"

args=()
while IFS=$'\t' read -r file caption; do
    args+=(-label "${caption//%/%%}" "$work/$file") # % starts an escape in a label
done <"$work/captions.txt"
montage -font DejaVu-Sans -pointsize 11 -background white -depth 8 "${args[@]}" \
    -tile 4x -geometry 351x160+12+10 "$out"
echo "$out: $((${#args[@]} / 3)) views"
