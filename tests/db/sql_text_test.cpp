/*
 * Checks the helpers that write SQL text: string quoting, which template numbers may go in
 * unquoted, and the create-table, add-column and multi-row parameter insert statements built from
 * the field arrays.
 */
#include "db/sql_text.h"

#include <gtest/gtest.h>

TEST(SqlText, QuoteDoublesEveryApostrophe) {
    EXPECT_EQ(SqlQuote(QString()), QStringLiteral("''"));
    EXPECT_EQ(SqlQuote(QStringLiteral("Halle 1")), QStringLiteral("'Halle 1'"));
    // O'Brien''s holds three apostrophes, so six stand between the outer quotes.
    EXPECT_EQ(SqlQuote(QStringLiteral("O'Brien''s")), QStringLiteral("'O''Brien''''s'"));
}

TEST(SqlText, OnlyFiniteDecimalNumbersFromATemplateGoInBare) {
    const struct {
        const char* text;
        const char* sql;
    } cases[] = {
        {" 45010 ", "45010"},
        {"-1", "-1"},
        {"0.5", "0.5"},
        {"2.5e3", "2.5e3"},
        {"inf", "'inf'"},
        {"-Infinity", "'-Infinity'"},
        {"nan", "'nan'"},
        {"1e999", "'1e999'"},
        {"0x1A", "'0x1A'"},
        {"", "''"},
        {"1);DROP TABLE mb_node", "'1);DROP TABLE mb_node'"},
        {"1'", "'1'''"},
    };
    // Only text that reads as a finite decimal number once spaces are trimmed goes in bare.
    // Infinity, NaN, overflow such as 1e999, hex, the empty text and anything else go in quoted,
    // with apostrophes doubled.
    for (const auto& c : cases)
        EXPECT_EQ(SqlNumber(QString::fromLatin1(c.text)), QString::fromLatin1(c.sql)) << c.text;
}

TEST(SqlText, SegmentCreationStatementHasSevenLines) {
    const QString expected = QStringLiteral("CREATE TABLE `mb_segment` (\r\n"
                                            " `id` INTEGER PRIMARY KEY,\r\n"
                                            " `pid` int(10) NOT NULL default '0',\r\n"
                                            " `sorting` int(10) NOT NULL default '0',\r\n"
                                            " `caption` varchar(64) NOT NULL default '',\r\n"
                                            " `tag` varchar(16) NOT NULL default ''\r\n"
                                            ");");
    // Lines end in CR LF, with one field per line between the opening line and the closing one.
    EXPECT_EQ(CreateTableStatement(QStringLiteral("mb_segment"), SegmentFields()), expected);
}

TEST(SqlText, AddColumnStatement) {
    EXPECT_EQ(
        AddColumnStatement(QStringLiteral("mb_node"), NodeFields()[19]),
        QStringLiteral("ALTER TABLE mb_node ADD COLUMN load varchar(64) NOT NULL default '';"));
}

TEST(SqlText, ParameterInsertIsOneMultiRowStatement) {
    TParameterInsertRow a;
    a.Sorting = "1";
    a.Modreg = "45010";
    a.Regcnt = "1";
    a.Access = "3";
    a.Type = "UINT16";
    a.TextId = "7";
    TParameterInsertRow b = a;
    b.Value = "it's";
    // Both rows share one VALUES list, each row after the first led by CR LF and a comma. Numbers
    // go in bare, text goes in quoted, and unset fields become ''.
    const QString sql = ParameterInsertStatement(12, {a, b});
    EXPECT_TRUE(
        sql.startsWith(QStringLiteral("INSERT INTO mb_parameter (pid,sorting,modreg,regcnt,"
                                      "access,type,value,min,max,factory,textID,copyto,"
                                      "refresh,block,byteofs,label,cond,vallist) VALUES \r\n"
                                      "(12,1,45010,1,3,'UINT16','','','','',7,")));
    EXPECT_TRUE(sql.contains(QStringLiteral("\r\n,(12,1,45010,1,3,'UINT16','it''s',")));
    EXPECT_TRUE(sql.endsWith(QStringLiteral(")\r\n")));
}
