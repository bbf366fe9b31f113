#pragma once

#include "params/wiring_rules.h"

#include <array>
#include <vector>

// Where the wiring panel (351 x 160 pixels) shows its places, and the terminal numbers beside
// the pictures. The window and the composed picture of the service report share them.

struct TWiringRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

inline constexpr int kWiringPanelWidth = 351;
inline constexpr int kWiringPanelHeight = 160;

// Place 0 the device body, 1 the single left terminal block, 2 to 5 the quarter-height blocks
// (left upper, left lower, right upper, right lower), 6 the rail connector, 7 and 8 the
// separator lines.
const std::array<TWiringRect, kWiringPlaces>& WiringPlaceRects();

// The device's name lies on the body.
inline constexpr TWiringRect kWiringDeviceLabel{99, 62, 129, 15};

// A terminal number and the centre of the place it is written at (in the gap between a
// terminal picture and the device body, level with its terminal).
struct TTerminalMark {
    int Number = 0;
    int X = 0;
    int Y = 0;
};

// Terminals are numbered by place, so each number names one terminal of the device whatever its
// configuration: the left side from 1 to 4 top down (the single block's four, or two for each
// quarter block), the right side from 5 to 8. Only pictures with screw terminals facing the
// body get numbers: a single input has four, a quarter block two; strips and lines have none.
std::vector<TTerminalMark> WiringTerminalMarks(const TWiringPictures& pictures);
