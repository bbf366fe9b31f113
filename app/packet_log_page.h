#pragma once

#include "devcomm/packet_log_text.h"
#include "modbus/packet_log.h"

#include <QAbstractTableModel>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;
class TDeviceConnection;

// The lines the packet log page shows, rendered in the current language when asked for.
class TPacketLineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TPacketLineModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void SetTexts(const TPacketLogTexts& texts);
    void Reset(std::vector<TPacketLine> lines);
    void Append(const std::vector<TPacketLine>& lines);
    const std::vector<TPacketLine>& Lines() const { return Lines_; }
    QStringList Cells(int row) const { return PacketLineCells(Lines_.at(row), Texts_); }
    const TPacketLogTexts& Texts() const { return Texts_; }

private:
    TPacketLogTexts Texts_;
    std::vector<TPacketLine> Lines_;
};

// The "Packet log" page (service mode): the commands of the connection's ports, live, while
// the page is shown. Showing the page attaches the ports to its queue, hiding it detaches them,
// so a hidden page costs the master nothing. A timer takes what the ports queued every
// DrainIntervalMs and shows it as one batch.
class TPacketLogPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int DrainIntervalMs = 100;

    explicit TPacketLogPage(TDeviceConnection& connection, QWidget* parent = nullptr);
    ~TPacketLogPage() override;

    void Translate();
    // Takes what the ports queued and shows the lines that pass the filter.
    void TakeQueued();
    void SaveClick();
    bool Attached() const { return Attached_; }

    QTableView* View() const { return View_; }
    TPacketLineModel* Model() const { return Model_; }
    QSpinBox* StationBox() const { return StationBox_; }
    QCheckBox* ErrorsBox() const { return ErrorsBox_; }
    QPushButton* PauseButton() const { return PauseButton_; }
    QPushButton* ClearButton() const { return ClearButton_; }
    QPushButton* SaveButton() const { return SaveButton_; }
    QLabel* CountLabel() const { return CountLabel_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Attach(bool on);
    void FilterChanged();
    void PauseToggled(bool paused);
    void ClearClick();
    void ShowCount();

    TDeviceConnection& Connection_;
    TPacketQueue Queue_;
    TPacketDecoder Decoder_;
    TPacketLogBuffer Buffer_;
    TPacketFilter Filter_;
    std::size_t DroppedLines_ = 0;
    bool Attached_ = false;
    bool ColumnsSized_ = false;
    QTimer Timer_;
    TPacketLineModel* Model_ = nullptr;
    QTableView* View_ = nullptr;
    QLabel* StationLabel_ = nullptr;
    QSpinBox* StationBox_ = nullptr;
    QCheckBox* ErrorsBox_ = nullptr;
    QPushButton* PauseButton_ = nullptr;
    QPushButton* ClearButton_ = nullptr;
    QPushButton* SaveButton_ = nullptr;
    QLabel* CountLabel_ = nullptr;
};
