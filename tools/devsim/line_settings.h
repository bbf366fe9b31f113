#pragma once

#include <cstdint>
#include <string>

// The line settings a simulated device listens at: rate, parity and stop bits (always eight
// data bits). A device hears a request only when the master's line runs at its settings; at any
// other setting a real receiver sees nothing but framing errors.
struct TSimLine {
    int baud = 19200;
    char parity = 'E'; // 'E', 'O' or 'N'
    int stopBits = 1;

    bool operator==(const TSimLine&) const = default;
    // "19200 8E1"
    std::string Text() const;
};

// Milliseconds that bytes characters take on line (a start bit, eight data bits, the parity bit
// unless 'N', the stop bits).
double WireMs(const TSimLine& line, int bytes);
// When an answer of answerBytes to a request of requestBytes has fully arrived at the master,
// counted from the moment the master wrote the request (a pseudo-terminal delivers it at once):
// the request's characters cross the line, the receiver knows the request has ended after 3.5
// characters of silence, the device waits its response delay, then the answer's characters
// cross the line.
double AnswerArrivesMs(const TSimLine& line, int requestBytes, int answerBytes, int delayMs);

// The settings held in a device's bus registers: the index into the rate list (300 ... 115200;
// anything else is 19200) and into the framing list (0 8E1, 1 8O1, 2 8N2, 3 8N1; anything else
// 8E1).
TSimLine LineOfRegisters(uint16_t rateIndex, uint16_t framingIndex);
// The register values of a rate and a framing text ("8E1"); false when the list lacks them.
bool RateIndexOf(int baud, uint16_t& index);
bool FramingIndexOf(const std::string& text, uint16_t& index);

// What the master's side of a line shows of its settings. A pseudo-terminal keeps the rate and
// the stop bits but drops the parity-enable flag (and on some systems the odd flag), so the
// view says which parts of the parity it carries; the parts it does not carry match anything.
struct TLineView {
    int baud = 0;
    int stopBits = 1;
    bool parityEnabled = false;
    bool parityOdd = false;
    bool carriesParityEnable = true;
    bool carriesParityOdd = true;
};

// True when a device at line would understand a master whose line shows view.
bool Hears(const TSimLine& line, const TLineView& view);

// The view of the terminal behind fd; carries tells which parity flags survive there.
TLineView ViewOfTerminal(int fd, const TLineView& carries);
// Finds out which parity flags the terminal behind fd keeps, leaving its settings as they were.
TLineView ParityCarriedBy(int fd);
