/*
 * Works out what the program was started with: its path as called, the remaining arguments, and an
 * ordered list of folders to search for the template database. It also decides where logs go. They
 * stay in the current folder when that folder is writable and lies outside the root and the listed
 * system trees. Otherwise they go to the user's state folder.
 */
#include "app/start_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

TStartEnvironment TStartEnvironment::FromApplication() {
    TStartEnvironment env;
    QStringList arguments = QCoreApplication::arguments();
    // takeFirst removes the program path, so Arguments holds only what follows it. An empty list
    // leaves the path empty.
    env.ProgramPath = arguments.isEmpty() ? QString() : arguments.takeFirst();
    env.Arguments = arguments;
    const QString programDir = QCoreApplication::applicationDirPath();
    env.TemplateFolders << QDir::currentPath() << programDir
                        << QDir(programDir).absoluteFilePath(QStringLiteral("../share/parsetta"));
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        env.TemplateFolders << QDir(data).absoluteFilePath(QStringLiteral("parsetta"));
    const QString current = QDir::currentPath();
    // LogBaseFolder stays empty when the current folder takes the logs.
    if (!CurrentFolderTakesLogs(current, QFileInfo(current).isWritable()))
        env.LogBaseFolder = UserStateFolder();
    return env;
}

bool CurrentFolderTakesLogs(const QString& folder, bool writable) {
    if (!writable)
        return false;
    // cleanPath drops a trailing slash and "..". "/usr/local/" becomes "/usr/local", which starts
    // with "/usr/" and is refused. "/usrdata" does not match, because a match needs the slash
    // after the top folder.
    const QString path = QDir::cleanPath(folder);
    if (path == u"/")
        return false;
    for (const char* system : {"/usr", "/bin", "/sbin", "/lib", "/lib64", "/etc", "/boot", "/opt",
                               "/proc", "/sys", "/dev", "/run", "/snap"}) {
        const QString top = QLatin1String(system);
        if (path == top || path.startsWith(top + u'/'))
            return false;
    }
    return true;
}

QString UserStateFolder() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An empty or relative XDG_STATE_HOME is passed over, and the home-based folder is used
    // instead.
    if (QDir::isAbsolutePath(state))
        return state;
    return QDir::homePath() + QStringLiteral("/.local/state");
}
