// parsetta-pass-bench [DELAY_MS [ROUNDS]]: the read pass and the write pass of the product line's
// largest device (the template device with the most parameter rows) through the program's own
// pass code, against the device simulator pacing its answers like a real line at 19200 8E1 on a
// pseudo-terminal, with the device's response delay set to DELAY_MS (default 0).
//
// For each pass, with the serial port's write-to-read pause as it is and with none, it prints the
// requests sent (counted in the packet log), the wall time, and the model time: for each request
// the longer of the write-to-read pause and the time its answer needs on the line (request and
// answer characters, 3.5 characters of silence, the response delay), plus the fixed waits of
// opening and closing the line. ROUNDS (default 3) runs each; the median is printed.
#include "db/database_set.h"
#include "db/db_query.h"
#include "db/node_manager.h"
#include "db/user_database.h"
#include "devcomm/device_connection.h"
#include "devcomm/device_read_pass.h"
#include "devcomm/device_write_pass.h"
#include "devcomm/line_setting.h"
#include "devcomm/modbus_setting.h"
#include "devsim_process.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <regex>
#include <sstream>

namespace {

using TClock = std::chrono::steady_clock;
constexpr int kBaudIndex19200 = 6;
constexpr int kFraming8E1 = 0;

QString LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

class TAnswerYes : public TDeviceMessages {
public:
    void ShowMessage(const QString& text) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool ConfirmWarning(const QString&, const QString&) override { return true; }
};

// The program's connection, counting the time spent in the fixed waits of opening and closing.
class TTimedConnection : public TDeviceConnection {
public:
    void Settle() override {
        const auto start = TClock::now();
        TDeviceConnection::Settle();
        SettledMs += std::chrono::duration<double, std::milli>(TClock::now() - start).count();
    }
    double SettledMs = 0;
};

// One request of the packet log with the answer it asks for.
struct TLoggedRequest {
    int RequestBytes = 0;
    int AnswerBytes = 0;
};

std::vector<uint8_t> HexBytes(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte)
        bytes.push_back(static_cast<uint8_t>(std::stoi(byte, nullptr, 16)));
    return bytes;
}

// The requests the port wrote, from its packet log ("..., Written:    01 03 ...").
std::vector<TLoggedRequest> RequestsOfLog(const QString& path) {
    std::vector<TLoggedRequest> requests;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return requests;
    const std::string marker = "Written:";
    for (const QByteArray& line : file.readAll().split('\n')) {
        const std::string text = line.toStdString();
        const auto at = text.find(marker);
        if (at == std::string::npos)
            continue;
        const std::vector<uint8_t> frame = HexBytes(text.substr(at + marker.size()));
        if (frame.size() < 4)
            continue;
        TLoggedRequest request{static_cast<int>(frame.size()), 8};
        if (frame[1] == 3 && frame.size() >= 6)
            request.AnswerBytes = 5 + 2 * ((frame[4] << 8) | frame[5]);
        requests.push_back(request);
    }
    return requests;
}

struct TPassFigures {
    std::size_t Requests = 0;
    std::size_t Reads = 0;
    double WallMs = 0;
    double ModelMs = 0;
    double LineMs = 0; // the requests' time on the line alone
    double FixedMs = 0;
};

double WireMs(int bytes) {
    const TLineSetting line{kBaudIndex19200, kFraming8E1};
    return 1000.0 * BitsPerCharacter(line) * bytes / BaudRateValue(kBaudIndex19200);
}

TPassFigures Figures(const QString& log, double wallMs, double fixedMs, int pauseMs, int delayMs) {
    TPassFigures f;
    const std::vector<TLoggedRequest> requests = RequestsOfLog(log);
    f.Requests = requests.size();
    for (const TLoggedRequest& r : requests) {
        const double onLine =
            WireMs(r.RequestBytes) + 3.5 * WireMs(1) + delayMs + WireMs(r.AnswerBytes);
        f.LineMs += onLine;
        f.ModelMs += std::max<double>(pauseMs, onLine);
        f.Reads += r.AnswerBytes != 8 ? 1 : 0;
    }
    f.WallMs = wallMs;
    f.FixedMs = fixedMs;
    f.ModelMs += fixedMs;
    return f;
}

