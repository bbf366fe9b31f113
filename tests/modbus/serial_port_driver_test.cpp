/*
 * Tests TSerialPortDriver against a pseudo-terminal peer that plays the device. Settings such as
 * baud, parity, stop and data bits, port name and timeouts are checked for validation, for refusal
 * while active and for how they reach the line. Exchange runs one write-then-read command on a
 * worker thread. Meanwhile the test thread takes the request and answers in timed pieces, showing
 * how the read ends: a full frame, a gap, a timeout, a hang-up or no attempt at all. Read errors
 * are collected through OnCommErrorReading. The last test checks the timing limits derived from
 * the character time.
 */
#include "modbus/serial_port_driver.h"

#include "support/pty_peer.h"
#include "support/test_ui_thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

// Response is 7 bytes, so asking for Response.size() bytes reads exactly one answer.
const Bytes Request = {0x11, 0x03, 0x00, 0x6B, 0x00, 0x01, 0xF6, 0x8A};
const Bytes Response = {0x11, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33};

// Returns the EStackError message, or "no exception" when the action returns normally; other
// exceptions propagate.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EStackError& error) {
        return error.what();
    }
    return "no exception";
}

class SerialPortDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        Port.SetCOMPort(Peer.SlavePath());
        // A 40 ms timeout and no write-to-read delay; SettingsAreRefusedWhileActive expects these
        // values back unchanged.
        Port.SetTimeout(40);
        Port.SetWriteReadDelay(0);
        // Appends each read error; when the read ran on a worker, the event arrives on the UI
        // thread.
        Port.OnCommErrorReading = [this](TIOResult error) { ReadErrors.push_back(error); };
    }

    // Runs the command while the test thread plays the device: it takes the request and
    // answers with the pieces, the first after firstDelay, the later ones after the pause.
    TIOPacket Exchange(const std::vector<Bytes>& pieces, std::uint32_t bytesToRead,
                       std::chrono::milliseconds pauseBetweenPieces = {},
                       std::chrono::milliseconds firstDelay = {}) {
        TIOPacket packet;
        std::thread master([&] {
            const auto start = std::chrono::steady_clock::now();
            // RunCommand blocks this worker until the write and the read have ended; Elapsed keeps
            // how long that took.
            Port.RunCommand(iocWriteRead, Request.size(), Request, bytesToRead, 1, 0, &packet);
            Elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
        });
        // The peer must get the whole request within 2 s before it starts answering.
        EXPECT_EQ(Request, Peer.Receive(Request.size(), 2000));
        std::this_thread::sleep_for(firstDelay);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                std::this_thread::sleep_for(pauseBetweenPieces);
            Peer.Send(pieces[i]);
        }
        // Joining before returning keeps packet, which the worker fills, alive for the whole
        // command.
        master.join();
        return packet;
    }

    std::chrono::milliseconds Elapsed{}; // of the last Exchange

    TTestUIThread Ui;
    std::vector<TIOResult> ReadErrors; // on the user-interface thread; outlives the port
    TPtyPeer Peer;
    TSerialPortDriver Port;
};

TEST_F(SerialPortDriverTest, ModeStringFollowsTheSettings) {
    // Defaults: 19200 baud, no parity, 1 stop bit and 8 data bits.
    EXPECT_EQ("baud=19200 parity=N stop=1 data=8", Port.ModeString());
    Port.SetBaudRate(br110);
    EXPECT_EQ("baud=110 parity=N stop=1 data=8", Port.ModeString());
    Port.SetBaudRate(br9600);
    Port.SetParidade(spEven);
    EXPECT_EQ("baud=9600 parity=E stop=1 data=8", Port.ModeString());
    Port.SetBaudRate(br115200);
    Port.SetParidade(spOdd);
    Port.SetStopBits(sb2);
    Port.SetDataBits(db7);
    EXPECT_EQ("baud=115200 parity=O stop=2 data=7", Port.ModeString());
}

