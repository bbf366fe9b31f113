#pragma once

#include <QString>

// One line setting of a serial way: indices into the rate and framing lists of the settings
// dialog (see modbus_setting.h).
struct TLineSetting {
    int BaudIndex = 6;
    int FramingIndex = 0;
    bool operator==(const TLineSetting&) const = default;
};

// The service interface's fixed line: 9600 baud, 8E1.
constexpr TLineSetting ServiceLine{5, 0};

// "19200 8E1"
QString LineSettingText(const TLineSetting& line);
// Bits on the line per character: start, eight data bits, parity, stop bits.
int BitsPerCharacter(const TLineSetting& line);

// The time an answer to a probe may take to begin once the request has left the line (as the
// serial port counts its time-out): the silence a device keeps before it answers (3.5
// characters) and the answer's first character at the line's character time, plus the device's
// response delay and a margin for the operating system and the serial adapter (whose latency
// timers hold back received bytes). 23 ms at 19200 8E1, 26 ms at 9600.
int ProbeTimeoutMs(const TLineSetting& line, int responseDelayMs = 0);
constexpr int ProbeMarginMs = 20;
// Over TCP no line tells the time: a gateway's own serial line lies behind it.
constexpr int TcpProbeTimeoutMs = 100;
