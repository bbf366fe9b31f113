/*
 * Runs the request side of a Modbus master over a comm port and keeps, per station, a cache of the
 * four data areas that scanned tags read from. A read or write encodes the tag record into
 * FRequest through EncodeRequest; Exchange times and counts it in FLinkQuality, and Transact holds
 * the port, sends the request, reads the answer header, checks its echo, reads the rest and
 * decodes it. DecodePdu stores decoded data in the station's area under IoLock. Attached block
 * tags register their addresses per station, and each ScanReadCycle reads the most overdue
 * registered block.
 */
#include "modbus/modbus_driver.h"

#include "modbus/comm_port_driver.h"
#include "modbus/cross_thread.h"
#include "modbus/plc_block.h"

#include <algorithm>

namespace {

// Per-block item limits: the largest counts a single Modbus read may ask for, 2000 for coils or
// discrete inputs and 125 for registers.
constexpr uint32_t kMaxBitBlock = 2000;
constexpr uint32_t kMaxRegisterBlock = 125;
// The drain reads up to the largest frame at a time; a peer that never stops talking must not
// keep it going for ever, and this is far more than any answer a Modbus device sends.
constexpr uint32_t kDrainChunk = 256;
// At most 16 reads of 256 bytes, 4096 bytes, in one drain.
constexpr int kMaxDrainReads = 16;

// Only block tags take part in the station cache and the scan.
bool IsScannableKind(TPLCTag* tag) {
    return dynamic_cast<TPLCBlock*>(tag) != nullptr;
}

// Gives the port back on every path out of an exchange.
class TPortLock {
public:
    // Lock is taken here so the destructor's Unlock always pairs with it under the same owner id.
    TPortLock(TCommPortDriver& port, uint32_t owner) : FPort(port), FOwner(owner) {
        FPort.Lock(FOwner);
    }
    ~TPortLock() { FPort.Unlock(FOwner); }
    TPortLock(const TPortLock&) = delete;
    TPortLock& operator=(const TPortLock&) = delete;

private:
    TCommPortDriver& FPort;
    uint32_t FOwner;
};

// A broadcast gets no answer, so only the write's result is converted; a port that was not ready
// or reported an error gives ioDriverError.
TProtocolIOResult BroadcastWriteResult(TIOResult result) {
    switch (result) {
    case iorOK:
        return ioOk;
    case iorTimeOut:
        return ioTimeOut;
    case iorNone:
        return ioNone;
    default:
        return ioDriverError;
    }
}

// 0 is the broadcast address; anything outside a byte cannot go into the station field.
bool ValidStation(int32_t station) {
    return station >= 0 && station <= 255;
}

} // namespace

// Codes 1 to 8, 10 and 11 have their own results; 0, 9 and any code past 11 give ioCommError.
TProtocolIOResult ModbusExceptionResult(uint8_t code) {
    switch (code) {
    case 1:
        return ioIllegalFunction;
    case 2:
        return ioIllegalRegAddress;
    case 3:
        return ioIllegalValue;
    case 4:
        return ioPLCError;
    case 5:
        return ioAcknowledge;
    case 6:
        return ioBusy;
    case 7:
        return ioNACK;
    case 8:
        return ioMemoryParityError;
    case 10:
        return ioGatewayUnavailable;
    case 11:
        return ioDeviceGatewayFailedToRespond;
    default:
        return ioCommError;
    }
}

// The reverse mapping; 0 means the result is not an exception answer, which Transact uses to tell
// exceptions from other failures.
uint8_t ModbusExceptionCode(TProtocolIOResult result) {
    switch (result) {
    case ioIllegalFunction:
        return 1;
    case ioIllegalRegAddress:
        return 2;
    case ioIllegalValue:
        return 3;
    case ioPLCError:
        return 4;
    case ioAcknowledge:
        return 5;
    case ioBusy:
        return 6;
    case ioNACK:
        return 7;
    case ioMemoryParityError:
        return 8;
    case ioGatewayUnavailable:
        return 10;
    case ioDeviceGatewayFailedToRespond:
        return 11;
    default:
        return 0;
    }
}

