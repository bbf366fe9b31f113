// parsetta-devsim as a process, driven by an independent master: libmodbus's client over TCP
// and over the pseudo-terminal the simulator creates.
#include "devsim_process.h"

#include <modbus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Starts the simulator binary with the device database and the given arguments. The TDevsimProcess
// base exposes the port, the output lines, waiting and stopping.
class TSim : public TDevsimProcess {
public:
    explicit TSim(const std::vector<std::string>& args)
        : TDevsimProcess(PARSETTA_DEVSIM, PARSETTA_DEVICES_DB, args) {}
};

// Closes and frees a libmodbus context, so every early return or failed assertion still releases
// it.
struct TContextDeleter {
    void operator()(modbus_t* ctx) const {
        modbus_close(ctx);
        modbus_free(ctx);
    }
};
using TContext = std::unique_ptr<modbus_t, TContextDeleter>;

// Returns null when libmodbus cannot create the context or connect. A 1 s response timeout keeps a
// silent simulator from stalling a test.
TContext ConnectTcp(int port) {
    TContext ctx(modbus_new_tcp("127.0.0.1", port));
    if (!ctx || modbus_connect(ctx.get()) != 0)
        return nullptr;
    modbus_set_response_timeout(ctx.get(), 1, 0);
    return ctx;
}

// Opens the pseudo-terminal at the simulator's default line, 19200 8E1, with a 0.5 s response
// timeout. Tests that need another speed open their own context.
TContext ConnectRtu(const std::string& link) {
    TContext ctx(modbus_new_rtu(link.c_str(), 19200, 'E', 8, 1));
    if (!ctx || modbus_connect(ctx.get()) != 0)
        return nullptr;
    modbus_set_response_timeout(ctx.get(), 0, 500000);
    return ctx;
}

// Returns the registers only when libmodbus read all of them and an empty vector otherwise, so
// callers compare sizes or values directly.
std::vector<uint16_t> Read(modbus_t* ctx, int station, int address, int count) {
    std::vector<uint16_t> values(static_cast<size_t>(count));
    modbus_set_slave(ctx, station);
    if (modbus_read_registers(ctx, address, count, values.data()) != count)
        return {};
    return values;
}

// Returns the errno libmodbus set on failure, or 0 when the read succeeded.
int ReadError(modbus_t* ctx, int station, int address, int count) {
    std::vector<uint16_t> values(static_cast<size_t>(count));
    modbus_set_slave(ctx, station);
    return modbus_read_registers(ctx, address, count, values.data()) < 0 ? errno : 0;
}

// Takes count registers from first, clipped to the vector's end, and keeps only bytes of 32 and
// above. Padding zeros and control bytes therefore drop out.
std::string Text(const std::vector<uint16_t>& registers, size_t first, size_t count) {
    std::string text;
    for (size_t i = first; i < first + count && i < registers.size(); ++i)
        for (int shift : {8, 0})
            if (const char c = static_cast<char>((registers[i] >> shift) & 0xFF); c >= 32)
                text += c;
    return text;
}

// Splits the float's bit pattern into two registers, high word first, as the simulator stores
// floats.
std::vector<uint16_t> FloatRegisters(float value) {
    uint32_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    return {static_cast<uint16_t>(raw >> 16), static_cast<uint16_t>(raw & 0xFFFF)};
}

// The pid suffix keeps links from parallel test runs apart.
std::string TempLink(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string(name) + "-" + std::to_string(getpid())))
        .string();
}

// One device of the line, with the type code, firmware and model name its identification must
// show.
struct TLineDevice {
    const char* type;
    int address;
    uint16_t typeCode;
    uint16_t firmware;
    const char* name;
};

