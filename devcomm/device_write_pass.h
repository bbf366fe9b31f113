#pragma once

#include "db/database_set.h"
#include "devcomm/device_context.h"
#include "devcomm/device_info.h"
#include "devcomm/device_read_pass.h"
#include "params/arr_para_cache.h"
#include "params/arr_result.h"
#include "params/parameter_row.h"

#include <functional>
#include <optional>
#include <set>
#include <vector>

class TProgressSink;

enum TWriteOutcome { woNoDevice, woNodeNotFound, woTypeMismatch, woCancelled, woDone };

// What a pass did. Written and Failed count register writes as they went (a block counts once,
// when it is written) and the rows that failed or were not written; the row counts say per
// parameter row what became of it, with the first problem's text for the summary.
struct TWriteCounts {
    int Written = 0;
    int Failed = 0;
    int RowsWritten = 0;
    int RowsFailed = 0;     // its write failed, or its block could not be read
    int RowsNotWritten = 0; // its stored value is no value of its type ("Error" after a read)
    QString FirstProblem;   // "ID 17 (41011): <text>"
    QString FailedNode;     // the caption of the node of the first problem
    int RowsTotal = 0;      // writable rows of the device node and its sub-nodes
    bool Cancelled = false; // stopped by the user after the request under way
};

// "Write to device": identifies the connected device, makes sure it is the device of the chosen
// node, then writes every writable parameter whose condition holds. Rows sharing a register
// block are collected in the write cache (the block is read once, the rows are encoded into it,
// and it is written as a whole); rows with registers of their own are written at once. The pass
// ends with the command 67 to register 8212. Runs on the user-interface thread.
class TDeviceWritePass {
public:
    TDeviceWritePass(TDatabaseSet& db, TDeviceContext& context, TDeviceInfo& info)
        : Db_(db), Context_(context), Info_(info) {}

    void SetProgress(TProgressSink* progress) { Progress_ = progress; }
    // The title of the confirmation box: the brand's program name.
    void SetProgName(const QString& name) { ProgName_ = name; }
    TPassCaptions Captions;

    // Writes only the rows with these ids (those that differ from what the device holds);
    // every other row is passed over as if it were not writable. Nothing: every row.
    void SetOnlyRows(std::optional<std::set<int>> rowIds) { OnlyRows_ = std::move(rowIds); }

    // deviceId: the device node chosen in the tree.
    TWriteOutcome Run(int deviceId);

    TArrResult WriteParameterRow(const TParameterRow& row);
    void LoadWriteCache(const TParameterRow& row);
    TArrResult FlushWriteCache();
    void ClearWriteCache() {
        WriteCache.Clear();
        PendingRows_.clear();
    }

    TArrParaCache WriteCache;
    TWriteCounts Counts;

private:
    bool CheckNode(int deviceId, int& segmentId);
    void WriteNode(int nodeId, int& position);
    TArrResult WriteOwnRegisters(const TParameterRow& row);
    TProtocolIOResult Write(int function, int memAddress, const std::vector<uint16_t>& values);
    int CountWritable(const QString& ids);
    void CountRows(const std::vector<TParameterRow>& rows, bool written, const QString& failure);
    bool SkipUnencodable(const TParameterRow& row);
    void FlushAtNodeEnd();
    void NoteProblem(const TParameterRow& row, const QString& text);

    TDatabaseSet& Db_;
    TDeviceContext& Context_;
    TDeviceInfo& Info_;
    TProgressSink* Progress_ = nullptr;
    QString ProgName_;
    std::vector<TParameterRow> PendingRows_; // rows encoded into the write cache, not yet written
    QString LastFailure_;                    // text of the last failed request
    std::optional<std::set<int>> OnlyRows_;
};
