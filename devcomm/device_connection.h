#pragma once

#include "devcomm/bus_scan.h"
#include "devcomm/failure_cause.h"
#include "devcomm/modbus_setting.h"
#include "modbus/modbus_rtu_driver.h"
#include "modbus/modbus_rtu_tcp_driver.h"
#include "modbus/modbus_tcp_driver.h"
#include "modbus/packet_log.h"
#include "modbus/plc_block.h"
#include "modbus/serial_port_driver.h"
#include "modbus/tcp_udp_port.h"

#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

// The status-bar panel and the Modbus diagnostics command after the settings were applied.
struct TConnectionStatus {
    QString Text;
    bool ModbusDiagEnabled = false;
    int ModbusDiagImage = 44;
};

// The program's way to the devices: the serial port with its RTU driver, the TCP port with its
// TCP driver and its RTU-over-TCP driver (one of the two attached at a time), and the
// identification block PLCBlockIdent that every device access of the passes
// goes through. The block's Tag records the protocol it is attached for (-1 for none).
// Everything runs on the user-interface thread; opening and closing wait SettleMs so that port
// and device settle, processing the stack's queued calls meanwhile.
class TDeviceConnection : public TBusScanLink {
public:
    TDeviceConnection();
    ~TDeviceConnection() override;

    const TModbusSetting& Setting() const { return Setting_; }

    // Closes the connection and hands the settings to both ports and the block. A setting a port
    // refuses is reported as "Error: " + text; the other steps still run.
    TConnectionStatus ApplyConnectionSettings(const TModbusSetting& setting,
                                              const QString& deviceText = QStringLiteral("Device"));

    // The packet log of the "/LOG" switch; empty for none.
    void SetPacketLogPath(const QString& path) { PacketLogPath_ = path; }
    // The live packet log: every command of both ports goes to queue, each with the framing its
    // port carries under the current settings; nullptr detaches, and the ports then hand out
    // nothing.
    void SetPacketQueue(TPacketQueue* queue);
    int SettleMs() const { return SettleMs_; }
    void SetSettleMs(int ms) { SettleMs_ = ms; }
    // Called with "Error: ..." when a port refuses a setting.
    std::function<void(const QString&)> OnError;

    bool OpenConnection() override;
    void CloseConnection() override;
    int Station() const override { return StationOf(Setting_); }
    TProtocolIOResult ReadBlock(int station, int memAddress, int count,
                                std::vector<uint16_t>& registers) override;
    TProtocolIOResult WriteBlock(int station, int function, int memAddress,
                                 const std::vector<uint16_t>& registers) override;
    QString DriverName() const override;
    void Detach() override { PLCBlockIdent.SetTag(-1); }
    QString DescribeFailure(TProtocolIOResult lastResult, const TDeviceTexts& texts) override;
    // What is known about the selected way's port and the last result.
    TFailureFacts FailureFacts(TProtocolIOResult lastResult);
    // The settings' station address, which the passes change (read dialog, address change).
    void SetAddress(int address) override { Setting_.Address = address; }
    int Address() const override { return Setting_.Address; }
    // Waits SettleMs, processing the stack's queued calls meanwhile.
    void Settle() override;
    // Waits until the TCP port's connect attempt started after connectsBefore has ended
    // (connected or refused), at most the connect time-out and a margin for the name look-up.
    void AwaitConnect(std::uint32_t connectsBefore);
    QString Description() const override;
    const TLinkQuality* LinkQuality() const override;
    // The figures of the current way's driver, to be reset.
    TLinkQuality& WayLinkQuality() { return DriverOf(Setting_.Protocol).LinkQuality(); }

    // The bus scan's side: the line and probe time-out of each pass, then the settings back.
    int Protocol() const override { return Setting_.Protocol; }
    TLineSetting Line() const override { return {Setting_.BaudRate, Setting_.Parity}; }
    void UseLine(const TLineSetting& line, std::optional<int> probeTimeoutMs) override;
    uint64_t BytesReceived() const override;
    void RestoreSettings() override;

    TSerialPortDriver RTUport;
    TTCP_UDPPort TCPport;
    TModBusRTUDriver RTUDriver;
    TModBusTCPDriver TCPDriver;
    TModBusRTUOverTCPDriver RTUTCPDriver;
    TPLCBlock PLCBlockIdent;

private:
    void LoadIdentBlock();
    void RunSetters(std::initializer_list<std::function<void()>> setters);
    void ApplySerialSettings(const TModbusSetting& setting);
    TCommPortDriver& PortOf(int protocol);
    TModBusDriver& DriverOf(int protocol);
    bool SelectedPortActive();

    // What the scan changed, to be put back.
    struct TSavedPortSettings {
        TModbusSetting Setting;
        int32_t WriteReadDelay = 0;
        uint32_t SerialRetries = 0;
        uint32_t TcpRetries = 0;
    };

    TModbusSetting Setting_;
    std::optional<TSavedPortSettings> Saved_;
    QString PacketLogPath_;
    std::unique_ptr<TPacketTap> RTUTap_;
    std::unique_ptr<TPacketTap> TCPTap_;
    int SettleMs_ = 300;
};