class TBench {
public:
    TBench(const QString& link, const QString& templateDb, int delayMs)
        : DelayMs_(delayMs), Db_(), Nodes_(Db_) {
        Db_.SQLite3ConTpl.SetDatabaseName(templateDb);
        Db_.SQLite3ConTpl.Open(false);
        CreateUserDatabase(Db_, Dir_.filePath(QStringLiteral("user.db")));
        TModbusSetting setting;
        setting.Protocol = ProtocolRTU;
        setting.COMPort = link;
        setting.BaudRate = kBaudIndex19200;
        setting.Parity = kFraming8E1;
        setting.Address = 1;
        Connection_.ApplyConnectionSettings(setting);
        Connection_.SetPacketLogPath(Log());
        DefaultPause_ = Connection_.RTUport.WriteReadDelay();
    }

    int DefaultPause() const { return DefaultPause_; }

    // The reads the pass should need for the device's rows that are read (access bit 1): one per
    // register block and one per row outside a block.
    int ExpectedReads() {
        TDbQuery& q = Db_.SQLQuery1;
        q.Open(QStringLiteral("SELECT (SELECT count(DISTINCT pid || '/' || block) FROM mb_parameter"
                              " WHERE %1 AND block<>'0') + (SELECT count(*) FROM mb_parameter"
                              " WHERE %1 AND block='0') AS c")
                   .arg(QStringLiteral("(access & 1)=1 AND pid IN (SELECT id FROM mb_node WHERE"
                                       " id=%1 OR parentID=%1)")
                            .arg(NodeId_)),
               0);
        const int count = q.FieldAsInteger(QStringLiteral("c"));
        q.Close();
        return count;
    }

    // The read pass once, so the device's node exists and holds the device's values.
    int Prepare() {
        TDeviceReadPass pass(Db_, Nodes_, Context_, Info_);
        NodeId_ = pass.Run().NodeId;
        return NodeId_;
    }

    TPassFigures Read(int pauseMs) {
        return Measure(pauseMs, [this] {
            TDeviceReadPass pass(Db_, Nodes_, Context_, Info_);
            const TReadPassResult result = pass.Run();
            if (result.Outcome != roDone || result.RowsFailed > 0)
                std::fprintf(stderr, "read pass: outcome %d, %d rows failed %s\n", result.Outcome,
                             result.RowsFailed, qPrintable(result.FirstProblem));
        });
    }

    TPassFigures Write(int pauseMs) {
        return Measure(pauseMs, [this] {
            TDeviceWritePass pass(Db_, Context_, Info_);
            const TWriteOutcome outcome = pass.Run(NodeId_);
            if (outcome != woDone || pass.Counts.Failed > 0)
                std::fprintf(stderr, "write pass: outcome %d, %d failed %s\n", outcome,
                             pass.Counts.Failed, qPrintable(pass.Counts.FirstProblem));
        });
    }

private:
    QString Log() const { return Dir_.filePath(QStringLiteral("packets.log")); }

    TPassFigures Measure(int pauseMs, const std::function<void()>& pass) {
        Connection_.RTUport.SetWriteReadDelay(pauseMs);
        QFile::remove(Log());
        Connection_.SettledMs = 0;
        const auto start = TClock::now();
        pass();
        const double wall =
            std::chrono::duration<double, std::milli>(TClock::now() - start).count();
        const double fixed = Connection_.SettledMs;
        // The log is complete once the port has been closed.
        Connection_.CloseConnection();
        return Figures(Log(), wall, fixed, pauseMs, DelayMs_);
    }

