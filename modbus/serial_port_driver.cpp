#include "modbus/serial_port_driver.h"

#include "modbus/platform/os_error.h"
#include "modbus/platform/serial_line.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {

template <typename T, std::size_t N> const char* Part(const char* const (&parts)[N], T value) {
    const auto index = static_cast<std::size_t>(value);
    return index < N ? parts[index] : "";
}

const char* const BaudParts[] = {"baud=110 ",   "baud=300 ",   "baud=600 ",   "baud=1200 ",
                                 "baud=2400 ",  "baud=4800 ",  "baud=9600 ",  "baud=19200 ",
                                 "baud=38400 ", "baud=57600 ", "baud=115200 "};
const char* const ParityParts[] = {"parity=N ", "parity=O ", "parity=E "};
const char* const StopParts[] = {"stop=1 ", "stop=2 "};
const char* const DataParts[] = {"data=5", "data=6", "data=7", "data=8"};

} // namespace

// A frame ends after 3.5 character times of silence. Adapters (USB latency timers) and the
// scheduler add delays of their own between characters, hence the allowance on top.
constexpr int kGapAllowanceMs = 20;

TSerialReadLimits SerialReadLimits(int characterMicros, bool continuesAnswer, int answerMs,
                                   std::uint32_t requestBytes, std::uint32_t bytes) {
    const auto ms = [](std::int64_t micros) { return static_cast<int>((micros + 999) / 1000); };
    TSerialReadLimits limits;
    limits.GapMs = ms(std::int64_t{characterMicros} * 7 / 2) + kGapAllowanceMs;
    // The request takes its characters' time to leave the line before the device can answer.
    limits.FirstMs = continuesAnswer
                         ? limits.GapMs
                         : std::max(answerMs, 0) + ms(std::int64_t{characterMicros} * requestBytes);
    // Each character may be followed by up to one character time of idle line.
    limits.FrameMs = ms(std::int64_t{characterMicros} * 2 * bytes) + limits.GapMs;
    return limits;
}

namespace {

int CharacterMicrosOf(const TLineSettings& settings) {
    const int parity = settings.Parity == 'N' ? 0 : 1;
    const int bits = 1 + settings.DataBits + parity + settings.StopBits;
    return settings.Baud > 0 ? bits * 1000000 / settings.Baud : 0;
}

} // namespace

TSerialPortDriver::TSerialPortDriver() {
    SetExclusiveDevice(true);
}

TSerialPortDriver::~TSerialPortDriver() {
    DestroyPort();
}

std::string TSerialPortDriver::ModeString() const {
    return std::string(Part(BaudParts, BaudRateValue)) + Part(ParityParts, ParidadeValue) +
           Part(StopParts, StopBitsValue) + Part(DataParts, DataBitsValue);
}

bool TSerialPortDriver::PortNameValid(const std::string& name) const {
    if (AcceptAnyName)
        return true;
    return !name.empty() && IsSerialDevice(SerialDevicePath(name));
}

bool TSerialPortDriver::SettingsValid() {
    TLineSettings settings;
    return PortNameValid(COMPortValue) && ParseModeString(ModeString(), settings);
}

void TSerialPortDriver::SetCOMPort(const std::string& name) {
    RaiseIfActive();
    // "(none)" is what a port list offers for "no port": it clears the name even when any name
    // is accepted, so it never reaches an open as a device name.
    if (name.empty() || name == "(none)") {
        COMPortValue.clear();
        return;
    }
    if (!PortNameValid(name))
        throw EStackError(name + ": Serial port does not exists!");
    COMPortValue = name;
}

void TSerialPortDriver::SetTimeout(std::int32_t ms) {
    RaiseIfActive();
    TimeoutValue = ms;
}

void TSerialPortDriver::SetWriteReadDelay(std::int32_t ms) {
    RaiseIfActive();
    WriteReadDelayValue = ms;
}

template <typename T> void TSerialPortDriver::SetLineSetting(T& field, T value) {
    RaiseIfActive();
    const T old = field;
    field = value;
    TLineSettings settings;
    if (!ParseModeString(ModeString(), settings)) {
        RefreshLastOSError();
        field = old;
        throw EStackError("Invalid mode!");
    }
}

void TSerialPortDriver::SetBaudRate(TSerialBaudRate value) {
    SetLineSetting(BaudRateValue, value);
}

