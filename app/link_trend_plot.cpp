/*
 * Draws two series over a device's passes in one framed area: the p95 response time against a left
 * scale and the error rate against a right one. SetPoints and SetCaptions only store and ask for a
 * repaint. paintEvent takes both scale tops from NiceTop, draws the grid with tick labels on each
 * side and the captions above the frame, then the lines with a dot per point. Points spread evenly
 * from the left edge to the right, and an unanswered pass breaks the p95 line but not the error
 * line.
 */
#include "app/link_trend_plot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

const QColor kP95Colour(31, 119, 180);
const QColor kErrorColour(214, 39, 40);
// The side margins hold the tick labels, the top margin the captions.
constexpr int kLeft = 48;
constexpr int kRight = 48;
constexpr int kTop = 24;
constexpr int kBottom = 16;
// Steps per scale; kTicks + 1 grid lines are drawn, the bottom and top included.
constexpr int kTicks = 4;

// A round top for a scale: 1, 2 or 5 times a power of ten, at least the largest value.
double NiceTop(double largest) {
    // No data or only zeros still gives a top of 1, which keeps the divisions in paintEvent off
    // zero.
    if (largest <= 0)
        return 1;
    // power is the largest power of ten not above largest: for 37 it is 10, and the loop returns
    // 50; for 100 it returns 100.
    const double power = std::pow(10.0, std::floor(std::log10(largest)));
    for (const double step : {1.0, 2.0, 5.0, 10.0})
        if (step * power >= largest)
            return step * power;
    return 10 * power;
}

QString TickText(double value) {
    // Three significant digits: a tick of 37.5 prints as 37.5, one of 1250 as 1.25e+03.
    return QString::number(value, 'g', 3);
}

} // namespace

TLinkTrendPlot::TLinkTrendPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LinkTrendPlot"));
    setMinimumSize(360, 180);
    // The widget is filled with the palette's Base colour before painting, so paintEvent draws no
    // background.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void TLinkTrendPlot::SetPoints(std::vector<TPoint> points) {
    Points_ = std::move(points);
    update();
}

void TLinkTrendPlot::SetCaptions(const QString& p95, const QString& errors) {
    P95Caption_ = p95;
    ErrorCaption_ = errors;
    update();
}

double TLinkTrendPlot::P95Scale() const {
    double largest = 0;
    for (const TPoint& p : Points_)
        largest = std::max(largest, p.P95Ms);
    return NiceTop(largest);
}

double TLinkTrendPlot::ErrorScale() const {
    double largest = 0;
    for (const TPoint& p : Points_)
        largest = std::max(largest, p.ErrorPercent);
    return NiceTop(largest);
}

void TLinkTrendPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The area is the widget less the margins; y grows downwards, so values rise from area.bottom.
    const QRectF area(kLeft, kTop, width() - kLeft - kRight, height() - kTop - kBottom);
    const double p95Top = P95Scale();
    const double errorTop = ErrorScale();
    const QColor text = palette().color(QPalette::Text);
    painter.setPen(QColor(220, 220, 220));
    for (int i = 0; i <= kTicks; ++i) {
        // Tick i sits i steps above the bottom: with a top of 50 the labels read 0, 12.5, 25, 37.5
        // and 50.
        const double y = area.bottom() - area.height() * i / kTicks;
        painter.setPen(QColor(220, 220, 220));
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(kP95Colour);
        painter.drawText(QRectF(0, y - 8, kLeft - 4, 16), Qt::AlignRight | Qt::AlignVCenter,
                         TickText(p95Top * i / kTicks));
        painter.setPen(kErrorColour);
        painter.drawText(QRectF(area.right() + 4, y - 8, kRight - 4, 16),
                         Qt::AlignLeft | Qt::AlignVCenter, TickText(errorTop * i / kTicks));
    }
    painter.setPen(kP95Colour);
    // Each caption gets half the width of the top margin, coloured like its line: p95 on the left,
    // errors on the right.
    painter.drawText(QRectF(4, 2, width() / 2.0, kTop - 4), Qt::AlignLeft | Qt::AlignVCenter,
                     P95Caption_);
    painter.setPen(kErrorColour);
    painter.drawText(QRectF(width() / 2.0, 2, width() / 2.0 - 4, kTop - 4),
                     Qt::AlignRight | Qt::AlignVCenter, ErrorCaption_);
    painter.setPen(text);
    painter.drawRect(area);
    // Without points only the frame, grid and labels are drawn.
    if (Points_.empty())
        return;
    // A single point sits in the middle; otherwise point i lies at i/(n-1) of the width, so five
    // points fall at 0, 25, 50, 75 and 100 per cent.
    const auto x = [&](size_t i) {
        return Points_.size() == 1 ? area.center().x()
                                   : area.left() + area.width() * static_cast<double>(i) /
                                                       static_cast<double>(Points_.size() - 1);
    };
    // value picks the plotted figure and shown decides whether a point takes part; after a skipped
    // point the path starts over with moveTo, so no segment bridges the gap.
    const auto plot = [&](const QColor& colour, double top, auto value, auto shown) {
        QPainterPath path;
        bool open = false;
        painter.setPen(QPen(colour, 2));
        // The brush fills the dots; it is cleared before the path is drawn so the line is not
        // filled as a shape.
        painter.setBrush(colour);
        for (size_t i = 0; i < Points_.size(); ++i) {
            if (!shown(Points_[i])) {
                open = false; // a pass without answers leaves a gap in the times
                continue;
            }
            // NiceTop keeps each top at or above every value, so points stay inside the area.
            const QPointF point(x(i), area.bottom() - area.height() * value(Points_[i]) / top);
            open ? path.lineTo(point) : path.moveTo(point);
            open = true;
            painter.drawEllipse(point, 2.5, 2.5);
        }
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    };
    // Only answered passes have a response time, so the others are left out of the p95 line.
    plot(
        kP95Colour, p95Top, [](const TPoint& p) { return p.P95Ms; },
        [](const TPoint& p) { return p.Answered; });
    // Every pass has an error rate, so this line has no gaps and is drawn over the p95 line.
    plot(
        kErrorColour, errorTop, [](const TPoint& p) { return p.ErrorPercent; },
        [](const TPoint&) { return true; });
}