TEST(DevsimTcp, IdentifiesEveryTypeOfTheLine) {
    const TLineDevice line[] = {
        {"000D", 1, 0x000D, 0x0106, "UT10"}, {"0002", 2, 0x0002, 0x0102, "TT2"},
        {"0006", 3, 0x0006, 0x0100, "AI4"},  {"0106", 4, 0x0106, 0x0100, "AI4-I"},
        {"0007", 5, 0x0007, 0x0100, "AO4"},  {"0008", 6, 0x0008, 0x0100, "DI4"},
        {"0009", 7, 0x0009, 0x0100, "DO4"}};
    // Port 0 lets the simulator pick a free port, which Port() then reports.
    std::vector<std::string> args = {"--tcp", "127.0.0.1:0"};
    for (const auto& device : line) {
        args.push_back("--device");
        args.push_back(std::string(device.type) + "@" + std::to_string(device.address));
    }
    TSim sim(args);
    const int port = sim.Port();
    ASSERT_GT(port, 0);
    const TContext ctx = ConnectTcp(port);
    ASSERT_TRUE(ctx);

    std::set<std::string> identifications;
    for (const auto& device : line) {
        SCOPED_TRACE(device.name);
        const auto ident = Read(ctx.get(), device.address, 3000, 12);
        ASSERT_EQ(ident.size(), 12u);
        EXPECT_EQ(ident[0], device.typeCode);
        // Each device's serial goes into a set. The size check at the end proves every serial
        // differs.
        identifications.insert(Text(ident, 2, 10));
        const auto product = Read(ctx.get(), device.address, 3028, 22);
        ASSERT_EQ(product.size(), 22u);
        EXPECT_EQ(product[0], device.firmware);
        // Within the 22 registers from 3028, index 2..9 is the maker text and 10..21 the model
        // name.
        EXPECT_EQ(Text(product, 10, 12), device.name);
        EXPECT_FALSE(Text(product, 2, 8).empty());
        EXPECT_EQ(Read(ctx.get(), device.address, 102, 1), std::vector<uint16_t>{0});
        EXPECT_EQ(Read(ctx.get(), device.address, 5009, 1),
                  std::vector<uint16_t>{static_cast<uint16_t>(device.address)});
        EXPECT_EQ(Read(ctx.get(), device.address, 5150, 8).size(), 8u);
    }
    EXPECT_EQ(identifications.size(), std::size(line));
    // Stop returns the simulator's exit status, expected to be 0 on an orderly stop.
    EXPECT_EQ(sim.Stop(), 0);
}

TEST(DevsimTcp, KeepsWrittenParametersAndAnswersExceptions) {
    TSim sim({"--tcp", "127.0.0.1:0", "--device", "000D@1"});
    const int port = sim.Port();
    const TContext ctx = ConnectTcp(port);
    ASSERT_TRUE(ctx);
    modbus_set_slave(ctx.get(), 1);

    // 2.5f is chosen to differ from the factory range start of 4.0f.
    const auto rangeStart = FloatRegisters(2.5f);
    ASSERT_EQ(modbus_write_registers(ctx.get(), 1010, 2, rangeStart.data()), 2);
    ASSERT_EQ(modbus_write_register(ctx.get(), 1001, 25), 1);
    EXPECT_EQ(Read(ctx.get(), 1, 1010, 2), rangeStart);
    EXPECT_EQ(Read(ctx.get(), 1, 1000, 2), (std::vector<uint16_t>{0x0100, 25}));

    // Over TCP an unknown register or a block reaching past the image comes back as libmodbus's
    // illegal-address error.
    EXPECT_EQ(ReadError(ctx.get(), 1, 9000, 1), EMBXILADD);
    EXPECT_EQ(ReadError(ctx.get(), 1, 3040, 12), EMBXILADD);
    // Station 9 has no device. Over TCP this is the gateway-target exception, not a timeout.
    EXPECT_EQ(ReadError(ctx.get(), 9, 3000, 1), EMBXGTAR);
    uint16_t input = 0;
    modbus_set_slave(ctx.get(), 1);
    EXPECT_EQ(modbus_read_input_registers(ctx.get(), 0, 1, &input), -1);
    EXPECT_EQ(errno, EMBXILFUN);
    EXPECT_EQ(modbus_write_register(ctx.get(), 3000, 1), -1);
    EXPECT_EQ(errno, EMBXILADD);

    ASSERT_EQ(modbus_write_register(ctx.get(), 8212, 67), 1);
    // WaitForLine blocks until the simulator prints a matching line and returns it, or an empty
    // string if none comes.
    EXPECT_FALSE(sim.WaitForLine(std::regex("station 1: parameters stored")).empty());

    // A second master, and one that connects after the first has gone, see the same device.
    const TContext second = ConnectTcp(port);
    ASSERT_TRUE(second);
    EXPECT_EQ(Read(second.get(), 1, 1010, 2), rangeStart);
    // Closes the first connection while the second stays open. The deleter still frees the context
    // when the test ends.
    modbus_close(ctx.get());
    const TContext later = ConnectTcp(port);
    ASSERT_TRUE(later);
    EXPECT_EQ(Read(later.get(), 1, 1001, 1), std::vector<uint16_t>{25});
}

