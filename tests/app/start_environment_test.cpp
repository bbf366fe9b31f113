#include "app/start_environment.h"

#include <QDir>
#include <gtest/gtest.h>

// A start from a terminal logs into the folder the technician works in; a start from the
// desktop's menu may run in the root folder or a system one, whose logs go to the state folder.
TEST(StartEnvironment, LogsStayInTheCurrentFolderOnlyWhereAUserWorks) {
    const struct {
        const char* Folder;
        bool Writable;
        bool Takes;
    } cases[] = {
        {"/home/tech/plant", true, true},
        {"/tmp/x", true, true},
        {"/home/tech/plant", false, false},
        {"/", true, false},
        {"/usr/bin", true, false},
        {"/usr", true, false},
        {"/etc/", true, false},
        {"/usrdata/plant", true, true},
        {"/opt/parsetta/bin", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CurrentFolderTakesLogs(QString::fromLatin1(c.Folder), c.Writable), c.Takes)
            << c.Folder;
}

TEST(StartEnvironment, StateFolderFollowsXdgStateHome) {
    qputenv("XDG_STATE_HOME", "/srv/state");
    EXPECT_EQ(UserStateFolder(), QStringLiteral("/srv/state"));
    qputenv("XDG_STATE_HOME", "relative/ignored");
    EXPECT_EQ(UserStateFolder(), QDir::homePath() + QStringLiteral("/.local/state"));
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(UserStateFolder(), QDir::homePath() + QStringLiteral("/.local/state"));
}