TEST_F(SerialPortDriverTest, InvalidModeKeepsTheOldValue) {
    // Out-of-range enum values raise and leave the old setting in place, so the settings stay
    // valid.
    EXPECT_EQ("Invalid mode!",
              MessageOf([&] { Port.SetBaudRate(static_cast<TSerialBaudRate>(11)); }));
    EXPECT_EQ(br19200, Port.BaudRate());
    EXPECT_EQ("Invalid mode!", MessageOf([&] { Port.SetParidade(static_cast<TSerialParity>(3)); }));
    EXPECT_EQ(spNone, Port.Paridade());
    EXPECT_TRUE(Port.SettingsValid());
}

TEST_F(SerialPortDriverTest, PortNames) {
    const std::string relative = Peer.SlavePath().substr(std::string("/dev/").size());
    const auto plainFile = std::filesystem::temp_directory_path() / "ports-not-a-tty";
    std::ofstream(plainFile) << "x";
    struct TCase {
        std::string Name;
        std::string Stored;  // COMPort afterwards
        std::string Message; // empty: accepted
    };
    // A full path is kept as given, and a relative name is found under /dev/. Empty and "(none)"
    // both clear the name. Names that are not a terminal raise and keep the previous name (KEEP).
    const TCase cases[] = {
        {Peer.SlavePath(), Peer.SlavePath(), ""},
        {relative, relative, ""}, // looked up under /dev/
        {"", "", ""},
        {"(none)", "", ""},
        {"COM9", "KEEP", "COM9: Serial port does not exists!"},
        {"/dev/null", "KEEP", "/dev/null: Serial port does not exists!"},
        {plainFile.string(), "KEEP", plainFile.string() + ": Serial port does not exists!"},
    };
    for (const TCase& c : cases) {
        // Resets to the pty path before each case, so KEEP means that path.
        Port.SetCOMPort(Peer.SlavePath());
        const std::string message = MessageOf([&] { Port.SetCOMPort(c.Name); });
        EXPECT_EQ(c.Message.empty() ? "no exception" : c.Message, message) << c.Name;
        EXPECT_EQ(c.Stored == "KEEP" ? Peer.SlavePath() : c.Stored, Port.COMPort()) << c.Name;
    }
    // With any name accepted, an unknown name is stored without the check.
    Port.SetAcceptAnyPortName(true);
    Port.SetCOMPort("COM9");
    EXPECT_EQ("COM9", Port.COMPort());
    std::filesystem::remove(plainFile);
}

TEST_F(SerialPortDriverTest, OpeningWithoutANameFails) {
    int openErrors = 0;
    Port.OnCommPortOpenError = [&](TCommPortDriver*) { ++openErrors; };
    Port.SetCOMPort("");
    EXPECT_FALSE(Port.SettingsValid());
    // Opening without a name leaves the port inactive, fires the open-error event once and keeps
    // ENOENT as the OS error.
    Port.SetActive(true);
    EXPECT_FALSE(Port.Active());
    EXPECT_EQ(1, openErrors);
    EXPECT_EQ(ENOENT, Port.LastOSErrorNumber());
}

TEST_F(SerialPortDriverTest, RequestAndResponseOverTheLine) {
    Port.SetBaudRate(br9600);
    Port.SetActive(true);
    ASSERT_TRUE(Port.Active());
    // The peer's side shows the baud rate set on open.
    EXPECT_EQ(9600, Peer.SlaveBaud());
    const TIOPacket packet = Exchange({Response}, Response.size());
    EXPECT_EQ(iorOK, packet.WriteResult);
    EXPECT_EQ(Request.size(), packet.BytesWritten);
    EXPECT_EQ(iorOK, packet.ReadResult);
    EXPECT_EQ(Response, packet.ReadBuffer);
    // One read try; the byte counters match the request and response sizes.
    EXPECT_EQ(1u, packet.ReadTries);
    EXPECT_EQ(static_cast<std::int64_t>(Request.size()), Port.TXBytes());
    EXPECT_EQ(static_cast<std::int64_t>(Response.size()), Port.RXBytes());
    EXPECT_TRUE(ReadErrors.empty());
}