TEST(DevsimTcp, MovesADeviceAndMapsTheStations) {
    TSim sim({"--tcp", "127.0.0.1:0", "--device", "000D@1", "--device", "0006@2"});
    const TContext ctx = ConnectTcp(sim.Port());
    ASSERT_TRUE(ctx);
    modbus_set_slave(ctx.get(), 1);
    // The write is answered at 1; from then on station 1 is absent and the device answers at 20.
    ASSERT_EQ(modbus_write_register(ctx.get(), 5009, 20), 1);
    EXPECT_EQ(ReadError(ctx.get(), 1, 3000, 1), EMBXGTAR);
    EXPECT_EQ(Read(ctx.get(), 20, 3000, 1), std::vector<uint16_t>{0x000D});

    modbus_set_slave(ctx.get(), 2);
    // Clears station 2's counters, so word 0 then counts only the read that follows.
    ASSERT_EQ(modbus_write_register(ctx.get(), 1201, 0), 1);
    const auto bus = Read(ctx.get(), 2, 1210, 19);
    ASSERT_EQ(bus.size(), 19u);
    EXPECT_EQ(bus[0], 1); // the read itself, after the reset
    EXPECT_EQ(bus[2], 0);
    EXPECT_EQ(bus[3], 0x0004); // station 2
    // Station 20 is bit 4 of word 4, since 20 = 16 + 4.
    EXPECT_EQ(bus[4], 0x0010); // station 20
}

// A plain socket to the simulator, for clients that misbehave; receiveBuffer limits how much the
// client takes in without reading (0: the system's default).
int RawConnect(int port, int receiveBuffer = 0) {
    // The receive buffer is set before connect, so the small size holds for the whole connection.
    // Returns -1 if the connection fails.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A client that drips a request, one byte every 300 ms, or one that sends requests without ever
// reading the answers, holds up only itself: the others are answered at once.
TEST(DevsimTcp, ASlowOrStuckClientHoldsUpOnlyItself) {
    // A Modbus TCP request: transaction 1, protocol 0, length 6, unit 1, function 3 for 12
    // registers from 3000 (0x0BB8).
    const std::vector<uint8_t> request{0, 1, 0, 0, 0, 6, 1, 3, 0x0B, 0xB8, 0, 12};
    for (const bool dripping : {true, false}) {
        SCOPED_TRACE(dripping ? "dripping" : "not reading");
        TSim sim({"--tcp", "127.0.0.1:0", "--device", "000D@1"});
        const int port = sim.Port();
        // Only the non-reading client gets the small 4096-byte receive buffer, so the simulator's
        // answers fill it sooner.
        const int client = RawConnect(port, dripping ? 0 : 4096);
        ASSERT_GE(client, 0);
        std::atomic<bool> done{false};
        std::thread drip;
        if (dripping) {
            drip = std::thread([&] {
                // done lets the main thread stop the drip before all 12 bytes (about 3.6 s) have
                // gone out.
                for (size_t i = 0; !done && i < request.size(); ++i) {
                    send(client, &request[i], 1, MSG_NOSIGNAL);
                    std::this_thread::sleep_for(300ms);
                }
            });
        } else {
            // Requests until the simulator takes no more: its answers have filled every buffer.
            fcntl(client, F_SETFL, O_NONBLOCK);
            // Sends 100 requests per call to fill the simulator's input quickly.
            std::vector<uint8_t> many;
            for (int i = 0; i < 100; ++i)
                many.insert(many.end(), request.begin(), request.end());
            const auto start = std::chrono::steady_clock::now();
            auto lastSent = start;
            // The loop stops once nothing has been accepted for 300 ms, after 10 s in all, or on a
            // send error other than EAGAIN.
            while (std::chrono::steady_clock::now() - lastSent < 300ms &&
                   std::chrono::steady_clock::now() - start < 10s) {
                const ssize_t n = send(client, many.data(), many.size(), MSG_NOSIGNAL);
                if (n > 0)
                    lastSent = std::chrono::steady_clock::now();
                else if (errno == EAGAIN)
                    std::this_thread::sleep_for(10ms);
                else
                    break; // the simulator gave up on this client
            }
        }
        // The pause lets the simulator take in the stuck client's data before the second master
        // connects.
        std::this_thread::sleep_for(300ms); // the simulator meets that client first
        const TContext ctx = ConnectTcp(port);
        ASSERT_TRUE(ctx);
        // Shorter than ConnectTcp's 1 s, so a master held up behind the stuck client fails within
        // the five reads.
        modbus_set_response_timeout(ctx.get(), 0, 500000);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Read(ctx.get(), 1, 3000, 12).size(), 12u) << i;
        done = true;
        if (drip.joinable())
            drip.join();
        close(client);
    }
}