// iorNotReady and iorNone, like any value not listed, give ioDriverError.
TProtocolIOResult PortResultToProtocol(TIOResult result) {
    switch (result) {
    case iorOK:
        return ioOk;
    case iorTimeOut:
        return ioTimeOut;
    case iorPortError:
        return ioCommError;
    default:
        return ioDriverError;
    }
}

// headerLength is the size of the first read of an answer, echoPosition the index of the function
// byte in request and answer with the station byte just before it, commandDelayMs the pause
// between write and read.
TModBusDriver::TModBusDriver(int headerLength, int echoPosition, int commandDelayMs)
    : FHeaderLength(headerLength), FEchoPosition(echoPosition), FCommandDelayMs(commandDelayMs) {}

TModBusDriver::~TModBusDriver() {
    DestroyDriver();
}

// Stored for stations StationEntry creates later and applied at once to every existing station,
// under IoLock.
void TModBusDriver::SetOutputMaxHole(uint32_t value) {
    std::lock_guard lock(IoLock);
    FOutputMaxHole = value;
    for (auto& station : FStations)
        station->Coils.SetMaxHole(static_cast<int32_t>(value));
}

void TModBusDriver::SetInputMaxHole(uint32_t value) {
    std::lock_guard lock(IoLock);
    FInputMaxHole = value;
    for (auto& station : FStations)
        station->DiscreteInputs.SetMaxHole(static_cast<int32_t>(value));
}

void TModBusDriver::SetRegisterMaxHole(uint32_t value) {
    std::lock_guard lock(IoLock);
    FRegisterMaxHole = value;
    for (auto& station : FStations) {
        station->HoldingRegisters.SetMaxHole(static_cast<int32_t>(value));
        station->InputRegisters.SetMaxHole(static_cast<int32_t>(value));
    }
}

// An empty frame makes Exchange and Broadcast return ioIllegalRequest before touching the line.
void TModBusDriver::EncodeRequest(const TTagRec&, const TArrayOfDouble*, BYTES& frame) {
    frame.clear();
}

// With values the write function is used, otherwise the read function; an out-of-range station
// gives false with frame untouched.
bool TModBusDriver::AppendPdu(const TTagRec& tagRec, const TArrayOfDouble* values, BYTES& frame) {
    if (!ValidStation(tagRec.PLCStation))
        return false;
    const TModbusPduRequest request{values ? tagRec.MemWriteFunction : tagRec.MemReadFunction,
                                    tagRec.MemAddress, tagRec.WordCount, tagRec.WordOffset};
    return values ? AppendWritePdu(request, *values, frame) : AppendReadPdu(request, frame);
}

// Clears values and reports ioDriverError, so no answer decodes in this version.
TProtocolIOResult TModBusDriver::DecodeResponse(const TIOPacket&, TArrayOfDouble& values) {
    values.clear();
    return ioDriverError;
}

// 0 means the header read is the whole answer, so Transact reads no remainder with this version.
int32_t TModBusDriver::RemainingBytes(std::span<const uint8_t>) {
    return 0;
}

size_t TModBusDriver::StationCount() {
    std::lock_guard lock(IoLock);
    return FStations.size();
}

// visit runs while IoLock is held; a station not yet known gives false and visit is not called.
bool TModBusDriver::InspectStation(uint32_t station,
                                   const std::function<void(TModbusStation&)>& visit) {
    std::lock_guard lock(IoLock);
    TModbusStation* entry = FindStation(station);
    if (entry)
        visit(*entry);
    return entry != nullptr;
}

// Linear search; every caller here holds IoLock. Gives null for an unknown station and never
// creates one.
TModbusStation* TModBusDriver::FindStation(uint32_t station) {
    for (auto& entry : FStations)
        if (entry->Station == station)
            return entry.get();
    return nullptr;
}

