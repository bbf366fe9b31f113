#pragma once

#include "app/translated_dialog.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

// One line of the snapshot list: the snapshot's id and its cells (time, kind, connection or
// source, rows that failed).
struct THistoryRowTexts {
    int Id = 0;
    QStringList Cells;
};

// One line of the difference table: node, parameter, and the two sides' shown values.
struct TDifferenceTexts {
    QStringList Cells;
};

// "History" of a device: the list of its snapshots, newest first, and the rows in which two
// states differ, side by side. The window only shows; the main window's handlers behind the
// commands read, compare and restore.
class THistoryForm : public TTranslatedDialog {
    Q_OBJECT
public:
    explicit THistoryForm(QWidget* parent);

    void SetDevice(const QString& name);
    void ShowSnapshots(const std::vector<THistoryRowTexts>& rows);
    // The chosen snapshots' ids, in the list's order (newest first).
    std::vector<int> SelectedSnapshots() const;
    void SelectSnapshots(const std::vector<int>& ids);
    // The compared sides' captions, the differing rows, and a line that sums them up.
    void ShowDifferences(const QString& first, const QString& second,
                         const std::vector<TDifferenceTexts>& rows, const QString& summary);
    void ClearDifferences();

    QTableWidget* SnapshotTable() const { return SnapshotTable_; }
    QTableWidget* DifferenceTable() const { return DifferenceTable_; }
    QLabel* SummaryLabel() const { return SummaryLabel_; }
    QPushButton* ButtonCompare() const { return ButtonCompare_; }
    QPushButton* ButtonCompareDatabase() const { return ButtonCompareDatabase_; }
    QPushButton* ButtonCompareDevice() const { return ButtonCompareDevice_; }
    QPushButton* ButtonRestore() const { return ButtonRestore_; }

    std::function<void()> OnCompare;
    std::function<void()> OnCompareDatabase;
    std::function<void()> OnCompareDevice;
    std::function<void()> OnRestore;

protected:
    void ApplyTexts() override;

private:
    void BuildLayout();
    void UpdateCommands();

    QLabel* DeviceLabel_ = nullptr;
    QTableWidget* SnapshotTable_ = nullptr;
    QTableWidget* DifferenceTable_ = nullptr;
    QLabel* SummaryLabel_ = nullptr;
    QPushButton* ButtonCompare_ = nullptr;
    QPushButton* ButtonCompareDatabase_ = nullptr;
    QPushButton* ButtonCompareDevice_ = nullptr;
    QPushButton* ButtonRestore_ = nullptr;
    QPushButton* ButtonClose_ = nullptr;
    QString FirstCaption_, SecondCaption_;
};