TEST(DevsimPty, ServesSeveralStationsOnOneLine) {
    const std::string link = TempLink("devsim-e2e-pty");
    TSim sim({"--pty", link, "--device", "000D@1", "--device", "0008@5"});
    ASSERT_FALSE(sim.WaitForLine(std::regex("listening: Modbus RTU on")).empty());
    const TContext ctx = ConnectRtu(link);
    ASSERT_TRUE(ctx);

    // On one line the simulator must answer a different station after each request, including
    // repeats of the same station.
    for (int station : {1, 5, 5, 1, 5}) // answers whichever station was asked last
        EXPECT_EQ(Read(ctx.get(), station, 3000, 1).size(), 1u) << station;
    EXPECT_EQ(Read(ctx.get(), 5, 3000, 1), std::vector<uint16_t>{0x0008});
    // On a serial line a missing station stays silent, so libmodbus times out instead of getting
    // an exception.
    EXPECT_EQ(ReadError(ctx.get(), 9, 3000, 1), ETIMEDOUT);

    modbus_set_slave(ctx.get(), 5);
    ASSERT_EQ(modbus_write_register(ctx.get(), 5009, 9), 1);
    EXPECT_EQ(Read(ctx.get(), 9, 5009, 1), std::vector<uint16_t>{9});
    // The device was moved from 5 to 9, so station 5 now times out.
    EXPECT_EQ(ReadError(ctx.get(), 5, 5009, 1), ETIMEDOUT);
    const auto map = Read(ctx.get(), 1, 1210, 19);
    ASSERT_EQ(map.size(), 19u);
    // Stations 1 and 9 are bits 1 and 9 of word 3.
    EXPECT_EQ(map[3], 0x0202); // stations 1 and 9

    EXPECT_EQ(sim.Stop(), 0);
    // symlink_status also finds a dangling link, so this checks that the simulator removed the
    // link itself, not just its target.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

// Stations at two speeds on one line: a master hears each only while its line runs at that
// station's speed; a faulty station's answers fail their check field.
TEST(DevsimPty, AnswersEachStationOnlyAtItsOwnSpeed) {
    // Station 7 runs at 9600, and station 12 answers with broken check fields because of
    // fault=crc.
    const std::string link = TempLink("devsim-e2e-speeds");
    TSim sim({"--pty", link, "--device", "000D@1", "--device", "0008@7,baud=9600", "--device",
              "0006@12,fault=crc"});
    ASSERT_FALSE(sim.WaitForLine(std::regex("listening: Modbus RTU on")).empty());
    // The start lines name each station's settings.
    EXPECT_TRUE(std::any_of(sim.lines.begin(), sim.lines.end(), [](const std::string& line) {
        return std::regex_search(line, std::regex("station 7: .*, 9600 8E1"));
    }));
    {
        // The inner scope closes the 19200 context before the 9600 one opens the same link.
        const TContext fast = ConnectRtu(link);
        ASSERT_TRUE(fast);
        modbus_set_response_timeout(fast.get(), 0, 200000);
        EXPECT_EQ(Read(fast.get(), 1, 3000, 1), std::vector<uint16_t>{0x000D});
        EXPECT_EQ(ReadError(fast.get(), 7, 3000, 1), ETIMEDOUT);
        // Station 12 does answer, but its check field is wrong, so libmodbus reports a CRC error
        // instead of a timeout.
        EXPECT_EQ(ReadError(fast.get(), 12, 3000, 1), EMBBADCRC);
    }
    TContext slow(modbus_new_rtu(link.c_str(), 9600, 'E', 8, 1));
    ASSERT_TRUE(slow && modbus_connect(slow.get()) == 0);
    modbus_set_response_timeout(slow.get(), 0, 200000);
    EXPECT_EQ(Read(slow.get(), 7, 3000, 1), std::vector<uint16_t>{0x0008});
    EXPECT_EQ(ReadError(slow.get(), 1, 3000, 1), ETIMEDOUT);
}

// With --pace an answer arrives no sooner than it could over a real line: the request's and the
// answer's characters at the line's speed, 3.5 characters of silence and the response delay.
TEST(DevsimPty, PacedAnswerTakesItsTimeOnTheLine) {
    const std::string link = TempLink("devsim-e2e-pace");
    TSim sim({"--pty", link, "--pace", "--device", "0008@3,baud=1200,delay=50"});
    ASSERT_FALSE(sim.WaitForLine(std::regex("listening:")).empty());
    TContext ctx(modbus_new_rtu(link.c_str(), 1200, 'E', 8, 1));
    ASSERT_TRUE(ctx && modbus_connect(ctx.get()) == 0);
    modbus_set_response_timeout(ctx.get(), 5, 0);
    // One character is 11 bits, about 9.17 ms at 1200 baud.
    const double characterMs = 11 * 1000.0 / 1200; // start, 8 data, parity, stop
    // 8 request bytes; 5 + 2 x 19 answer bytes.
    const double due = (8 + 3.5 + 43) * characterMs + 50;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Read(ctx.get(), 3, 1210, 19).size(), 19u);
    const double took =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // 54.5 characters at about 9.17 ms plus the 50 ms delay gives about 550 ms as the minimum time
    // the read may take.
    EXPECT_GE(took, due);
}