// A new station gets the block limits and the current hole settings for each area; entries are
// held by unique_ptr, so a reference returned here survives later push_backs.
TModbusStation& TModBusDriver::StationEntry(uint32_t station) {
    if (TModbusStation* entry = FindStation(station))
        return *entry;
    auto entry = std::make_unique<TModbusStation>();
    entry->Station = station;
    entry->DiscreteInputs.SetMaxBlockItems(kMaxBitBlock);
    entry->DiscreteInputs.SetMaxHole(static_cast<int32_t>(FInputMaxHole));
    entry->Coils.SetMaxBlockItems(kMaxBitBlock);
    entry->Coils.SetMaxHole(static_cast<int32_t>(FOutputMaxHole));
    entry->HoldingRegisters.SetMaxBlockItems(kMaxRegisterBlock);
    entry->HoldingRegisters.SetMaxHole(static_cast<int32_t>(FRegisterMaxHole));
    entry->InputRegisters.SetMaxBlockItems(kMaxRegisterBlock);
    entry->InputRegisters.SetMaxHole(static_cast<int32_t>(FRegisterMaxHole));
    FStations.push_back(std::move(entry));
    return *FStations.back();
}

// Only the four data areas have a memory manager; maExceptionStatus and any other area give null.
TPLCMemoryManager* TModBusDriver::AreaOf(TModbusStation& station, TModbusArea area) {
    switch (area) {
    case maCoils:
        return &station.Coils;
    case maDiscreteInputs:
        return &station.DiscreteInputs;
    case maHoldingRegisters:
        return &station.HoldingRegisters;
    case maInputRegisters:
        return &station.InputRegisters;
    default:
        return nullptr;
    }
}

// A function outside 0..255 gives null; otherwise the area the global ReadArea names for the code,
// null when it is not one of the four.
TPLCMemoryManager* TModBusDriver::ReadArea(TModbusStation& station, int32_t function) {
    if (function < 0 || function > 0xFF)
        return nullptr;
    return AreaOf(station, ::ReadArea(static_cast<uint8_t>(function)));
}

// ---- requests ----------------------------------------------------------------------------

TProtocolIOResult TModBusDriver::ReadValues(const TTagRec& tagRec, TArrayOfDouble& values,
                                            bool synchronous) {
    // Cleared first so that every failure returns no values.
    values.clear();
    if (!ValidStation(tagRec.PLCStation))
        return ioIllegalStationAddress;
    TPortNotifyEvent before, after;
    // Asynchronous reads let the port call before and after around its waits, releasing and
    // retaking the driver's I/O lock; synchronous reads pass empty callbacks and keep it.
    if (!synchronous) {
        before = [this](TCommPortDriver* sender) { ReleaseIoLock(sender); };
        after = [this](TCommPortDriver* sender) { AcquireIoLock(sender); };
    }
    EncodeRequest(tagRec, nullptr, FRequest);
    return Exchange(FRequest, tagRec.TimeoutMs, values, before, after);
}

TProtocolIOResult TModBusDriver::WriteValues(const TTagRec& tagRec, const TArrayOfDouble& values,
                                             bool) {
    if (!ValidStation(tagRec.PLCStation))
        return ioIllegalStationAddress;
    EncodeRequest(tagRec, &values, FRequest);
    // Station 0 on a driver with broadcast is sent with no answer awaited; otherwise the answer is
    // decoded into a local vector that is then dropped.
    if (SupportsBroadcast() && tagRec.PLCStation == 0)
        return Broadcast(FRequest, tagRec.TimeoutMs);
    TArrayOfDouble written;
    return Exchange(FRequest, tagRec.TimeoutMs, written, {}, {});
}

// One write with nothing to read, under the port lock; it is not counted in FLinkQuality.
TProtocolIOResult TModBusDriver::Broadcast(std::span<const uint8_t> request, int32_t timeoutMs) {
    TCommPortDriver* port = CommunicationPort();
    if (!port || !port->IsPortReady())
        return ioNullDriver;
    if (request.empty())
        return ioIllegalRequest;
    TPortLock lock(*port, DriverID());
    TIOPacket packet;
    port->RunCommand(iocWrite, static_cast<uint32_t>(request.size()), request, 0, DriverID(), 0,
                     &packet, {}, {}, TIOTiming{timeoutMs, false});
    return BroadcastWriteResult(packet.WriteResult);
}

