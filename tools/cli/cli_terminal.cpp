/*
 * Writes results to standard output, and messages, questions and a progress bar to standard error,
 * and reads answers from standard input. TTerminalMessages asks about a warning only when CanAsk
 * holds, and records the outcome in WarningRefused. TTerminalProgress draws only when standard
 * error is a terminal.
 */
#include "cli_terminal.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

void PrintResult(const QString& line) {
    std::cout << line.toStdString() << '\n';
}

void PrintMessage(const QString& line) {
    // Flushing standard output first keeps a message after any results already printed when both
    // streams end up on the same terminal.
    std::cout.flush();
    std::cerr << line.toStdString() << std::endl;
}

bool CanAsk() {
    return isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
}

bool AskYes(const QString& question) {
    std::cerr << question.toStdString() << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    const QString a = QString::fromStdString(answer).trimmed().toLower();
    // Yes in the three languages of the program.
    return a == u"y" || a == u"yes" || a == u"j" || a == u"ja" || a == u"o" || a == u"oui";
}

TTerminalProgress::TTerminalProgress() : Enabled_(isatty(STDERR_FILENO)) {}

void TTerminalProgress::StartProgress(const QString& caption, int maximum) {
    Caption_ = caption;
    Maximum_ = std::max(maximum, 0);
    Position_ = 0;
    Draw();
}

void TTerminalProgress::StepProgress(int position) {
    Position_ = std::clamp(position, 0, Maximum_);
    Draw();
}

void TTerminalProgress::FinishProgress() {
    Position_ = Maximum_;
    Draw();
    if (Enabled_)
        std::cerr << '\n' << std::flush;
}

void TTerminalProgress::Draw() {
    if (!Enabled_)
        return;
    constexpr int width = 30;
    // With Maximum_ 0 the bar is drawn full; position 5 of 20 fills 5*30/20 = 7 marks, and the
    // other 23 are dots.
    const int filled = Maximum_ > 0 ? Position_ * width / Maximum_ : width;
    std::cerr << '\r' << Caption_.toStdString() << " [" << std::string(filled, '#')
              << std::string(width - filled, '.') << "] " << Position_ << '/' << Maximum_
              << std::flush;
}

void TTerminalMessages::ShowMessage(const QString& text) {
    PrintMessage(text);
}

bool TTerminalMessages::ConfirmWarning(const QString& title, const QString& text) {
    // Without a terminal the warning is only shown and counted as refused, so a run with nobody to
    // answer never goes past it.
    if (!CanAsk()) {
        WarningRefused = true;
        PrintMessage(title + QStringLiteral(": ") + text);
        return false;
    }
    const bool yes = AskYes(title + QStringLiteral(": ") + text + QStringLiteral(" [y/N] "));
    WarningRefused = !yes;
    return yes;
}
