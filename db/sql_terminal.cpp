/*
 * Turns typed terminal input into a command, keeps one input's history with a position for
 * arrow-key stepping, and serves the fixed table of ready-made query buttons.
 */
#include "db/sql_terminal.h"

TTerminalCommand TerminalCommand(const QString& input) {
    TTerminalCommand command;
    command.Sql = input.trimmed();
    if (!command.Sql.endsWith(QLatin1Char(';')))
        command.Sql += QLatin1Char(';');
    // Case is ignored and leading blanks are already trimmed, so "  select 1" counts as a query.
    command.IsQuery = command.Sql.left(6).toUpper() == QLatin1String("SELECT");
    return command;
}

void TSqlHistory::Add(const QString& text) {
    // Only the newest entry is compared, so an older duplicate is appended again.
    if (!text.isEmpty() && (Entries_.isEmpty() || Entries_.last() != text))
        Entries_.append(text);
    while (Entries_.size() > kMaxEntries)
        Entries_.removeFirst();
    // Every call, even one that stored nothing, resets stepping to no entry shown.
    Position_ = static_cast<int>(Entries_.size());
    Typed_.clear();
}

QString TSqlHistory::Older(const QString& typed) {
    // The typed text is kept only on the first step back; with an empty history Position_ stays 0
    // and the typed text comes back.
    if (Position_ == Entries_.size())
        Typed_ = typed;
    if (Position_ > 0)
        --Position_;
    return Position_ < Entries_.size() ? Entries_.at(Position_) : Typed_;
}

QString TSqlHistory::Newer() {
    if (Position_ < Entries_.size())
        ++Position_;
    return Position_ < Entries_.size() ? Entries_.at(Position_) : Typed_;
}

std::span<const TReadyQuery> ReadyQueries() {
    static const TReadyQuery queries[] = {
        {"Segmente", "SELECT * FROM mb_segment ORDER BY id DESC", false},
        {"Top-Nodes", "SELECT * FROM mb_node WHERE parentID=0 ORDER BY id DESC", false},
        {"Alle Nodes", "SELECT * FROM mb_node ORDER BY id DESC", false},
        {"Parameter", "SELECT * FROM mb_parameter ORDER BY id DESC", false},
        {"Texte", "SELECT * FROM mb_text ORDER BY id DESC", true},
        {"SELECT_*", "SELECT * FROM mb_select ORDER BY id DESC", true},
        {"Options",
         "SELECT o.pid, o.value, o.sorting, o.textID, t.txt_en, t.txt_de, t.txt_fr, o.symbol FROM "
         "mb_option as o, mb_text as t WHERE o.textID=t.id ORDER BY t.id DESC",
         true},
        {"Diagnose", "SELECT * FROM mb_diag ORDER BY id DESC", true},
        {"PNG", "SELECT * FROM mb_png ORDER BY id DESC", true},
    };
    return queries;
}
