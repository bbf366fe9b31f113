/*
 * Derives a serial line setting's text, character length and probe time-out from the rate and
 * framing lists.
 */
#include "devcomm/line_setting.h"

#include "devcomm/modbus_setting.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

QString LineSettingText(const TLineSetting& line) {
    const TFraming framing = FramingOf(line.FramingIndex);
    const QString status = QString::fromLatin1(framing.StatusText); // "8 Even 1"
    // "8 Even 1" splits into three words and keeps the parity's first letter: indices 6 and 0 give
    // "19200 8E1".
    const QStringList parts = status.split(QLatin1Char(' '));
    return QString::number(BaudRateValue(line.BaudIndex)) + QLatin1Char(' ') + parts.value(0) +
           parts.value(1).left(1) + parts.value(2);
}

int BitsPerCharacter(const TLineSetting& line) {
    const TFraming framing = FramingOf(line.FramingIndex);
    return 1 + 8 + (framing.Parity == spNone ? 0 : 1) + (framing.StopBits == sb2 ? 2 : 1);
}

int ProbeTimeoutMs(const TLineSetting& line, int responseDelayMs) {
    constexpr double Characters = 3.5 + 1;
    const double lineMs =
        Characters * BitsPerCharacter(line) * 1000.0 / BaudRateValue(line.BaudIndex);
    // At 19200 8E1, 4.5 characters of 11 bits take 2.58 ms, ceiled to 3, plus the 20 ms margin
    // gives 23; a negative delay counts as 0.
    return static_cast<int>(std::ceil(lineMs)) + std::max(responseDelayMs, 0) + ProbeMarginMs;
}
