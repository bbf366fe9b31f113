/*
 * Builds one device's register image from its template and keeps it current as the bus drives it.
 * The constructor maps every parameter row at its factory value and maps the diagnostic rows
 * read-only as live values. It then lays the identification and fixed bus registers over them and
 * sets the live values to time 0. A write is meant to pass CheckWrite before Write. Write reacts
 * to counter reset, the store command, an address change and factory reset, which reruns
 * BuildParameters for writable rows only. Counters are kept in fields and reach the image only
 * through PublishBusState.
 */
#include "simulated_device.h"

#include "sim_value_encoder.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

namespace {

// Template register numbers count from 40001: modreg 40001 is image register 0, and 45010 is 5009.
constexpr int FirstHoldingRegister = 40001;
// Address, rate index, framing index and response delay, in the four registers from 5009.
constexpr uint16_t BusSettingsCount = 4;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), ::tolower);
    return text;
}

// "R:B" or "O:C": two integers around a colon.
bool SplitPair(const std::string& text, int& first, int& second) {
    // Splits at the first colon, and both sides must parse: "5100:12" gives 5100 and 12, while
    // "5100" alone fails.
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    int64_t a = 0;
    int64_t b = 0;
    if (!TSimValueEncoder::ParseInteger(text.substr(0, colon), a) ||
        !TSimValueEncoder::ParseInteger(text.substr(colon + 1), b))
        return false;
    first = static_cast<int>(a);
    second = static_cast<int>(b);
    return true;
}

using TLabels = std::vector<std::pair<std::string, int64_t>>;

// A row applies when it has no condition, or when its node's label of that name (letter case
// aside, first one wins) holds one of the values of its list.
bool ConditionHolds(const TTemplateRow& row, const TLabels& labels) {
    if (row.cond.empty())
        return true;
    // Label names match regardless of letter case, and the first matching label in template order
    // is used.
    const auto label = std::find_if(labels.begin(), labels.end(), [&](const auto& entry) {
        return Lower(entry.first) == Lower(row.cond);
    });
    if (label == labels.end())
        return false;
    // Commas and quotes become spaces, so both 1,2 and "1","2" split into items. Each item is
    // compared as text with the label's decimal value, so 01 does not match 1.
    std::string items = row.vallist;
    std::replace_if(
        items.begin(), items.end(), [](char c) { return c == ',' || c == '"'; }, ' ');
    std::istringstream in(items);
    for (std::string item; in >> item;)
        if (item == std::to_string(label->second))
            return true;
    return false;
}

// Per node, lists each labelled row's factory value under its label, in template order. That order
// decides ConditionHolds' first-wins lookup.
std::map<int64_t, TLabels> FactoryLabels(const std::vector<TTemplateRow>& rows) {
    std::map<int64_t, TLabels> labels;
    for (const TTemplateRow& row : rows) {
        if (row.label.empty())
            continue;
        int64_t value = 0;
        TSimValueEncoder::ParseInteger(row.factory, value);
        labels[row.nodeId].emplace_back(row.label, value);
    }
    return labels;
}

} // namespace

TSimulatedDevice::TSimulatedDevice(const TDeviceTemplate& deviceTemplate, uint8_t address,
                                   std::string rfid, std::string maker)
    : deviceTemplate(deviceTemplate), address(address), rfid(std::move(rfid)),
      maker(std::move(maker)) {
    // The order of the build matters: the fixed registers are set last, so 5009 ends up holding
    // the constructor's address whatever factory value a template row gave it.
    BuildParameters(false);
    for (const TDiagRow& row : deviceTemplate.DiagRows()) {
        image.Map(static_cast<uint16_t>(row.modreg - FirstHoldingRegister), row.regcnt, false);
        liveValues.emplace_back(row.modreg, row.regcnt, row.type, row.live, row.offset, row.factor);
    }
    BuildIdentification();
    BuildFixedRegisters();
    // Live registers get their start values before the first request arrives.
    UpdateLive(0);
}

