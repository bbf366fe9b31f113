/*
 * Routes each decoded request to the device it names, builds the reply, and keeps every device's
 * bus counters in step. Process sends station 0 to Broadcast. A device whose line settings differ
 * from what the master's line shows stays silent. For the addressed device, Process counts the
 * telegram, moves its live values and publishes its counters and the bus address map. Answer and
 * AnswerWrite then check quantities and call the device's Read, CheckWrite and Write. The reply
 * carries the device's response delay and check-field fault flag for the I/O layer.
 */
#include "simulated_bus.h"

namespace {

// Limits per request: a read takes 1 to 125 registers and a write 1 to 123 values. Anything
// outside these limits gets exception 3.
constexpr int MaxReadQuantity = 125;
constexpr int MaxWriteQuantity = 123;

TBusReply ExceptionReply(int code) {
    TBusReply reply;
    reply.kind = TBusReply::Exception;
    reply.exception = code;
    return reply;
}

} // namespace

TSimulatedBus::TSimulatedBus(bool serviceInterface, bool answerAbsent)
    : serviceInterface(serviceInterface), answerAbsent(answerAbsent) {}

// OnLog is looked up when a line is logged, so a handler set after Add still gets device lines.
// The returned reference stays valid when the vector grows, because the vector holds pointers.
TSimulatedDevice& TSimulatedBus::Add(std::unique_ptr<TSimulatedDevice> device) {
    device->OnLog = [this](const std::string& line) {
        if (OnLog)
            OnLog(line);
    };
    devices.push_back(std::move(device));
    return *devices.back();
}

// A device with a real address is always found first. Station 68 reaches the lone device only when
// no device holds 68, the service interface is on and exactly one device is on the bus; with two
// devices, 68 finds none.
TSimulatedDevice* TSimulatedBus::Find(uint8_t station) const {
    for (const auto& device : devices)
        if (device->Address() == station)
            return device.get();
    if (station == ServiceStation && serviceInterface && devices.size() == 1)
        return devices.front().get();
    return nullptr;
}

TSimLine TSimulatedBus::LineOf(const TSimulatedDevice& device) const {
    if (serviceInterface)
        return TSimLine{9600, 'E', 1};
    return device.Line();
}

// With no line view (TCP), every device understands every request.
bool TSimulatedBus::Understands(const TSimulatedDevice& device, const TLineView* line) const {
    return !line || Hears(LineOf(device), *line);
}

TBusReply TSimulatedBus::Process(const TBusRequest& request, double t, const TLineView* line) {
    // Station 0 is a broadcast: writes take effect, but no device answers, so the reply stays
    // NoReply.
    if (request.station == 0) {
        Broadcast(request, line);
        return {};
    }
    TSimulatedDevice* device = Find(request.station);
    // Every other device counts the telegram as not addressed to it. It also counts as an error
    // for any device at other settings, because to that device the frame is noise.
    for (const auto& other : devices)
        if (other.get() != device)
            other->CountTelegram(false, !Understands(*other, line));
    if (device && !Understands(*device, line)) {
        // At another speed or framing the request is noise to the device: no answer.
        device->CountTelegram(false, true);
        return {};
    }
    // With no device at the station, a serial line stays silent. A TCP gateway answers exception
    // 11 when answerAbsent is set.
    if (!device)
        return answerAbsent ? ExceptionReply(GatewayTargetFailed) : TBusReply{};
    // The telegram counts before it is answered, so a read of the counters includes itself.
    device->CountTelegram(true, false);
    // Live values and the published counters are brought up to date before Answer, so a read in
    // this same request sees current values.
    device->UpdateLive(t);
    device->PublishBusState(AddressMap());
    TBusReply reply = Answer(*device, request);
    // An exception adds an error on top of the addressed telegram. For example, a read of an
    // unmapped register raises both telegrams and errors by one.
    if (reply.kind == TBusReply::Exception)
        device->CountError();
    // Only a real answer gets the delay and fault flag; the early returns above leave them at 0
    // and false.
    reply.delayMs = device->ResponseDelayMs();
    reply.corruptCheck = device->CorruptsChecks();
    return reply;
}

