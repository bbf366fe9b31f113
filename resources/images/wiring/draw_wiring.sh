#!/bin/bash
# Draws the wiring pictures of the info panel and writes wiring.qrc beside them. Every picture is
# sized for the place it is shown on: device bodies 129x144, single inputs 92x105, quarter-height
# blocks 92x48 (left) and 115x48 (right), rail and bus strips 115x11, separators 82x1. Terminals
# always face the device body. Needs ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")"

INK='#3a3a3a'
WIRE='#1f5fa8'
FONT=DejaVu-Sans
BOLD=DejaVu-Sans-Bold
# No time stamps in the files, so drawing again changes only the pictures whose drawing changed.
STAMPLESS=(-define png:exclude-chunks=date,time)

# terminal X Y: a screw terminal of 11x11 pixels at X,Y.
terminal() {
    local x=$1 y=$2
    echo "fill #d8d8d8 stroke $INK rectangle $x,$y $((x + 10)),$((y + 10))"
    echo "fill white circle $((x + 5)),$((y + 5)) $((x + 5)),$((y + 8))"
    echo "line $((x + 3)),$((y + 7)) $((x + 7)),$((y + 3))"
}

# Wires are drawn without anti-aliasing in their own colour, so that a check over the pictures
# can follow every wire to its ends: each end must touch a terminal or a symbol.
wire_style() {
    echo "push graphic-context fill none stroke $WIRE stroke-antialias 0"
}

# hline X1 X2 Y / vline X Y1 Y2: a straight piece of wire.
hline() {
    echo "$(wire_style) line $1,$3 $2,$3 pop graphic-context"
}
vline() {
    echo "$(wire_style) line $1,$2 $1,$3 pop graphic-context"
}

# dot X Y: a junction where wires meet on their way.
dot() {
    echo "push graphic-context fill $WIRE stroke $WIRE circle $1,$2 $(($1 + 1)),$(($2 + 1))"
    echo "pop graphic-context"
}

# symbol KIND CX CY: the drawing of a source or load centred on CX,CY. Two-ended symbols are
# drawn upright: their ends (pins) lie at CY - 7 and CY + 7 on the line X = CX.
symbol() {
    local kind=$1 cx=$2 cy=$3
    case $kind in
    resistor)
        echo "fill white stroke $INK rectangle $((cx - 5)),$((cy - 7)) $((cx + 5)),$((cy + 7))"
        ;;
    contact)
        echo "fill none stroke $INK line $cx,$((cy - 7)) $cx,$((cy - 3))"
        echo "line $cx,$((cy - 3)) $((cx + 6)),$((cy + 5))"
        echo "line $cx,$((cy + 3)) $cx,$((cy + 7))"
        ;;
    circle)
        echo "fill white stroke $INK circle $cx,$cy $((cx + 13)),$cy"
        ;;
    esac
}

# thermo X1 Y1 X2 Y2 TX TY: a thermocouple whose two legs run from X1,Y1 and X2,Y2 (where its
# wires end) to the hot junction at TX,TY.
thermo() {
    echo "fill none stroke $INK line $1,$2 $5,$6"
    echo "stroke #c03030 line $3,$4 $5,$6"
    echo "fill $INK stroke $INK circle $5,$6 $5,$(($6 + 2))"
}

# coil CX CY XL: a relay coil with its mechanical link, dashed, to the contact's lever at XL.
coil() {
    local cx=$1 cy=$2 xl=$3 edge=$(($1 + 5))
    (($3 < $1)) && edge=$(($1 - 5))
    echo "fill white stroke $INK rectangle $((cx - 4)),$((cy - 8)) $((cx + 4)),$((cy + 8))"
    echo "line $((cx - 4)),$((cy + 8)) $((cx + 4)),$((cy - 8))"
    echo "push graphic-context fill none stroke $INK stroke-dasharray 2,2"
    echo "line $edge,$cy $xl,$cy pop graphic-context"
}

# render FILE W H DRAW TEXT TX TY: draws the primitives and an optional centred text.
render() {
    local file=$1 w=$2 h=$3 draw=$4 text=$5 tx=${6:-0} ty=${7:-0}
    local args=(-size "${w}x${h}" xc:none -strokewidth 1 -draw "$draw")
    if [[ -n $text ]]; then
        args+=(-font "$BOLD" -pointsize 8 -fill "$INK" -stroke none -gravity NorthWest
            -annotate "+${tx}+${ty}" "$text")
    fi
    convert "${args[@]}" "${STAMPLESS[@]}" "PNG32:$file.png"
    NAMES+=("$file")
}