    int DelayMs_;
    int DefaultPause_ = 0;
    int NodeId_ = -1;
    QTemporaryDir Dir_;
    TDatabaseSet Db_;
    TNodeManager Nodes_;
    TTimedConnection Connection_;
    TAnswerYes Messages_;
    TDeviceContext Context_{Connection_, Messages_, {}, false};
    TDeviceInfo Info_;
};

void Print(const char* pass, int pauseMs, std::vector<TPassFigures> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const TPassFigures& a, const TPassFigures& b) { return a.WallMs < b.WallMs; });
    const TPassFigures& f = runs[runs.size() / 2];
    std::printf("%-5s pause %2d ms: %3zu requests (%zu reads), wall %7.0f ms (runs %.0f .. %.0f), "
                "model %7.0f ms (%+.1f %%); on the line %.0f ms, fixed waits %.0f ms\n",
                pass, pauseMs, f.Requests, f.Reads, f.WallMs, runs.front().WallMs,
                runs.back().WallMs, f.ModelMs, 100.0 * (f.WallMs - f.ModelMs) / f.ModelMs, f.LineMs,
                f.FixedMs);
}

// The template device with the most parameter rows, and its type code.
QString LargestDeviceType(const QString& templateDb, int& rows) {
    TDatabaseSet db;
    db.SQLite3ConTpl.SetDatabaseName(templateDb);
    db.SQLite3ConTpl.Open(false);
    TDbQuery& q = db.SQLQueryTpl;
    q.Open(QStringLiteral("SELECT n.devid, (SELECT count(*) FROM mb_parameter p WHERE p.pid=n.id"
                          " OR p.pid IN (SELECT id FROM mb_node s WHERE s.parentID=n.id)) AS c"
                          " FROM mb_node n WHERE n.parentID=0 ORDER BY c DESC, n.id DESC"
                          " LIMIT 0,1"),
           0);
    const QString devid = q.FieldAsString(QStringLiteral("devid"));
    rows = q.FieldAsInteger(QStringLiteral("c"));
    q.Close();
    return devid;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int delayMs = argc > 1 ? std::clamp(atoi(argv[1]), 0, 1000) : 0;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    int rows = 0;
    const QString type = LargestDeviceType(QStringLiteral(PARSETTA_DEVICES_DB), rows);
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("line"));
    const std::string device =
        type.toStdString() + "@1,delay=" + std::to_string(delayMs) + ",baud=19200,framing=8E1";
    TDevsimProcess sim(PARSETTA_DEVSIM, PARSETTA_DEVICES_DB,
                       {"--pty", link.toStdString(), "--pace", "--device", device});
    if (sim.WaitForLine(std::regex("listening:")).empty()) {
        std::fprintf(stderr, "parsetta-pass-bench: the simulator did not start\n");
        return 1;
    }
    TBench bench(link, QStringLiteral(PARSETTA_DEVICES_DB), delayMs);
    std::printf("parsetta-pass-bench: device %s (%d parameter rows) at 19200 8E1, paced "
                "pseudo-terminal, response delay %d ms, load average %s\n",
                qPrintable(type), rows, delayMs, qPrintable(LoadAverage()));
    if (bench.Prepare() < 0) {
        std::fprintf(stderr, "parsetta-pass-bench: the first read pass failed\n");
        return 1;
    }
    std::printf("reads expected for the rows: %d (one per register block and per row outside a "
                "block), plus the identification\n",
                bench.ExpectedReads());
    // The passes with and without the pause take turns, so a change of the machine's load
    // falls on both.
    const int pause = bench.DefaultPause();
    std::vector<TPassFigures> read, readFree, write, writeFree;
    for (int i = 0; i < rounds; ++i) {
        read.push_back(bench.Read(pause));
        readFree.push_back(bench.Read(0));
        write.push_back(bench.Write(pause));
        writeFree.push_back(bench.Write(0));
    }
    Print("read", pause, read);
    Print("read", 0, readFree);
    Print("write", pause, write);
    Print("write", 0, writeFree);
    std::printf("load average after: %s\n", qPrintable(LoadAverage()));
    return 0;
}
