// parsetta-dbpage-bench [ROWS [ROUNDS]]: the user database page over a large mb_parameter
// (100,000 rows by default). It times what a user waits for, offscreen: the "Parameter" button
// until the grid's first screen is painted, scrolling one screen further down, the navigator's
// "Last" (which reads every row), and an edit posted on the last row (written, committed, the
// query run again and the row found again). Each figure is the median of ROUNDS rounds.
#include "app/database_page.h"
#include "db/database_set.h"
#include "db/sql_text.h"
#include "db/user_schema.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

void MakeDatabase(const QString& path, int rows) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(CreateTableStatement(QStringLiteral("mb_parameter"), ParameterFields()).toStdString());
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO mb_parameter (pid, sorting, modreg, regcnt, type,"
                                 " value, min, max, factory, textID, label) VALUES"
                                 " (?, ?, ?, 1, 'UINT16', ?, '0', '65535', '0', ?, ?)");
    for (int i = 0; i < rows; ++i) {
        insert.bind(1, i / 40 + 1);
        insert.bind(2, i % 40);
        insert.bind(3, 41001 + i % 40);
        insert.bind(4, std::to_string(i % 1000));
        insert.bind(5, 200 + i % 40);
        insert.bind(6, "P" + std::to_string(i % 40));
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs action and waits until the page has painted what it shows.
double TimeShown(TDatabasePage& page, const std::function<void()>& action) {
    QElapsedTimer timer;
    timer.start();
    action();
    page.Grid()->viewport()->grab();
    QApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("user.db"));
    MakeDatabase(path, rows);

    TDatabaseSet db;
    db.SQLite3Con.SetDatabaseName(path);
    db.SQLite3Con.Open(false);
    TDatabasePage page(TDatabasePageSetup::User(), db.SQLite3Con, db.SQLQuery1);
    page.resize(1100, 700);
    page.show();
    QApplication::processEvents();
    QPushButton* parameter = page.findChild<QPushButton*>(QStringLiteral("ReadyQuery_Parameter"));

    std::vector<double> first, scroll, last, post;
    int loaded = 0, shown = 0;
    for (int round = 0; round < rounds; ++round) {
        first.push_back(TimeShown(page, [&] { parameter->click(); }));
        loaded = page.Model().rowCount();
        scroll.push_back(TimeShown(page, [&] {
            QScrollBar* bar = page.Grid()->verticalScrollBar();
            bar->setValue(bar->value() + bar->pageStep());
        }));
        last.push_back(TimeShown(page, [&] { page.NavigatorClick(TQueryResultModel::nbLast); }));
        shown = page.Model().rowCount();
        const QModelIndex cell = page.Model().index(page.Model().CurrentRow(), 7);
        page.Model().setData(cell, QStringLiteral("edited %1").arg(round));
        post.push_back(TimeShown(page, [&] { page.NavigatorClick(TQueryResultModel::nbPost); }));
    }
    std::printf("mb_parameter rows: %d, rounds: %d (median)\n", rows, rounds);
    std::printf("first screen of \"Parameter\": %8.1f ms (%d rows read)\n", Median(first), loaded);
    std::printf("one screen further down:     %8.1f ms\n", Median(scroll));
    std::printf("navigator Last (every row):  %8.1f ms (%d rows read)\n", Median(last), shown);
    std::printf("post an edit on the last row:%8.1f ms (written, query run again, row found)\n",
                Median(post));
    return 0;
}