TEST_F(SerialPortDriverTest, ReadEndsWhenTheFarEndHangsUp) {
    Port.SetActive(true);
    ASSERT_TRUE(Port.Active());
    // After the peer hangs up, the read must return with an error and no bytes.
    Peer.HangUp();
    // A hung-up line keeps reporting readable with nothing to read: the read must end, not spin.
    TIOPacket packet;
    Port.RunCommand(iocRead, 0, {}, Response.size(), 1, 0, &packet);
    EXPECT_NE(iorOK, packet.ReadResult);
    EXPECT_EQ(0u, packet.BytesReceived);
}

TEST_F(SerialPortDriverTest, AnswerMayTakeTheTimeoutToBegin) {
    Port.SetTimeout(1000);
    Port.SetReadRetries(1); // retries do not stretch the wait, nor does one cut it short
    Port.SetActive(true);
    // The answer starts 400 ms after the request, inside the 1000 ms timeout.
    const TIOPacket packet =
        Exchange({Response}, Response.size(), {}, std::chrono::milliseconds(400));
    EXPECT_EQ(iorOK, packet.ReadResult);
    EXPECT_EQ(Response, packet.ReadBuffer);
}

TEST_F(SerialPortDriverTest, PiecesOfAFrameAreCollectedWhileTheGapsStaySmall) {
    // At 110 baud a character takes 91 ms, so pauses of 50 ms stay inside one frame.
    Port.SetBaudRate(br110);
    Port.SetActive(true);
    // Three pieces with 50 ms between them. At 110 baud the gap limit is 339 ms (see
    // SerialReadLimits below), so they form one frame in one try.
    const TIOPacket packet = Exchange({{0x11, 0x03}, {0x02, 0x12}, {0x34, 0xB5, 0x33}},
                                      Response.size(), std::chrono::milliseconds(50));
    EXPECT_EQ(iorOK, packet.ReadResult);
    EXPECT_EQ(Response, packet.ReadBuffer);
    EXPECT_EQ(1u, packet.ReadTries);
}

TEST_F(SerialPortDriverTest, FrameCutShortEndsAtTheGapNotAtTheTimeout) {
    Port.SetTimeout(5000);
    Port.SetActive(true);
    // Only 3 of 7 bytes arrive. The read ends with iorTimeOut once the gap passes, and the
    // unfilled tail of the buffer stays 0.
    const TIOPacket packet = Exchange({{0x11, 0x03, 0x02}}, Response.size());
    EXPECT_EQ(iorTimeOut, packet.ReadResult);
    EXPECT_EQ(3u, packet.BytesReceived);
    EXPECT_THAT(packet.ReadBuffer, ElementsAre(0x11, 0x03, 0x02, 0, 0, 0, 0));
    EXPECT_LT(Elapsed.count(), 2500) << "a broken frame must not keep the line for the time-out";
    // The read ran on a worker: its error event reaches the user-interface thread.
    ASSERT_TRUE(Ui.PumpUntil([&] { return !ReadErrors.empty(); }));
    // Exactly one error event, for the timeout.
    EXPECT_THAT(ReadErrors, ElementsAre(iorTimeOut));
}

TEST_F(SerialPortDriverTest, PauseInsideAFrameEndsTheRead) {
    Port.SetTimeout(2000);
    Port.SetActive(true);
    // A 300 ms pause is far beyond the gap at 19200 baud, so the read stops after the first 3
    // bytes with a timeout.
    const TIOPacket packet = Exchange({{0x11, 0x03, 0x02}, {0x12, 0x34, 0xB5, 0x33}},
                                      Response.size(), std::chrono::milliseconds(300));
    EXPECT_EQ(iorTimeOut, packet.ReadResult);
    EXPECT_EQ(3u, packet.BytesReceived);
}

