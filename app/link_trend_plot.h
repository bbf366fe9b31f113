#pragma once

#include <QString>
#include <QWidget>
#include <vector>

// A small plot of a device's passes, oldest on the left: the 95th percentile of the response
// time (ms, left scale, blue) and the error rate (per cent of the requests, right scale, red).
class TLinkTrendPlot : public QWidget {
    Q_OBJECT
public:
    struct TPoint {
        double P95Ms = 0;
        double ErrorPercent = 0;
        bool Answered = true; // false: no answer at all, so no response time
    };

    explicit TLinkTrendPlot(QWidget* parent = nullptr);

    void SetPoints(std::vector<TPoint> points);
    void SetCaptions(const QString& p95, const QString& errors);
    const std::vector<TPoint>& Points() const { return Points_; }
    // The top of each scale as drawn.
    double P95Scale() const;
    double ErrorScale() const;

    QSize sizeHint() const override { return {520, 240}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TPoint> Points_;
    QString P95Caption_;
    QString ErrorCaption_;
};
