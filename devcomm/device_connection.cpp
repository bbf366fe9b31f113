/*
 * Owns the serial and TCP ports, three Modbus drivers and one block tag through which the
 * connection's register reads and writes go. ApplyConnectionSettings puts settings on both ports,
 * guarding each setter so one refusal does not stop the rest. OpenConnection attaches the block to
 * the driver of the selected way and activates that port, and CloseConnection detaches it again.
 * The block's tag holds the way that is attached, or -1 when none is. UseLine and RestoreSettings
 * switch line and time-out for a while, keeping the connection's own settings in Saved_ until they
 * are put back.
 */
#include "devcomm/device_connection.h"

#include "modbus/platform/serial_line.h"
#include "modbus/ui_thread.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <thread>

TDeviceConnection::TDeviceConnection() {
    RTUport.SetTimeout(500);
    RTUport.SetBaudRate(br9600);
    RTUport.SetParidade(spEven);
    TCPport.SetPort(502);
    TCPport.SetTimeout(500);
    TCPport.SetExclusiveDevice(false);
    TCPport.SetReconnectRetryInterval(2000);
    for (TModBusDriver* driver :
         {static_cast<TModBusDriver*>(&RTUDriver), static_cast<TModBusDriver*>(&TCPDriver),
          static_cast<TModBusDriver*>(&RTUTCPDriver)}) {
        driver->SetReadSomethingAlways(false);
        driver->SetReadOnly(false);
    }
    RTUDriver.SetCommunicationPort(&RTUport);
    TCPDriver.SetCommunicationPort(&TCPport);
    // Modbus TCP and RTU over TCP share the one TCP port; DriverOf picks which driver is attached
    // to it.
    RTUTCPDriver.SetCommunicationPort(&TCPport);
    LoadIdentBlock();
}

// SetPacketQueue(nullptr) unhooks the taps from both ports before it frees them, so no port is
// left pointing at a freed tap. Then the block is detached and the ports are switched off.
TDeviceConnection::~TDeviceConnection() {
    SetPacketQueue(nullptr);
    PLCBlockIdent.SetProtocolDriver(nullptr);
    RTUport.SetActive(false);
    TCPport.SetActive(false);
}

// Configured between BeginLoad and EndLoad. The tag starts at -1, meaning no way is attached. The
// station and address set here are replaced by ApplyConnectionSettings, OpenConnection, ReadBlock
// and WriteBlock.
void TDeviceConnection::LoadIdentBlock() {
    PLCBlockIdent.BeginLoad();
    PLCBlockIdent.SetTag(-1);
    PLCBlockIdent.SetAutoRead(false);
    PLCBlockIdent.SetAutoWrite(false);
    PLCBlockIdent.SetPLCStation(ServiceStation);
    PLCBlockIdent.SetPLCRack(0);
    PLCBlockIdent.SetPLCSlot(0);
    PLCBlockIdent.SetMemFile_DB(0);
    PLCBlockIdent.SetMemSubElement(0);
    PLCBlockIdent.SetMemAddress(3000);
    PLCBlockIdent.SetMemReadFunction(3);
    PLCBlockIdent.SetMemWriteFunction(16);
    PLCBlockIdent.SetRetries(3);
    PLCBlockIdent.SetProtocolDriver(&RTUDriver);
    PLCBlockIdent.SetSize(12);
    PLCBlockIdent.SetTagType(pttWord);
    PLCBlockIdent.SetSwapWords(true);
    PLCBlockIdent.EndLoad();
    // The block is only read synchronously; its queued change event has nothing to do.
    PLCBlockIdent.OnAsyncValueChange = [](TTag*, const TArrayOfDouble&) {};
}

TConnectionStatus TDeviceConnection::ApplyConnectionSettings(const TModbusSetting& setting,
                                                             const QString& deviceText) {
    // Closing first makes the next OpenConnection open again with the new settings.
    CloseConnection();
    // Stored before the setters run, so a value a port refused, such as a COM port name that is
    // gone, is still remembered. OpenConnection retries that name.
    Setting_ = setting;
    // Each setter on its own: a value one port refuses must not keep the others away, and no
    // refusal may end the caller (the program's start among them).
    RunSetters({
        [&] { TCPport.SetHost(setting.Host.toStdString()); },
        [&] { TCPport.SetPort(setting.Port); },
        [&] { TCPport.SetTimeout(setting.Timeout); },
        [&] { TCPport.SetReconnectRetryInterval(2000); },
    });
    ApplySerialSettings(setting);
    PLCBlockIdent.SetPLCStation(static_cast<uint32_t>(StationOf(setting)));
    // The tap's framing follows the way: TCP framing for Modbus TCP, RTU framing for every other
    // way, including RTU over TCP.
    if (TCPTap_)
        TCPTap_->SetFraming(setting.Protocol == ProtocolTCP ? pfTcp : pfRtu);
    TConnectionStatus status;
    status.Text = ConnectionStatusText(setting, deviceText);
    status.ModbusDiagEnabled = !AddressesStations(setting.Protocol);
    status.ModbusDiagImage = status.ModbusDiagEnabled ? 30 : 44;
    return status;
}

