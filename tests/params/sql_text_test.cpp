/*
 * Tests the SQL text helpers: quoting a string, passing through text that already reads as a
 * number or quoted literal while quoting the rest, and reading a quoted literal back as its stored
 * text.
 */
#include "params/sql_text.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlText, QuotingDoublesApostrophes) {
    EXPECT_EQ(QuoteSqlText("AB"), "'AB'");
    EXPECT_EQ(QuoteSqlText("O'Brien"), "'O''Brien'");
    EXPECT_EQ(QuoteSqlText(""), "''");
    EXPECT_EQ(QuoteSqlText("'; DROP TABLE mb_node; --"), "'''; DROP TABLE mb_node; --'");
}

// A literal is a number such as "1e+20" or quoted text whose inner apostrophes come in pairs;
// "'O'K'" has a lone one, so it is quoted whole.
TEST(SqlText, LiteralsStayLiteralsAndEverythingElseIsQuoted) {
    struct {
        const char* text;
        const char* literal;
    } cases[] = {{"12", "12"},
                 {"-2", "-2"},
                 {"1.5", "1.5"},
                 {"1e+20", "1e+20"},
                 {"'AB'", "'AB'"},
                 {"''", "''"},
                 {"'O''K'", "'O''K'"},
                 {"1,5", "'1,5'"},
                 {"NaN", "'NaN'"},
                 {"-", "'-'"},
                 {"'O'K'", "'''O''K'''"},
                 {"'", "''''"},
                 {"", "''"},
                 {"1; DELETE FROM mb_node", "'1; DELETE FROM mb_node'"}};
    for (const auto& c : cases)
        EXPECT_EQ(AsSqlLiteral(c.text), c.literal) << c.text;
}

TEST(SqlText, StoredFormIsTheTextOfTheLiteral) {
    EXPECT_EQ(StoredValueText("'AB'"), "AB");
    EXPECT_EQ(StoredValueText("'O''K'"), "O'K");
    // Six apostrophes hold two doubled pairs inside the outer quotes, so the stored text is two
    // apostrophes.
    EXPECT_EQ(StoredValueText("''''''"), "''");
    EXPECT_EQ(StoredValueText("''"), "");
    EXPECT_EQ(StoredValueText("-2"), "-2");
}

} // namespace
