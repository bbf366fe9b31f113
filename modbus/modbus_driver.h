#pragma once
// TModBusDriver: the protocol driver that speaks the Modbus application protocol as a master.
// Every request it sends is counted per station in LinkQuality (see link_quality.h).
// It turns a tag record into a request, runs the exchange over the port (the header first, then
// the remainder that the header announces), checks the echo of address and function code, decodes
// the answer, maps exception codes onto TProtocolIOResult and keeps a cache of the four data areas
// of every station met in attached tags. The framing (RTU or TCP) is supplied by the subclass
// through SupportsBroadcast, EncodeRequest, DecodeResponse and RemainingBytes.
//
// Threads and locks: as TProtocolDriver. The station table and its managers are guarded by IoLock;
// ReadValues and WriteValues run with CommandLock held, and during a scan read IoLock is given
// up for the duration of each port command (ReleaseIoLock / AcquireIoLock as port handlers).

#include "modbus/io_types.h"
#include "modbus/link_quality.h"
#include "modbus/modbus_pdu.h"
#include "modbus/plc_memory_manager.h"
#include "modbus/protocol_driver.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

struct TModbusStation {
    uint32_t Station = 0;
    TPLCMemoryManager DiscreteInputs;
    TPLCMemoryManager Coils;
    TPLCMemoryManager HoldingRegisters;
    TPLCMemoryManager InputRegisters;
    double ExceptionStatus = 0;
    TDateTime ExceptionStatusTime{};
    TProtocolIOResult ExceptionStatusResult = ioNone;
};

// One candidate block of a scan cycle.
struct TReqItem {
    TDateTime LastUpdate{};
    uint32_t Station = 0;
    uint32_t FunctionCode = 0;
    int32_t Address = 0;
    int32_t Size = 0;
    uint32_t ScanTime = 0;
    bool NeedUpdate = false;
};

// TProtocolIOResult of a Modbus exception code.
TProtocolIOResult ModbusExceptionResult(uint8_t code);
// The Modbus exception code of an exception result; 0 for any other result.
uint8_t ModbusExceptionCode(TProtocolIOResult result);
// TProtocolIOResult of a port result (decoding and the two-step exchange).
TProtocolIOResult PortResultToProtocol(TIOResult result);

// Constructor tag of the concrete drivers: the derived class starts the worker threads itself.
struct TDeferWorkers {};

class TModBusDriver : public TProtocolDriver {
public:
    ~TModBusDriver() override;

    uint32_t OutputMaxHole() const { return FOutputMaxHole; }
    void SetOutputMaxHole(uint32_t value);
    uint32_t InputMaxHole() const { return FInputMaxHole; }
    void SetInputMaxHole(uint32_t value);
    uint32_t RegisterMaxHole() const { return FRegisterMaxHole; }
    void SetRegisterMaxHole(uint32_t value);

    int HeaderLength() const { return FHeaderLength; }
    int EchoPosition() const { return FEchoPosition; }
    int CommandDelayMs() const { return FCommandDelayMs; }

    // Framing operations. A request to device address 0 is a broadcast without answer when
    // SupportsBroadcast is true.
    virtual bool SupportsBroadcast() const { return false; }
    // The request frame of the record into `frame`: the write request of MemWriteFunction when
    // values are given, otherwise the read request of MemReadFunction. Empty when there is none.
    // The frame is the caller's, so that its storage serves request after request.
    virtual void EncodeRequest(const TTagRec& tagRec, const TArrayOfDouble* values, BYTES& frame);
    // Validates the exchange held in the packet (request in WriteBuffer, answer in ReadBuffer),
    // updates the cache and returns the values.
    virtual TProtocolIOResult DecodeResponse(const TIOPacket& packet, TArrayOfDouble& values);
    // Bytes of the answer still to be read after its first HeaderLength bytes; negative when the
    // header announces no answer that could follow.
    virtual int32_t RemainingBytes(std::span<const uint8_t> header);
    // True when the first HeaderLength bytes of the answer belong to the request: the same device
    // address (unit) and the request's function code or its exception form.
    virtual bool HeaderMatches(std::span<const uint8_t> request,
                               std::span<const uint8_t> header) const;

    // How well each station answers this driver; safe to read from any thread.
    TLinkQuality& LinkQuality() { return FLinkQuality; }
    const TLinkQuality& LinkQuality() const { return FLinkQuality; }

