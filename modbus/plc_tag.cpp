/*
 * TPLCTag holds a device address, the link to a protocol driver and the raw words of the last
 * transfer. Setters for address and layout run their change between a detach and a re-attach
 * (ReAttach), so the driver's update thread, which reads those fields through FillTagRec under
 * IoLock, never sees a change half done. RefreshProtocolLayout asks the driver for the word size
 * and protocol type, and ResizeRawValues then sizes FRawValues from the element and word bits.
 * Every request result enters CommandResultCallBack, which updates the rate statistics and scan
 * time and stores the words; derived classes build on it. Loaded attaches a driver parked during
 * loading and registers with the manager, and ShutdownTag undoes both exactly once.
 */
#include "modbus/plc_tag.h"

#include "modbus/protocol_driver.h"
#include "modbus/tag_manager.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// A value such as 2147483648 throws instead of wrapping to a negative field.
int32_t RequestField(uint32_t value) {
    if (value > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        throw std::range_error("Range check error: an address part exceeds 2147483647");
    return static_cast<int32_t>(value);
}

} // namespace

// A null manager falls back to the shared instance. Both clocks start now, so the first scan comes
// due one RefreshTime after construction.
TPLCTag::TPLCTag(TTagMananger* manager)
    : FManager(manager ? manager : &TTagMananger::Instance()), FValueTimestamp(Now()),
      FLastScanTime(Now()) {}

TPLCTag::~TPLCTag() {
    ShutdownTag();
}

void TPLCTag::ShutdownTag() {
    // Makes every call after the first a no-op, so the derived destructor and this class's
    // destructor can both call it.
    if (FShutDown)
        return;
    FShutDown = true;
    // Marked first, so results that arrive during the detach are ignored by CommandResultCallBack
    // overrides that check Destroying.
    SetDestroying();
    DropDriver();
    if (FRegistered && FManager)
        FManager->UnregisterTag(this);
    FRegistered = false;
    DropQueuedChanges();
}

void TPLCTag::Loaded() {
    // The driver set while loading was parked; it is cleared before the call so it is applied only
    // once.
    TProtocolDriver* pending = FPendingDriver;
    FPendingDriver = nullptr;
    SetProtocolDriver(pending);
    if (FProtocolDriver) {
        RebuildRawValues();
    } else {
        // Without a driver the layout uses one-bit words, so ResizeRawValues divides by 1 and
        // never by 0.
        FLayout.WordBits = 1;
        FLayout.ElementBits = FLayout.WordBits;
        ResizeRawValues();
    }
    if (FManager) {
        FManager->RegisterTag(this);
        FRegistered = true;
    }
}

void TPLCTag::ForgetManager() {
    // After this, ShutdownTag does not call UnregisterTag on a registry that is gone.
    FManager = nullptr;
    FRegistered = false;
}

void TPLCTag::ReAttach(const std::function<void()>& change) {
    // Only a tag attached for auto-read is detached and re-attached; otherwise change runs alone.
    if (FProtocolDriver && FAutoRead)
        FProtocolDriver->DetachTag(this);
    change();
    if (FProtocolDriver && FAutoRead)
        FProtocolDriver->AttachTag(this);
}

void TPLCTag::Refresh() {
    // While loading, the layout waits for Loaded, which sizes the raw words once the driver is
    // known.
    if (!Loading())
        RefreshProtocolLayout();
}

