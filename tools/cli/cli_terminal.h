#pragma once

#include "db/progress_sink.h"
#include "devcomm/device_messages.h"

#include <QString>

// Standard output for results, standard error for messages, both UTF-8.
void PrintResult(const QString& line);
void PrintMessage(const QString& line);
// Whether a person can be asked: standard input and standard error are terminals.
bool CanAsk();
// Asks on standard error and reads the answer from standard input; true for yes.
bool AskYes(const QString& question);

// A progress bar on standard error, drawn only when it is a terminal.
class TTerminalProgress : public TProgressSink {
public:
    TTerminalProgress();
    void StartProgress(const QString& caption, int maximum) override;
    void StepProgress(int position) override;
    void FinishProgress() override;

private:
    void Draw();
    bool Enabled_;
    QString Caption_;
    int Maximum_ = 0;
    int Position_ = 0;
};

// The passes' messages: shown on standard error; a warning is confirmed only by a person at a
// terminal.
class TTerminalMessages : public TDeviceMessages {
public:
    void ShowMessage(const QString& text) override;
    bool ConfirmWarning(const QString& title, const QString& text) override;
    bool WarningRefused = false;
};
