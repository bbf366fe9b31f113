/*
 * Reads a device's identity into a TDeviceInfo through fixed block reads one after another;
 * ReadFixed checks each answer's length and passes its result on.
 */
#include "devcomm/identify_device.h"

#include <span>

namespace {

bool ReadFixed(TDeviceContext& context, int memAddress, int count, std::vector<uint16_t>& registers,
               TProtocolIOResult* failure) {
    TProtocolIOResult result =
        context.Link.ReadBlock(context.Link.Station(), memAddress, count, registers);
    // A block shorter or longer than asked counts as a communication error, so the fixed indices
    // below stay inside the vector.
    if (result == ioOk && registers.size() != static_cast<size_t>(count))
        result = ioCommError;
    if (failure)
        *failure = result;
    return CheckReadResult(context, result) == ioOk;
}

std::span<const uint16_t> Part(const std::vector<uint16_t>& registers, size_t first, size_t count) {
    return std::span<const uint16_t>(registers).subspan(first, count);
}

} // namespace

bool IdentifyDevice(TDeviceContext& context, TDeviceInfo& info, TProtocolIOResult* failure) {
    if (failure)
        *failure = ioNullDriver;
    if (!context.Link.OpenConnection())
        return false;
    ClearDeviceInfo(info);
    std::vector<uint16_t> r;
    if (!ReadFixed(context, 3000, 12, r, failure))
        return false;
    // Word 0 packs two bytes: 0x0106 gives DeviceType 6 and Variant 1; word 1 holds the OEM in its
    // high byte and the hardware version letter in its low byte.
    info.DeviceType = static_cast<uint8_t>(r[0] & 0xFF);
    info.Variant = static_cast<uint8_t>(r[0] >> 8);
    info.Oem = static_cast<uint8_t>(r[1] >> 8);
    info.HardwareVersion = static_cast<char>(r[1] & 0xFF);
    info.Rfid = TextFromRegisters(Part(r, 2, 10));

    // Set before the second read, so a failure there leaves version 0 and parameter set 1 in info.
    info.SoftwareVersion = 0;
    info.ParameterSet = 1;
    if (!ReadFixed(context, 3028, 22, r, failure))
        return false;
    info.SoftwareVersion = r[0];
    // Register 1 of this block is skipped; the maker takes registers 2 to 9, the name 10 to 21.
    info.Maker = TextFromRegisters(Part(r, 2, 8));
    info.DeviceName = TextFromRegisters(Part(r, 10, 12));

    if (!ReadFixed(context, 102, 1, r, failure))
        return false;
    info.ParameterSet = static_cast<uint8_t>(r[0] & 0xFF);
    if (!ReadFixed(context, 5009, 1, r, failure))
        return false;
    info.Address = static_cast<uint8_t>(r[0] & 0xFF);
    if (!ReadFixed(context, 5150, 8, r, failure))
        return false;
    info.MeasuringPoint = TextFromRegisters(r);
    return true;
}
