#!/usr/bin/env bash
# Draws the desktop icons of the four brands in the hicolor sizes into packaging/icons/: the
# brand's letter in white on a rounded square of its colour, as the window's own 32-pixel icon
# (resources/images/IDI_*.png), which is taken as it is for 32 x 32.
# Needs ImageMagick (convert) and the DejaVu fonts (fonts-dejavu-core); run it after changing a
# brand's icon and commit the pictures.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v convert >/dev/null || { echo "make_icons.sh needs ImageMagick (apt-get install imagemagick)" >&2; exit 1; }
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[ -f "$font" ] || { echo "make_icons.sh needs $font (apt-get install fonts-dejavu-core)" >&2; exit 1; }

# program name, letter, colour, window icon
brands=(
    "RERUDADadivod K #1f5fa8 IDI_KOLVANE"
    "BEXLUNDmodbus B #2a8a4a IDI_BEXLUND"
    "TARNWICKmodbus T #a83a1f IDI_TARNWICK"
    "Vantrel Q #6a3fa0 IDI_QUILLON"
)
for entry in "${brands[@]}"; do
    read -r name letter colour icon <<<"$entry"
    for size in 16 24 48 64 128 256; do
        dir="packaging/icons/${size}x${size}"
        mkdir -p "$dir"
        radius=$((size / 6))
        convert -size "${size}x${size}" xc:none -fill "$colour" \
            -draw "roundrectangle 0,0,$((size - 1)),$((size - 1)),$radius,$radius" \
            -fill white -font "$font" -pointsize "$((size * 62 / 100))" -gravity center \
            -annotate +0+0 "$letter" -strip "PNG32:$dir/org.parsetta.$name.png"
    done
    mkdir -p packaging/icons/32x32
    convert "resources/images/$icon.png" -strip "PNG32:packaging/icons/32x32/org.parsetta.$name.png"
done
echo "icons written to packaging/icons/"