// Every parameter row's registers exist; the rows that apply under the factory labels hold
// their encoded factory values.
void TSimulatedDevice::BuildParameters(bool writableOnly) {
    // writableOnly is the factory-reset pass: read-only rows and the four bus settings registers
    // are left as they are.
    auto labels = FactoryLabels(deviceTemplate.Rows());
    for (const TTemplateRow& row : deviceTemplate.Rows()) {
        const bool writable = (row.access & 2) != 0;
        // Rows numbered 40000 or lower have no holding register and are skipped.
        if (row.modreg <= FirstHoldingRegister - 1 || (writableOnly && !writable))
            continue;
        int start = row.modreg - FirstHoldingRegister;
        int offset = 0;
        int byteCount = row.regcnt * 2;
        int registers = row.regcnt;
        // A block row puts its value inside a shared block. "R:B" gives the block's first register
        // and byte length, and byteofs "O:C" gives the byte offset and count. For example,
        // "40101:6" with "2:4" maps registers 100 to 102 and writes 4 bytes from byte 2. A row
        // whose pair fails to parse is skipped.
        if (row.block != "0") {
            int blockRegister = 0;
            int blockBytes = 0;
            if (!SplitPair(row.block, blockRegister, blockBytes) ||
                !SplitPair(row.byteofs, offset, byteCount))
                continue;
            start = blockRegister - FirstHoldingRegister;
            registers = (blockBytes + 1) / 2;
        }
        const auto bytes = TSimValueEncoder::Encode(row.type, row.factory, byteCount);
        // The mapped span grows to hold the encoded bytes: an 8-byte encoding at offset 0 of a
        // one-register row maps 4 registers.
        registers = std::max(registers, (offset + static_cast<int>(bytes.size()) + 1) / 2);
        if (writableOnly && start >= AddressRegister && start < AddressRegister + BusSettingsCount)
            continue; // a factory reset keeps the device reachable where it is
        // Every row is mapped, but only a row whose label condition holds writes its bytes. Under
        // a false condition the registers keep what they held.
        image.Map(static_cast<uint16_t>(start), registers, writable);
        if (ConditionHolds(row, labels[row.nodeId]))
            image.PutBytes(static_cast<uint16_t>(start), offset, bytes);
        // Write-only SELECT_NOYES rows (access bit 2 set, bit 1 clear) act as factory-reset
        // triggers. They are recorded only in the constructor's pass, so a reset adds no
        // duplicates.
        if (!writableOnly && (row.access & 3) == 2 && row.type == "SELECT_NOYES")
            factoryResetRegisters.push_back(static_cast<uint16_t>(start));
    }
}

void TSimulatedDevice::BuildIdentification() {
    // Type code and version are hexadecimal text; std::stoul throws on text it cannot parse, and
    // the exception leaves the constructor.
    const auto typeCode = static_cast<uint16_t>(std::stoul(deviceTemplate.TypeCode(), nullptr, 16));
    const auto version = static_cast<uint16_t>(std::stoul(deviceTemplate.Version(), nullptr, 16));
    // The 14 registers from 3000 cover the type code, the 'A' word and the 24-byte text at 3002
    // (12 registers).
    image.Map(TypeCodeRegister, 14, false);
    image.Set(TypeCodeRegister, typeCode);
    image.Set(TypeCodeRegister + 1, 'A'); // OEM 0, hardware version A
    PutText(IdentRegister, rfid, 24);
    // The 22 registers from 3028 cover the version, a zero word, the maker text at 3030 (8
    // registers) and the name at 3038 (12 registers).
    image.Map(FirmwareRegister, 22, false);
    image.Set(FirmwareRegister, version);
    image.Set(FirmwareRegister + 1, 0);
    PutText(MakerRegister, maker, 16);
    PutText(NameRegister, deviceTemplate.ModelName(), 24);
}

void TSimulatedDevice::BuildFixedRegisters() {
    image.Map(ParameterSetRegister, 1, false);
    image.Set(ParameterSetRegister, 0); // parameter set 0: open for the PC
    image.Map(AddressRegister, BusSettingsCount, true);
    image.Set(AddressRegister, address);
    image.Map(TagRegister, 8, true);
    // Without bus diagnostics, 1201 and 1210 onward stay unmapped, so reads of them get exception
    // 2. The 19 counter registers are 3 counters plus the 16 address-map words.
    if (HasBusDiagnostics()) {
        image.Map(CounterResetRegister, 1, true);
        image.Map(CountersRegister, 19, false);
    }
    image.Map(StoreRegister, 1, true);
}

// Texts are padded with zero bytes, which a reader skips.
void TSimulatedDevice::PutText(uint16_t at, const std::string& text, int bytes) {
    std::vector<uint8_t> data(static_cast<size_t>(bytes), 0);
    // Longer text is cut to the field size with no closing zero; a 30-character name keeps its
    // first 24 bytes.
    std::copy_n(text.begin(), std::min(text.size(), data.size()), data.begin());
    image.PutBytes(at, 0, data);
}

void TSimulatedDevice::UpdateLive(double t) {
    double primary = 0;
    // The engineering value of the first primary live value is passed to every Apply, so values
    // derived from it follow it. Without a primary value, they get 0.
    const auto first = std::find_if(liveValues.begin(), liveValues.end(),
                                    [](const TLiveValue& value) { return value.IsPrimary(); });
    if (first != liveValues.end())
        primary = first->EngineeringValue(t);
    for (const TLiveValue& value : liveValues)
        value.Apply(t, primary, image);
}

