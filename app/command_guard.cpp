/*
 * Runs a command handler; when it throws, calls the registered cleanup, logs the error and shows
 * it in an error box, in that order, and Run returns false.
 */
#include "app/command_guard.h"

#include "app/dialog_service.h"
#include "app/program_log.h"

TCommandGuard& TCommandGuard::Instance() {
    static TCommandGuard guard;
    return guard;
}

bool TCommandGuard::Run(QWidget* parent, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        Failed(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        // Exceptions not derived from std::exception get a fixed text.
        Failed(parent, QStringLiteral("Unbekannter Fehler"));
    }
    return false;
}

void TCommandGuard::Failed(QWidget* parent, const QString& text) {
    if (Cleanup_) {
        try {
            Cleanup_();
        } catch (...) {
            // The handler's own error is the one the user needs to see.
        }
    }
    LogLine(QStringLiteral("ERROR: ") + text);
    TDialogService::Instance().ShowError(parent, Caption_, text);
}