TBusReply TSimulatedBus::Answer(TSimulatedDevice& device, const TBusRequest& request) {
    switch (request.function) {
    // A quantity of 0 or 126 gets exception 3 before the image is touched. The device returns 2
    // when any register in the range is unmapped.
    case 3: {
        if (request.quantity < 1 || request.quantity > MaxReadQuantity)
            return ExceptionReply(3);
        TBusReply reply;
        reply.kind = TBusReply::Registers;
        const int code = device.Read(request.address, request.quantity, reply.values);
        return code ? ExceptionReply(code) : reply;
    }
    case 6:
    case 16:
        return AnswerWrite(device, request);
    default:
        return ExceptionReply(1);
    }
}

TBusReply TSimulatedBus::AnswerWrite(TSimulatedDevice& device, const TBusRequest& request) {
    // The values, not the quantity, are what gets written. For function 16 the two must agree:
    // quantity 3 with two values gets exception 3. Function 6 carries one value, so its quantity
    // is not compared.
    const size_t count = request.values.size();
    if (request.malformed || count < 1 || count > MaxWriteQuantity ||
        (request.function == 16 && count != request.quantity))
        return ExceptionReply(3);
    if (const int code = device.CheckWrite(request.address, request.values))
        return ExceptionReply(code);
    // Two stations on one address would answer together: the device refuses the move.
    const uint16_t first = request.address;
    // When the written range covers 5009, the new address is taken at its offset; writing three
    // values from 5008 takes the second one. If another device holds that address, the write is
    // refused. Address 68 is left out of this check.
    if (first <= TSimulatedDevice::AddressRegister &&
        first + count > TSimulatedDevice::AddressRegister) {
        const uint16_t newAddress = request.values[TSimulatedDevice::AddressRegister - first];
        const TSimulatedDevice* holder = Find(static_cast<uint8_t>(newAddress));
        if (holder && holder != &device && newAddress != ServiceStation)
            return ExceptionReply(3);
    }
    device.Write(request.address, request.values);
    TBusReply reply;
    reply.kind = TBusReply::Written;
    return reply;
}

// A broadcast write reaches every device and is answered by none; address changes make no
// sense for all devices at once and are left out.
void TSimulatedBus::Broadcast(const TBusRequest& request, const TLineView* line) {
    // A write starting at or below 5009 that reaches past it counts as touching the address, e.g.
    // two values from 5008. Such a write is applied to no device.
    const bool write = request.function == 6 || request.function == 16;
    const bool touchesAddress =
        request.address <= TSimulatedDevice::AddressRegister &&
        request.address + request.values.size() > TSimulatedDevice::AddressRegister;
    for (const auto& device : devices) {
        const bool understood = Understands(*device, line);
        device->CountTelegram(false, !understood);
        // Each device takes the write only if it hears the line and its own CheckWrite passes. A
        // refusing device is skipped without affecting the others, and reads or empty writes are
        // only counted.
        if (understood && write && !request.malformed && !touchesAddress &&
            !request.values.empty() && device->CheckWrite(request.address, request.values) == 0)
            device->Write(request.address, request.values);
    }
}

// Every device counts the bad frame as seen and failed, and none counts it as addressed.
void TSimulatedBus::CountBadFrame() {
    for (const auto& device : devices)
        device->CountTelegram(false, true);
}

// Sets bit station % 16 of word station / 16, so station 17 sets bit 1 of word 1. Devices sharing
// an address set the same bit.
std::array<uint16_t, 16> TSimulatedBus::AddressMap() const {
    std::array<uint16_t, 16> map{};
    for (const auto& device : devices) {
        const uint8_t station = device->Address();
        map[station / 16] = static_cast<uint16_t>(map[station / 16] | (1u << (station % 16)));
    }
    return map;
}