# text_width TEXT: pixel width of TEXT in the label font.
text_width() {
    convert -font "$BOLD" -pointsize 8 label:"$1" -format '%w' info:
}

# centred_at NAME W H DRAW TEXT CX CY: renders with TEXT centred on CX,CY.
centred_at() {
    local width=0
    [[ -n $5 ]] && width=$(text_width "$5")
    render "$1" "$2" "$3" "$4" "$5" $(($6 - width / 2)) $(($7 - 6))
}

# A single input: four terminals on the right edge (wires end at X = 79, at the heights 19,
# 41, 63 and 85), the sensor left of them. Two-ended sensors sit between the middle terminals:
# terminal 2 to their upper end, terminal 3 to their lower end; a third wire joins the upper end
# from terminal 1, a fourth the lower end from terminal 4 (three- and four-wire connection).
# A source in a circle takes terminals 2 and 3 at its side, a third wire at its top.
# in1 NAME KIND WIRES TEXT
in1() {
    local name=$1 kind=$2 wires=$3 text=$4 draw="" i
    for i in 0 1 2 3; do
        draw+="$(terminal 79 $((14 + i * 22))) "
    done
    case $kind in
    circle)
        draw+="$(hline 79 30 41) $(hline 79 30 63) "
        ((wires >= 3)) && draw+="$(hline 79 30 19) $(vline 30 19 39) "
        draw+="$(symbol circle 30 52) "
        centred_at "$name" 92 105 "$draw" "$text" 30 52
        return
        ;;
    thermo | thermo_pt)
        draw+="$(hline 79 36 41) $(hline 79 36 63) $(thermo 36 41 36 63 20 52) "
        if [[ $kind == thermo_pt ]]; then
            # The cold-junction sensor between terminals 1 and 2.
            draw+="$(hline 79 56 19) $(vline 56 19 23) $(vline 56 37 41) $(dot 56 41) "
            draw+="$(symbol resistor 56 30) "
        fi
        ;;
    *)
        draw+="$(hline 79 30 41) $(vline 30 41 45) $(hline 79 30 63) $(vline 30 63 59) "
        if [[ $kind == poti ]]; then
            # The wiper from terminal 1, round the left of the sensor; a fourth wire joins the
            # lower end.
            draw+="$(hline 79 12 19) $(vline 12 19 52) $(hline 12 19 52) "
            draw+="fill $INK stroke $INK polygon 25,52 20,49 20,55 "
            ((wires >= 4)) && draw+="$(hline 79 30 85) $(vline 30 85 63) $(dot 30 63) "
            kind=resistor
        else
            ((wires >= 3)) && draw+="$(hline 79 30 19) $(vline 30 19 41) $(dot 30 41) "
            ((wires >= 4)) && draw+="$(hline 79 30 85) $(vline 30 85 63) $(dot 30 63) "
        fi
        draw+="$(symbol "$kind" 30 52) "
        ;;
    esac
    centred_at "$name" 92 105 "$draw" "$text" 30 97
}

# A quarter-height block: two terminals facing the body (wires end at their heights 13 and 34),
# the source or output beside them. quarter NAME SIDE KIND TEXT
quarter() {
    local name=$1 side=$2 kind=$3 text=$4 draw="" w tx wx cx dir
    if [[ $side == L ]]; then
        w=92 tx=79 wx=79 cx=26 dir=1
    else
        w=115 tx=2 wx=12 cx=88 dir=-1
    fi
    draw+="$(terminal "$tx" 8) $(terminal "$tx" 29) "
    case $kind in
    circle)
        draw+="$(hline "$wx" "$cx" 13) $(hline "$wx" "$cx" 34) $(symbol circle "$cx" 24) "
        centred_at "$name" "$w" 48 "$draw" "$text" "$cx" 24
        return
        ;;
    relay | contact)
        # The contact between the two terminals; a relay's coil beside it, linked to it.
        local pin=$((cx + 14 * dir))
        draw+="$(hline "$wx" "$pin" 13) $(vline "$pin" 13 17) "
        draw+="$(hline "$wx" "$pin" 34) $(vline "$pin" 34 31) $(symbol contact "$pin" 24) "
        [[ $kind == relay ]] && draw+="$(coil $((pin - 18 * dir)) 24 $((pin + 2))) "
        ;;
    esac
    render "$name" "$w" 48 "$draw" ""
}