TEST(DevsimPty, CountsAFrameWithABrokenCheckField) {
    const std::string link = TempLink("devsim-e2e-crc");
    TSim sim({"--pty", link, "--device", "0009@3"});
    ASSERT_FALSE(sim.WaitForLine(std::regex("listening:")).empty());
    const TContext ctx = ConnectRtu(link);
    ASSERT_TRUE(ctx);
    modbus_set_slave(ctx.get(), 3);
    // Clears the counters first, so word 2 counts only errors from the broken frame onward.
    ASSERT_EQ(modbus_write_register(ctx.get(), 1201, 0), 1);

    // A read of 3000 at station 3 whose check field is zeros and so does not match.
    const uint8_t broken[] = {0x03, 0x03, 0x0B, 0xB8, 0x00, 0x01, 0x00, 0x00};
    ASSERT_EQ(write(modbus_get_socket(ctx.get()), broken, sizeof broken),
              static_cast<ssize_t>(sizeof broken));
    // The simulator drops what follows a broken frame, so a request may go unanswered once.
    std::vector<uint16_t> counters;
    // The read right after the broken frame may be dropped with it, so up to five attempts are
    // made.
    for (int attempt = 0; attempt < 5 && counters.empty(); ++attempt)
        counters = Read(ctx.get(), 3, 1210, 3);
    ASSERT_EQ(counters.size(), 3u);
    EXPECT_GE(counters[2], 1);
}

