// parsetta-cli against the device simulator: read, export, change, import onto a second device
// of the same type, write, and read back with an independent master (libmodbus); refusals that
// change nothing; compare of node and device; the PDF report.
#include "db/user_db_lock.h"
#include "devsim_process.h"

#include <gtest/gtest.h>
#include <modbus.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sqlite3.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct TRun {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// Runs a program with stdin closed, collecting its standard output and error.
TRun RunProgram(std::vector<std::string> args, const std::map<std::string, std::string>& env) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        for (const auto& [name, value] : env)
            setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    TRun run;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.Out, &run.Err};
    for (int open = 2; open > 0;) {
        if (poll(fds, 2, 60000) <= 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char chunk[4096];
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The JSON line of the row at register (and offset) with its value replaced.
std::string WithValue(std::string json, int reg, int offset, const std::string& value) {
    const std::string key =
        "\"register\": " + std::to_string(reg) + ", \"offset\": " + std::to_string(offset) + ",";
    const size_t line = json.find(key);
    if (line == std::string::npos)
        throw std::runtime_error("no row " + key);
    const size_t start = json.find("\"value\": \"", line) + 10;
    const size_t end = json.find('"', start);
    return json.replace(start, end - start, value);
}

class CliE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("parsetta-cli-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir / "config");
        Db = (Dir / "user.db").string();
        Sim = std::make_unique<TDevsimProcess>(
            PARSETTA_DEVSIM, PARSETTA_DEVICES_DB,
            std::vector<std::string>{"--tcp", "127.0.0.1:0", "--device", "000D@1,rfid=UT-A",
                                     "--device", "000D@2,rfid=UT-B", "--device",
                                     "0006@3,rfid=AI-C"});
        Port = Sim->Port();
        ASSERT_GT(Port, 0);
        Way = {"--tcp", "127.0.0.1:" + std::to_string(Port)};
    }
    void TearDown() override {
        Sim.reset();
        fs::remove_all(Dir);
    }

    // parsetta-cli with the test's user database and connection, and settings of its own.
    TRun Cli(std::vector<std::string> args) {
        args.insert(args.begin(),
                    {PARSETTA_CLI, "--db", Db, "--lang", "en", Way[0], Way[1], "--timeout", "500"});
        return RunProgram(args,
                          {{"XDG_CONFIG_HOME", (Dir / "config").string()}, {"HOME", Dir.string()}});
    }
    void ReadDevice(int address) {
        const TRun run = Cli({"read", "--address", std::to_string(address)});
        ASSERT_EQ(run.Exit, 0) << run.Err;
    }
    // Every row of the user database's three tables, for "nothing changed".
    std::string Dump() const {
        std::string text;
        sqlite3* db = nullptr;
        sqlite3_open_v2(Db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        for (const char* sql : {"SELECT * FROM mb_segment", "SELECT * FROM mb_node",
                                "SELECT * FROM mb_parameter ORDER BY id"}) {
            sqlite3_exec(
                db, sql,
                [](void* sink, int n, char** values, char**) {
                    for (int i = 0; i < n; ++i)
                        *static_cast<std::string*>(sink) +=
                            std::string(values[i] ? values[i] : "") + "|";
                    *static_cast<std::string*>(sink) += "\n";
                    return 0;
                },
                &text, nullptr);
        }
        sqlite3_close(db);
        return text;
    }
    std::string Value(const std::string& sql) const {
        std::string value;
        sqlite3* db = nullptr;
        sqlite3_open_v2(Db.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(
            db, sql.c_str(),
            [](void* sink, int, char** values, char**) {
                *static_cast<std::string*>(sink) = values[0] ? values[0] : "";
                return 0;
            },
            &value, nullptr);
        sqlite3_close(db);
        return value;
    }
    // The stored value of the device's row at register reg.
    std::string Stored(int address, int reg) const {
        return Value("SELECT p.value FROM mb_parameter p JOIN mb_node n ON p.pid=n.id WHERE "
                     "p.modreg=" +
                     std::to_string(reg) +
                     " AND (n.id=(SELECT id FROM mb_node WHERE parentID=0 AND addr=" +
                     std::to_string(address) +
                     ") OR n.parentID=(SELECT id FROM mb_node WHERE "
                     "parentID=0 AND addr=" +
                     std::to_string(address) + ")) ORDER BY p.sorting");
    }
    // An independent master on the simulator.
    std::vector<uint16_t> Registers(int unit, int address, int count) {
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", Port);
        modbus_set_slave(ctx, unit);
        std::vector<uint16_t> registers(static_cast<size_t>(count));
        EXPECT_EQ(modbus_connect(ctx), 0);
        EXPECT_EQ(modbus_read_registers(ctx, address, count, registers.data()), count);
        modbus_close(ctx);
        modbus_free(ctx);
        return registers;
    }
    void WriteRegister(int unit, int address, uint16_t value) {
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", Port);
        modbus_set_slave(ctx, unit);
        EXPECT_EQ(modbus_connect(ctx), 0);
        EXPECT_EQ(modbus_write_register(ctx, address, value), 1);
        modbus_close(ctx);
        modbus_free(ctx);
    }

    fs::path Dir;
    std::string Db;
    std::unique_ptr<TDevsimProcess> Sim;
    int Port = -1;
    std::vector<std::string> Way; // the connection option and its value
};

TEST_F(CliE2eTest, CloneOneDeviceOntoAnotherAndWriteIt) {
    ReadDevice(1);
    ReadDevice(2);
    const fs::path file = Dir / "ut10.json";
    TRun run = Cli({"export", "--address", "1", file.string()});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    std::string json = ReadText(file);
    json = WithValue(json, 41002, 2, "25");  // input filter time, in a register block
    json = WithValue(json, 41104, 0, "4.5"); // output at range start, FLOAT of its own
    WriteText(file, json);

    run = Cli({"import", file.string(), "--address", "2"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(Stored(2, 41002), "25");
    EXPECT_EQ(Stored(2, 41104), "4.5");
    // The second device keeps what makes it itself.
    EXPECT_EQ(Value("SELECT addr || ' ' || rfid FROM mb_node WHERE parentID=0 AND addr=2"),
              "2 UT-B");
    EXPECT_EQ(Stored(2, 45010), "2");

    run = Cli({"write", "--address", "2"}); // no terminal to ask on, and no --yes
    EXPECT_EQ(run.Exit, 2);
    EXPECT_EQ(Registers(2, 1001, 1)[0], 10);
    run = Cli({"write", "--address", "2", "--yes"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(Registers(2, 1001, 1)[0], 25);
    EXPECT_EQ(Registers(2, 1103, 2), (std::vector<uint16_t>{0x4090, 0x0000}));
    EXPECT_EQ(Registers(2, 5009, 1)[0], 2);

    // The node and its device agree after the write; a change behind the program's back is
    // exactly one row.
    run = Cli({"diff", "--address", "2", "--device"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out, "");
    WriteRegister(2, 1001, 30);
    run = Cli({"diff", "--address", "2", "--device", "--exit-code"});
    EXPECT_EQ(run.Exit, 1) << run.Err;
    EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << run.Out;
    EXPECT_NE(run.Out.find("Filter time (0.1 s) [1/3 41002+2]: 25 | 30"), std::string::npos)
        << run.Out;
    // Reading compares only: the database still holds what was written.
    EXPECT_EQ(Stored(2, 41002), "25");
}

// Two stations behind one simulated serial device server: each read into its own node, a value
// written to one of them reaches that device only.
TEST_F(CliE2eTest, RtuOverTcpReachesEachStationBehindTheServer) {
    TDevsimProcess server(PARSETTA_DEVSIM, PARSETTA_DEVICES_DB,
                          {"--rtu-tcp", "127.0.0.1:0", "--device", "000D@1,rfid=RT-A", "--device",
                           "000D@5,rfid=RT-B"});
    const int port = server.Port();
    ASSERT_GT(port, 0);
    Way = {"--rtu-tcp", "127.0.0.1:" + std::to_string(port)};
    ReadDevice(1);
    ReadDevice(5);
    TRun run = Cli({"list"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_NE(run.Out.find("\t1\t000D\t"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("RT-A"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\t5\t000D\t"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("RT-B"), std::string::npos) << run.Out;

    const fs::path file = Dir / "ut10.json";
    ASSERT_EQ(Cli({"export", "--address", "1", file.string()}).Exit, 0);
    WriteText(file, WithValue(ReadText(file), 41002, 2, "25"));
    ASSERT_EQ(Cli({"import", file.string(), "--address", "5"}).Exit, 0);
    run = Cli({"write", "--address", "5", "--yes"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    // Each node agrees with its device: 25 reached station 5, station 1 kept its 10.
    for (const char* address : {"1", "5"}) {
        run = Cli({"diff", "--address", address, "--device", "--exit-code"});
        EXPECT_EQ(run.Exit, 0) << address << run.Err;
        EXPECT_EQ(run.Out, "") << address;
    }
    EXPECT_EQ(Stored(1, 41002), "10");
    EXPECT_EQ(Stored(5, 41002), "25");
}

TEST_F(CliE2eTest, RefusedFilesAndRowsChangeNothingTheyShouldNot) {
    ReadDevice(2);
    ReadDevice(3);
    const fs::path ut10 = Dir / "ut10.json", ai4 = Dir / "ai4.json";
    ASSERT_EQ(Cli({"export", "--address", "2", ut10.string()}).Exit, 0);
    ASSERT_EQ(Cli({"export", "--address", "3", ai4.string()}).Exit, 0);
    const std::string before = Dump();

    // A file of another type.
    TRun run = Cli({"import", ai4.string(), "--address", "2"});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Err.find("0006"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("000D"), std::string::npos) << run.Err;
    EXPECT_EQ(Dump(), before);

    // A truncated file, and a file that is no parameter file.
    const std::string json = ReadText(ut10);
    WriteText(Dir / "cut.json", json.substr(0, json.size() / 2));
    WriteText(Dir / "other.json", "{\"format\": \"other\"}");
    for (const char* name : {"cut.json", "other.json", "missing.json"}) {
        run = Cli({"import", (Dir / name).string(), "--address", "2"});
        EXPECT_EQ(run.Exit, 1) << name;
        EXPECT_NE(run.Err.find(name), std::string::npos) << run.Err;
    }
    EXPECT_EQ(Dump(), before);

    // A refused value and a read-only row are listed and skipped; the valid row is stored.
    const std::string firmware = Stored(2, 43029);
    std::string changed = WithValue(json, 41002, 2, "700"); // above 600
    changed = WithValue(changed, 43029, 0, "999");          // firmware, read-only
    changed = WithValue(changed, 45013, 0, "50");           // response delay, valid
    WriteText(Dir / "changed.json", changed);
    run = Cli({"import", (Dir / "changed.json").string(), "--address", "2"});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Out.find("700: refused: above the upper limit 600"), std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("999: skipped: read-only"), std::string::npos) << run.Out;
    EXPECT_EQ(Stored(2, 41002), "10");
    EXPECT_EQ(Stored(2, 43029), firmware);
    EXPECT_EQ(Stored(2, 45013), "50");

    // An apostrophe and a semicolon in a text: stored as they stand, copied into the node's
    // measuring point only when asked, and nothing else changes.
    const std::string tag = "O'Neil; DROP";
    ASSERT_EQ(Cli({"export", "--address", "2", (Dir / "now.json").string()}).Exit, 0);
    WriteText(Dir / "tag.json", WithValue(ReadText(Dir / "now.json"), 45151, 0, tag));
    const std::string beforeTag = Dump();
    const std::string nodes = Value("SELECT count(*) FROM mb_node");
    run = Cli({"import", (Dir / "tag.json").string(), "--address", "2"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(Dump(), beforeTag); // kept: the measuring point identifies the device
    run = Cli({"import", (Dir / "tag.json").string(), "--address", "2", "--with-identity"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(Stored(2, 45151), tag);
    EXPECT_EQ(Value("SELECT tag FROM mb_node WHERE parentID=0 AND addr=2"), tag);
    EXPECT_EQ(Value("SELECT count(*) FROM mb_node"), nodes);
}

TEST_F(CliE2eTest, ReportNamesTheDeviceAndItsParameters) {
    ReadDevice(2);
    const fs::path pdf = Dir / "report.pdf";
    TRun run = Cli({"report", "--address", "2", pdf.string()});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    const TRun text = RunProgram({"/usr/bin/pdftotext", pdf.string(), "-"}, {});
    ASSERT_EQ(text.Exit, 0) << text.Err;
    EXPECT_NE(text.Out.find("UT-B"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("Filter time (0.1 s)"), std::string::npos) << text.Out;
    EXPECT_NE(text.Out.find("Last read"), std::string::npos) << text.Out;
}

// While another program holds the user database, a command that opens it is refused and names
// the holder; comparing two files needs no database and runs.
TEST_F(CliE2eTest, UserDatabaseHeldByAnotherProgramIsRefused) {
    ReadDevice(1);
    const fs::path file = Dir / "ut10.json";
    ASSERT_EQ(Cli({"export", "--address", "1", file.string()}).Exit, 0);
    const std::string before = Dump();
    {
        TUserDbLock lock(QString::fromStdString(Db));
        ASSERT_EQ(lock.TryLock(), TUserDbLock::lrLocked);
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"import", file.string(), "--address", "1"},
                                                   {"read", "--address", "1"},
                                                   {"list"}}) {
            const TRun run = Cli(args);
            EXPECT_EQ(run.Exit, 1) << args[0];
            EXPECT_NE(run.Err.find(std::to_string(getpid())), std::string::npos) << run.Err;
        }
        EXPECT_EQ(Cli({"diff", file.string(), file.string()}).Exit, 0);
    }
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Cli({"list"}).Exit, 0);
}

TEST_F(CliE2eTest, BadArgumentsExitTwoAndEveryCommandHasHelp) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"frobnicate"},
                                               {"export"},
                                               {"import", "--node", "1"},
                                               {"list", "--address", "300"},
                                               {"diff", "a.json"},
                                               {"list", "--no-such-option"},
                                               {"list", "--rtu-tcp", "127.0.0.1:1"}}) {
        EXPECT_EQ(Cli(args).Exit, 2) << args[0];
    }
    for (const char* command : {"list", "read", "write", "export", "import", "diff", "report"}) {
        const TRun run = Cli({command, "--help"});
        EXPECT_EQ(run.Exit, 0);
        EXPECT_NE(run.Out.find(std::string("parsetta-cli ") + command), std::string::npos)
            << command;
    }
}

} // namespace
