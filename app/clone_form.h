#pragma once

#include "app/translated_dialog.h"

#include <QStringList>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

// One device the values can be applied to: its node id and its cells (name, address,
// identification).
struct TCloneDeviceTexts {
    int Id = 0;
    QStringList Cells;
};

// "Apply to other devices": the inventory's devices of the chosen device's template with check
// boxes, whether each is written afterwards, and a result line per device as the work goes on.
// The main window's handler behind Apply does the work.
class TCloneForm : public TTranslatedDialog {
    Q_OBJECT
public:
    explicit TCloneForm(QWidget* parent);

    void SetSource(const QString& name);
    void ShowDevices(const std::vector<TCloneDeviceTexts>& devices);
    // The ticked devices' ids, in the list's order.
    std::vector<int> CheckedDevices() const;
    void SetChecked(int deviceId, bool checked);
    bool WriteAfterwards() const;
    void ClearResults();
    // A line of the result table: device, stored, written, result.
    void AddResult(const QStringList& cells);
    void ShowSummary(const QString& text);

    QTableWidget* DeviceTable() const { return DeviceTable_; }
    QTableWidget* ResultTable() const { return ResultTable_; }
    QCheckBox* CheckWrite() const { return CheckWrite_; }
    QPushButton* ButtonApply() const { return ButtonApply_; }
    QLabel* SummaryLabel() const { return SummaryLabel_; }

    std::function<void()> OnApply;

protected:
    void ApplyTexts() override;

private:
    void BuildLayout();

    QLabel* SourceLabel_ = nullptr;
    QTableWidget* DeviceTable_ = nullptr;
    QCheckBox* CheckWrite_ = nullptr;
    QPushButton* ButtonApply_ = nullptr;
    QTableWidget* ResultTable_ = nullptr;
    QLabel* SummaryLabel_ = nullptr;
    QPushButton* ButtonClose_ = nullptr;
};
