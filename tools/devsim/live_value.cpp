/*
 * Builds a simulated register value from a live description and writes it into a TRegisterImage at
 * time t. The constructor picks a kind and its numbers from the first word, or reads a list of
 * status comparisons. Apply writes the kind's value on each call, turning engineering values into
 * raw ones with offset and factor. Status bits compare a primary value given by the caller with
 * thresholds read from the image itself.
 */
#include "live_value.h"

#include "sim_value_encoder.h"

#include <cmath>
#include <numbers>
#include <sstream>

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

} // namespace

TLiveValue::TLiveValue(int modreg, int regcnt, std::string type, const std::string& live,
                       const std::string& offsetText, const std::string& factorText)
    : address(static_cast<uint16_t>(modreg - 40001)), type(std::move(type)) {
    (void)regcnt;
    offset = TSimValueEncoder::ParseDecimal(offsetText);
    factor = factorText.empty() ? 1 : TSimValueEncoder::ParseDecimal(factorText);
    // A zero or empty factor becomes 1, which keeps the division in WriteEngineering finite.
    if (factor == 0)
        factor = 1;

    std::istringstream words(live);
    std::string word;
    words >> word;
    if (word == "above" || word == "below") {
        kind = Status;
        // Each ';' clause reads a direction, a mask and a threshold register, optionally followed
        // by "when REGISTER MASK". A clause lacking the first three is dropped. "above 4 40101
        // when 40050 1" sets mask 4 when the primary exceeds the float at 40101 and bit 1 of 40050
        // is set.
        for (const std::string& clause : Split(live, ';')) {
            std::istringstream in(clause);
            std::string direction;
            unsigned mask = 0;
            TCompare compare;
            if (!(in >> direction >> mask >> compare.modreg))
                continue;
            compare.above = direction == "above";
            compare.mask = static_cast<uint16_t>(mask);
            std::string when;
            unsigned whenMask = 0;
            if (in >> when && when == "when" && in >> compare.whenModreg >> whenMask)
                compare.whenMask = static_cast<uint16_t>(whenMask);
            else
                compare.whenModreg = 0;
            compares.push_back(compare);
        }
        return;
    }
    kind = word == "sine"    ? Sine
           : word == "walk"  ? Walk
           : word == "count" ? Count
           : word == "cycle" ? Cycle
                             : Fixed;
    for (double arg; words >> arg;)
        args.push_back(arg);
    // Sine needs a minimum, a maximum and a period, Walk and Count need two numbers, and Cycle
    // needs one, since kind == Cycle converts to 1, or 0 for Fixed. With too few numbers the kind
    // falls back to Fixed, so the code below indexes args unchecked.
    const size_t needed = kind == Sine ? 3 : kind == Walk || kind == Count ? 2 : kind == Cycle;
    if (args.size() < needed)
        kind = Fixed;
}

double TLiveValue::EngineeringValue(double t) const {
    if (kind == Sine) {
        const double middle = (args[0] + args[1]) / 2;
        const double amplitude = (args[1] - args[0]) / 2;
        // Swings between args[0] and args[1] with period args[2]; "sine 10 30 60" gives 20 at t 0
        // and 30 at t 15.
        return middle + amplitude * std::sin(2 * std::numbers::pi * t / args[2]);
    }
    if (kind == Walk) // two incommensurate waves look like a value that wanders
        return args[0] + args[1] * (0.6 * std::sin(t / 7.3) + 0.4 * std::sin(t / 2.1));
    return 0;
}

void TLiveValue::Apply(double t, double primary, TRegisterImage& image) const {
    switch (kind) {
    case Sine:
    case Walk:
        WriteEngineering(EngineeringValue(t), image);
        break;
    case Count:
        WriteRaw(static_cast<int64_t>(args[0] + std::floor(args[1] * t)), image);
        break;
    case Cycle:
        // Steps from 0 to 15, moving on once every args[0] units of t, then starts over.
        WriteRaw(static_cast<int64_t>(std::floor(t / args[0])) % 16, image);
        break;
    case Status:
        WriteRaw(StatusBits(primary, image), image);
        break;
    case Fixed:
        break;
    }
}

void TLiveValue::WriteEngineering(double value, TRegisterImage& image) const {
    // Inverts engineering = (raw + offset) * factor; with factor 0.1 and offset 0, 23.4 becomes
    // raw 234.
    const double raw = value / factor - offset;
    if (type == "FLOAT")
        image.SetFloat(address, static_cast<float>(raw));
    else
        WriteRaw(std::llround(raw), image);
}

void TLiveValue::WriteRaw(int64_t raw, TRegisterImage& image) const {
    if (type == "FLOAT")
        image.SetFloat(address, static_cast<float>(raw));
    else if (type == "INT32" || type == "UINT32")
        image.SetUInt32(address, static_cast<uint32_t>(raw));
    else
        image.Set(address, static_cast<uint16_t>(raw));
}

uint16_t TLiveValue::StatusBits(double primary, const TRegisterImage& image) const {
    uint16_t bits = 0;
    for (const TCompare& compare : compares) {
        if (compare.whenModreg != 0 &&
            (image.Get(static_cast<uint16_t>(compare.whenModreg - 40001)) & compare.whenMask) == 0)
            continue;
        const double threshold = image.GetFloat(static_cast<uint16_t>(compare.modreg - 40001));
        if (compare.above ? primary > threshold : primary < threshold)
            bits |= compare.mask;
    }
    return bits;
}