TEST_F(SerialPortDriverTest, NoAnswerTimesOutAfterTheTimeout) {
    Port.SetActive(true);
    // Without an answer the read times out after the 40 ms timeout, after one try, leaving a
    // zeroed buffer of the requested size.
    const TIOPacket packet = Exchange({}, Response.size());
    EXPECT_EQ(iorOK, packet.WriteResult);
    EXPECT_EQ(iorTimeOut, packet.ReadResult);
    EXPECT_EQ(1u, packet.ReadTries);
    EXPECT_EQ(0u, packet.BytesReceived);
    EXPECT_EQ(Bytes(Response.size(), 0), packet.ReadBuffer);
}

TEST_F(SerialPortDriverTest, NoReadAttemptsLeaveTheLineAloneAndErrorsPurgeIt) {
    for (bool purge : {false, true}) {
        SCOPED_TRACE(purge ? "purging" : "not purging");
        ReadErrors.clear();
        Port.SetClearBuffersOnCommErrors(purge);
        Port.SetActive(true);
        // Three bytes wait on the line before any command runs.
        Peer.Send({0xA1, 0xA2, 0xA3});
        ASSERT_TRUE(Peer.WaitUntilPortCanRead(2000));
        // With 0 read retries the command makes no read attempt and reports iorTimeOut with
        // ReadTries 0.
        Port.SetReadRetries(0);
        TIOPacket packet;
        Port.RunCommand(iocRead, 0, {}, 3, 1, 0, &packet);
        EXPECT_EQ(iorTimeOut, packet.ReadResult);
        EXPECT_EQ(0u, packet.ReadTries);
        EXPECT_EQ(0u, packet.BytesReceived);
        EXPECT_THAT(ReadErrors, ElementsAre(iorTimeOut)); // directly: we are the UI thread
        // The bytes were not read; they are still there unless the error purged the line.
        Port.SetReadRetries(3);
        Port.RunCommand(iocRead, 0, {}, 3, 1, 0, &packet);
        EXPECT_EQ(purge ? iorTimeOut : iorOK, packet.ReadResult);
        EXPECT_EQ(purge ? Bytes(3, 0) : Bytes({0xA1, 0xA2, 0xA3}), packet.ReadBuffer);
        Port.SetActive(false);
    }
}

TEST_F(SerialPortDriverTest, PseudoTerminalOpensWithAnyParityAndCharacterSize) {
    // A pseudo-terminal drops parity and character size; that is no reason to refuse it,
    // neither at the first open nor at the next ones.
    Port.SetParidade(spEven);
    Port.SetDataBits(db7);
    // After the first pass the parity becomes odd, so later opens run with changed settings.
    for (int open = 0; open < 3; ++open) {
        Port.SetActive(true);
        EXPECT_TRUE(Port.Active()) << open << ": " << Port.LastOSErrorMessage();
        Port.SetActive(false);
        Port.SetParidade(spOdd);
    }
}

TEST_F(SerialPortDriverTest, DiscardInputDropsALateAnswer) {
    Port.SetActive(true);
    const Bytes late = {0x11, 0x03, 0x02, 0xDE, 0xAD, 0x00, 0x00};
    Peer.Send(late);
    ASSERT_TRUE(Peer.WaitUntilPortCanRead(2000));
    // DiscardInput returns the number of bytes it dropped, here the whole late answer, so the next
    // exchange reads only the real response.
    EXPECT_EQ(late.size(), Port.DiscardInput());
    const TIOPacket packet = Exchange({Response}, Response.size());
    EXPECT_EQ(Response, packet.ReadBuffer);
    Port.SetActive(false);
    EXPECT_EQ(0u, Port.DiscardInput()); // not ready: nothing to do
}

