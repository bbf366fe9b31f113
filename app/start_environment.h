#pragma once

#include <QString>
#include <QStringList>

// What the program is started with: its own path as called (a link's name counts, not its target),
// the arguments after it, and the folders searched for the template database in order.
struct TStartEnvironment {
    QString ProgramPath;
    QStringList Arguments;
    QStringList TemplateFolders;
    // Where the program log and the SQL log go: empty for the current folder, else the user's
    // state folder (the brand's company and program folders are added below it).
    QString LogBaseFolder;

    // From the running application: current folder, the program's folder, the installed data
    // folders.
    static TStartEnvironment FromApplication();
};

// Whether the logs may go to the current folder: a start from a terminal writes them where the
// technician works, but a start from the desktop's menu may run in the root folder or the
// program's own, where they would be lost or clutter the system.
bool CurrentFolderTakesLogs(const QString& folder, bool writable);

// $XDG_STATE_HOME, or ~/.local/state when it is not set.
QString UserStateFolder();