// The taps are unhooked before they are freed. A null queue leaves both ports without a tap.
void TDeviceConnection::SetPacketQueue(TPacketQueue* queue) {
    RTUport.SetTrafficSink(nullptr);
    TCPport.SetTrafficSink(nullptr);
    RTUTap_.reset();
    TCPTap_.reset();
    if (!queue)
        return;
    RTUTap_ = std::make_unique<TPacketTap>(*queue, pfRtu);
    TCPTap_ =
        std::make_unique<TPacketTap>(*queue, Setting_.Protocol == ProtocolTCP ? pfTcp : pfRtu);
    RTUport.SetTrafficSink(RTUTap_.get());
    TCPport.SetTrafficSink(TCPTap_.get());
}

void TDeviceConnection::ApplySerialSettings(const TModbusSetting& setting) {
    // The service interface runs at its fixed line whatever the record holds: the record's
    // defaults name the service interface together with 19200 baud.
    const TLineSetting line = setting.Protocol == ProtocolDevice
                                  ? ServiceLine
                                  : TLineSetting{setting.BaudRate, setting.Parity};
    // One index gives both parity and stop bits.
    const TFraming framing = FramingOf(line.FramingIndex);
    RunSetters({
        [&] { RTUport.SetCOMPort(setting.COMPort.toStdString()); },
        [&] { RTUport.SetBaudRate(SerialBaudRate(line.BaudIndex)); },
        [&] { RTUport.SetParidade(framing.Parity); },
        [&] { RTUport.SetStopBits(framing.StopBits); },
        [&] { RTUport.SetTimeout(setting.Timeout); },
    });
}

// Every setter runs even when an earlier one threw. The error text goes to OnError when it is set
// and is dropped otherwise.
void TDeviceConnection::RunSetters(std::initializer_list<std::function<void()>> setters) {
    for (const auto& setter : setters) {
        try {
            setter();
        } catch (const std::exception& error) {
            if (OnError)
                OnError(QStringLiteral("Error: ") + QString::fromStdString(error.what()));
        }
    }
}

TCommPortDriver& TDeviceConnection::PortOf(int protocol) {
    if (OverTcp(protocol))
        return TCPport;
    return RTUport;
}

// Every way other than Modbus TCP and RTU over TCP, the service interface included, uses
// RTUDriver.
TModBusDriver& TDeviceConnection::DriverOf(int protocol) {
    if (protocol == ProtocolTCP)
        return TCPDriver;
    if (protocol == ProtocolRtuOverTcp)
        return RTUTCPDriver;
    return RTUDriver;
}

bool TDeviceConnection::SelectedPortActive() {
    return PortOf(Setting_.Protocol).Active();
}

bool TDeviceConnection::OpenConnection() {
    if (SelectedPortActive())
        return true;
    // The block is still marked as attached to this way while its port is off. No new open is
    // tried, and the port's current state is the answer.
    if (PLCBlockIdent.Tag() == Setting_.Protocol)
        return SelectedPortActive();
    // Closing and settling first lets a pending close be served before the port is activated
    // again.
    CloseConnection();
    Settle();
    TCommPortDriver& port = PortOf(Setting_.Protocol);
    PLCBlockIdent.SetProtocolDriver(&DriverOf(Setting_.Protocol));
    PLCBlockIdent.SetPLCStation(static_cast<uint32_t>(Station()));
    // A serial port that was gone when the settings were applied (an adapter unplugged) keeps
    // its name in the settings and is taken as soon as it is back.
    if (!OverTcp(Setting_.Protocol) && RTUport.COMPort() != Setting_.COMPort.toStdString()) {
        try {
            RTUport.SetCOMPort(Setting_.COMPort.toStdString());
        } catch (const std::exception&) {
            return false;
        }
    }
    if (!PacketLogPath_.isEmpty()) {
        port.SetLogFile(PacketLogPath_.toStdString());
        port.SetLogIOActions(true);
    }
    // Counted before activation so AwaitConnect can tell a new connect from one finished earlier.
    const std::uint32_t connectsBefore = TCPport.FinishedConnects();
    port.SetActive(true);
    Settle();
    // A TCP port becomes active at once but connects later. The wait is at most the port time-out
    // plus 2000 ms, so 2500 ms for a 500 ms time-out.
    if (OverTcp(Setting_.Protocol) && port.Active())
        AwaitConnect(connectsBefore);
    const bool active = port.Active();
    // Only an opened port counts as attached: a port that failed to open (adapter unplugged,
    // port busy) is tried again by the next command instead of failing for good.
    if (active)
        PLCBlockIdent.SetTag(Setting_.Protocol);
    return active;
}