void TSimulatedDevice::CountTelegram(bool addressed, bool failed) {
    // The counters are 16-bit and wrap to 0 after 65535.
    ++totalTelegrams;
    if (addressed)
        ++telegrams;
    if (failed)
        ++errors;
}

void TSimulatedDevice::CountError() {
    ++errors;
}

// Only these firmware families keep bus counters; the others do not have the registers.
bool TSimulatedDevice::HasBusDiagnostics() const {
    // The comparison is exact on the template's text, so letter case and leading zeros matter.
    static const std::set<std::string> types = {"0106", "0008", "000D", "0006", "0007", "0009"};
    return types.contains(deviceTemplate.TypeCode());
}

void TSimulatedDevice::PublishBusState(const std::array<uint16_t, 16>& addressMap) {
    if (!HasBusDiagnostics())
        return;
    // Three counters, then 16 address-map words, fill all 19 registers mapped from 1210.
    image.Set(CountersRegister, telegrams);
    image.Set(CountersRegister + 1, totalTelegrams);
    image.Set(CountersRegister + 2, errors);
    for (size_t w = 0; w < addressMap.size(); ++w)
        image.Set(static_cast<uint16_t>(CountersRegister + 3 + w), addressMap[w]);
}

int TSimulatedDevice::Read(uint16_t at, int count, std::vector<uint16_t>& values) const {
    // The whole range must be mapped; a single gap gives exception 2 for the entire read.
    if (!image.IsMapped(at, count))
        return 2;
    values = image.Read(at, count);
    return 0;
}

int TSimulatedDevice::CheckWrite(uint16_t at, const std::vector<uint16_t>& values) const {
    const int count = static_cast<int>(values.size());
    // Every register in the range must be writable, so a write overlapping identification or
    // counter registers gets exception 2.
    if (!image.IsWritable(at, count))
        return 2;
    // valueAt returns the value a write puts into reg, or null when the range misses reg. A write
    // that does not cover 5009 or 1201 skips those checks.
    const auto valueAt = [&](uint16_t reg) -> const uint16_t* {
        return reg >= at && reg < at + count ? &values[reg - at] : nullptr;
    };
    if (const uint16_t* newAddress = valueAt(AddressRegister))
        if (*newAddress < 1 || *newAddress > 247)
            return 3;
    // Only 0 may be written to 1201; that write is what resets the counters.
    if (const uint16_t* reset = valueAt(CounterResetRegister))
        if (*reset != 0)
            return 3;
    return 0;
}

void TSimulatedDevice::Write(uint16_t at, const std::vector<uint16_t>& values) {
    bool restore = false;
    // Each value is stored first and then acted on. Any write reaching 1201 clears all three
    // counters.
    for (size_t i = 0; i < values.size(); ++i) {
        const auto reg = static_cast<uint16_t>(at + i);
        image.Set(reg, values[i]);
        if (reg == CounterResetRegister) {
            telegrams = totalTelegrams = errors = 0;
            Log("counters reset");
        } else if (reg == StoreRegister && values[i] == StoreCommand) {
            Log("parameters stored");
        } else if (reg == AddressRegister && values[i] != address) {
            Log("address changed to " + std::to_string(values[i]));
            address = static_cast<uint8_t>(values[i]);
        } else if (IsFactoryResetRegister(reg) && values[i] == 1) {
            restore = true;
        }
    }
    // The reset runs once after the loop. Values written to writable rows in the same request are
    // overwritten by factory values, and the trigger registers go back to 0.
    if (restore) {
        BuildParameters(true);
        for (uint16_t reg : factoryResetRegisters)
            image.Set(reg, 0);
        Log("factory settings restored");
    }
}

bool TSimulatedDevice::IsFactoryResetRegister(uint16_t reg) const {
    return std::find(factoryResetRegisters.begin(), factoryResetRegisters.end(), reg) !=
           factoryResetRegisters.end();
}

TSimLine TSimulatedDevice::Line() const {
    return LineOfRegisters(image.Get(AddressRegister + 1), image.Get(AddressRegister + 2));
}

int TSimulatedDevice::ResponseDelayMs() const {
    // A value written beyond the template's range must not stall the simulator for a minute.
    return std::min<int>(image.Get(AddressRegister + 3), 1000);
}

void TSimulatedDevice::SetLine(uint16_t rateIndex, uint16_t framingIndex) {
    image.Set(AddressRegister + 1, rateIndex);
    image.Set(AddressRegister + 2, framingIndex);
}

void TSimulatedDevice::SetResponseDelay(uint16_t ms) {
    image.Set(AddressRegister + 3, ms);
}

void TSimulatedDevice::Log(const std::string& text) const {
    if (OnLog)
        OnLog("station " + std::to_string(address) + ": " + text);
}