// One request and its answer, counted at the request's station. The count costs two clock reads
// and a few atomic additions; a record that gives no request is not counted.
TProtocolIOResult TModBusDriver::Exchange(std::span<const uint8_t> request, int32_t timeoutMs,
                                          TArrayOfDouble& values, const TPortNotifyEvent& before,
                                          const TPortNotifyEvent& after) {
    TCommPortDriver* port = CommunicationPort();
    if (!port || !port->IsPortReady())
        return ioNullDriver;
    // A record that gives no request (unknown function, a field out of range, a station beyond
    // 255) never reaches the line.
    if (request.empty())
        return ioIllegalRequest;
    const TLinkQuality::Clock::time_point started = TLinkQuality::Clock::now();
    // loOtherError stays for the paths Transact does not classify, such as a command that fails to
    // run.
    TLinkOutcome outcome = loOtherError;
    const TProtocolIOResult result =
        Transact(*port, request, timeoutMs, values, before, after, outcome);
    // The station is the request byte at FEchoPosition - 1, the one HeaderMatches compares, so
    // FEchoPosition must be at least 1; Count uses the code only for loException.
    FLinkQuality.Count(request[static_cast<size_t>(FEchoPosition) - 1], outcome, started,
                       ModbusExceptionCode(result));
    return result;
}

// The two-step exchange: the request with the first HeaderLength bytes of the answer, then the
// remainder that the header announces. Only a header that does not match costs a drain. Both
// steps belong to one answer, so the port keeps the answer's time limits across them.
TProtocolIOResult TModBusDriver::Transact(TCommPortDriver& portRef,
                                          std::span<const uint8_t> request, int32_t timeoutMs,
                                          TArrayOfDouble& values, const TPortNotifyEvent& before,
                                          const TPortNotifyEvent& after, TLinkOutcome& outcome) {
    TCommPortDriver* port = &portRef;
    // The port stays locked to this driver id until return, across both reads and any abandon or
    // drain.
    TPortLock lock(*port, DriverID());
    // An answer that arrived after an earlier request gave up would otherwise pass for the answer
    // to this one (same station and function, so the echo check cannot tell them apart).
    port->DiscardInput();
    TIOPacket& header = FAnswer;
    const uint32_t id = DriverID();
    // RunCommand giving 0 means the command did not run: ioEmptyPacket, outcome left at
    // loOtherError.
    if (port->RunCommand(iocWriteRead, static_cast<uint32_t>(request.size()), request,
                         static_cast<uint32_t>(FHeaderLength), id,
                         static_cast<uint32_t>(FCommandDelayMs), &header, before, after,
                         TIOTiming{timeoutMs, false}) == 0)
        return ioEmptyPacket;
    // A header that timed out counts as loTimeOut; other header failures stay loOtherError.
    if (header.ReadResult != iorOK) {
        if (header.ReadResult == iorTimeOut)
            outcome = loTimeOut;
        AbandonAnswer(*port, before, after); // its first bytes may still be on their way
        return ioEmptyPacket;
    }
    const int32_t remaining = RemainingBytes(header.ReadBuffer);
    // A negative remainder and an echo mismatch both give ioCommError; Drain runs only when the
    // port cannot abandon the answer itself.
    if (remaining < 0 || !HeaderMatches(request, header.ReadBuffer)) {
        if (!AbandonAnswer(*port, before, after))
            Drain(*port, before, after);
        return ioCommError;
    }
    if (remaining > 0) {
        TIOPacket& rest = FAnswerRest;
        // ContinuesAnswer keeps the limits of the answer the header read started instead of giving
        // the remainder a fresh TimeoutMs.
        if (port->RunCommand(iocRead, 0, {}, static_cast<uint32_t>(remaining), id, 0, &rest, before,
                             after, TIOTiming{timeoutMs, true}) == 0)
            return ioDriverError;
        // Appended so ReadBuffer holds the whole answer for DecodeResponse; a failing remainder
        // replaces the header's iorOK.
        header.ReadBuffer.insert(header.ReadBuffer.end(), rest.ReadBuffer.begin(),
                                 rest.ReadBuffer.end());
        header.BytesReceived += rest.BytesReceived;
        if (rest.ReadResult != iorOK)
            header.ReadResult = rest.ReadResult;
    }
    // Outcomes in order: good answer, exception code, read time-out, then ioCommError with a
    // failing check field; anything else stays loOtherError.
    const TProtocolIOResult result = DecodeResponse(header, values);
    if (result == ioOk)
        outcome = loAnswer;
    else if (ModbusExceptionCode(result) != 0)
        outcome = loException;
    else if (header.ReadResult == iorTimeOut)
        outcome = loTimeOut;
    else if (result == ioCommError && CheckFieldFails(header.ReadBuffer))
        outcome = loCheckField;
    // A cut or malformed answer may have more bytes coming that belong to no request.
    if (header.ReadResult != iorOK || result == ioCommError)
        AbandonAnswer(*port, before, after);
    return result;
}

