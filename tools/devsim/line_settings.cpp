/*
 * Maps bus register values to line settings and back, and compares a device's settings with what a
 * terminal shows. It also works out how long characters take on a line. ParityCarriedBy probes a
 * terminal for the parity flags it keeps, and its result feeds ViewOfTerminal. Hears compares that
 * view with each device's TSimLine. WireMs and AnswerArrivesMs give the timings for pacing
 * answers.
 */
#include "line_settings.h"

#include <array>
#include <termios.h>

namespace {

// A value's position in each list is its register value, so reordering either list changes what
// stored indexes mean.
constexpr std::array<int, 10> Rates{300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

struct TFraming {
    const char* text;
    char parity;
    int stopBits;
};
constexpr std::array<TFraming, 4> Framings{
    {{"8E1", 'E', 1}, {"8O1", 'O', 1}, {"8N2", 'N', 2}, {"8N1", 'N', 1}}};

int BaudOfSpeed(speed_t speed) {
    const std::pair<speed_t, int> speeds[] = {
        {B300, 300},   {B600, 600},     {B1200, 1200},   {B2400, 2400},   {B4800, 4800},
        {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    for (const auto& [value, baud] : speeds)
        if (value == speed)
            return baud;
    // A speed that is not in the table gives 0, which matches no rate that LineOfRegisters
    // returns.
    return 0;
}

} // namespace

std::string TSimLine::Text() const {
    return std::to_string(baud) + " 8" + parity + std::to_string(stopBits);
}

TSimLine LineOfRegisters(uint16_t rateIndex, uint16_t framingIndex) {
    const TFraming& framing = framingIndex < Framings.size() ? Framings[framingIndex] : Framings[0];
    return {rateIndex < Rates.size() ? Rates[rateIndex] : 19200, framing.parity, framing.stopBits};
}

bool RateIndexOf(int baud, uint16_t& index) {
    for (size_t i = 0; i < Rates.size(); ++i)
        if (Rates[i] == baud) {
            index = static_cast<uint16_t>(i);
            return true;
        }
    return false;
}

bool FramingIndexOf(const std::string& text, uint16_t& index) {
    for (size_t i = 0; i < Framings.size(); ++i)
        if (text == Framings[i].text) {
            index = static_cast<uint16_t>(i);
            return true;
        }
    return false;
}

bool Hears(const TSimLine& line, const TLineView& view) {
    if (line.baud != view.baud || line.stopBits != view.stopBits)
        return false;
    const bool enabled = line.parity != 'N';
    // Parity is compared only in the parts the terminal keeps; with both flags dropped, only rate
    // and stop bits count.
    if (view.carriesParityEnable && enabled != view.parityEnabled)
        return false;
    // Without the enable flag an odd flag still tells odd from even (or none).
    return !view.carriesParityOdd || (line.parity == 'O') == view.parityOdd;
}

TLineView ViewOfTerminal(int fd, const TLineView& carries) {
    TLineView view = carries;
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return view;
    view.baud = BaudOfSpeed(cfgetospeed(&settings));
    view.stopBits = (settings.c_cflag & CSTOPB) ? 2 : 1;
    view.parityEnabled = (settings.c_cflag & PARENB) != 0;
    view.parityOdd = (settings.c_cflag & PARODD) != 0;
    return view;
}

TLineView ParityCarriedBy(int fd) {
    TLineView carries;
    termios saved{};
    if (tcgetattr(fd, &saved) != 0)
        return carries;
    termios trial = saved;
    // The trial sets both parity flags, and reading them back shows which ones the terminal kept.
    trial.c_cflag |= PARENB | PARODD;
    // A terminal that drops a flag may report the attempt as failed although it took the rest.
    tcsetattr(fd, TCSANOW, &trial);
    termios result{};
    if (tcgetattr(fd, &result) == 0) {
        carries.carriesParityEnable = (result.c_cflag & PARENB) != 0;
        carries.carriesParityOdd = (result.c_cflag & PARODD) != 0;
    }
    tcsetattr(fd, TCSANOW, &saved);
    return carries;
}

double WireMs(const TSimLine& line, int bytes) {
    // At 19200 8E1 a character is 11 bits, so 8 bytes take 1000*11*8/19200 ≈ 4.58 ms.
    const int bits = 1 + 8 + (line.parity == 'N' ? 0 : 1) + line.stopBits;
    return line.baud > 0 ? 1000.0 * bits * bytes / line.baud : 0.0;
}

double AnswerArrivesMs(const TSimLine& line, int requestBytes, int answerBytes, int delayMs) {
    // At 9600 8N1 (10 bits), with an 8-byte request, a 7-byte answer and delay 0, this gives 8.33
    // + 3.65 + 0 + 7.29 ≈ 19.27 ms.
    return WireMs(line, requestBytes) + WireMs(line, 1) * 3.5 + delayMs + WireMs(line, answerBytes);
}
