/*
 * TPLCBlock keeps an array of double elements and moves it between its callers and the protocol
 * words held by TPLCTag. Writes turn elements into protocol words through TagToRawValues and hand
 * them to TTagBlock's write, either the synchronous one or the queued one. Results come back
 * through CommandResultCallBack. There the base class stores the raw words, the words are
 * converted to elements when the layout needs it, and StoreElements copies them in place.
 * Value-change and update events follow, and FFirstChange forces a signal until the first read.
 * Asynchronous change events carry a shared copy of the elements made by CaptureChangeData.
 */
#include "modbus/plc_block.h"

#include "modbus/io_types.h"
#include "modbus/protocol_driver.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Copies count values and tells whether any differed: not equal, or either NaN (a NaN compares
// unequal to everything). Two at a time where the processor has SSE2, whose "not equal"
// comparison is true for unordered pairs as well.
bool CopyNotingChanges(double* target, const double* source, size_t count) {
    size_t i = 0;
    bool changed = false;
#if defined(__SSE2__)
    // Lane masks are ORed over every pair, so one movemask at the end answers for the whole run.
    // With count 5 the SSE2 loop covers indices 0 to 3 and the scalar loop takes index 4.
    __m128d differs = _mm_setzero_pd();
    for (; i + 2 <= count; i += 2) {
        const __m128d value = _mm_loadu_pd(source + i);
        differs = _mm_or_pd(differs, _mm_cmpneq_pd(_mm_loadu_pd(target + i), value));
        _mm_storeu_pd(target + i, value);
    }
    changed = _mm_movemask_pd(differs) != 0;
#endif
    for (; i < count; ++i) {
        // Written as !(a == b) so that a NaN on either side counts as a change, the same as the
        // SSE2 path.
        changed |= !(target[i] == source[i]);
        target[i] = source[i];
    }
    return changed;
}

} // namespace

TPLCBlock::TPLCBlock(TTagMananger* manager) : TTagBlock(manager) {}

TPLCBlock::~TPLCBlock() {
    // Detaches and unregisters while the block's members still exist; the base destructor's later
    // call returns at once because ShutdownTag checks FShutDown.
    ShutdownTag();
}

void TPLCBlock::SetSize(uint32_t value) {
    // A size of zero is ignored without an error.
    if (value == 0 || value == FSize)
        return;
    // The size changes while the tag is detached, because the driver's update thread reads it
    // under IoLock. resize keeps the old elements and fills new ones with 0.0. While loading, the
    // layout is refreshed later by Loaded.
    ReAttach([&] {
        FSize = value;
        FElementValues.resize(value, 0.0);
        if (!Loading())
            RefreshProtocolLayout();
    });
}

double TPLCBlock::Elements(int32_t index) const {
    if (index < 0 || static_cast<uint32_t>(index) >= FSize)
        throw EStackError("Out of bounds!");
    return FElementValues[static_cast<size_t>(index)];
}

void TPLCBlock::SetElements(int32_t index, double value) {
    if (index < 0 || static_cast<uint32_t>(index) >= FSize)
        throw EStackError("Out of bounds!");
    // Stays true until an ioOk write or read result clears it.
    SetModified(true);
    // SyncWrites picks a write that goes through at once over one queued to the scan thread.
    if (SyncWrites())
        Write({value}, 1, static_cast<uint32_t>(index));
    else
        ScanWrite({value}, 1, static_cast<uint32_t>(index));
}

void TPLCBlock::WriteElements() {
    // Writes the whole array, starting at element 0.
    Write(FElementValues, FSize, 0);
}

void TPLCBlock::ScanWrite(const TArrayOfDouble& values, uint32_t count, uint32_t offset) {
    // Elements become protocol words before the base class sees them, with the tag's current raw
    // words passed along for the conversion.
    TTagBlock::ScanWrite(TagToRawValues(values, static_cast<int32_t>(offset)), count, offset);
}

void TPLCBlock::Write(const TArrayOfDouble& values, uint32_t count, uint32_t offset) {
    TTagBlock::Write(TagToRawValues(values, static_cast<int32_t>(offset)), count, offset);
}

bool TPLCBlock::OwnsCallBack(const TTagCommandCallBack& callBack) const {
    // Owned only when the target is this tag and the method is CommandResultCallBack; a callback
    // with any other method does not count.
    return TPLCTag::OwnsCallBack(callBack) && callBack.Method == &TPLCTag::CommandResultCallBack;
}

