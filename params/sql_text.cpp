/*
 * Helpers for SQL literals: quoting text, recognising numbers and already-quoted texts, and
 * turning a quoted literal back into its stored text. AsSqlLiteral leaves numbers and valid quoted
 * texts as they are and quotes everything else.
 */
#include "params/sql_text.h"

#include <cctype>

namespace {

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

size_t SkipDigits(std::string_view text, size_t i) {
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i;
}

} // namespace

// Each apostrophe is doubled, so it's becomes 'it''s'.
std::string QuoteSqlText(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    quoted += '\'';
    return quoted;
}

// Accepts an optional minus, then digits with an optional fraction (at least one digit on either
// side of the point), then an optional exponent with a sign and at least one digit; the whole text
// must match. "1.", ".5" and "-2e3" pass; "+1", "e5", "1e" and the empty text fail.
bool IsSqlNumber(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const size_t intStart = i;
    i = SkipDigits(text, i);
    bool digits = i > intStart;
    if (i < text.size() && text[i] == '.') {
        const size_t fracStart = ++i;
        i = SkipDigits(text, i);
        digits = digits || i > fracStart;
    }
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const size_t expStart = i;
        i = SkipDigits(text, i);
        if (i == expStart)
            return false;
    }
    return i == text.size();
}

// Inside the outer apostrophes every apostrophe must be doubled: 'a''b' passes and 'a'b' fails.
// Two apostrophes alone pass as an empty text.
bool IsQuotedSqlText(std::string_view text) {
    if (text.size() < 2 || text.front() != '\'' || text.back() != '\'')
        return false;
    const std::string_view inner = text.substr(1, text.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] != '\'')
            continue;
        if (i + 1 >= inner.size() || inner[i + 1] != '\'')
            return false;
        ++i;
    }
    return true;
}

std::string AsSqlLiteral(std::string_view text) {
    if (IsSqlNumber(text) || IsQuotedSqlText(text))
        return std::string(text);
    return QuoteSqlText(text);
}

// A literal that isn't a valid quoted text is returned as it is. Otherwise the outer apostrophes
// are dropped and each doubled apostrophe becomes one.
std::string StoredValueText(std::string_view literal) {
    if (!IsQuotedSqlText(literal))
        return std::string(literal);
    std::string stored;
    const std::string_view inner = literal.substr(1, literal.size() - 2);
    stored.reserve(inner.size());
    for (size_t i = 0; i < inner.size(); ++i) {
        stored += inner[i];
        if (inner[i] == '\'')
            ++i; // the second of a doubled apostrophe
    }
    return stored;
}
