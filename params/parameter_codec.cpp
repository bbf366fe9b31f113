/*
 * Converts parameter values between the big-endian byte stream of device registers and the value
 * texts used in SQL. ParamTypeOf maps a type column to the type table. TypeWidth gives the byte
 * count for that type. Decoding takes that many bytes at an offset and renders them as IntValue,
 * UIntValue or FloatValue plus SQL text. Encoding writes a text back into as many bytes.
 * IsEncodableValue tells whether encoding would carry a text as it stands, or would fall back to 0
 * or to a text nobody chose.
 */
#include "params/parameter_codec.h"

#include "params/decimal_text.h"
#include "params/sql_text.h"
#include "params/text_util.h"

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace {

// The first byte is the most significant, so {0x12, 0x34} gives 0x1234. Only the last four bytes
// survive the shifts.
uint32_t BigEndian(std::span<const uint8_t> bytes) {
    uint32_t value = 0;
    for (uint8_t byte : bytes)
        value = (value << 8) | byte;
    return value;
}

void PutBigEndian(uint32_t value, std::span<uint8_t> bytes) {
    // The span is filled from its last byte backwards, so 0x1234 into two bytes gives {0x12,
    // 0x34}. Bits beyond the span's size are dropped.
    for (size_t i = bytes.size(); i-- > 0;) {
        bytes[i] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

int AsciiLength(TParamType type) {
    // Any type other than ASCII16 gives 24; callers pass only the two text types.
    return type == ptASCII16 ? 16 : 24;
}

// Device texts: 0xFF (erased memory) and control bytes read as blanks, so the trimmed text is
// printable and never carries a byte that would cut an SQL statement short.
std::string AsciiText(std::span<const uint8_t> bytes) {
    std::string latin1;
    for (uint8_t byte : bytes) {
        const bool blank =
            byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F) || byte == 0xFF;
        latin1 += blank ? ' ' : static_cast<char>(byte);
    }
    // Blanks at both ends are trimmed away, the Latin-1 bytes are converted to UTF-8, and the text
    // is quoted as an SQL literal.
    return QuoteSqlText(Latin1ToUtf8(TrimText(latin1)));
}

void DecodeNumber(TParamType type, uint32_t raw, TArrResult& result) {
    switch (type) {
    case ptINT16:
        // The cast restores the sign of two bytes: raw 0xFFFF gives -1.
        result.IntValue = static_cast<int16_t>(raw);
        result.Text = std::to_string(result.IntValue);
        break;
    case ptINT32:
        result.IntValue = static_cast<int32_t>(raw);
        result.Text = std::to_string(result.IntValue);
        break;
    case ptUINT32:
        result.UIntValue = raw;
        result.Text = std::to_string(result.UIntValue);
        break;
    case ptFLOAT:
        // The four bytes are reinterpreted as an IEEE single, not converted as an integer.
        result.FloatValue = std::bit_cast<float>(raw);
        result.Text = FormatFloatText(result.FloatValue);
        break;
    default: // UINT16 and the option-list types
        // No sign is applied here, so 0xFFFF gives 65535.
        result.IntValue = static_cast<int32_t>(raw);
        result.Text = std::to_string(result.IntValue);
        break;
    }
}

// The integer of a value text inside [low, high], 0 for any other text.
int64_t IntegerInRange(std::string_view text, int64_t low, int64_t high) {
    const auto value = ParseIntegerText(text);
    // Out-of-range values become 0 rather than the nearest limit: "70000" for INT16 encodes as 0.
    return (value && *value >= low && *value <= high) ? *value : 0;
}

float SingleOf(double value) {
    // At and above this magnitude a signed infinity is returned. Converting a double outside
    // float's range to float would be undefined.
    constexpr double limit = 3.4028235677973366e38; // first value that rounds to infinity
    if (std::fabs(value) >= limit)
        return value > 0 ? std::numeric_limits<float>::infinity()
                         : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

void EncodeAscii(std::string_view text, std::span<uint8_t> destination) {
    const std::u32string points = Utf8ToCodePoints(text);
    // Positions past the text are padded with spaces, and a longer text is cut to the
    // destination's size: "AB" in 16 bytes gives 'A', 'B' and 14 spaces. Code points of 0x100 and
    // above become '?'.
    for (size_t i = 0; i < destination.size(); ++i) {
        uint8_t byte = 0x20;
        if (i < points.size())
            byte = points[i] < 0x100 ? static_cast<uint8_t>(points[i]) : '?';
        destination[i] = byte;
    }
}

uint32_t EncodedNumber(TParamType type, std::string_view text, int byteCount) {
    switch (type) {
    case ptINT16:
        // Negative values wrap to their two's-complement form: -1 becomes 0xFFFF, written as FF
        // FF.
        return static_cast<uint16_t>(IntegerInRange(text, -32768, 32767));
    case ptUINT16:
        return static_cast<uint32_t>(IntegerInRange(text, 0, 65535));
    case ptINT32:
        return static_cast<uint32_t>(IntegerInRange(text, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
    case ptUINT32: // a 64-bit integer of which the low 32 bits are sent
        // "4294967296" passes the range test, and the mask then sends 0.
        return static_cast<uint32_t>(IntegerInRange(text, 0, std::numeric_limits<int64_t>::max()) &
                                     0xFFFFFFFF);
    case ptFLOAT:
        // A text that is no number goes through ParseDecimalText, and whatever it returns is
        // narrowed by SingleOf.
        return std::bit_cast<uint32_t>(SingleOf(ParseDecimalText(text)));
    default: // option-list types
        // A one-byte option list accepts 0..255 and any other byte count accepts 0..65535; other
        // values encode as 0.
        return static_cast<uint32_t>(IntegerInRange(text, 0, byteCount == 1 ? 255 : 65535));
    }
}

// The integers a type's registers hold as they stand.
std::pair<int64_t, int64_t> IntegerRange(TParamType type, int byteCount) {
    switch (type) {
    case ptINT16:
        return {-32768, 32767};
    case ptUINT16:
        return {0, 65535};
    case ptINT32:
        return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    case ptUINT32:
        return {0, std::numeric_limits<uint32_t>::max()};
    default: // option-list types
        return {0, byteCount == 1 ? 255 : 65535};
    }
}

} // namespace

bool IsEncodableValue(std::string_view typeName, std::string_view valueText, int byteCount) {
    const TParamType type = ParamTypeOf(typeName);
    switch (type) {
    case ptUnknown:
        return false;
    case ptASCII16:
    case ptASCII24:
        // Any text is accepted except the trimmed read-failure text.
        return TrimText(valueText) != kReadFailureText;
    case ptFLOAT: {
        const auto value = TryParseDecimalText(valueText);
        // The text must parse, and it must stay finite in single precision: "1e39" becomes
        // infinity and is rejected.
        return value && std::isfinite(SingleOf(*value));
    }
    default: {
        const auto value = ParseIntegerText(valueText);
        const auto [low, high] = IntegerRange(type, byteCount);
        return value && *value >= low && *value <= high;
    }
    }
}

TParamType ParamTypeOf(std::string_view typeName) {
    // The prefixes are tested before the table, so any "SELECT_..." or "BINARY_..." name maps to
    // its list type. The table match is exact, so "int16" gives ptUnknown.
    const std::string name = TrimText(typeName);
    if (name.starts_with("SELECT_"))
        return ptSELECT;
    if (name.starts_with("BINARY_"))
        return ptBINARY;
    static constexpr std::pair<std::string_view, TParamType> table[] = {
        {"INT16", ptINT16}, {"UINT16", ptUINT16},   {"INT32", ptINT32},    {"UINT32", ptUINT32},
        {"FLOAT", ptFLOAT}, {"ASCII16", ptASCII16}, {"ASCII24", ptASCII24}};
    for (const auto& [text, type] : table) {
        if (name == text)
            return type;
    }
    return ptUnknown;
}

bool IsOptionListType(TParamType type) {
    return type == ptSELECT || type == ptBINARY;
}

int TypeWidth(TParamType type, int byteCount) {
    switch (type) {
    case ptINT16:
    case ptUINT16:
        return 2;
    case ptINT32:
    case ptUINT32:
    case ptFLOAT:
        return 4;
    case ptASCII16:
    case ptASCII24:
        return AsciiLength(type);
    case ptSELECT:
    case ptBINARY:
        return byteCount == 1 ? 1 : 2;
    // Unknown types have width 0, which EncodeParameterValue treats as "no encoding".
    default:
        return 0;
    }
}

bool DecodeStreamValue(std::string_view typeName, std::span<const uint8_t> stream, int offset,
                       int byteCount, TArrResult& result) {
    const TParamType type = ParamTypeOf(typeName);
    // Unknown types decode to an empty SQL literal without any bounds check.
    if (type == ptUnknown) {
        result.Text = "''";
        return true;
    }
    const int width = TypeWidth(type, byteCount);
    // The sum is formed in size_t so a large offset cannot overflow int. With a 10-byte stream,
    // INT32 at offset 8 needs 12 bytes and fails.
    if (offset < 0 || static_cast<size_t>(offset) + static_cast<size_t>(width) > stream.size()) {
        SetResultError(result);
        return false;
    }
    const auto bytes = stream.subspan(static_cast<size_t>(offset), static_cast<size_t>(width));
    if (type == ptASCII16 || type == ptASCII24)
        result.Text = AsciiText(bytes);
    else
        DecodeNumber(type, BigEndian(bytes), result);
    return true;
}

int EncodeParameterValue(std::string_view typeName, std::string_view valueText, int byteCount,
                         std::span<uint8_t> destination) {
    const TParamType type = ParamTypeOf(typeName);
    const int width = TypeWidth(type, byteCount);
    // Nothing is written for unknown types or for a destination that is too short.
    if (width == 0 || destination.size() < static_cast<size_t>(width))
        return 0;
    // Only the first width bytes are touched; the rest of destination is left as it was.
    const auto target = destination.first(static_cast<size_t>(width));
    if (type == ptASCII16 || type == ptASCII24)
        EncodeAscii(valueText, target);
    else
        PutBigEndian(EncodedNumber(type, valueText, byteCount), target);
    return width;
}
