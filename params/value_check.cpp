/*
 * Decides whether a typed or imported value may be stored in a parameter row exactly as given.
 * CheckParameterValue picks an integer, decimal, text or option check from the row's type. The
 * numeric and text checks run the grid's CheckEditedValue and turn any correction it would make
 * into a refusal that carries the limit. Accepted integers and option values are stored as
 * std::to_string renders the parsed number, decimals trimmed, and texts unchanged.
 */
#include "params/value_check.h"

#include "params/decimal_text.h"
#include "params/grid_rules.h"
#include "params/parameter_codec.h"
#include "params/text_util.h"

namespace {

TValueVerdict Refused(TValueProblem problem, std::string limit = {}) {
    return {problem, {}, std::move(limit)};
}

// The grid's limit check: a corrected value names the limit it was corrected to.
TValueVerdict CheckLimits(const TParameterRow& row, const std::string& value, double number) {
    // Corrected means the grid would change the value, and its Value is then the limit it clamped
    // to.
    const TValueCheck check = CheckEditedValue(row.type, row.min, row.max, value);
    if (!check.Corrected)
        return {vpNone, value, {}};
    const double limit = ParseDecimalText(check.Value);
    // Comparing that limit with the number gives the side: for 120 corrected to "100", 100 < 120
    // gives vpAboveMax with Limit "100".
    return Refused(limit < number ? vpAboveMax : vpBelowMin, check.Value);
}

TValueVerdict CheckInteger(const TParameterRow& row, std::string_view value) {
    const auto number = ParseIntegerText(value);
    if (!number)
        return Refused(vpNotOfType);
    // The parsed number, not the typed text, is both checked and stored, so any form
    // ParseIntegerText accepts ends up in plain decimal.
    return CheckLimits(row, std::to_string(*number), static_cast<double>(*number));
}

TValueVerdict CheckFloat(const TParameterRow& row, std::string_view value) {
    const std::string text = TrimText(value);
    const auto number = TryParseDecimalText(text);
    if (!number)
        return Refused(vpNotOfType);
    return CheckLimits(row, text, *number);
}

// Device texts are one Latin-1 byte per character; control characters and 0xFF (which the device
// reads back as a blank) would not come back as written.
TValueVerdict CheckText(const TParameterRow& row, std::string_view value) {
    // Decoding to code points makes a multi-byte UTF-8 character one character here, so it is
    // tested as a Latin-1 value.
    for (char32_t c : Utf8ToCodePoints(value)) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c >= 0xFF)
            return Refused(vpBadCharacter);
    }
    const TValueCheck check = CheckEditedValue(row.type, row.min, row.max, value);
    // For texts a correction means shortening, so the character count of the corrected text is the
    // capacity reported.
    if (check.Corrected)
        return Refused(vpTooLong, std::to_string(Utf8CharacterCount(check.Value)));
    return {vpNone, std::string(value), {}};
}

TValueVerdict CheckOption(const TParameterRow& row, std::string_view value, TOptionCatalog& options,
                          bool bits) {
    const auto number = ParseIntegerText(value);
    // Options are limited to 16 bits, the same bits the bit-set branch walks; negative or larger
    // numbers are not of the type.
    if (!number || *number < 0 || *number > 0xFFFF)
        return Refused(vpNotOfType);
    const std::string title = TrimText(row.type);
    if (!bits) {
        if (!options.FindOption(title, static_cast<int32_t>(*number)))
            return Refused(vpNotOption);
    } else {
        // Each set bit must be an option value in its own right: 5 needs options 1 and 4, and 0
        // passes with no bit to check.
        for (int bit = 0; bit < 16; ++bit) {
            const int32_t mask = 1 << bit;
            if ((*number & mask) != 0 && !options.FindOption(title, mask))
                return Refused(vpNotOption);
        }
    }
    return {vpNone, std::to_string(*number), {}};
}

} // namespace

TValueVerdict CheckParameterValue(const TParameterRow& row, std::string_view value,
                                  TOptionCatalog& options) {
    switch (ParamTypeOf(row.type)) {
    case ptINT16:
    case ptUINT16:
    case ptINT32:
    case ptUINT32:
        return CheckInteger(row, value);
    case ptFLOAT:
        return CheckFloat(row, value);
    case ptASCII16:
    case ptASCII24:
        return CheckText(row, value);
    case ptSELECT:
        return CheckOption(row, value, options, false);
    case ptBINARY:
        return CheckOption(row, value, options, true);
    default:
        // Types outside the type table are never encoded, so nothing of them reaches a device.
        return {vpNone, std::string(value), {}};
    }
}
