/*
 * Writes a device node's writable parameters to the connected device and records the pass in the
 * database. Run checks the device against the node, collects the node and its sub-nodes, and calls
 * WriteNode for each. WriteNode loads the rows in sorting order, logs the label table and hands
 * each eligible row to WriteParameterRow. Block rows are encoded into WriteCache, which
 * LoadWriteCache fills from one read, and they wait in PendingRows_ until FlushWriteCache writes
 * the block. Rows with their own registers go out at once through WriteOwnRegisters. Write,
 * CountRows and NoteProblem keep Counts and LastFailure_ current.
 */
#include "devcomm/device_write_pass.h"

#include "db/node_times.h"
#include "db/progress_sink.h"
#include "devcomm/device_node_list.h"
#include "devcomm/identify_device.h"
#include "params/db_option_source.h"
#include "params/decode_parameter.h"
#include "params/label_table.h"
#include "params/parameter_codec.h"
#include "params/parameter_history.h"
#include "params/text_util.h"

#include <QStringList>
#include <array>
#include <utility>

namespace {

// A row with registers of its own is encoded into a buffer of this many bytes.
constexpr int OwnBufferBytes = 32;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

QString JoinIds(const std::vector<int>& ids) {
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

// Packs bytes big-endian into registers: bytes 0x12, 0x34 give 0x1234. The span must hold at least
// 2*count bytes.
std::vector<uint16_t> RegistersOf(std::span<const uint8_t> bytes, int count) {
    std::vector<uint16_t> registers;
    for (int i = 0; i < count; ++i)
        registers.push_back(static_cast<uint16_t>(bytes[static_cast<size_t>(2 * i)] << 8 |
                                                  bytes[static_cast<size_t>(2 * i + 1)]));
    return registers;
}

} // namespace

TWriteOutcome TDeviceWritePass::Run(int deviceId) {
    // Counts are reset at the start, so a reused pass object starts from zero.
    Counts = {};
    TProtocolIOResult failure = ioNone;
    if (!IdentifyDevice(Context_, Info_, &failure)) {
        Context_.Messages.ShowMessage(WithCause(Context_, Context_.Texts.NoDeviceFound, failure));
        return woNoDevice;
    }
    // A parameter set above 0 only brings a notice; the pass goes on.
    if (Info_.ParameterSet > 0)
        Context_.Messages.ShowMessage(Context_.Texts.NotPcMode);
    int segmentId = 0;
    {
        TDbQuery& q = Db_.SQLQuery1;
        q.Open(QStringLiteral("SELECT * FROM mb_node WHERE id=") + QString::number(deviceId), 27);
        const bool found = !q.Eof();
        const QString devid = found ? q.FieldAsString(QStringLiteral("devid")) : QString();
        const QString rfid = found ? q.FieldAsString(QStringLiteral("rfid")).trimmed() : QString();
        segmentId = found ? q.FieldAsInteger(QStringLiteral("pid")) : 0;
        q.Close();
        if (!found) {
            Context_.Messages.ShowMessage(Context_.Texts.NodeNotFound);
            return woNodeNotFound;
        }
        if (devid != DeviceTypeCode(Info_)) {
            Context_.Messages.ShowMessage(Context_.Texts.TypeMismatch);
            return woTypeMismatch;
        }
        // A stored identification that differs from the device's needs confirmation. An empty
        // stored identification is accepted without asking.
        if (!rfid.isEmpty() && rfid != Info_.Rfid.trimmed() &&
            !Context_.Messages.ConfirmWarning(ProgName_, Context_.Texts.OtherDevice))
            return woCancelled;
    }
    const std::vector<int> ids = DeviceNodeList(Db_, deviceId, segmentId);
    const TDbHooks& hooks = Db_.Hooks();
    hooks.Memo(QStringLiteral("Nodes: ") + JoinIds(ids));
    // With OnlyRows_ set, the maximum is the number of chosen ids, writable or not; otherwise it
    // is the writable rows of all collected nodes.
    const int count = OnlyRows_ ? static_cast<int>(OnlyRows_->size()) : CountWritable(JoinIds(ids));
    Counts.RowsTotal = count;
    hooks.Memo(QStringLiteral("Gesamte Kommunikationen: ") + QString::number(count));
    if (Progress_)
        Progress_->StartProgress(Context_.Texts.WriteDevice + QStringLiteral(" ..."), count);
    int position = 0;
    // A cancel inside WriteNode also stops the remaining nodes.
    for (int id : ids) {
        if (Counts.Cancelled)
            break;
        WriteNode(id, position);
    }
    // The closing command; its answer is not examined.
    Context_.Link.WriteBlock(Context_.Link.Station(), Context_.LastWriteFunction, 8212, {67});
    if (Progress_)
        Progress_->FinishProgress();
    Context_.Link.CloseConnection();
    TDbTransaction transaction(Db_.SQLite3Con);
    // Only a pass that wrote everything leaves the device as the node describes it.
    if (Counts.Failed == 0)
        RecordNodeTime(Db_, deviceId, ntWrite);
    // The snapshot entry is recorded even after failures and carries the failure count with the
    // link's description.
    RecordNodeSnapshot(Db_, deviceId,
                       {skWrite, Context_.Link.Description().toStdString(), Counts.Failed});
    transaction.Commit();
    return woDone;
}

int TDeviceWritePass::CountWritable(const QString& ids) {
    TDbQuery& q = Db_.SQLQuery1;
    q.Open(QStringLiteral("SELECT count(*) AS count FROM mb_parameter WHERE pid IN(") + ids +
               QStringLiteral(") AND (access & 2)=2"),
           28);
    // No result row gives 0.
    const int count = q.Eof() ? 0 : q.FieldAsInteger(QStringLiteral("count"));
    q.Close();
    return count;
}

void TDeviceWritePass::WriteNode(int nodeId, int& position) {
    const TDbHooks& hooks = Db_.Hooks();
    hooks.Memo(QString());
    std::vector<TParameterRow> rows;
    TDbQuery& q = Db_.SQLQuery1;
    q.Open(QStringLiteral("SELECT * FROM mb_parameter WHERE pid=") + QString::number(nodeId) +
               QStringLiteral(" ORDER BY sorting"),
           29);
    for (; !q.Eof(); q.Next())
        rows.push_back(ParameterRowOf(q));
    q.Close();
    if (rows.empty())
        return;
    // The label table is built from all the node's rows before any filtering, so conditions can
    // refer to rows that are not written.
    const TLabelTable labels(rows, lmWrite);
    for (const std::string& line : LabelLogLines(labels, lmWrite))
        hooks.Memo(Q(line));
    for (const TParameterRow& row : rows) {
        // Access value 2 marks a writable row, the same test CountWritable makes in SQL. Rows
        // outside OnlyRows_ are skipped before they reach the progress bar.
        if ((row.access & 2) != 2 || (OnlyRows_ && !OnlyRows_->count(row.id)))
            continue;
        // Stops between requests; a block whose rows are encoded already is still written below.
        if (Progress_ && Progress_->CancelRequested()) {
            Counts.Cancelled = true;
            break;
        }
        // Only writable rows count, as the maximum does.
        if (Progress_) {
            Progress_->ShowDetail(Captions.Detail(nodeId, row));
            Progress_->StepProgress(++position);
        }
        // A condition naming a label the table lacks skips the row without counting it as failed.
        if (!TrimText(row.cond).empty()) {
            if (!labels.Find(TrimText(row.cond)))
                continue;
            hooks.Memo(Q(AllowedValuesLogLine(row, labels)));
            if (!ConditionHolds(row, labels))
                continue;
        }
        // Checked after the progress step, so an unencodable row still advances the bar but counts
        // as failed and not written.
        if (SkipUnencodable(row))
            continue;
        const TArrResult result = WriteParameterRow(row);
        hooks.Memo(QStringLiteral("ID: %1, %2 (%3) => geschrieben: ")
                       .arg(row.id)
                       .arg(row.modreg)
                       .arg(row.regcnt) +
                   Q(result.Text) + QStringLiteral("\t | ") + Q(result.Dump));
    }
    // A block left open by the node's last rows is written here and the cache cleared, so a block
    // never carries over into the next node.
    FlushAtNodeEnd();
}

bool TDeviceWritePass::SkipUnencodable(const TParameterRow& row) {
    const auto place = SplitNumberPair(row.byteofs);
    // Example: a block row with byteofs pair (4, 2) occupies 2 bytes at offset 4. A row with its
    // own registers and regcnt 3 has 6 bytes.
    const int bytes = IsBlockRow(row) ? (place ? place->second : 0) : row.regcnt * 2;
    if (IsEncodableValue(row.type, row.value, bytes))
        return false;
    // Encoding would send 0 or the text "Error": the device keeps what it holds, also inside a
    // block, whose bytes for this row stay as read from the device.
    ++Counts.RowsNotWritten;
    ++Counts.Failed;
    const QString value = Q(row.value);
    // An empty value is shown as '' so the problem text is not blank.
    NoteProblem(row, value.isEmpty() ? QStringLiteral("''") : value);
    Db_.Hooks().Memo(QStringLiteral("ID: %1, %2 (%3) => nicht gelesen, nicht geschrieben: ")
                         .arg(row.id)
                         .arg(row.modreg)
                         .arg(row.regcnt) +
                     value);
    return true;
}

void TDeviceWritePass::NoteProblem(const TParameterRow& row, const QString& text) {
    // Only the first problem of the pass is kept, with its node's caption.
    if (!Counts.FirstProblem.isEmpty())
        return;
    Counts.FirstProblem = QStringLiteral("ID %1 (%2): %3").arg(row.id).arg(row.modreg).arg(text);
    Counts.FailedNode = Captions.NodeOf(row.pid);
}

void TDeviceWritePass::FlushAtNodeEnd() {
    if (WriteCache.HoldsData()) {
        const QString block = Q(WriteCache.block);
        const TArrResult result = FlushWriteCache();
        Db_.Hooks().Memo(QStringLiteral("Sync ") + block + QStringLiteral(" => geschrieben: ") +
                         Q(result.Text) + QStringLiteral("\t | ") + Q(result.Dump));
    }
    ClearWriteCache();
}

void TDeviceWritePass::CountRows(const std::vector<TParameterRow>& rows, bool written,
                                 const QString& failure) {
    const int n = static_cast<int>(rows.size());
    if (written) {
        Counts.RowsWritten += n;
        return;
    }
    // A failed block makes every pending row fail and names the first of them.
    Counts.RowsFailed += n;
    Counts.Failed += n;
    if (!rows.empty())
        NoteProblem(rows[0], failure);
}

TArrResult TDeviceWritePass::WriteParameterRow(const TParameterRow& row) {
    TArrResult result = StartResult(row.type);
    const bool blockRow = IsBlockRow(row);
    // The pending block goes out before this row; its result is this row's line.
    if (WriteCache.HoldsData() && (!blockRow || TrimText(row.block) != WriteCache.block)) {
        result = FlushWriteCache();
        ClearWriteCache();
    }
    // An own-register row is counted at once; LastFailure_ gives the cause if its write failed.
    if (!blockRow) {
        const TArrResult own = WriteOwnRegisters(row);
        CountRows({row}, own.Status == 0, LastFailure_);
        if (own.Status != 0)
            SetResultError(result);
        return result;
    }
    // The first row of a block reads it. If the read fails, the cache stays empty, so each later
    // row of that block tries the read again and fails here.
    if (!WriteCache.HoldsData())
        LoadWriteCache(row);
    const auto place = SplitNumberPair(row.byteofs);
    // A block that could not be read is not written; its rows say so.
    const std::span<uint8_t> stream = WriteCache.Stream();
    // Example: with a 10-byte stream, offset 8 and length 2 fit, while offset 9 and length 2 do
    // not. "byteofs" is the cause when the block was read but the place is wrong.
    if (!place || !WriteCache.HoldsData() || place->first < 0 || place->second < 0 ||
        place->first + place->second > static_cast<int>(stream.size())) {
        CountRows({row}, false, WriteCache.HoldsData() ? QStringLiteral("byteofs") : LastFailure_);
        SetResultError(result);
        return result;
    }
    EncodeParameterValue(row.type, row.value, place->second,
                         stream.subspan(static_cast<size_t>(place->first)));
    // The row is counted only when FlushWriteCache writes or fails the block.
    PendingRows_.push_back(row);
    return result;
}

TArrResult TDeviceWritePass::WriteOwnRegisters(const TParameterRow& row) {
    TArrResult result = StartResult(row.type);
    // The encoding buffer holds 16 registers; a longer row would not fit into it.
    if (row.regcnt < 1 || row.regcnt * 2 > OwnBufferBytes || row.modreg < 40001) {
        LastFailure_ = QStringLiteral("regcnt");
        SetResultError(result);
        return result;
    }
    std::array<uint8_t, OwnBufferBytes> buffer{};
    EncodeParameterValue(row.type, row.value, row.regcnt * 2, buffer);
    Context_.Link.OpenConnection();
    // Modbus function 16 writes several registers, 6 a single one.
    const int function = row.regcnt > 1 ? 16 : 6;
    if (Write(function, row.modreg - 40001, RegistersOf(buffer, row.regcnt)) != ioOk)
        SetResultError(result);
    return result;
}

void TDeviceWritePass::LoadWriteCache(const TParameterRow& row) {
    // Set first, so every early return leaves "block" as the cause; a failed read replaces it with
    // the protocol text.
    LastFailure_ = QStringLiteral("block");
    const auto block = SplitNumberPair(row.block);
    if (!block)
        return;
    // The pair is start register and byte count, rounded up to registers: 40100 with 5 bytes reads
    // 3 registers from address 99.
    const int count = (block->second + 1) / 2;
    if (count <= 0 || count > MaxSpanRegisters || block->first < 40001)
        return;
    std::vector<uint16_t> registers;
    Context_.Link.OpenConnection();
    const TProtocolIOResult read =
        Context_.Link.ReadBlock(Context_.Link.Station(), block->first - 40001, count, registers);
    if (CheckReadResult(Context_, read) != ioOk) {
        LastFailure_ = QString::fromLatin1(ProtocolIOResultText(read));
        return;
    }
    if (!WriteCache.StoreRegisters(row.modreg, registers))
        return;
    // The block name is set only after the registers are stored; WriteParameterRow compares the
    // next row's block with it.
    WriteCache.block = TrimText(row.block);
}

TArrResult TDeviceWritePass::FlushWriteCache() {
    TArrResult result = StartResult(WriteCache.TypeName);
    // Nothing to write: the result carries the note and no request is sent.
    if (!WriteCache.HoldsData() || WriteCache.block == "0") {
        result.Dump = "kein Sync: Cache ist leer";
        return result;
    }
    // The rows encoded into the block are written, or fail, with it.
    const std::vector<TParameterRow> rows = std::exchange(PendingRows_, {});
    const auto block = SplitNumberPair(WriteCache.block);
    if (!block) {
        SetResultError(result);
        result.Dump = "Sync: Adr oder Byteanzahl fehlt!";
        CountRows(rows, false, QString::fromStdString(result.Dump));
        return result;
    }
    const int count = (block->second + 1) / 2;
    // Always function 16, with the register count derived from the block's byte count as in
    // LoadWriteCache.
    const bool written =
        Write(16, block->first - 40001, RegistersOf(WriteCache.Stream(), count)) == ioOk;
    if (!written) {
        SetResultError(result);
        result.Dump = "Sync " + WriteCache.block + ": " + LastFailure_.toStdString();
    }
    CountRows(rows, written, LastFailure_);
    return result;
}

TProtocolIOResult TDeviceWritePass::Write(int function, int memAddress,
                                          const std::vector<uint16_t>& values) {
    // Remembered so the closing command in Run uses the function of the last write.
    Context_.LastWriteFunction = function;
    const TProtocolIOResult result =
        Context_.Link.WriteBlock(Context_.Link.Station(), function, memAddress, values);
    // LastFailure_ keeps the raw result text; the caller gets what CheckWriteResult makes of the
    // result.
    if (result == ioOk)
        ++Counts.Written;
    else
        LastFailure_ = QString::fromLatin1(ProtocolIOResultText(result));
    return CheckWriteResult(Context_, result);
}
