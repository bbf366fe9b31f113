// The SQL terminal's reading of a typed text, and its history.
#include "db/sql_terminal.h"

#include <gtest/gtest.h>

namespace {

// One typed text, the SQL the terminal should run for it, and whether that SQL runs as a query
// that returns rows.
struct TCase {
    const char* Input;
    const char* Sql;
    bool IsQuery;
};

TEST(TerminalCommand, StatementOrQueryByTheFirstSixCharacters) {
    // Text is trimmed and gets a semicolon unless it already ends in one. It is a query only when
    // its first six characters spell select in any letter case, so a leading comment or WITH makes
    // a statement. The empty text becomes a lone semicolon.
    const TCase cases[] = {
        {"update mb_node set title='x' where id=1", "update mb_node set title='x' where id=1;",
         false},
        {"   select * from mb_node  ", "select * from mb_node;", true},
        {"SELECT * FROM mb_segment;", "SELECT * FROM mb_segment;", true},
        {"-- nodes\nSELECT * FROM mb_node", "-- nodes\nSELECT * FROM mb_node;", false},
        {"/* c */ SELECT 1", "/* c */ SELECT 1;", false},
        {"WITH q AS (SELECT 1) SELECT * FROM q", "WITH q AS (SELECT 1) SELECT * FROM q;", false},
        {"\tSeLeCt 1\n", "SeLeCt 1;", true},
        {"", ";", false},
    };
    for (const TCase& c : cases) {
        const TTerminalCommand command = TerminalCommand(QString::fromUtf8(c.Input));
        EXPECT_EQ(command.Sql, QString::fromUtf8(c.Sql)) << c.Input;
        EXPECT_EQ(command.IsQuery, c.IsQuery) << c.Input;
    }
}

TEST(SqlHistory, StepsBackAndForthAndGivesBackWhatWasBeingTyped) {
    TSqlHistory history;
    history.Add(QStringLiteral("a"));
    history.Add(QStringLiteral("b"));
    history.Add(QStringLiteral("b"));
    history.Add(QString());
    // Add ignores a repeat of the newest entry and ignores the empty text.
    EXPECT_EQ(history.Entries(), QStringList({"a", "b"}));

    // The first step back keeps the text being typed. Steps stop at the oldest entry, and stepping
    // forward past the newest gives the kept text back each time.
    EXPECT_EQ(history.Older(QStringLiteral("typing")), "b");
    EXPECT_EQ(history.Older(QStringLiteral("b")), "a");
    EXPECT_EQ(history.Older(QStringLiteral("a")), "a");
    EXPECT_EQ(history.Newer(), "b");
    EXPECT_EQ(history.Newer(), "typing");
    EXPECT_EQ(history.Newer(), "typing");

    history.Add(QStringLiteral("a"));
    // A new entry resets browsing, so the next step back starts at the newest entry.
    EXPECT_EQ(history.Older(QString()), "a");
    EXPECT_EQ(history.Older(QString()), "b");
}

TEST(SqlHistory, KeepsTheNewestEntries) {
    TSqlHistory history;
    for (int i = 0; i < TSqlHistory::kMaxEntries + 5; ++i)
        history.Add(QString::number(i));
    EXPECT_EQ(history.Entries().size(), TSqlHistory::kMaxEntries);
    EXPECT_EQ(history.Entries().first(), "5");
}

} // namespace