TEST(DevsimPty, ServiceInterfaceAnswersAtStationSixtyEight) {
    const std::string link = TempLink("devsim-e2e-service");
    TSim sim({"--pty", link, "--service", "--device", "0106@9"});
    // With --service the simulator announces that it runs at 9600 8E1 with station 68 answering as
    // the service interface.
    ASSERT_FALSE(sim.WaitForLine(std::regex("9600 8E1, service interface at station 68")).empty());
    ASSERT_FALSE(sim.WaitForLine(std::regex("listening:")).empty());
    TContext ctx(modbus_new_rtu(link.c_str(), 9600, 'E', 8, 1));
    ASSERT_TRUE(ctx && modbus_connect(ctx.get()) == 0);
    modbus_set_response_timeout(ctx.get(), 0, 500000);
    EXPECT_EQ(Read(ctx.get(), 68, 3000, 1), std::vector<uint16_t>{0x0106});
    // Station 68 reaches the device without changing its address, which still reads 9.
    EXPECT_EQ(Read(ctx.get(), 68, 5009, 1), std::vector<uint16_t>{9});
    EXPECT_EQ(Read(ctx.get(), 9, 3000, 1), std::vector<uint16_t>{0x0106});
}

// --rtu on a terminal the test owns the other end of: the frames on the line, byte for byte.
TEST(DevsimRtu, AnswersOnASerialLine) {
    // The test holds the master side and passes the slave's name to --rtu, so it sees the
    // simulator's bytes unchanged.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    TSim sim({"--rtu", ptsname(master), "--device", "000D@1"});
    ASSERT_FALSE(sim.WaitForLine(std::regex("listening: Modbus RTU on /dev/pts")).empty());

    // Read register 3000 of station 1; the check fields are the standard CRC-16 of the frames.
    const uint8_t request[] = {0x01, 0x03, 0x0B, 0xB8, 0x00, 0x01, 0x06, 0x0B};
    // The request goes straight to the terminal, with no libmodbus between the test and the
    // simulator.
    ASSERT_EQ(write(master, request, sizeof request), static_cast<ssize_t>(sizeof request));
    std::vector<uint8_t> answer;
    // Reads until the 7-byte answer is complete, since it may arrive in pieces. Each wait fails
    // the test after 2 s of silence.
    while (answer.size() < 7) {
        pollfd fd{master, POLLIN, 0};
        ASSERT_GT(poll(&fd, 1, 2000), 0) << "no answer";
        uint8_t chunk[32];
        const ssize_t n = read(master, chunk, sizeof chunk);
        ASSERT_GT(n, 0);
        answer.insert(answer.end(), chunk, chunk + n);
    }
    // The same bytes that RtuAnswer produces for this read in the core test.
    EXPECT_EQ(answer, (std::vector<uint8_t>{0x01, 0x03, 0x02, 0x00, 0x0D, 0x79, 0x81}));
    EXPECT_EQ(sim.Stop(), 0);
    close(master);
}

TEST(DevsimCommandLine, RefusesAnUnknownTypeAndBadArguments) {
    TSim unknown({"--tcp", "127.0.0.1:0", "--device", "00FF"});
    EXPECT_FALSE(unknown.WaitForLine(std::regex("no template for type 00FF")).empty());
    // An unknown type ends the simulator with status 1, after it names the type.
    EXPECT_EQ(unknown.Wait(), 1);
    TSim bad({"--tcp", "127.0.0.1:0"});
    EXPECT_FALSE(bad.WaitForLine(std::regex("usage:")).empty());
    // A command line without a device prints the usage and ends with status 2.
    EXPECT_EQ(bad.Wait(), 2);
}

} // namespace
