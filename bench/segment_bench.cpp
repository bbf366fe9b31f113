// parsetta-segment-bench [DEVICES [ROUNDS]]: a large segment in the main window. Builds a user
// database of DEVICES (default 247) devices of the template's product line, each with 8 sub-nodes
// and every parameter row, at stations 1 to DEVICES, and prints
//   - the time to build the node tree (BuildTree of the segment, widget items included),
//   - the time from selecting a device to its filled grid and wiring view,
//   - the time from launching a process to the filled tree, beyond the 800 ms start timer.
// Each figure is the median of ROUNDS runs (default 15) with the spread (lowest to highest).
// The main window runs offscreen, in temporary folders; the load average is printed with the
// figures since the machine may be shared.
#include "app/app_windows.h"
#include "app/dialog_service.h"
#include "app/main_form.h"
#include "db/database_set.h"
#include "db/db_query.h"
#include "db/node_manager.h"
#include "db/node_tree.h"
#include "db/user_database.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <time.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
constexpr int kStartTimerMs = 800;
constexpr int kSubNodes = 8;

double MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

QString LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

struct TFigure {
    double Median = 0, Low = 0, High = 0;
};

TFigure Summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

void Print(const char* what, const TFigure& f, double limit) {
    std::printf("%-44s median %8.1f ms  spread %.1f .. %.1f  (goal < %.0f ms)\n", what, f.Median,
                f.Low, f.High, limit);
}

double TimeMs(const std::function<void()>& work) {
    const auto start = TClock::now();
    work();
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// The product line's bus devices of the template (every device node but the one reached only by
// reading a device), in template order.
std::vector<int> ProductLine(TDatabaseSet& db) {
    std::vector<int> ids;
    TDbQuery& q = db.SQLQueryTpl;
    q.Open(QStringLiteral("SELECT id FROM mb_node WHERE parentID=0 AND devid<>'0002' ORDER BY id"),
           0);
    for (; !q.Eof(); q.Next())
        ids.push_back(q.FieldAsInteger(QStringLiteral("id")));
    q.Close();
    return ids;
}

// Gives device a copy of its first sub-nodes with their parameter rows until it has kSubNodes.
void FillUpSubNodes(TDbConnection& user, int device) {
    const QString id = QString::number(device);
    for (int round = 0; round < kSubNodes; ++round) {
        TDbQuery count(user, QStringLiteral("bench"));
        count.Open(QStringLiteral("SELECT count(*) AS c, min(id) AS first FROM mb_node"
                                  " WHERE parentID=") +
                       id,
                   0);
        const int have = count.FieldAsInteger(QStringLiteral("c"));
        const int first = count.FieldAsInteger(QStringLiteral("first"));
        count.Close();
        if (have >= kSubNodes || have == 0)
            return;
        const QString source = QString::number(first + round);
        user.Execute(QStringLiteral("INSERT INTO mb_node (pid,sorting,title,parentID,name,"
                                    "fullnameID,devid,vendorID,icon,icon_active,tag) SELECT pid,"
                                    "sorting+100,title,parentID,name,fullnameID,devid,vendorID,"
                                    "icon,icon_active,'copy' FROM mb_node WHERE id=") +
                         source,
                     0);
        user.Execute(QStringLiteral("INSERT INTO mb_parameter (pid,sorting,modreg,regcnt,access,"
                                    "type,value,min,max,factory,textID,copyto,refresh,block,"
                                    "byteofs,label,cond,vallist) SELECT last_insert_rowid(),"
                                    "sorting,modreg,regcnt,access,type,value,min,max,factory,"
                                    "textID,copyto,refresh,block,byteofs,label,cond,vallist FROM"
                                    " mb_parameter WHERE pid=") +
                         source,
                     0);
    }
}

void BuildSegment(const QString& userDb, const QString& templateDb, int devices) {
    TDatabaseSet db;
    db.SQLite3ConTpl.SetDatabaseName(templateDb);
    db.SQLite3ConTpl.Open(false);
    OpenUserDatabase(db, userDb);
    TNodeManager nodes(db);
    const std::vector<int> line = ProductLine(db);
    for (int station = 1; station <= devices; ++station) {
        const int device = nodes.AddNodeFromTemplate(line[(station - 1) % line.size()]);
        db.SQLite3Con.Execute(
            QStringLiteral("UPDATE mb_node SET addr=%1 WHERE id=%2").arg(station).arg(device), 0);
        FillUpSubNodes(db.SQLite3Con, device);
    }
    db.SQLite3Con.CommitIfActive();
    TDbQuery q(db.SQLite3Con, QStringLiteral("bench"));
    q.Open(QStringLiteral("SELECT (SELECT count(*) FROM mb_node) AS n,"
                          " (SELECT count(*) FROM mb_parameter) AS p"),
           0);
    std::printf("user database: %d devices, %d nodes, %d parameter rows\n", devices,
                q.FieldAsInteger(QStringLiteral("n")), q.FieldAsInteger(QStringLiteral("p")));
    q.Close();
    db.CloseAll();
}

TStartEnvironment Environment(const QString& templateFolder) {
    TStartEnvironment env;
    env.ProgramPath = QStringLiteral("/opt/parsetta/parsetta");
    env.TemplateFolders = {templateFolder};
    return env;
}

bool TreeFilled(const TMainForm& form) {
    const QTreeWidget* tree = form.NodeTreeView();
    return form.MainTimerTag() == 0 && tree->topLevelItemCount() > 0 &&
           tree->topLevelItem(0)->childCount() > 0;
}

// Started as a child: launch to filled tree, as the program starts. Prints the monotonic clock at
// the moment the tree was first seen filled.
int StartupChild(const QString& templateFolder) {
    TDialogService::Instance().SetTestMode(true);
    std::unique_ptr<TMainForm> form = CreateAppWindows(Environment(templateFolder));
    if (form->StartRefused())
        return 1;
    form->show();
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!TreeFilled(*form))
            return;
        std::printf("%.3f\n", MonotonicMs());
        std::fflush(stdout);
        QApplication::quit();
    });
    poll.start();
    return QApplication::exec();
}