// The tag is cleared first so OpenConnection does not take the block as attached. Logging is
// switched off on both ports, and the driver is detached only after the ports have settled.
void TDeviceConnection::CloseConnection() {
    PLCBlockIdent.SetTag(-1);
    for (TCommPortDriver* port :
         {static_cast<TCommPortDriver*>(&RTUport), static_cast<TCommPortDriver*>(&TCPport)}) {
        port->SetActive(false);
        port->SetLogIOActions(false);
        port->SetLogFile("");
    }
    Settle();
    PLCBlockIdent.SetProtocolDriver(nullptr);
}

// The block is set up again on every call. registers is cleared, and filled with count values only
// when the read returns ioOk.
TProtocolIOResult TDeviceConnection::ReadBlock(int station, int memAddress, int count,
                                               std::vector<uint16_t>& registers) {
    PLCBlockIdent.SetPLCStation(static_cast<uint32_t>(station));
    PLCBlockIdent.SetMemAddress(static_cast<uint32_t>(memAddress));
    PLCBlockIdent.SetSize(static_cast<uint32_t>(count));
    PLCBlockIdent.Read();
    const TProtocolIOResult result = PLCBlockIdent.LastSyncReadStatus();
    registers.clear();
    if (result != ioOk)
        return result;
    for (int i = 0; i < count; ++i)
        registers.push_back(static_cast<uint16_t>(PLCBlockIdent.Elements(i)));
    return result;
}

// The write function and the size are set on every call, so a later read keeps using the last
// function set here.
TProtocolIOResult TDeviceConnection::WriteBlock(int station, int function, int memAddress,
                                                const std::vector<uint16_t>& registers) {
    PLCBlockIdent.SetPLCStation(static_cast<uint32_t>(station));
    PLCBlockIdent.SetMemWriteFunction(static_cast<uint32_t>(function));
    PLCBlockIdent.SetMemAddress(static_cast<uint32_t>(memAddress));
    PLCBlockIdent.SetSize(static_cast<uint32_t>(registers.size()));
    for (size_t i = 0; i < registers.size(); ++i)
        PLCBlockIdent.SetElements(static_cast<int32_t>(i), registers[i]);
    PLCBlockIdent.WriteElements();
    return PLCBlockIdent.LastSyncWriteStatus();
}

// Goes by the attached driver; with none attached, as after a close, it reports "RTUDriver".
QString TDeviceConnection::DriverName() const {
    if (PLCBlockIdent.ProtocolDriver() == &TCPDriver)
        return QStringLiteral("TCPDriver");
    if (PLCBlockIdent.ProtocolDriver() == &RTUTCPDriver)
        return QStringLiteral("RTUTCPDriver");
    return QStringLiteral("RTUDriver");
}

// Goes by the configured way, not by the attached driver, so it answers even while the connection
// is closed.
const TLinkQuality* TDeviceConnection::LinkQuality() const {
    if (Setting_.Protocol == ProtocolTCP)
        return &TCPDriver.LinkQuality();
    if (Setting_.Protocol == ProtocolRtuOverTcp)
        return &RTUTCPDriver.LinkQuality();
    return &RTUDriver.LinkQuality();
}

QString TDeviceConnection::Description() const {
    return ConnectionStatusText(Setting_, QStringLiteral("Device")).trimmed() +
           QStringLiteral(" @") + QString::number(Station());
}