// Station at echo - 1 must match and the function at echo may carry kModbusExceptionFlag. With
// echo 1, request {0x11, 0x03, ...} matches a header {0x11, 0x03} but not {0x12, 0x03}. A buffer
// no longer than echo never matches.
bool TModBusDriver::HeaderMatches(std::span<const uint8_t> request,
                                  std::span<const uint8_t> header) const {
    const size_t echo = static_cast<size_t>(FEchoPosition);
    if (request.size() <= echo || header.size() <= echo)
        return false;
    const uint8_t function = request[echo];
    return header[echo - 1] == request[echo - 1] &&
           (header[echo] == function || header[echo] == (function | kModbusExceptionFlag));
}

// True when the port dealt with the rest of the answer itself; Transact drains only on false.
bool TModBusDriver::AbandonAnswer(TCommPortDriver& port, const TPortNotifyEvent& before,
                                  const TPortNotifyEvent& after) {
    return port.AbandonAnswer(before, after);
}

// Reads the line until it stays quiet, so that the next request does not pick up the rest of a
// foreign answer. Each read continues the answer, so the gap allowed inside a frame ends it.
void TModBusDriver::Drain(TCommPortDriver& port, const TPortNotifyEvent& before,
                          const TPortNotifyEvent& after) {
    // Ends at the first read that does not run or does not complete, such as one meeting a quiet
    // line, and after kMaxDrainReads reads at most.
    for (int i = 0; i < kMaxDrainReads; ++i) {
        TIOPacket packet;
        if (port.RunCommand(iocRead, 0, {}, kDrainChunk, DriverID(), 0, &packet, before, after,
                            DrainTiming()) == 0 ||
            packet.ReadResult != iorOK)
            return;
    }
}

// ---- decoding ----------------------------------------------------------------------------

TProtocolIOResult TModBusDriver::TransferResult(const TIOPacket& packet) {
    // A failed write decides the result, as no read after it can mean anything; otherwise the
    // read's result.
    if (packet.WriteResult != iorOK)
        return PortResultToProtocol(packet.WriteResult);
    return PortResultToProtocol(packet.ReadResult);
}

TProtocolIOResult TModBusDriver::DecodePdu(TProtocolIOResult transfer, uint8_t station,
                                           std::span<const uint8_t> requestPdu,
                                           std::span<const uint8_t> responsePdu,
                                           TArrayOfDouble& values) {
    TProtocolIOResult result = transfer;
    // The caller's vector lends its storage to the answer and gets it back with the values.
    TModbusPduAnswer& answer = FDecoded;
    answer.Values.swap(values);
    values.clear();
    // The transfer's success is passed in and the answer is applied even after a failed transfer,
    // so ApplyAnswer can mark the requested range failed.
    DecodeModbusPdu(requestPdu, responsePdu, result == ioOk, answer);
    if (result == ioOk) {
        if (answer.Kind == mpkMalformed)
            return ioCommError; // nothing of such an answer goes into the cache
        // An exception answer replaces ioOk with the result mapped from its code.
        if (answer.Kind == mpkException)
            result = ModbusExceptionResult(answer.ExceptionCode);
    }
    {
        std::lock_guard lock(IoLock);
        // An unknown station gives null, which ApplyAnswer ignores.
        ApplyAnswer(FindStation(station), answer, result);
    }
    // Only good data goes back into values; on any other result values stays empty.
    if (result == ioOk && answer.Kind == mpkData)
        values.swap(answer.Values); // the cache has its copy
    return result;
}

