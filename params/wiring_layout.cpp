#include "params/wiring_layout.h"

namespace {

// Terminal centres inside the pictures: a single input's four on its right edge, a quarter
// block's two on the edge that faces the body.
constexpr std::array<int, 4> kSingleTerminalY = {19, 41, 63, 85};
constexpr std::array<int, 2> kQuarterTerminalY = {13, 34};
constexpr int kLeftNumberX = 97;   // between x 92 (left pictures) and the body's housing
constexpr int kRightNumberX = 229; // between the body's housing and x 236 (right pictures)

bool EndsWith(const std::string& text, const char* end) {
    const std::string tail(end);
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Terminals are numbered where they face the body: a left picture on a left place, a right
// one (the supply is drawn for the right) on a right place.
int TerminalCount(int place, const std::string& picture) {
    const bool quarter = picture.rfind("IN4_", 0) == 0 || picture.rfind("OUT4_", 0) == 0;
    if (place == 1)
        return picture.rfind("IN1_", 0) == 0 ? 4 : 0;
    if (place <= 3)
        return quarter && EndsWith(picture, "_L") ? 2 : 0;
    return (quarter && EndsWith(picture, "_R")) || picture == "POWER" ? 2 : 0;
}

} // namespace

const std::array<TWiringRect, kWiringPlaces>& WiringPlaceRects() {
    static const std::array<TWiringRect, kWiringPlaces> rects = {{
        {99, 0, 129, 144},
        {0, 14, 92, 105},
        {0, 14, 92, 48},
        {0, 71, 92, 48},
        {236, 14, 115, 48},
        {236, 71, 115, 48},
        {106, 149, 115, 11},
        {14, 67, 82, 1},
        {232, 67, 82, 1},
    }};
    return rects;
}

std::vector<TTerminalMark> WiringTerminalMarks(const TWiringPictures& pictures) {
    std::vector<TTerminalMark> marks;
    for (int place = 1; place <= 5; ++place) {
        const int count = TerminalCount(place, pictures.Pictures[static_cast<size_t>(place)]);
        const TWiringRect& rect = WiringPlaceRects()[static_cast<size_t>(place)];
        const bool right = place >= 4;
        const int first = right ? 5 + (place - 4) * 2 : (place == 1 ? 1 : 1 + (place - 2) * 2);
        for (int i = 0; i < count; ++i) {
            const int y = count == 4 ? kSingleTerminalY[static_cast<size_t>(i)]
                                     : kQuarterTerminalY[static_cast<size_t>(i)];
            marks.push_back({first + i, right ? kRightNumberX : kLeftNumberX, rect.Top + y});
        }
    }
    return marks;
}
