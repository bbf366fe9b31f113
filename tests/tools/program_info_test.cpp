// "--help" and "--version" of every program, run as a user would: the window's answer must come
// without a display, and its brand follows the switches and the name it is called by.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TRun {
    int Status = -1;
    QString Out;
    QString Err;
};

// The window is given a platform that needs a display and none to find: had it started its
// application object, it would end with an error instead of printing.
TRun RunProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(20000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

const QString kVersion = QStringLiteral(PARSETTA_VERSION);

struct TProgram {
    const char* Path;
    const char* VersionLine;
    const char* HelpMentions;
};

const TProgram kPrograms[] = {
    {PARSETTA_WINDOW, "RERUDADadivod", "/OEM N"},
    {PARSETTA_CLI, "parsetta-cli", "COMMAND"},
    {PARSETTA_MBTOOL, "parsetta-mbtool", "--timeout MS"},
    {PARSETTA_DEVSIM, "parsetta-devsim", "--device TYPE"},
};

TEST(ProgramInfo, EveryProgramPrintsItsVersionAndHelpAndEndsWell) {
    for (const TProgram& p : kPrograms) {
        SCOPED_TRACE(p.Path);
        const TRun version = RunProgram(QString::fromUtf8(p.Path), {QStringLiteral("--version")});
        EXPECT_EQ(version.Status, 0) << version.Err.toStdString();
        EXPECT_EQ(version.Out, QLatin1String(p.VersionLine) + u' ' + kVersion + u'\n');
        const TRun help = RunProgram(QString::fromUtf8(p.Path), {QStringLiteral("--help")});
        EXPECT_EQ(help.Status, 0) << help.Err.toStdString();
        EXPECT_TRUE(help.Out.contains(QLatin1String("sage: ")));
        EXPECT_TRUE(help.Out.contains(QLatin1String(p.HelpMentions))) << help.Out.toStdString();
        EXPECT_TRUE(help.Err.isEmpty()) << help.Err.toStdString();
    }
}

// The brand of a link by its name, "/OEM" over the name, and the help of that brand.
TEST(ProgramInfo, WindowAnswersAsTheBrandItWouldStartAs) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("Vantrel"));
    ASSERT_TRUE(QFile::link(QStringLiteral(PARSETTA_WINDOW), link));
    const struct {
        QStringList Arguments;
        const char* Brand;
    } cases[] = {
        {{QStringLiteral("--version")}, "Vantrel"},
        {{QStringLiteral("/oem"), QStringLiteral("8"), QStringLiteral("-v")}, "BEXLUNDmodbus"},
        {{QStringLiteral("/OEM"), QStringLiteral("5"), QStringLiteral("--version")}, "Vantrel"},
    };
    for (const auto& c : cases) {
        const TRun run = RunProgram(link, c.Arguments);
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Out, QLatin1String(c.Brand) + u' ' + kVersion + u'\n');
    }
    const TRun help = RunProgram(link, {QStringLiteral("--help")});
    EXPECT_TRUE(help.Out.startsWith(QLatin1String("Usage: Vantrel ")));
    EXPECT_TRUE(help.Out.contains(QLatin1String("0 RERUDADadivod, 8 BEXLUNDmodbus")));
}

} // namespace