// Copies decoded elements in place from `offset`; elements past the block's end (the rest of a
// last, partly used protocol word) are ignored. Returns whether any element changed.
bool TPLCBlock::StoreElements(const TArrayOfDouble& elements, int32_t offset) {
    // Example: 10 elements, offset 8 and 4 decoded elements give count 2, so the last two are
    // dropped. An offset of 10 or more changes nothing and returns false.
    const int64_t size = static_cast<int64_t>(FElementValues.size());
    if (offset < 0 || offset >= size)
        return false;
    const size_t count = static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(elements.size()), size - offset));
    return CopyNotingChanges(FElementValues.data() + offset, elements.data(), count);
}

void TPLCBlock::ProcessReadResult(const TArrayOfDouble& elements, TDateTime valuesTimeStamp,
                                  TTagCommand tagCommand, TProtocolIOResult lastResult,
                                  int32_t offSet, bool& changed) {
    // ioNullDriver stores the values but is not counted as a good read and leaves Modified alone.
    // tcInternalUpdate, which comes from ReprocessRawValues, touches no counters.
    if (lastResult == ioOk || lastResult == ioNullDriver) {
        changed = StoreElements(elements, offSet);
        SetValueTimestamp(valuesTimeStamp);
        if (tagCommand != tcInternalUpdate && lastResult == ioOk) {
            IncCommReadsOK();
            SetModified(false);
        }
    } else if (tagCommand != tcInternalUpdate) {
        IncCommReadErrors();
    }
}

void TPLCBlock::ProcessWriteResult(const TArrayOfDouble& elements, TDateTime valuesTimeStamp,
                                   TProtocolIOResult lastResult, int32_t offSet, bool& changed) {
    if (lastResult == ioOk || lastResult == ioNullDriver) {
        if (lastResult == ioOk) {
            IncCommWritesOk();
            SetModified(false);
        }
        // After a write the written elements become the current values, with the result's
        // timestamp.
        changed = StoreElements(elements, offSet);
        SetValueTimestamp(valuesTimeStamp);
    } else {
        IncCommWriteErrors();
    }
}

void TPLCBlock::CommandResultCallBack(const TArrayOfDouble& values, TDateTime valuesTimeStamp,
                                      TTagCommand tagCommand, TProtocolIOResult lastResult,
                                      int32_t offSet) {
    // Results that arrive once shutdown has begun are dropped, so no counters or events touch a
    // block being destroyed.
    if (Destroying())
        return;
    // Kept so that OnUpdate fires only when this result moved the timestamp.
    const TDateTime previousTimestamp = ValueTimestamp();
    // The base class runs first: it updates the rate statistics and the scan time and stores the
    // raw words for later reprocessing.
    TPLCTag::CommandResultCallBack(values, valuesTimeStamp, tagCommand, lastResult, offSet);
    // Words that keep the protocol's own type are the elements already: no copy of them.
    TArrayOfDouble converted;
    if (Layout().Converts())
        converted = RawToTagValues(values, offSet);
    const TArrayOfDouble& elements = Layout().Converts() ? converted : values;
    bool changed = false;
    // Both scanned and synchronous reads count as reads. An internal update takes the read path
    // but skips the counters.
    const bool isRead = tagCommand == tcScanRead || tagCommand == tcRead;
    if (isRead || tagCommand == tcInternalUpdate)
        ProcessReadResult(elements, valuesTimeStamp, tagCommand, lastResult, offSet, changed);
    else
        ProcessWriteResult(elements, valuesTimeStamp, lastResult, offSet, changed);
    StoreStatus(tagCommand, lastResult);
    // Only a real read clears FFirstChange, so writes and internal updates go on forcing a signal
    // until the first read result.
    if (changed || FFirstChange) {
        if (isRead)
            FFirstChange = false;
        SignalValueChange();
    }
    // The timestamp test keeps a repeated result with an unchanged timestamp from firing OnUpdate.
    if (isRead && lastResult == ioOk && ValueTimestamp() != previousTimestamp && OnUpdate)
        OnUpdate(this);
}

TTag::TChangeData TPLCBlock::CaptureChangeData() {
    // Copies the elements into shared storage, so a later delivery sees the values as they were at
    // capture.
    return std::make_shared<TArrayOfDouble>(FElementValues);
}

void TPLCBlock::DeliverAsyncChange(const TChangeData& data) {
    // Null change data delivers nothing.
    if (OnAsyncValueChange && data)
        OnAsyncValueChange(this, *static_cast<const TArrayOfDouble*>(data.get()));
}

void TPLCBlock::ReleaseChangeData(TChangeData& data) {
    data.reset();
}
