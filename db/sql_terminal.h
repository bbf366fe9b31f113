#pragma once

#include <QString>
#include <QStringList>
#include <span>

// What the SQL terminal of a database page makes of the text typed into it: the text without
// leading and trailing blanks, with a closing ";" added when it has none. A text whose first six
// characters, in upper case, are "SELECT" is a query whose rows the page's grid shows; anything
// else (a comment or a WITH first included) runs as a statement.
struct TTerminalCommand {
    QString Sql;
    bool IsQuery = false;
};
TTerminalCommand TerminalCommand(const QString& input);

// The texts run in one SQL input, oldest first, for stepping back and forth with the arrow keys.
// A text equal to the newest entry is not added again. Stepping back from the newest entry
// keeps the text being typed, and stepping forward past the newest entry gives it back.
class TSqlHistory {
public:
    static constexpr int kMaxEntries = 200;

    void Add(const QString& text);
    // The entry before the one shown; typed is what the input holds now.
    QString Older(const QString& typed);
    // The entry after the one shown, or the text typed before stepping back.
    QString Newer();
    const QStringList& Entries() const { return Entries_; }

private:
    QStringList Entries_;
    int Position_ = 0; // Entries_.size() while no entry is shown
    QString Typed_;
};

// The buttons of ready-made queries on the database pages, in their order. Each writes its text
// into the page's SQL input and runs it there, on the database of its page.
struct TReadyQuery {
    const char* Caption;
    const char* Sql;
    bool TemplateOnly;
};
std::span<const TReadyQuery> ReadyQueries();
