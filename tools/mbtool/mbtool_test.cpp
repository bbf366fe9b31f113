// parsetta-mbtool as a technician runs it: against libmodbus slaves over TCP and over a
// pseudo-terminal, with its exit status, output and log file.
#include "devsim_process.h"
#include "mbtool_options.h"
#include "modbus/rtu_framing.h"
#include "modbus_test_peers.h"
#include "support/scripted_peer.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

// The spawned tool gets this process's environment.
extern char** environ;

namespace {

struct TRun {
    // Stays -1 when the spawn fails or the tool ends by a signal.
    int status = -1;
    std::string out;
    std::string err;
};

// Reads the whole file as text; a missing or unreadable file gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the tool with args, waits for it, and returns its exit status with what it wrote to
// standard output and standard error. Calls within one process reuse and truncate the same two
// files, so they must not overlap.
TRun RunTool(std::vector<std::string> args) {
    // ctest runs the cases of this program side by side: one pair of files per process.
    const std::string stem = testing::TempDir() + "mbtool-" + std::to_string(getpid());
    const std::string out = stem + ".out";
    const std::string err = stem + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // argv[0] is the tool's path. The char pointers point into args, which lives until the spawn
    // is done.
    args.insert(args.begin(), MBTOOL_PATH);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    TRun run;
    if (posix_spawn(&pid, MBTOOL_PATH, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // WEXITSTATUS only holds for a normal exit; termination by a signal is recorded as -1.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
}

TEST(MbToolArguments, DefaultsAndChoices) {
    TMbToolOptions o;
    std::string error;
    // Only the device and the command are given, so every line and request setting shows its
    // default.
    ASSERT_TRUE(ParseMbToolArgs({"--rtu", "/dev/ttyUSB0", "read", "3000", "12"}, o, error));
    EXPECT_EQ(o.Baud, 19200);
    EXPECT_EQ(o.Parity, 'E');
    EXPECT_EQ(o.StopBits, 1);
    EXPECT_EQ(o.Unit, 1);
    EXPECT_EQ(o.TimeoutMs, 1000);
    EXPECT_EQ(o.Count, 12);
    TMbToolOptions t;
    // "-1" does not start with "--", so it is taken as a second write value rather than as an
    // option.
    ASSERT_TRUE(
        ParseMbToolArgs({"--tcp", "10.0.0.5", "--unit", "68", "write", "7", "1", "-1"}, t, error));
    EXPECT_EQ(t.Port, 502);
    EXPECT_EQ(t.Host, "10.0.0.5");
    EXPECT_EQ(t.Command, mcWrite);
    EXPECT_EQ(t.Values, (std::vector<double>{1, -1}));
}

TEST(MbToolArguments, ScanTakesItsOptionsBeforeOrAfterTheCommand) {
    TMbToolOptions o;
    std::string error;
    ASSERT_TRUE(
        ParseMbToolArgs({"--rtu", "/dev/ttyUSB0", "scan", "--from", "5", "--to", "9", "--try-baud",
                         "9600,19200", "--try-framing", "8E1,8N1", "--probe-timeout", "40"},
                        o, error))
        << error;
    EXPECT_EQ(o.Command, mcScan);
    EXPECT_EQ(o.ScanFrom, 5);
    EXPECT_EQ(o.ScanTo, 9);
    EXPECT_EQ(o.TryBauds, (std::vector<int>{9600, 19200}));
    EXPECT_EQ(o.TryFramings, (std::vector<std::string>{"8E1", "8N1"}));
    EXPECT_EQ(o.ProbeTimeoutMs, 40);
    TMbToolOptions r;
    // The transport follows the command, since options may stand anywhere.
    ASSERT_TRUE(ParseMbToolArgs({"read", "3000", "12", "--tcp", "10.0.0.5"}, r, error)) << error;
    EXPECT_EQ(r.Host, "10.0.0.5");
    // --help wins over the missing transport: exit status 0, and the usage, scan options included,
    // on standard output.
    const TRun help = RunTool({"scan", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--try-baud LIST"), std::string::npos);
}

TEST(MbToolArguments, BadArgumentsExitWithUsage) {
    // Each case must end with status 2 and the usage on standard error. Among them: no transport,
    // both transports, port 0, 126 registers (limit 125) and 2001 coils (limit 2000). Also: an
    // extra word after COUNT, a write without values, coil value 2, the unsupported rate 1000,
    // --from with read, 14400 and 7E1 outside the scan lists, and 8E2 or 110 baud as the line for
    // scan.
    const std::vector<std::vector<std::string>> bad{
        {},
        {"read", "0", "1"},
        {"--tcp", "h", "--rtu", "/dev/x", "read", "0", "1"},
        {"--tcp", "h:0", "read", "0", "1"},
        {"--tcp", "h", "read", "0", "126"},
        {"--tcp", "h", "read-coils", "0", "2001"},
        {"--tcp", "h", "read", "65536", "1"},
        {"--tcp", "h", "read", "0", "1", "2"},
        {"--tcp", "h", "write", "0"},
        {"--tcp", "h", "write", "0", "65536"},
        {"--tcp", "h", "write-coils", "0", "2"},
        {"--rtu", "/dev/x", "--baud", "1000", "read", "0", "1"},
        {"--rtu", "/dev/x", "--parity", "X", "read", "0", "1"},
        {"--rtu", "/dev/x", "--stop", "3", "read", "0", "1"},
        {"--tcp", "h", "--unit", "256", "read", "0", "1"},
        {"--tcp", "h", "--bogus", "1", "read", "0", "1"},
        {"--tcp", "h", "erase", "0", "1"},
        {"--tcp", "h", "scan", "1"},
        {"--tcp", "h", "scan", "--from", "9", "--to", "3"},
        {"--tcp", "h", "scan", "--to", "248"},
        {"--tcp", "h", "read", "0", "1", "--from", "2"},
        {"--rtu", "/dev/x", "scan", "--try-baud", "9600,14400"},
        {"--rtu", "/dev/x", "scan", "--try-framing", "8E1,7E1"},
        {"--rtu", "/dev/x", "--stop", "2", "scan"},
        {"--rtu", "/dev/x", "--baud", "110", "scan"},
    };
    for (const auto& args : bad) {
        const TRun run = RunTool(args);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
        EXPECT_NE(run.err.find("usage: parsetta-mbtool"), std::string::npos);
    }
}

class MbToolOverTcp : public ::testing::Test {
protected:
    // Members are built in declaration order, so listener and mapping exist before slave is
    // constructed from them.
    MbToolOverTcp() : slave(listener, mapping.get()) {}
    std::string Target() const { return "127.0.0.1:" + std::to_string(listener.Port()); }

    TLoopbackListener listener;
    TModbusMapping mapping = NewMapping();
    TLibmodbusSlave slave;
};

TEST_F(MbToolOverTcp, WritesAndReadsRegistersAndCoils) {
    // Three values go through the several-register write and one value through the single-register
    // write. -2 is stored as 16 bits and read back as 65534.
    EXPECT_EQ(RunTool({"--tcp", Target(), "write", "10", "1", "65535", "300"}).status, 0);
    EXPECT_EQ(RunTool({"--tcp", Target(), "write", "13", "-2"}).status, 0);
    TRun read = RunTool({"--tcp", Target(), "--unit", "5", "read", "10", "4"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "10: 1\n11: 65535\n12: 300\n13: 65534\n");
    // Coils 3..5 get 1, 0, 1 and coil 6 gets 1. Reading 2..7 shows coils 2 and 7, which were never
    // written, as 0.
    EXPECT_EQ(RunTool({"--tcp", Target(), "write-coils", "3", "1", "0", "1"}).status, 0);
    EXPECT_EQ(RunTool({"--tcp", Target(), "write-coils", "6", "1"}).status, 0);
    read = RunTool({"--tcp", Target(), "read-coils", "2", "6"});
    EXPECT_EQ(read.out, "2: 0\n3: 1\n4: 0\n5: 1\n6: 1\n7: 0\n");
}

TEST_F(MbToolOverTcp, DeviceExceptionIsAFailure) {
    // The slave answers this read with a Modbus exception. The tool exits with 1, puts only the
    // exception text on standard error and writes nothing to standard output.
    const TRun run = RunTool({"--tcp", Target(), "read", "3999", "5"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Invalid memory address.\n");
    EXPECT_TRUE(run.out.empty());
}

TEST(MbToolWithoutServer, ConnectionFailureIsAFailure) {
    TLoopbackListener listener;
    // The listener is stopped before use, so the connection to its port is refused.
    listener.Stop();
    const TRun run = RunTool({"--tcp", "127.0.0.1:" + std::to_string(listener.Port()), "--timeout",
                              "200", "read", "0", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Tag without a driver."), std::string::npos) << run.err;
}

TEST(MbToolOverRtu, ReadsAndWritesThroughAPseudoTerminalAndLogs) {
    TPtyPair masterLine, deviceLine;
    TModbusMapping mapping = NewMapping();
    // Two pseudo-terminal pairs are joined by a relay: the tool opens one, and the libmodbus slave
    // at unit 7 opens the other.
    TLibmodbusSlave slave(deviceLine.SlaveName(), 7, mapping.get());
    TLineRelay relay(masterLine, deviceLine);
    const std::string log = testing::TempDir() + "mbtool-io-" + std::to_string(getpid()) + ".log";
    // Removed first, so the log searched below holds only this test's requests.
    std::remove(log.c_str());
    // Pseudo-terminals keep no parity setting.
    const std::vector<std::string> line{"--rtu",     masterLine.SlaveName(),
                                        "--parity",  "N",
                                        "--unit",    "7",
                                        "--timeout", "300",
                                        "--log",     log};
    auto with = [&](std::vector<std::string> command) {
        std::vector<std::string> args = line;
        args.insert(args.end(), command.begin(), command.end());
        return RunTool(args);
    };
    EXPECT_EQ(with({"write", "100", "42", "43"}).status, 0);
    const TRun read = with({"read", "100", "2"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out, "100: 42\n101: 43\n");
    // The read's request frame: unit 07, function 03, address 0x0064 = 100, count 00 02.
    EXPECT_NE(Slurp(log).find("iocWriteRead, Result=iorOK, Written:    07 03 00 64 00 02"),
              std::string::npos)
        << Slurp(log);
    // No station 9 answers, so the read gets an empty answer and the tool exits with 1.
    const TRun silent = RunTool({"--rtu", masterLine.SlaveName(), "--parity", "N", "--unit", "9",
                                 "--timeout", "100", "read", "0", "1"});
    EXPECT_EQ(silent.status, 1);
    EXPECT_EQ(silent.err, "A empty packet was returned.\n");
}

class TSim : public TDevsimProcess {
public:
    explicit TSim(const std::vector<std::string>& args)
        : TDevsimProcess(PARSETTA_DEVSIM, PARSETTA_DEVICES_DB, args) {}
    // The identification text the simulator gave the device at station.
    std::string Rfid(int station) const {
        // Matches the simulator's output line for that station and captures the identification up
        // to a space or comma. The first match wins; no match gives an empty string.
        const std::regex pattern("station " + std::to_string(station) +
                                 ": .*identification ([^ ,]+)");
        std::smatch match;
        for (const std::string& line : lines)
            if (std::regex_search(line, match, pattern))
                return match[1];
        return {};
    }
};

TEST(MbToolScan, FindsTheStationsOfATcpServer) {
    // Port 0 lets the simulator pick a free port, which Port() then reports.
    TSim sim({"--tcp", "127.0.0.1:0", "--device", "000D@1", "--device", "0008@7"});
    const int port = sim.Port();
    ASSERT_GT(port, 0);
    const TRun run = RunTool(
        {"--tcp", "127.0.0.1:" + std::to_string(port), "scan", "--from", "1", "--to", "20"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "1\ttcp\t000D\t0106\t" + sim.Rfid(1) + "\n7\ttcp\t0008\t0100\t" + sim.Rfid(7) + "\n");
    // Over TCP there is one line setting and one request per station: 20 stations, 20 requests.
    EXPECT_NE(run.err.find("20 stations probed at 1 line settings, 20 requests"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("2 found, 0 garbled"), std::string::npos) << run.err;
}

TEST(MbToolScan, TriesEverySpeedAndReportsAGarbledStation) {
    const std::string link = testing::TempDir() + "mbtool-scan-" + std::to_string(getpid());
    // Station 9 listens only at 9600, and station 12 answers with a bad CRC. With --to 12 and two
    // rates, the scan covers 12 stations at 2 settings.
    TSim sim({"--pty", link, "--device", "000D@1", "--device", "0006@9,baud=9600", "--device",
              "0009@12,fault=crc"});
    ASSERT_FALSE(sim.WaitForLine(std::regex("listening:")).empty());
    const TRun run = RunTool({"--rtu", link, "scan", "--to", "12", "--try-baud", "19200,9600"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Station 1 is found at the first rate, and station 9 only at the second.
    EXPECT_EQ(run.out, "1\t19200 8E1\t000D\t0106\t" + sim.Rfid(1) + "\n9\t9600 8E1\t0006\t0100\t" +
                           sim.Rfid(9) + "\n");
    EXPECT_NE(run.err.find("station 12 at 19200 8E1 answered garbled"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("12 stations probed at 2 line settings"), std::string::npos) << run.err;

    // A device path that does not exist makes the connection fail, and the tool exits with 1.
    const TRun missing = RunTool({"--rtu", link + "-none", "scan"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Serial port does not exists!"), std::string::npos) << missing.err;
}

// The time-out given is the time the answer may take to begin, not a limit on each wait.
TEST(MbToolOverRtu, AnswerBeginningWithinTheTimeoutIsTaken) {
    TScriptedPeer device(TScriptedPeer::Pty, [](const std::vector<uint8_t>& request, int) {
        // The answer PDU holds function 3, byte count 2 and register value 0x1234, which the tool
        // prints as 4660. request[0] echoes the requested unit address.
        const std::vector<uint8_t> pdu{0x03, 0x02, 0x12, 0x34};
        return AtOnce(RtuFrame(request[0], pdu), 300);
    });
    const TRun run =
        RunTool({"--rtu", device.Device(), "--parity", "N", "--timeout", "500", "read", "7", "1"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "7: 4660\n");
}

} // namespace