std::unique_ptr<TMainForm> StartInProcess(const QString& templateFolder) {
    std::unique_ptr<TMainForm> form = CreateAppWindows(Environment(templateFolder));
    form->show();
    const auto deadline = TClock::now() + std::chrono::seconds(60);
    while (!TreeFilled(*form) && TClock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return form;
}

TFigure StartupFigure(const QString& self, const QString& templateFolder, int rounds) {
    std::vector<double> beyondTimer;
    for (int i = 0; i < rounds; ++i) {
        QProcess child;
        const double launched = MonotonicMs();
        child.start(self, {QStringLiteral("--startup-child"), templateFolder});
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            std::fprintf(stderr, "start-up child failed: %s\n",
                         child.readAllStandardError().constData());
            continue;
        }
        const double filled = child.readAllStandardOutput().trimmed().toDouble();
        beyondTimer.push_back(filled - launched - kStartTimerMs);
    }
    return beyondTimer.empty() ? TFigure{} : Summarise(beyondTimer);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("LC_ALL", "C.UTF-8");
    QApplication app(argc, argv);
    if (argc > 2 && QLatin1String(argv[1]) == QLatin1String("--startup-child"))
        return StartupChild(QString::fromLocal8Bit(argv[2]));
    const int devices = argc > 1 ? std::clamp(atoi(argv[1]), 1, 247) : 247;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 15;
    const QString templateFolder = QCoreApplication::applicationDirPath();
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    QDir::setCurrent(dir.path());
    TDialogService::Instance().SetTestMode(true);
    std::printf("load average before: %s\n", qPrintable(LoadAverage()));

    QString userDb;
    {
        // A first start makes the user database where the window looks for it.
        std::unique_ptr<TMainForm> form = StartInProcess(templateFolder);
        userDb = form->UserDbPath();
    }
    BuildSegment(userDb, templateFolder + QStringLiteral("/devices.db"), devices);

    const TFigure startup = StartupFigure(QCoreApplication::applicationFilePath(), templateFolder,
                                          std::max(3, rounds / 3));
    std::unique_ptr<TMainForm> form = StartInProcess(templateFolder);
    QTreeWidget* tree = form->NodeTreeView();
    std::vector<double> build, select;
    for (int i = 0; i < rounds; ++i) {
        build.push_back(TimeMs([&] { form->BuildTree(1); }));
        QTreeWidgetItem* segment = tree->topLevelItem(0);
        // A different device each time, so no query is answered from a warm row of the last one.
        QTreeWidgetItem* device = segment->child((i * 37) % segment->childCount());
        select.push_back(TimeMs([&] {
            tree->setCurrentItem(device);
            QApplication::processEvents();
        }));
    }
    // The rows alone, through a connection of its own (the window holds the lock, not the file).
    TDatabaseSet rowsOnly;
    rowsOnly.SQLite3Con.SetDatabaseName(userDb);
    rowsOnly.SQLite3Con.Open(false);
    std::vector<double> rows;
    for (int i = 0; i < rounds; ++i)
        rows.push_back(TimeMs([&] { ReadNodeTree(rowsOnly, 1, [](int) { return QString(); }); }));
    rowsOnly.CloseAll();
    Print("tree build (BuildTree)", Summarise(build), 100);
    Print("  of which reading the rows", Summarise(rows), 100);
    Print("select a device: grid and wiring filled", Summarise(select), 30);
    Print("launch to filled tree, beyond the start timer", startup, 1000);
    std::printf("load average after: %s\n", qPrintable(LoadAverage()));
    return 0;
}
