/*
 * Draws the three colour histograms, or the grey one, as translucent filled curves over a 0 to 255
 * axis, with the low and high level markers of the shown channel; the user drags the markers with
 * the left button. Four levels are kept, one each for red, green, blue and grey, and in the RGB
 * view the three colour levels are made equal and move together. Each level change made here is
 * emitted as levelChanged with copies of all four levels; setLevel from outside emits nothing.
 */
#include "lxhistwidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QVector>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
// A marker is hit, and the cursor offers to drag it, closer than this.
constexpr int kGrabDistance = 3;
// Red, green, blue and grey at alpha 100, so overlapping RGB curves stay visible; indexed like
// m_histograms.
const QColor kHistColours[4] = {QColor(255, 0, 0, 100), QColor(0, 255, 0, 100), QColor(0, 0, 255, 100),
                                QColor(192, 192, 192, 100)};

// Divides every bin of the given histograms by their largest bin.
template <size_t N>
void normalise(std::array<LxHistWidget::Histogram*, N> histograms)
{
    double largest = 0.0;
    for (const LxHistWidget::Histogram* histogram : histograms)
        for (float bin : *histogram)
            largest = std::max(largest, static_cast<double>(bin));
    // All zero: the bins stay 0 rather than becoming NaN.
    if (std::fabs(largest) < FLT_MIN)
        largest = FLT_MIN;
    // Example: with a largest bin of 400, a bin of 100 becomes 0.25.
    for (LxHistWidget::Histogram* histogram : histograms)
        for (float& bin : *histogram)
            bin = static_cast<float>(bin / largest);
}

// Mouse x rounded to whole pixels, halves upward.
int pixelX(const QMouseEvent* event)
{
    // Example: 12.5 gives 13 and 12.49 gives 12.
    return static_cast<int>(std::floor(event->localPos().x() + 0.5));
}
}  // namespace

LxHistWidget::LxHistWidget(QWidget* parent)
    : QWidget(parent)
{
    // Every level starts at the full range, 0 to 255.
    m_levels.fill({0, 255});
    // Tracking lets mouseMoveEvent run without a button held, so the cursor can change near a
    // marker.
    setMouseTracking(true);
    setAutoFillBackground(true);
}

void LxHistWidget::setHistogram(const float (*histograms)[256])
{
    // The caller must pass four rows of 256 bins; they are copied before scaling, so the caller's
    // arrays are not changed.
    for (int i = 0; i < 4; ++i)
        std::copy(histograms[i], histograms[i] + 256, m_histograms[i].begin());
    // The colour curves share one scale so their heights compare; grey is scaled on its own. A
    // nonzero set peaks at 1.
    normalise<3>({&m_histograms[0], &m_histograms[1], &m_histograms[2]});
    normalise<1>({&m_histograms[3]});
    update();
}

void LxHistWidget::setHistogramChannel(unsigned char channel)
{
    m_channel = channel;
    if (channel == Rgb) {
        // Entering RGB merges the colour levels into the widest range. Example: lows 10, 20, 5 and
        // highs 200, 250, 240 give 5 and 250 for all three.
        Level merged = m_levels[0];
        for (int i = 1; i < 3; ++i) {
            merged.low = std::min(merged.low, m_levels[i].low);
            merged.high = std::max(merged.high, m_levels[i].high);
        }
        std::fill(m_levels.begin(), m_levels.begin() + 3, merged);
        // Only the merge changes the levels, so only the RGB case reports them; other channels
        // just repaint.
        emitLevels();
    }
    update();
}

void LxHistWidget::setLevel(const ushort* low, const ushort* high)
{
    for (int i = 0; i < 4; ++i)
        m_levels[i] = {low[i], high[i]};
    update();
}

LxHistWidget::Level* LxHistWidget::shownLevel()
{
    // Channels above Blue up to Grey use the slot one lower. Any other channel gets nullptr, and
    // painting and mouse handling then skip the markers.
    if (m_channel <= Blue)
        return &m_levels[m_channel];
    if (m_channel <= Grey)
        return &m_levels[m_channel - 1];
    return nullptr;
}

double LxHistWidget::levelX(int level) const
{
    // Example: on a 510-pixel-wide widget, level 255 is at x 510 and level 0 at x 0.
    return level * width() / 255.0;
}

void LxHistWidget::emitLevels()
{
    // Local arrays: the signal carries pointers into them, which are valid only until this
    // function returns, so a receiver must copy them.
    ushort low[4];
    ushort high[4];
    for (int i = 0; i < 4; ++i) {
        low[i] = m_levels[i].low;
        high[i] = m_levels[i].high;
    }
    emit levelChanged(low, high);
}

void LxHistWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();
    const int fh = painter.fontMetrics().height();
    // The bottom line of text holds the axis labels; the axis sits one font height up, and the
    // ticks reach a third of a line below it.
    const int axisY = h - fh;
    const int tickEnd = h - 2 * fh / 3;
    painter.fillRect(rect(), Qt::white);
    painter.drawLine(0, axisY, w, axisY);

    const QFontMetrics metrics = painter.fontMetrics();
    // Ticks at 0, 50, 100, 150 and 200 use the same x scale as the markers. The 0 and 255 labels
    // are drawn separately, aligned to the edges, so they stay inside the widget.
    for (int v = 0; v <= 200; v += 50) {
        const int x = static_cast<int>(v * w / 255.0);
        painter.drawLine(x, axisY, x, tickEnd);
        if (v == 0)
            continue;
        const QString text = QString::number(v);
        const int tw = metrics.horizontalAdvance(text);
        painter.drawText(QRect(x - tw / 2, axisY, tw, fh), Qt::AlignHCenter, text);
    }
    painter.drawLine(0, axisY, 0, tickEnd);
    painter.drawText(QRect(0, axisY, metrics.horizontalAdvance(QStringLiteral("0")), fh), Qt::AlignLeft,
                     QStringLiteral("0"));
    painter.drawLine(w, axisY, w, tickEnd);
    const int endWidth = metrics.horizontalAdvance(QStringLiteral("255"));
    painter.drawText(QRect(w - endWidth, axisY, endWidth, fh), Qt::AlignRight, QStringLiteral("255"));

    // A channel value other than these draws no curve.
    QVector<int> shown;
    if (m_channel <= Blue)
        shown = {m_channel};
    else if (m_channel == Rgb)
        shown = {0, 1, 2};
    else if (m_channel == Grey)
        shown = {3};
    for (int index : shown) {
        QPolygonF polygon;
        // Room for 256 bin points plus the two points that close the shape along the axis.
        polygon.reserve(258);
        for (int i = 0; i < 256; ++i)
            polygon << QPointF(i * w / 255.0, (1.0 - m_histograms[index][i]) * axisY);
        polygon << QPointF(w, axisY) << QPointF(0, axisY);
        painter.setPen(kHistColours[index]);
        painter.setBrush(kHistColours[index]);
        painter.drawPolygon(polygon, Qt::OddEvenFill);
    }

    const Level* level = shownLevel();
    if (!level)
        return;
    painter.setBrush(Qt::NoBrush);
    const int markerEnd = h - fh / 2;
    const int textY = axisY / 2;
    const QString lowText = QString::number(level->low);
    const double lowX = levelX(level->low);
    painter.setPen(QPen(QColor(255, 0, 255), 2));
    painter.drawLine(QPointF(lowX, 0), QPointF(lowX, markerEnd));
    const int lowWidth = metrics.horizontalAdvance(lowText);
    // The low value is written to the right of its marker and the high value to the left of its
    // own, so the two labels face each other.
    painter.drawText(QRectF(lowX + 2, textY, lowWidth, fh), Qt::AlignLeft, lowText);
    const QString highText = QString::number(level->high);
    const double highX = levelX(level->high);
    painter.setPen(QPen(QColor(0, 255, 255), 2));
    painter.drawLine(QPointF(highX, 0), QPointF(highX, markerEnd));
    const int highWidth = metrics.horizontalAdvance(highText);
    painter.drawText(QRectF(highX - highWidth - 2, textY, highWidth, fh), Qt::AlignRight, highText);
}

void LxHistWidget::mousePressEvent(QMouseEvent* event)
{
    const Level* level = shownLevel();
    if (event->button() != Qt::LeftButton || !level)
        return;
    const int mx = pixelX(event);
    // Low is tested first, so when both markers lie within 3 pixels of the press, the press grabs
    // low.
    if (std::fabs(levelX(level->low) - mx) < kGrabDistance)
        m_draggingLow = true;
    else if (std::fabs(levelX(level->high) - mx) < kGrabDistance)
        m_draggingHigh = true;
}

void LxHistWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_draggingLow = m_draggingHigh = false;
}

void LxHistWidget::mouseMoveEvent(QMouseEvent* event)
{
    const int w = width();
    const int mx = pixelX(event);
    Level* level = shownLevel();
    // A zero width has no scale to drag on.
    if (mx < 0 || mx > w || w <= 0 || !level)
        return;
    const bool nearMarker = std::fabs(levelX(level->low) - mx) < kGrabDistance
                            || std::fabs(levelX(level->high) - mx) < kGrabDistance;
    setCursor(nearMarker ? Qt::SizeHorCursor : Qt::ArrowCursor);
    // Example: x 255 on a 510-pixel-wide widget gives level 127, by integer division.
    const auto atMouse = static_cast<ushort>(mx * 255 / w);
    // Dragging one marker past the other hands the drag to the other one.
    if (m_draggingLow) {
        level->low = atMouse;
        // Example: dragging low to 200 past a high of 150 leaves low 150 and high 200 and hands
        // the drag to high; the next block then sets high to 200 again, so levelDragged runs twice
        // in that move.
        if (level->low > level->high) {
            std::swap(level->low, level->high);
            std::swap(m_draggingLow, m_draggingHigh);
        }
        levelDragged();
    }
    if (m_draggingHigh) {
        level->high = atMouse;
        if (level->high < level->low) {
            std::swap(level->low, level->high);
            std::swap(m_draggingLow, m_draggingHigh);
        }
        levelDragged();
    }
    // Hands the event on to the base class after the drag has been handled.
    QWidget::mouseMoveEvent(event);
}

void LxHistWidget::levelDragged()
{
    // In the RGB view the level at index 2 is copied to the other two colour slots, so all three
    // move together.
    if (m_channel == Rgb)
        std::fill(m_levels.begin(), m_levels.begin() + 3, m_levels[2]);
    update();
    // Emitted after every drag step, not only on release.
    emitLevels();
}