TEST_F(SerialPortDriverTest, SecondOpenerIsRefused) {
    TSerialPortDriver second;
    second.SetCOMPort(Peer.SlavePath());
    int openErrors = 0;
    second.OnCommPortOpenError = [&](TCommPortDriver*) { ++openErrors; };
    Port.SetActive(true);
    ASSERT_TRUE(Port.Active());
    // The second driver fails with EBUSY while the first holds the line, and it opens once the
    // first has closed.
    second.SetActive(true);
    EXPECT_FALSE(second.Active());
    EXPECT_EQ(1, openErrors);
    EXPECT_EQ(EBUSY, second.LastOSErrorNumber());
    Port.SetActive(false);
    second.SetActive(true);
    EXPECT_TRUE(second.Active());
}

TEST_F(SerialPortDriverTest, SettingsAreRefusedWhileActive) {
    Port.SetActive(true);
    const std::string refused =
        "Cannot change the communication port properties while it's active!";
    // Every setter raises the same message while the port is active; afterwards all values are
    // still as SetUp left them.
    const std::vector<std::function<void()>> setters = {
        [&] { Port.SetBaudRate(br9600); },  [&] { Port.SetParidade(spEven); },
        [&] { Port.SetStopBits(sb2); },     [&] { Port.SetDataBits(db7); },
        [&] { Port.SetCOMPort(""); },       [&] { Port.SetTimeout(5); },
        [&] { Port.SetWriteReadDelay(5); },
    };
    for (const auto& set : setters)
        EXPECT_EQ(refused, MessageOf(set));
    EXPECT_EQ("baud=19200 parity=N stop=1 data=8", Port.ModeString());
    EXPECT_EQ(Peer.SlavePath(), Port.COMPort());
    EXPECT_EQ(40, Port.Timeout());
    EXPECT_EQ(0, Port.WriteReadDelay());
}

TEST_F(SerialPortDriverTest, BackupPortSettingsRestoresTheLineOnClose) {
    for (bool backup : {false, true}) {
        TPtyPeer peer; // its line starts at 9600 baud
        TSerialPortDriver port;
        port.SetCOMPort(peer.SlavePath());
        port.SetBackupPortSettings(backup);
        port.SetActive(true);
        ASSERT_TRUE(port.Active());
        // Opening sets the default 19200; closing restores 9600 only with BackupPortSettings on.
        EXPECT_EQ(19200, peer.SlaveBaud());
        port.SetActive(false);
        EXPECT_EQ(backup ? 9600 : 19200, peer.SlaveBaud()) << backup;
    }
}

TEST(SerialReadLimits, FollowTheCharacterTime) {
    // 9600 baud 8E1: 11 bits, 1145 us a character.
    const TSerialReadLimits answer = SerialReadLimits(1145, false, 500, 8, 3);
    // With 1145 us a character, 3.5 × 1145 us = 4.01 ms rounds up to 5 ms, plus 20. For FirstMs, 8
    // × 1145 us = 9.16 ms rounds up to 10, added to the 500 ms timeout.
    EXPECT_EQ(5 + 20, answer.GapMs);     // 3.5 characters and the allowance
    EXPECT_EQ(500 + 10, answer.FirstMs); // the time-out after the request's 8 characters
    EXPECT_EQ(7 + 25, answer.FrameMs);   // 3 characters with idle time, and a gap
    const TSerialReadLimits rest = SerialReadLimits(1145, true, 500, 0, 26);
    EXPECT_EQ(rest.GapMs, rest.FirstMs); // a continued answer waits only a gap
    // Both frame times equal twice the characters' time, rounded up, plus the 25 ms gap: 2 × 3 ×
    // 1145 us = 6.87 gives 7, and 2 × 26 × 1145 us = 59.54 gives 60.
    EXPECT_EQ(60 + 25, rest.FrameMs);
    // 3.5 × 90909 us = 318.2 ms rounds up to 319.
    EXPECT_EQ(319 + 20, SerialReadLimits(90909, true, 500, 0, 1).GapMs); // 110 baud 8N1
}

} // namespace