void TSerialPortDriver::SetDataBits(TSerialDataBits value) {
    SetLineSetting(DataBitsValue, value);
}

void TSerialPortDriver::SetParidade(TSerialParity value) {
    SetLineSetting(ParidadeValue, value);
}

void TSerialPortDriver::SetStopBits(TSerialStopBits value) {
    SetLineSetting(StopBitsValue, value);
}

bool TSerialPortDriver::OpenPort() {
    if (Active())
        return true;
    if (!PortNameValid(COMPortValue)) {
        SetLastOSError(ENOENT);
        return false;
    }
    auto line = std::make_unique<TSerialLine>();
    if (!line->Open(SerialDevicePath(COMPortValue)))
        return false;
    TLineSettings settings;
    if (!ParseModeString(ModeString(), settings))
        return false;
    if (BackupSettings)
        line->SaveSettings();
    if (!line->Apply(settings)) {
        const int error = LastOSError();
        if (BackupSettings)
            line->RestoreSettings();
        SetLastOSError(error);
        return false;
    }
    Line = std::move(line);
    CharacterMicros = CharacterMicrosOf(settings);
    ClearBuffersLocked();
    SetLastOSError(0);
    return true;
}

bool TSerialPortDriver::ClosePort() {
    if (Line) {
        Line->ClearRtsDtr(); // fails harmlessly on lines without modem control
        if (BackupSettings)
            Line->RestoreSettings();
        Line.reset();
    }
    SetLastOSError(0);
    return true;
}

// The answer to a request may take the Timeout (or the request's own time-out) to begin; a read
// that continues an answer waits no longer than a gap inside a frame. Once bytes come, each must
// follow the previous one within the gap, so a broken frame ends soon instead of at the Timeout.
void TSerialPortDriver::Read(TIOPacket& packet) {
    if (packet.ReadBuffer.size() < packet.BytesToRead)
        packet.ReadBuffer.resize(packet.BytesToRead, 0);
    packet.BytesReceived = 0;
    std::uint32_t attempts = 0;
    if (Line && packet.BytesToRead > 0 && packet.ReadTries > 0) {
        const bool continues = packet.Timing.ContinuesAnswer;
        const int answerMs = packet.Timing.TimeoutMs > 0 ? packet.Timing.TimeoutMs : TimeoutValue;
        const TSerialReadLimits limits = SerialReadLimits(CharacterMicros, continues, answerMs,
                                                          packet.BytesWritten, packet.BytesToRead);
        // An answer to the request just written cannot be there yet: wait before the first try.
        const bool waitFirst = !continues && packet.WriteResult == iorOK && packet.BytesWritten > 0;
        const long got = Line->ReadFrame(packet.ReadBuffer.data(), packet.BytesToRead,
                                         limits.FirstMs, limits.GapMs, limits.FrameMs, waitFirst);
        if (got > 0)
            packet.BytesReceived = static_cast<std::uint32_t>(got);
        attempts = 1;
    }
    packet.ReadTries = attempts;
    packet.ReadResult = packet.BytesReceived < packet.BytesToRead ? iorTimeOut : iorOK;
    if (packet.ReadResult != iorOK) {
        if (ClearBuffersOnCommErrors())
            ClearBuffers();
        ReportCommError(false, packet.ReadResult);
    }
}

void TSerialPortDriver::Write(TIOPacket& packet) {
    const std::size_t count = std::min<std::size_t>(packet.BytesToWrite, packet.WriteBuffer.size());
    const long written = Line ? Line->WriteAll(packet.WriteBuffer.data(), count, TimeoutValue) : -1;
    packet.BytesWritten = written > 0 ? static_cast<std::uint32_t>(written) : 0;
    packet.WriteResult = packet.BytesWritten < packet.BytesToWrite ? iorTimeOut : iorOK;
    if (packet.WriteResult != iorOK) {
        if (ClearBuffersOnCommErrors())
            ClearBuffers();
        ReportCommError(true, packet.WriteResult);
    }
}

void TSerialPortDriver::PauseBetweenWriteAndRead() {
    if (WriteReadDelayValue > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(WriteReadDelayValue));
}

std::size_t TSerialPortDriver::DiscardReceived() {
    return Line ? Line->DiscardInput() : 0;
}

void TSerialPortDriver::ClearBuffers() {
    if (Line)
        Line->Purge();
}