// Rack, slot, station and file name the device, so the driver re-plans before the layout changes.
#define PLC_TAG_SETTER_ATTACH_THEN_REFRESH(Name)                                                   \
    void TPLCTag::Set##Name(uint32_t value) {                                                      \
        if (value == F##Name)                                                                      \
            return;                                                                                \
        ReAttach([&] { F##Name = value; });                                                        \
        Refresh();                                                                                 \
    }
// Equal values return early, so no detach and re-attach cycle happens.
PLC_TAG_SETTER_ATTACH_THEN_REFRESH(PLCRack)
PLC_TAG_SETTER_ATTACH_THEN_REFRESH(PLCSlot)
PLC_TAG_SETTER_ATTACH_THEN_REFRESH(PLCStation)
PLC_TAG_SETTER_ATTACH_THEN_REFRESH(MemFile_DB)
#undef PLC_TAG_SETTER_ATTACH_THEN_REFRESH

// Address and functions decide the word layout, which the driver needs when it registers the tag.
#define PLC_TAG_SETTER_REFRESH_THEN_ATTACH(Name)                                                   \
    void TPLCTag::Set##Name(uint32_t value) {                                                      \
        if (value == F##Name)                                                                      \
            return;                                                                                \
        ReAttach([&] {                                                                             \
            F##Name = value;                                                                       \
            Refresh();                                                                             \
        });                                                                                        \
    }
PLC_TAG_SETTER_REFRESH_THEN_ATTACH(MemAddress)
PLC_TAG_SETTER_REFRESH_THEN_ATTACH(MemSubElement)
PLC_TAG_SETTER_REFRESH_THEN_ATTACH(MemReadFunction)
PLC_TAG_SETTER_REFRESH_THEN_ATTACH(MemWriteFunction)
#undef PLC_TAG_SETTER_REFRESH_THEN_ATTACH

void TPLCTag::SetLongAddress(const std::string& value) {
    // Detached around the change, and the layout is refreshed before the re-attach, as for the
    // address setters.
    if (value == FLongAddress)
        return;
    ReAttach([&] {
        FLongAddress = value;
        Refresh();
    });
}

void TPLCTag::SetRefreshTime(int32_t value) {
    // The equality test comes first, so setting the current value never throws, not even 0.
    if (value == RefreshTime())
        return;
    if (value < 1)
        throw std::out_of_range("RefreshTime must lie between 1 and 2147483647!");
    // The driver's scheduling reads RefreshTime, so it changes only while the tag is detached.
    ReAttach([&] { TTag::SetRefreshTime(value); });
}

void TPLCTag::SetAutoRead(bool value) {
    if (value == FAutoRead)
        return;
    // Stored even without a driver; SetProtocolDriver attaches later if it is still set.
    FAutoRead = value;
    if (!FProtocolDriver)
        return;
    if (value) {
        // Restarting the scan clock makes the first scan due one RefreshTime from now rather than
        // at once.
        FLastScanTime.store(Now());
        FProtocolDriver->AttachTag(this);
    } else {
        FProtocolDriver->DetachTag(this);
    }
}

void TPLCTag::SetAutoWrite(bool value) {
    FAutoWrite = value;
}

void TPLCTag::SetProtocolDriver(TProtocolDriver* value) {
    if (Loading()) {
        // Only parked while loading; Loaded applies it.
        FPendingDriver = value;
        return;
    }
    if (value == FProtocolDriver)
        return;
    // Order: detach from scanning, leave the user list, then clear the pointer. A null value
    // leaves the tag with no driver.
    if (FProtocolDriver && FAutoRead)
        FProtocolDriver->DetachTag(this);
    if (FProtocolDriver)
        FProtocolDriver->RemoveUser(this);
    FProtocolDriver = nullptr;
    if (!value)
        return;
    FProtocolDriver = value;
    FProtocolDriver->AddUser(this);
    // The layout comes from the new driver before the attach, so FillTagRec already sees the new
    // word counts.
    RefreshProtocolLayout();
    if (FAutoRead)
        FProtocolDriver->AttachTag(this);
}

void TPLCTag::SetTagType(TTagType value) {
    if (value == FLayout.TagType)
        return;
    // The raw words are resized for the new element size, then reprocessed, so the elements show
    // the stored words under the new type.
    ReAttach([&] {
        FLayout.TagType = value;
        if (!Loading()) {
            RebuildRawValues();
            ReprocessRawValues();
        }
    });
}

// Swaps only change how the stored words are read. The word count stays the same, so no detach is
// needed, only a reprocess.
#define PLC_TAG_SWAP_SETTER(Name)                                                                  \
    void TPLCTag::Set##Name(bool value) {                                                          \
        if (value == FLayout.Name)                                                                 \
            return;                                                                                \
        FLayout.Name = value;                                                                      \
        ReprocessRawValues();                                                                      \
    }
PLC_TAG_SWAP_SETTER(SwapBytes)
PLC_TAG_SWAP_SETTER(SwapWords)
PLC_TAG_SWAP_SETTER(SwapDWords)
#undef PLC_TAG_SWAP_SETTER

void TPLCTag::RefreshProtocolLayout() {
    if (!FProtocolDriver) {
        FLayout.WordBits = 1;
        return;
    }
    // In and out: the driver may replace the protocol type it is given.
    TTagType protocolType = FLayout.ProtocolTagType;
    const uint8_t bits = FProtocolDriver->ProtocolWordBits(this, false, protocolType);
    FLayout.WordBits = bits == 0 ? 1 : bits; // a word of no bits would divide by zero below
    FLayout.ProtocolTagType = protocolType;
    // A default tag type means one element per protocol word.
    if (FLayout.TagType == pttDefault)
        FLayout.ElementBits = FLayout.WordBits;
    RebuildRawValues();
}

void TPLCTag::RebuildRawValues() {
    if (FProtocolDriver)
        ResizeRawValues();
}

void TPLCTag::ResizeRawValues() {
    FLayout.ElementBits = TagTypeBits(FLayout.TagType, FLayout.WordBits);
    const uint64_t eb = FLayout.ElementBits;
    const uint64_t wb = FLayout.WordBits;
    const uint64_t size = ElementCount();
    // Example: 32-bit elements on 16-bit words with 3 elements give 3*2 = 6 words. One-bit
    // elements on 16-bit words with 20 elements give (20+15)/16 = 2 words.
    const uint64_t words = eb >= wb ? size * (eb / wb) : (eb * size + wb - 1) / wb;
    // resize keeps the existing words and fills new ones with 0.0.
    if (words != FRawValues.size())
        FRawValues.resize(words, 0.0);
}

void TPLCTag::ReprocessRawValues() {
    // A copy, because the callback writes words back into FRawValues while it reads values.
    const TArrayOfDouble raw = FRawValues;
    // tcInternalUpdate leaves the status and rate statistics as they are. ioOk lets the words be
    // stored again and decoded.
    CommandResultCallBack(raw, ValueTimestamp(), tcInternalUpdate, ioOk, 0);
}

bool TPLCTag::OwnsCallBack(const TTagCommandCallBack& callBack) const {
    return callBack.Target == this;
}

int64_t TPLCTag::TimeToNextValueRefresh() const {
    // A negative result means overdue: with RefreshTime 1000 and 1200 ms since the last value, it
    // gives -200.
    return RefreshTime() - MillisecondsBetween(FValueTimestamp.load(), Now());
}

int64_t TPLCTag::TimeToNextScan() const {
    return RefreshTime() - MillisecondsBetween(FLastScanTime.load(), Now());
}

double TPLCTag::AvgUpdateRate() const {
    if (FUpdateCount == 0)
        return -1;
    return static_cast<double>(FUpdateTimeSum) / static_cast<double>(FUpdateCount);
}

void TPLCTag::FillTagRec(TTagRec& tagRec, int32_t count, int32_t offset) const {
    tagRec.PLCRack = RequestField(FPLCRack);
    tagRec.PLCSlot = RequestField(FPLCSlot);
    tagRec.PLCStation = RequestField(FPLCStation);
    tagRec.MemFile_DB = RequestField(FMemFile_DB);
    tagRec.MemAddress = RequestField(FMemAddress);
    tagRec.MemSubElement = RequestField(FMemSubElement);
    // count 0 asks for the whole tag.
    const int64_t n = count == 0 ? int64_t{ElementCount()} : count;
    const TWordSpan span = WordSpanOf(FLayout, n, offset);
    tagRec.WordCount = span.WordCount;
    tagRec.WordOffset = span.WordOffset;
    tagRec.OffSet = offset;
    tagRec.LongAddress = FLongAddress;
    tagRec.MemReadFunction = RequestField(FMemReadFunction);
    tagRec.MemWriteFunction = RequestField(FMemWriteFunction);
    tagRec.Retries = RequestField(FRetries.load());
    tagRec.RefreshTime = RefreshTime();
    // The callback needs a non-const target, while FillTagRec is const.
    tagRec.CallBack = {const_cast<TPLCTag*>(this), &TPLCTag::CommandResultCallBack};
    tagRec.TimeoutMs = FRequestTimeoutMs.load();
}

TArrayOfDouble TPLCTag::RawToTagValues(const TArrayOfDouble& values, int32_t offset) const {
    return ::RawToTagValues(FLayout, values, offset);
}

TArrayOfDouble TPLCTag::TagToRawValues(const TArrayOfDouble& values, int32_t offset) const {
    return ::TagToRawValues(FLayout, FRawValues, values, offset);
}

void TPLCTag::UpdateRateStatistics(TTagCommand command, TProtocolIOResult result,
                                   TDateTime valuesTimeStamp) {
    const TDateTime current = FValueTimestamp.load();
    // Measures only ioOk scan reads that bring a new timestamp. FFirstUpdate is still true on the
    // first good result, because it is cleared only after this call, so the interval from
    // construction is never counted.
    if (FFirstUpdate || command != tcScanRead || result != ioOk || valuesTimeStamp == current)
        return;
    // Adds the interval from the stored timestamp to the new one; the derived class stores the new
    // one afterwards.
    FUpdateTimeSum += MillisecondsBetween(current, valuesTimeStamp);
    ++FUpdateCount;
}

void TPLCTag::StoreResultWords(const TArrayOfDouble& values, int32_t offset) {
    const int64_t start = FirstWordOf(FLayout, offset);
    const int64_t size = static_cast<int64_t>(FRawValues.size());
    // Example: 6 words, start 4 and 5 values copy 2. A start outside the buffer stores nothing.
    if (start < 0 || start >= size)
        return;
    const int64_t count = std::min<int64_t>(static_cast<int64_t>(values.size()), size - start);
    std::copy_n(values.begin(), count, FRawValues.begin() + start);
}

void TPLCTag::CommandResultCallBack(const TArrayOfDouble& values, TDateTime valuesTimeStamp,
                                    TTagCommand tagCommand, TProtocolIOResult lastResult,
                                    int32_t offSet) {
    UpdateRateStatistics(tagCommand, lastResult, valuesTimeStamp);
    // Only scan reads move the scan clock that TimeToNextScan uses.
    if (tagCommand == tcScanRead)
        FLastScanTime.store(Now());
    if (lastResult == ioOk)
        FFirstUpdate = false;
    if (lastResult == ioOk || lastResult == ioNullDriver)
        StoreResultWords(values, offSet);
}

void TPLCTag::StoreStatus(TTagCommand command, TProtocolIOResult result) {
    switch (command) {
    case tcScanRead:
        FLastASyncReadStatus = result;
        break;
    case tcScanWrite:
        FLastASyncWriteStatus = result;
        break;
    case tcRead:
        FLastSyncReadStatus = result;
        break;
    case tcWrite:
        FLastSyncWriteStatus = result;
        break;
    // Internal updates record no status.
    case tcInternalUpdate:
        break;
    }
}

void TPLCTag::DropDriver() {
    if (!FProtocolDriver)
        return;
    // Detaches only when linked, but always leaves the user list.
    if (FProtocolDriver->HasTag(this))
        FProtocolDriver->DetachTag(this);
    FProtocolDriver->RemoveUser(this);
    FProtocolDriver = nullptr;
}

void TPLCTag::RenewTagGUID() {
    AssignTagGUID(NewTagGUID());
}
