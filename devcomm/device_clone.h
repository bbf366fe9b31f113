#pragma once

#include "db/database_set.h"
#include "devcomm/device_link.h"
#include "devcomm/device_texts.h"
#include "devcomm/device_write_pass.h"
#include "params/import_plan.h"

#include <QString>
#include <functional>
#include <vector>

class TProgressSink;

// "Apply to other devices": the parameter values of one device copied onto other devices of the
// same template in the user database (as an import, identity rows kept), and, when asked, each
// written to its device in turn with the write pass's own identification check. A failure of one
// device is recorded in its outcome and never stops the others. Runs on the user-interface
// thread; no message box is shown: what a pass would say goes into the outcome.

struct TCloneTarget {
    int DeviceId = 0;
    int SegmentId = 0;
    int Address = 0;
};

enum TCloneProblem {
    cpNone,
    cpOtherTemplate, // the target is not of the source's template: nothing stored
    cpNotStored,     // the database refused the values (Detail): nothing stored or written
    cpNoAddress,     // the target has no station address to be written at
    cpNoDevice,      // nothing answered at its address
    cpTypeMismatch,  // a device of another type answered
    cpOtherDevice,   // another device of the type answered (Detail: its identification)
    cpWriteFailed    // rows were not written (Detail: the first of them)
};

struct TCloneOutcome {
    int DeviceId = 0;
    bool Stored = false;
    int RowsStored = 0;
    int RowsRefused = 0; // refused or missing on the target
    bool WriteTried = false;
    bool Written = false; // the write pass wrote every row it was to write
    TWriteCounts Counts;
    TCloneProblem Problem = cpNone;
    QString Detail;
};

struct TCloneOptions {
    bool Write = false;
    // Shown as the source of the targets' import snapshots.
    std::string SourceLabel;
    // The brand's program name for the write pass.
    QString ProgName;
};

class TDeviceClone {
public:
    TDeviceClone(TDatabaseSet& db, TDeviceLink& link, TDeviceTexts texts, bool serviceMode)
        : Db_(db), Link_(link), Texts_(std::move(texts)), ServiceMode_(serviceMode) {}

    void SetProgress(TProgressSink* progress) { Progress_ = progress; }
    // Called after each target, with its outcome, so a table can grow as the work goes on.
    std::function<void(const TCloneOutcome&)> OnOutcome;

    // Copies the values of device sourceId onto every target, in order. The link's address is
    // set for each target and put back afterwards.
    std::vector<TCloneOutcome> Run(int sourceId, const std::vector<TCloneTarget>& targets,
                                   const TCloneOptions& options);

private:
    TCloneOutcome CloneOne(const TParameterSet& source, const TCloneTarget& target,
                           const TCloneOptions& options);
    void WriteOne(const TCloneTarget& target, const TCloneOptions& options, TCloneOutcome& outcome);

    TDatabaseSet& Db_;
    TDeviceLink& Link_;
    TDeviceTexts Texts_;
    bool ServiceMode_;
    TProgressSink* Progress_ = nullptr;
};