    // The station table for diagnostics and tests; both take IoLock. InspectStation calls visit
    // with the entry of the station and returns false when there is none.
    size_t StationCount();
    bool InspectStation(uint32_t station, const std::function<void(TModbusStation&)>& visit);

protected:
    TModBusDriver(int headerLength, int echoPosition, int commandDelayMs);

    void InternalAttachTag(TPLCTag* tag, bool scanEnabled) override;
    void InternalDetachTag(TPLCTag* tag) override;
    void ScanReadCycle(TScanThread* sender, int32_t& needSleep) override;
    // Only attached tags register blocks to scan.
    bool ScanCycleHasWork() const override { return LinkedTagCount() > 0; }
    void ReadFromCache(const TTagRec& tagRec, TScanReadRec& values) override;
    TProtocolIOResult WriteValues(const TTagRec& tagRec, const TArrayOfDouble& values,
                                  bool synchronous) override;
    TProtocolIOResult ReadValues(const TTagRec& tagRec, TArrayOfDouble& values,
                                 bool synchronous) override;
    uint8_t ProtocolWordBits(TPLCTag* tag, bool isWrite, TTagType& protocolTagType) override;

    // The shared decoding rules: the answer PDU against the request PDU after a transfer that
    // ended with `transfer`, with the cache of the request's station updated.
    TProtocolIOResult DecodePdu(TProtocolIOResult transfer, uint8_t station,
                                std::span<const uint8_t> requestPdu,
                                std::span<const uint8_t> responsePdu, TArrayOfDouble& values);
    // Appends the PDU of the record: the write request of MemWriteFunction with values, otherwise
    // the read request of MemReadFunction; false, with nothing appended, when there is none or the
    // station is beyond 255.
    static bool AppendPdu(const TTagRec& tagRec, const TArrayOfDouble* values, BYTES& frame);
    // Result of the packet's port results: the write side first, then the read side.
    static TProtocolIOResult TransferResult(const TIOPacket& packet);
    // Called after an answer that went wrong; true when the port has put it aside (the TCP port
    // reconnects), false when the line is left to the drain (the serial port). By default the
    // port decides.
    virtual bool AbandonAnswer(TCommPortDriver& port, const TPortNotifyEvent& before,
                               const TPortNotifyEvent& after);
    // The limits of each read of the drain. By default each continues the broken answer, so the
    // serial port's gap inside a frame ends the drain.
    virtual TIOTiming DrainTiming() const { return {0, true}; }
    // True when an answer that was refused failed its check field (a framing without one: never).
    virtual bool CheckFieldFails(std::span<const uint8_t>) const { return false; }

private:
    TProtocolIOResult Exchange(std::span<const uint8_t> request, int32_t timeoutMs,
                               TArrayOfDouble& values, const TPortNotifyEvent& before,
                               const TPortNotifyEvent& after);
    TProtocolIOResult Transact(TCommPortDriver& port, std::span<const uint8_t> request,
                               int32_t timeoutMs, TArrayOfDouble& values,
                               const TPortNotifyEvent& before, const TPortNotifyEvent& after,
                               TLinkOutcome& outcome);
    TProtocolIOResult Broadcast(std::span<const uint8_t> request, int32_t timeoutMs);
    void Drain(TCommPortDriver& port, const TPortNotifyEvent& before,
               const TPortNotifyEvent& after);
    void ApplyAnswer(TModbusStation* station, const TModbusPduAnswer& answer,
                     TProtocolIOResult result);
    TModbusStation* FindStation(uint32_t station);
    TModbusStation& StationEntry(uint32_t station);
    static TPLCMemoryManager* AreaOf(TModbusStation& station, TModbusArea area);
    static TPLCMemoryManager* ReadArea(TModbusStation& station, int32_t function);
    std::vector<TReqItem> Candidates();

    const int FHeaderLength;
    const int FEchoPosition;
    const int FCommandDelayMs;
    uint32_t FOutputMaxHole = 50;
    uint32_t FInputMaxHole = 50;
    uint32_t FRegisterMaxHole = 10;
    std::vector<std::unique_ptr<TModbusStation>> FStations; // guarded by IoLock
    TLinkQuality FLinkQuality;
    // The request frame, the two reads of its answer and the decoded answer, kept from one
    // exchange to the next so that their storage serves again; guarded by CommandLock, under
    // which every exchange runs.
    BYTES FRequest;
    TIOPacket FAnswer;
    TIOPacket FAnswerRest;
    TModbusPduAnswer FDecoded;
};