// Exception-status answers set the station's status and time only when good, but always its
// result; an exception answer to that request finds no area and is ignored. Data is stored; other
// results mark the range failed only when CacheOnFailure is set.
void TModBusDriver::ApplyAnswer(TModbusStation* station, const TModbusPduAnswer& answer,
                                TProtocolIOResult result) {
    if (!station)
        return;
    if (answer.Area == maExceptionStatus && answer.Kind != mpkException) {
        if (result == ioOk) {
            station->ExceptionStatus = answer.ExceptionStatus;
            station->ExceptionStatusTime = Now();
        }
        station->ExceptionStatusResult = result;
        return;
    }
    TPLCMemoryManager* area = AreaOf(*station, answer.Area);
    if (!area)
        return;
    if (result == ioOk && answer.Kind == mpkData)
        area->StoreValues(answer.Start, answer.Quantity, answer.Values, result);
    else if (answer.CacheOnFailure)
        area->MarkFailed(answer.Start, answer.Quantity, 1, result);
}

// ---- tags and cache ----------------------------------------------------------------------

void TModBusDriver::InternalAttachTag(TPLCTag* tag, bool) {
    // Only stations 1 to 255 are cached, as station 0 is broadcast. The tag registers in its read
    // function's area with its refresh time as scan time, and the base class hears it is scannable
    // only if that function is also 1 to 4.
    const bool kind = IsScannableKind(tag);
    const uint32_t station = kind ? tag->PLCStation() : 0;
    const uint32_t function = kind ? tag->MemReadFunction() : 0;
    if (kind && station >= 1 && station <= 255) {
        std::lock_guard lock(IoLock);
        if (TPLCMemoryManager* area =
                ReadArea(StationEntry(station), static_cast<int32_t>(function)))
            area->RegisterAddresses(tag->MemAddress(),
                                    static_cast<uint32_t>(tag->TagSizeOnProtocol()), 1,
                                    static_cast<uint32_t>(tag->RefreshTime()));
    }
    TProtocolDriver::InternalAttachTag(tag, kind && station >= 1 && station <= 255 &&
                                                function >= 1 && function <= 4);
}

// FindStation does not create, so detaching from an unknown station changes no cache.
void TModBusDriver::InternalDetachTag(TPLCTag* tag) {
    if (IsScannableKind(tag)) {
        std::lock_guard lock(IoLock);
        if (TModbusStation* station = FindStation(tag->PLCStation()))
            if (TPLCMemoryManager* area =
                    ReadArea(*station, static_cast<int32_t>(tag->MemReadFunction())))
                area->UnregisterAddresses(tag->MemAddress(),
                                          static_cast<uint32_t>(tag->TagSizeOnProtocol()), 1);
    }
    TProtocolDriver::InternalDetachTag(tag);
}

// Bit functions give 1 bit with pttDefault, register functions 16 bits with pttWord; any other
// function, or a tag that is not a block, gives 16 and leaves protocolTagType as it was.
uint8_t TModBusDriver::ProtocolWordBits(TPLCTag* tag, bool isWrite, TTagType& protocolTagType) {
    uint32_t function = 0;
    if (IsScannableKind(tag))
        function = isWrite ? tag->MemWriteFunction() : tag->MemReadFunction();
    switch (function) {
    case mfReadCoils:
    case mfReadDiscreteInputs:
    case mfWriteSingleCoil:
    case mfWriteMultipleCoils:
        protocolTagType = pttDefault;
        return 1;
    case mfReadHoldingRegisters:
    case mfReadInputRegisters:
    case mfWriteSingleRegister:
    case mfWriteMultipleRegisters:
        protocolTagType = pttWord;
        return 16;
    default:
        return 16;
    }
}