# Device body: a housing of the colour given, terminal rows top and bottom, a front window.
device() {
    local name=$1 colour=$2 draw="" i
    draw+="fill $colour stroke $INK roundrectangle 4,10 124,134 6,6 "
    for i in 0 1 2 3 4 5; do
        draw+="$(terminal $((14 + i * 17)) 0) $(terminal $((14 + i * 17)) 133) "
    done
    draw+="fill #e9f2e0 stroke $INK roundrectangle 16,24 112,54 3,3 "
    draw+="fill #7ac943 stroke none circle 22,116 22,119 "
    render "$name" 129 144 "$draw" ""
}

# A strip of contacts: the rail connector and the bus terminals.
strip() {
    local name=$1 text=$2 count=$3 draw="fill #cfd6de stroke $INK rectangle 0,0 114,10 " i
    for ((i = 0; i < count; i++)); do
        draw+="fill #b08d3c stroke none rectangle $((6 + i * 12)),3 $((12 + i * 12)),7 "
    done
    local args=(-size 115x11 xc:none -strokewidth 1 -draw "$draw")
    if [[ -n $text ]]; then
        args+=(-font "$BOLD" -pointsize 7 -fill "$INK" -gravity East -annotate +3+0 "$text")
    fi
    convert "${args[@]}" "${STAMPLESS[@]}" "PNG32:$name.png"
    NAMES+=("$name")
}

NAMES=()

device DEVICE_GN '#4f8f3a'
device DEVICE_GR '#a9adb1'
device DEVICE_SW '#2b2b2b'

in1 IN1_CONTACT_L contact 2 ''
in1 IN1_CONTACT_SN_L contact 2 'SN'
in1 IN1_LOGIC_L circle 2 'LOG'
in1 IN1_LOGIC_TX_L circle 3 'LOG'
in1 IN1_MA_L circle 2 'mA'
in1 IN1_MA_TX_L circle 3 'mA'
in1 IN1_NAMUR_L circle 2 'NAM'
in1 IN1_NPN_L circle 3 'NPN'
in1 IN1_PNP_L circle 3 'PNP'
in1 IN1_POTI3_L poti 3 'POT'
in1 IN1_POTI4_L poti 4 'POT'
in1 IN1_RTD2_L resistor 2 'RTD'
in1 IN1_RTD3_L resistor 3 'RTD'
in1 IN1_RTD4_L resistor 4 'RTD'
in1 IN1_S0_L circle 2 'S0'
in1 IN1_SHUNT_L resistor 2 'SH'
in1 IN1_SN_L contact 2 'SN'
in1 IN1_TC_L thermo 2 'TC'
in1 IN1_TC_PT2_L thermo 2 'TC+Pt'
in1 IN1_TC_PT3_L thermo_pt 3 'TC+Pt'
in1 IN1_TX_L circle 2 'TX'
in1 IN1_V_L circle 2 'V'
in1 IN1_V_TX_L circle 3 'V'
in1 IN1_WID2_L resistor 2 'Ω'
in1 IN1_WID3_L resistor 3 'Ω'
in1 IN1_WID4_L resistor 4 'Ω'

for side in L R; do
    quarter "IN4_AC_$side" $side circle '~'
    quarter "IN4_CNT_$side" $side circle 'CNT'
    quarter "IN4_FRQ_$side" $side circle 'Hz'
    quarter "IN4_LOGIC_$side" $side circle 'LOG'
    quarter "IN4_MA-_$side" $side circle '-mA'
    quarter "IN4_MA_$side" $side circle 'mA'
    quarter "IN4_V_$side" $side circle 'V'
    quarter "OUT4_FRQ_$side" $side circle 'Hz'
    quarter "OUT4_LOGIC_$side" $side circle 'LOG'
    quarter "OUT4_PULSE_$side" $side circle 'PLS'
    quarter "OUT4_PWM_$side" $side circle 'PWM'
    quarter "OUT4_RELAY_$side" $side relay ''
    quarter "OUT4_SCHALT_$side" $side contact ''
done
quarter OUT4_SPG_R R circle 'V'
quarter OUT4_STROM_R R circle 'mA'
quarter POWER R circle 'DC'

strip INRAIL '' 9
strip MODBUS 'MODBUS' 3
convert -size 82x1 'pattern:gray50' -fill '#8a8a8a' -opaque black -transparent white \
    "${STAMPLESS[@]}" PNG32:TRENNLINIE.png
NAMES+=(TRENNLINIE)

{
    echo '<!DOCTYPE RCC>'
    echo '<RCC version="1.0">'
    echo '    <qresource prefix="/wiring">'
    for name in "${NAMES[@]}"; do
        echo "        <file alias=\"$name\">$name.png</file>"
    done
    echo '    </qresource>'
    echo '</RCC>'
} >wiring.qrc
