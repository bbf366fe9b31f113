/*
 * Copies one device's parameter values onto other devices of the same template in the database,
 * and can then write each one to its device. Run reads the source set once. For each target,
 * CloneOne checks the template, plans an import and stores it with history. When writing was asked
 * for, WriteOne then points the link at the target's station and runs a write pass with a quiet
 * message sink. Each target gets its own outcome, reported through OnOutcome as soon as it is
 * ready, and a scope guard puts the link's address back when Run leaves.
 */
#include "devcomm/device_clone.h"

#include "devcomm/device_context.h"
#include "devcomm/device_info.h"
#include "params/db_option_source.h"
#include "params/parameter_history.h"
#include "params/parameter_set_source.h"

#include <exception>

namespace {

constexpr int kTraceOption = 64;

// What a pass says during a clone is kept, not shown; the warning that another device answers
// is refused, since no one is there to answer it for each device.
class TQuietMessages : public TDeviceMessages {
public:
    void ShowMessage(const QString& text) override { Texts << text; }
    bool ConfirmWarning(const QString&, const QString& text) override {
        Texts << text;
        Refused = true;
        return false;
    }
    // Everything the pass said. It becomes the Detail of a write that ended for a reason that has
    // no problem of its own.
    QStringList Texts;
    bool Refused = false;
};

// Restores the link's station address however the clone ends.
class TAddressScope {
public:
    // The address is taken at construction and set again in the destructor, so an exception
    // leaving Run also restores it.
    explicit TAddressScope(TDeviceLink& link) : Link_(link), Address_(link.Address()) {}
    ~TAddressScope() { Link_.SetAddress(Address_); }
    TAddressScope(const TAddressScope&) = delete;
    TAddressScope& operator=(const TAddressScope&) = delete;

private:
    TDeviceLink& Link_;
    int Address_;
};

// Empty when no set can be read for the device. Run then returns no outcomes, and CloneOne reports
// the target as cpOtherTemplate.
std::optional<TParameterSet> NodeSet(TDatabaseSet& db, int deviceId) {
    return ReadNodeParameterSet(db, deviceId, {});
}

} // namespace

std::vector<TCloneOutcome> TDeviceClone::Run(int sourceId, const std::vector<TCloneTarget>& targets,
                                             const TCloneOptions& options) {
    std::vector<TCloneOutcome> outcomes;
    const std::optional<TParameterSet> source = NodeSet(Db_, sourceId);
    if (!source)
        return outcomes;
    // Placed after the source check, so a missing source returns without touching the link.
    // WriteOne changes the address for each target.
    const TAddressScope address(Link_);
    for (const TCloneTarget& target : targets) {
        TCloneOutcome outcome;
        try {
            outcome = CloneOne(*source, target, options);
        } catch (const std::exception& e) {
            // A database error ends this device's work only.
            if (Db_.SQLite3Con.InTransaction())
                Db_.SQLite3Con.Rollback();
            outcome.DeviceId = target.DeviceId;
            outcome.Problem = outcome.Stored ? cpWriteFailed : cpNotStored;
            outcome.Detail = QString::fromUtf8(e.what());
        }
        // The outcome is kept before the handler runs, so the returned list and the reported
        // outcomes match in order.
        outcomes.push_back(outcome);
        if (OnOutcome)
            OnOutcome(outcome);
    }
    return outcomes;
}

TCloneOutcome TDeviceClone::CloneOne(const TParameterSet& source, const TCloneTarget& target,
                                     const TCloneOptions& options) {
    TCloneOutcome outcome;
    outcome.DeviceId = target.DeviceId;
    const std::optional<TParameterSet> node = NodeSet(Db_, target.DeviceId);
    // A target whose set cannot be read is treated like one of another template: nothing is
    // stored.
    if (!node || !SameTemplate(source.Header, node->Header)) {
        outcome.Problem = cpOtherTemplate;
        return outcome;
    }
    // A new catalog is built for each target, after the template check.
    TDbOptionCatalog catalog(Db_.SQLQueryTpl, kTraceOption);
    const TImportPlan plan = PlanImport(source, *node, catalog);
    // A store failure is caught here, so the outcome says cpNotStored with the database's text,
    // and nothing is written for this target.
    try {
        ApplyImportWithHistory(Db_, plan, target.SegmentId, target.DeviceId, options.SourceLabel);
    } catch (const std::exception& e) {
        outcome.Problem = cpNotStored;
        outcome.Detail = QString::fromUtf8(e.what());
        return outcome;
    }
    outcome.Stored = true;
    // For example, a plan with 10 rows to store, 2 refused and 1 missing on the target gives
    // RowsStored 10 and RowsRefused 3.
    outcome.RowsStored = plan.Count(iaStore);
    outcome.RowsRefused = plan.Count(iaRefused) + plan.Count(iaNoSuchRow);
    // Writing only follows a successful store. The pass is given the target's device id.
    if (options.Write)
        WriteOne(target, options, outcome);
    return outcome;
}

void TDeviceClone::WriteOne(const TCloneTarget& target, const TCloneOptions& options,
                            TCloneOutcome& outcome) {
    // An address of zero or less counts as no station address.
    if (target.Address <= 0) {
        outcome.Problem = cpNoAddress;
        return;
    }
    Link_.SetAddress(target.Address);
    // The service interface answers at its own station: it cannot tell devices apart.
    if (Link_.Station() != target.Address) {
        outcome.Problem = cpNoAddress;
        return;
    }
    // Set only once both address checks have passed, so an address problem never counts as a tried
    // write.
    outcome.WriteTried = true;
    TQuietMessages messages;
    TDeviceContext context{Link_, messages, Texts_, ServiceMode_, 16};
    TDeviceInfo info;
    TDeviceWritePass pass(Db_, context, info);
    pass.SetProgress(Progress_);
    pass.SetProgName(options.ProgName);
    const TWriteOutcome written = pass.Run(target.DeviceId);
    outcome.Counts = pass.Counts;
    // woDone with any failed row becomes cpWriteFailed, carrying the pass's first problem as
    // Detail.
    switch (written) {
    case woDone:
        outcome.Written = pass.Counts.Failed == 0;
        if (!outcome.Written) {
            outcome.Problem = cpWriteFailed;
            outcome.Detail = pass.Counts.FirstProblem;
        }
        // A pass that ran to its end returns here without the close below.
        return;
    case woNoDevice:
        outcome.Problem = cpNoDevice;
        break;
    case woTypeMismatch:
        outcome.Problem = cpTypeMismatch;
        outcome.Detail = DeviceTypeCode(info);
        break;
    // The quiet sink refuses the warning that another device answers, and the pass then ends as
    // cancelled. The Detail is that device's trimmed Rfid.
    case woCancelled:
        outcome.Problem = cpOtherDevice;
        outcome.Detail = info.Rfid.trimmed();
        break;
    // Any other ending reports the texts the pass said, joined with spaces.
    default:
        outcome.Problem = cpWriteFailed;
        outcome.Detail = messages.Texts.join(QLatin1Char(' '));
        break;
    }
    // A pass that ended early may leave the connection open for the next one; the next target
    // is another station, so it starts afresh.
    Link_.CloseConnection();
}