void TModBusDriver::ReadFromCache(const TTagRec& tagRec, TScanReadRec& values) {
    // Values grows to WordCount but never shrinks, and every element is zeroed first; a negative
    // WordCount counts as 0.
    const size_t count = static_cast<size_t>(std::max(tagRec.WordCount, 0));
    if (values.Values.size() < count)
        values.Values.resize(count);
    std::fill(values.Values.begin(), values.Values.end(), 0.0);
    std::lock_guard lock(IoLock);
    TModbusStation* station = FindStation(static_cast<uint32_t>(tagRec.PLCStation));
    // An unknown station reports one fault with ioDriverError and no values.
    if (!station) {
        values.ValuesTimeStamp = Now();
        values.ReadsOK = 0;
        values.ReadFaults = 1;
        values.ReadResult = ioDriverError;
        values.Values.clear();
        return;
    }
    if (TPLCMemoryManager* area = ReadArea(*station, tagRec.MemReadFunction))
        area->FetchValues(tagRec.MemAddress, tagRec.WordCount, 1, values.Values, values.ReadResult,
                          values.ValuesTimeStamp);
    // This is one read, so exactly one of ReadsOK and ReadFaults is 1.
    const bool ok = values.ReadResult == ioOk;
    values.ReadsOK = ok ? 1 : 0;
    values.ReadFaults = ok ? 0 : 1;
}

// One item per cache block, in station order and within a station coils, discrete inputs, holding
// then input registers; NeedUpdate is set once a block has gone its scan time without update.
std::vector<TReqItem> TModBusDriver::Candidates() {
    std::vector<TReqItem> items;
    for (auto& station : FStations) {
        const std::pair<TPLCMemoryManager*, uint32_t> areas[] = {
            {&station->Coils, mfReadCoils},
            {&station->DiscreteInputs, mfReadDiscreteInputs},
            {&station->HoldingRegisters, mfReadHoldingRegisters},
            {&station->InputRegisters, mfReadInputRegisters}};
        for (const auto& [area, function] : areas)
            for (const TRegisterRange& range : area->Blocks())
                items.push_back(
                    {range.LastUpdate(), station->Station, function, range.AddressStart(),
                     range.Size(), range.ScanTime(),
                     range.MilisecondsFromLastUpdate() >= static_cast<int64_t>(range.ScanTime())});
    }
    return items;
}

void TModBusDriver::ScanReadCycle(TScanThread*, int32_t& needSleep) {
    // While the driver is being destroyed the cycle yields and reads nothing.
    if (Destroying()) {
        TCrossThread::Yield();
        return;
    }
    std::vector<TReqItem> items = Candidates();
    const TDateTime now = Now();
    // Lateness is time since the last update over scan time: a 100 ms block read 250 ms ago scores
    // 2.5 and goes before a 1000 ms block read 1200 ms ago, at 1.2. A scan time of 0 scores 0.
    auto lateness = [now](const TReqItem& item) {
        return item.ScanTime == 0
                   ? 0.0
                   : static_cast<double>(MillisecondsBetween(item.LastUpdate, now)) / item.ScanTime;
    };
    // Blocks needing update come first, then the latest; stable_sort keeps the Candidates order
    // among equals.
    std::stable_sort(items.begin(), items.end(), [&](const TReqItem& a, const TReqItem& b) {
        if (a.NeedUpdate != b.NeedUpdate)
            return a.NeedUpdate;
        return lateness(a) > lateness(b);
    });
    // With nothing due and ReadSomethingAlways false, needSleep is set to 1 and nothing is read;
    // otherwise the front block is read even if not due.
    if (items.empty() || !(items.front().NeedUpdate || ReadSomethingAlways())) {
        needSleep = 1;
        return;
    }
    // One block per cycle, read asynchronously; the values returned are not used here.
    TTagRec tagRec;
    tagRec.PLCStation = static_cast<int32_t>(items.front().Station);
    tagRec.MemAddress = items.front().Address;
    tagRec.WordCount = items.front().Size;
    tagRec.MemReadFunction = static_cast<int32_t>(items.front().FunctionCode);
    TArrayOfDouble values;
    ReadValues(tagRec, values, false);
}
