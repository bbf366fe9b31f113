#pragma once

#include "app/translated_dialog.h"
#include "devcomm/bus_inventory.h"
#include "devcomm/bus_scan.h"

#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

// One line of the result table as the user reads it.
struct TScanRowTexts {
    QStringList Cells;      // address, line, type, device, firmware, identification, point, status
    bool Choosable = false; // reading it into the inventory makes sense (new, moved, firmware)
    bool Chosen = false;    // chosen from the start (new devices)
    bool InTree = false;    // it has a node to show
};

// The "Scan bus" dialog: the range and line settings to try, Start and Cancel, the progress with
// the station being tried and what was found so far, the result table held against the inventory
// and the list of garbled answers; from the table the chosen devices are added (read) or one is
// shown in the tree. The form only shows and gathers: the main window runs the scan when OnStart
// fires and the other commands through OnAdd and OnShow. Modal, so no other device command runs
// while it is open.
class TScanBusForm : public TTranslatedDialog {
    Q_OBJECT
public:
    explicit TScanBusForm(QWidget* parent = nullptr);

    // Sets the dialog up for a way (ProtocolDevice, ProtocolRTU, ProtocolTCP) and its line;
    // clears the last result.
    void Prepare(int protocol, const TLineSetting& line);
    // What the user chose; Lines is empty when no rate or no framing is ticked (serial way).
    TScanOptions Options() const;

    // The scan as it runs.
    void ScanStarted(int maximum);
    void ShowProgress(const TScanProgress& progress);
    void ShowFound(const QStringList& cells);
    bool CancelRequested() const { return CancelRequested_; }
    void ScanFinished(const QString& summary);
    void ShowMessage(const QString& text);

    // The result: one row per entry, and the garbled answers.
    void ShowResult(const std::vector<TScanRowTexts>& rows,
                    const std::vector<QStringList>& garbled);
    // Rows ticked for adding, and the row selected, in result order; -1 for none.
    std::vector<int> ChosenRows() const;
    int SelectedRow() const;

    std::function<void()> OnStart;
    std::function<void()> OnAdd;
    std::function<void()> OnShow;

    QSpinBox* SpinEditFrom() const { return SpinEditFrom_; }
    QSpinBox* SpinEditTo() const { return SpinEditTo_; }
    QSpinBox* SpinEditProbeTimeout() const { return SpinEditProbeTimeout_; }
    QListWidget* ListBaudRates() const { return ListBaudRates_; }
    QListWidget* ListFramings() const { return ListFramings_; }
    QPushButton* ButtonStart() const { return ButtonStart_; }
    QPushButton* ButtonCancel() const { return ButtonCancel_; }
    QPushButton* ButtonAdd() const { return ButtonAdd_; }
    QPushButton* ButtonShow() const { return ButtonShow_; }
    QPushButton* ButtonClose() const { return ButtonClose_; }
    QProgressBar* ProgressBar() const { return ProgressBar_; }
    QLabel* LabelProgress() const { return LabelProgress_; }
    QTableWidget* TableFound() const { return TableFound_; }
    QTableWidget* TableGarbled() const { return TableGarbled_; }
    bool Scanning() const { return Scanning_; }

public slots:
    void reject() override;

protected:
    void ApplyTexts() override;

private:
    void BuildLayout();
    QWidget* BuildSettings();
    QWidget* BuildResults();
    void UpdateCommands();
    void StartClick();

    int Protocol_ = 1;
    TLineSetting OwnLine_;
    bool Scanning_ = false;
    bool CancelRequested_ = false;
    bool CloseAfterScan_ = false;
    std::vector<TScanRowTexts> Rows_;

    QWidget* SettingsPanel_ = nullptr;
    QLabel* LabelRange_ = nullptr;
    QLabel* LabelFrom_ = nullptr;
    QLabel* LabelTo_ = nullptr;
    QLabel* LabelProbeTimeout_ = nullptr;
    QLabel* LabelLines_ = nullptr;
    QLabel* LabelBaudRates_ = nullptr;
    QLabel* LabelFramings_ = nullptr;
    QLabel* LabelGarbled_ = nullptr;
    QSpinBox* SpinEditFrom_ = nullptr;
    QSpinBox* SpinEditTo_ = nullptr;
    QSpinBox* SpinEditProbeTimeout_ = nullptr;
    QListWidget* ListBaudRates_ = nullptr;
    QListWidget* ListFramings_ = nullptr;
    QPushButton* ButtonStart_ = nullptr;
    QPushButton* ButtonCancel_ = nullptr;
    QPushButton* ButtonAdd_ = nullptr;
    QPushButton* ButtonShow_ = nullptr;
    QPushButton* ButtonClose_ = nullptr;
    QProgressBar* ProgressBar_ = nullptr;
    QLabel* LabelProgress_ = nullptr;
    QTableWidget* TableFound_ = nullptr;
    QTableWidget* TableGarbled_ = nullptr;
};
