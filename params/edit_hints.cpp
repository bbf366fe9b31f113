/*
 * Builds the grid's hint and status texts from a row's type, limits and access by filling the "%s"
 * places of the TRuleTexts patterns. RowRulesText and CorrectionText both reuse LimitText, and the
 * firmware register gets a display of its own.
 */
#include "params/edit_hints.h"

#include "params/decimal_text.h"
#include "params/grid_rules.h"
#include "params/text_util.h"

#include <cstdio>

#include <initializer_list>
#include <vector>

namespace {

// Places are filled left to right and the search resumes after the inserted text, so a "%s" inside
// a value stays literal; surplus values are dropped and unfilled places stay "%s".
std::string Fill(std::string pattern, std::initializer_list<std::string_view> values) {
    size_t from = 0;
    for (std::string_view value : values) {
        const size_t at = pattern.find("%s", from);
        if (at == std::string::npos)
            break;
        pattern.replace(at, 2, value);
        from = at + value.size();
    }
    return pattern;
}

// Empty parts are skipped, so a missing limit or factory setting leaves no stray "; ".
std::string Join(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (part.empty())
            continue;
        if (!text.empty())
            text += "; ";
        text += part;
    }
    return text;
}

bool IsNumberType(const std::string& type) {
    return type == "INT16" || type == "INT32" || type == "UINT16" || type == "UINT32" ||
           type == "FLOAT";
}

} // namespace

std::string LimitText(const TParameterRow& row, const TRuleTexts& texts) {
    const std::string type = TrimText(row.type);
    // Takes up to three characters after "ASCII" as the length, so "ASCII16" gives "16"; a bare
    // "ASCII" falls through and, being no number type, gives empty text.
    if (type.starts_with("ASCII") && type.size() > 5)
        return Fill(texts.Length, {type.substr(5, 3)});
    if (!IsNumberType(type))
        return {};
    const std::string low = TrimText(row.min);
    const std::string high = TrimText(row.max);
    if (!low.empty() && !high.empty())
        return Fill(texts.Range, {low, high});
    if (!low.empty())
        return Fill(texts.From, {low});
    if (!high.empty())
        return Fill(texts.UpTo, {high});
    return {};
}

std::string RowRulesText(const TParameterRow& row, const TRuleTexts& texts,
                         std::string_view factoryShown) {
    // Bit 2 of access means writable (access 2 or 3); limits are shown only for writable rows, the
    // factory setting whenever it is not blank.
    const bool writable = (row.access & 2) == 2;
    const std::string factory(TrimText(factoryShown));
    const std::string how = !writable                ? texts.ReadOnly
                            : IsSelectType(row.type) ? texts.Choice
                                                     : texts.Edit;
    return Join({writable ? LimitText(row, texts) : std::string(),
                 factory.empty() ? std::string() : Fill(texts.Factory, {factory}), how});
}

std::string CorrectionText(const TParameterRow& row, const TRuleTexts& texts,
                           std::string_view typed, std::string_view stored) {
    return Fill(texts.Corrected, {typed, stored, LimitText(row, texts)});
}

std::string FirmwareVersionText(uint16_t version) {
    char text[16];
    // The major part is hexadecimal without padding and the minor part two hexadecimal digits, so
    // 0x0A0B gives "A.0B".
    std::snprintf(text, sizeof text, "%X.%02X", version >> 8, version & 0xFF);
    return text;
}

std::optional<std::string> FirmwareDisplay(const TParameterRow& row) {
    constexpr int kFirmwareRegister = 43029;
    // Only a row without the write bit qualifies; a writable firmware register keeps its plain
    // value.
    if (row.modreg != kFirmwareRegister || (row.access & 2) != 0)
        return std::nullopt;
    const auto value = ParseIntegerText(TrimText(row.value));
    if (!value || *value < 0 || *value > 0xFFFF)
        return std::nullopt;
    return FirmwareVersionText(static_cast<uint16_t>(*value));
}