// Waits SettleMs_ in 1 ms sleeps. On the UI thread, pending events are processed in slices of at
// most 5 ms in between. With SettleMs_ at zero it returns at once.
void TDeviceConnection::Settle() {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(SettleMs_);
    TUIThread& ui = UIThread();
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        if (ui.IsCurrent())
            ui.ProcessPending(static_cast<int>(std::min<long long>(left, 5)));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Returns when a new connect has finished or the deadline passes; the caller looks at
// port.Active() itself afterwards.
void TDeviceConnection::AwaitConnect(std::uint32_t connectsBefore) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(TCPport.Timeout() + 2000);
    TUIThread& ui = UIThread();
    // Not IsPortReady alone: a close asked for before is served first and may still be pending.
    while (TCPport.FinishedConnects() == connectsBefore && Clock::now() < deadline) {
        if (ui.IsCurrent())
            ui.ProcessPending(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// On the service interface way, ApplySerialSettings still applies ServiceLine, so there the line
// given has no effect but the time-out does.
void TDeviceConnection::UseLine(const TLineSetting& line, std::optional<int> probeTimeoutMs) {
    if (RTUport.Active() || TCPport.Active())
        CloseConnection();
    // Cleared even when no port was active, so the next OpenConnection really opens with the new
    // line.
    PLCBlockIdent.SetTag(-1);
    // Only the first call saves, so a series of lines during one scan still restores the
    // connection's own settings, not the previous line's.
    if (!Saved_)
        Saved_ = TSavedPortSettings{Setting_, RTUport.WriteReadDelay(), RTUport.ReadRetries(),
                                    TCPport.ReadRetries()};
    Setting_.BaudRate = line.BaudIndex;
    Setting_.Parity = line.FramingIndex;
    Setting_.Timeout = probeTimeoutMs.value_or(Saved_->Setting.Timeout);
    RunSetters({[&] { TCPport.SetTimeout(Setting_.Timeout); }});
    ApplySerialSettings(Setting_);
    // A probe is one request whose time-out is the whole wait, read as soon as it can come.
    RTUport.SetWriteReadDelay(probeTimeoutMs ? 0 : Saved_->WriteReadDelay);
    RTUport.SetReadRetries(probeTimeoutMs ? 1 : Saved_->SerialRetries);
    TCPport.SetReadRetries(probeTimeoutMs ? 1 : Saved_->TcpRetries);
}

uint64_t TDeviceConnection::BytesReceived() const {
    return static_cast<uint64_t>(RTUport.RXBytes() + TCPport.RXBytes());
}

// Without saved settings it only closes. The copy is taken before reset, and reset comes first, so
// a later UseLine saves afresh.
void TDeviceConnection::RestoreSettings() {
    if (!Saved_) {
        CloseConnection();
        return;
    }
    const TSavedPortSettings saved = *Saved_;
    Saved_.reset();
    ApplyConnectionSettings(saved.Setting);
    RTUport.SetWriteReadDelay(saved.WriteReadDelay);
    RTUport.SetReadRetries(saved.SerialRetries);
    TCPport.SetReadRetries(saved.TcpRetries);
}

// Gathers what is known about the port for FailureCause: the way, the port or endpoint, the
// station, the time-out, whether the port is really open, and the system's last error.
TFailureFacts TDeviceConnection::FailureFacts(TProtocolIOResult lastResult) {
    TFailureFacts facts;
    facts.Tcp = OverTcp(Setting_.Protocol);
    TCommPortDriver& port = PortOf(Setting_.Protocol);
    facts.SerialPort = Setting_.COMPort;
    const QFileInfo device(
        QString::fromStdString(SerialDevicePath(facts.SerialPort.trimmed().toStdString())));
    // The device file's group is looked up only for a named serial port.
    if (!facts.Tcp && !facts.SerialPort.trimmed().isEmpty())
        facts.DeviceGroup = device.group();
    facts.Endpoint = Setting_.Host + QLatin1Char(':') + QString::number(Setting_.Port);
    facts.Station = StationOf(Setting_);
    facts.TimeoutMs = Setting_.Timeout;
    // A TCP port is active as soon as it is switched on; it is open once it is connected.
    facts.PortOpen = port.Active() && port.IsPortReady();
    facts.OsError = port.LastOSErrorNumber();
    facts.OsErrorText = QString::fromStdString(port.LastOSErrorMessage());
    // A port name the system does not know is refused before any open is tried.
    if (!facts.Tcp && !facts.PortOpen && !device.exists())
        facts.OsError = ENOENT;
    facts.Result = lastResult;
    return facts;
}

// Adds the result's own text to the facts before the cause is worded.
QString TDeviceConnection::DescribeFailure(TProtocolIOResult lastResult,
                                           const TDeviceTexts& texts) {
    TFailureFacts facts = FailureFacts(lastResult);
    facts.ResultText = texts.ResultText(lastResult);
    return FailureCause(facts, texts.Causes);
}
