/*
 * Reads a device's readable parameters into memory and turns decoded results into the text a row
 * stores. ReadDeviceSnapshot identifies the device and copies the node's header, replacing type,
 * firmware, identification, address and measuring point with what the device reported. It stops
 * with soTypeMismatch when the type differs. Otherwise it decodes each readable entry and closes
 * the connection. Each row's value comes from StoredTextOfResult.
 */
#include "devcomm/device_snapshot.h"

#include "db/progress_sink.h"
#include "devcomm/identify_device.h"
#include "params/decode_parameter.h"

TDeviceSnapshot ReadDeviceSnapshot(TDeviceContext& context, TDeviceInfo& info,
                                   const TParameterSet& node, TProgressSink* progress) {
    TDeviceSnapshot snapshot;
    TProtocolIOResult failure = ioNone;
    // When identification fails, the snapshot keeps soNoDevice and an empty set.
    if (!IdentifyDevice(context, info, &failure)) {
        context.Messages.ShowMessage(WithCause(context, context.Texts.NoDeviceFound, failure));
        return snapshot;
    }
    TParameterSetHeader& h = snapshot.Set.Header;
    h = node.Header;
    h.TypeCode = DeviceTypeCode(info).toStdString();
    h.Firmware = VersionText(info).toStdString();
    h.Identification = info.Rfid.trimmed().toStdString();
    h.Address = info.Address;
    h.MeasuringPoint = info.MeasuringPoint.trimmed().toStdString();
    if (h.TypeCode != node.Header.TypeCode) {
        snapshot.Outcome = soTypeMismatch;
        context.Link.CloseConnection();
        return snapshot;
    }
    int count = 0;
    for (const TParameterEntry& entry : node.Entries)
        count += IsReadableAccess(entry.Access()) ? 1 : 0;
    if (progress)
        progress->StartProgress(context.Texts.ReadDevice + QStringLiteral(" ..."), count);
    // The cache and the register source are shared by all rows of the pass.
    TArrParaCache cache;
    TLinkRegisterSource source(context);
    int position = 0;
    for (const TParameterEntry& entry : node.Entries) {
        if (!IsReadableAccess(entry.Access()))
            continue;
        if (progress)
            progress->StepProgress(++position);
        TParameterEntry read = entry;
        const TArrResult result = DecodeParameter(entry.Row, cache, source);
        // A failed row still gets an entry, valued "Error" by StoredTextOfResult, and counts in
        // Failed.
        if (result.Status != 0)
            ++snapshot.Failed;
        read.Row.value = StoredTextOfResult(result);
        read.Display.clear();
        snapshot.Set.Entries.push_back(std::move(read));
    }
    if (progress)
        progress->FinishProgress();
    context.Link.CloseConnection();
    MarkApplies(snapshot.Set);
    snapshot.Outcome = soDone;
    return snapshot;
}

std::string StoredTextOfResult(const TArrResult& result) {
    if (result.Status != 0)
        return "Error";
    const std::string& text = result.Text;
    // Example: 'it''s' becomes it's. At i=3 the doubled apostrophe is copied once and i skips to
    // 4. A text shorter than two characters, or without both enclosing apostrophes, is returned
    // unchanged.
    if (text.size() < 2 || text.front() != '\'' || text.back() != '\'')
        return text;
    // A decoded text is a quoted literal: its inner apostrophes are doubled.
    std::string inner;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        inner += text[i];
        if (text[i] == '\'' && text[i + 1] == '\'')
            ++i;
    }
    return inner;
}
