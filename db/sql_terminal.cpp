#include "db/sql_terminal.h"

TTerminalCommand TerminalCommand(const QString& input) {
    TTerminalCommand command;
    command.Sql = input.trimmed();
    if (!command.Sql.endsWith(QLatin1Char(';')))
        command.Sql += QLatin1Char(';');
    command.IsQuery = command.Sql.left(6).toUpper() == QLatin1String("SELECT");
    return command;
}

void TSqlHistory::Add(const QString& text) {
    if (!text.isEmpty() && (Entries_.isEmpty() || Entries_.last() != text))
        Entries_.append(text);
    while (Entries_.size() > kMaxEntries)
        Entries_.removeFirst();
    Position_ = static_cast<int>(Entries_.size());
    Typed_.clear();
}

QString TSqlHistory::Older(const QString& typed) {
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
