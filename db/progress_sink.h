#pragma once

#include <QString>

// The progress window of long passes as the database layer sees it; the application maps it to
// its pop-up progress window, tests record the calls.
class TProgressSink {
public:
    virtual ~TProgressSink() = default;
    virtual void StartProgress(const QString& caption, int maximum) = 0;
    virtual void StepProgress(int position) = 0;
    virtual void FinishProgress() = 0;
    // A line under the caption that says what is being done now (which node, which row).
    virtual void ShowDetail(const QString& /*text*/) {}
    // True once the user asked the pass to stop; a pass that can stop asks between requests.
    virtual bool CancelRequested() const { return false; }
};
