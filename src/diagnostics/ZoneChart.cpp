/*
 * Draws the zone charts of the diagnostics windows and holds steps those windows share. ZoneFrame
 * keeps the style's group-box drawing in a pixmap and copies only the exposed parts. A ZoneBar
 * keeps its height in twips and, when that changes, asks its parent ZoneChart to place just that
 * bar, at the plot the last layout left. The ZoneWindow helpers switch the poll and reset timers.
 * AwaitedAnswer tracks whether the last command's answer has reached a prompt or run out of time,
 * and settleBeforeClose waits on it before a window goes away.
 */
#include "diagnostics/ZoneChart.h"

#include "app/frmCorvista.h"
#include "common/SharedState.h"
#include "platform/LinkGate.h"
#include "link/Exchange.h"
#include "link/PromptLedger.h"
#include "platform/Clock.h"
#include "platform/CommControl.h"

#include <QAction>
#include <QLabel>
#include <QLoggingCategory>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <algorithm>

Q_LOGGING_CATEGORY(lcDiagnostics, "wavecrest.diagnostics", QtWarningMsg)

namespace {
constexpr int Margin = 4;
constexpr int BarGap = 4;
} // namespace

ZoneFrame::ZoneFrame(const QString &title, QWidget *parent) : QGroupBox(title, parent)
{
}

void ZoneFrame::paintEvent(QPaintEvent *event)
{
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    // The pixmap is kept at device pixels; at ratio 2, a 200×100 frame is held as 400×200 and is
    // redrawn only when size, ratio, caption or state differ.
    if (m_drawn.isNull() || m_drawn.size() != pixels || m_drawn.devicePixelRatio() != ratio
        || m_drawnTitle != option.text || m_drawnState != int(option.state)) {
        m_drawn = QPixmap(pixels);
        m_drawn.setDevicePixelRatio(ratio);
        m_drawn.fill(Qt::transparent);
        QPainter painter(&m_drawn);
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
        m_drawnTitle = option.text;
        m_drawnState = int(option.state);
    }
    // Only the parts asked for: a copy of the whole frame is large enough for the painter to hand
    // it out to worker threads, which costs more than the copy.
    QPainter painter(this);
    // Each source rectangle is scaled by the ratio: at ratio 2, the part (10,20 30×5) reads the
    // pixmap at (20,40 60×10).
    for (const QRect &part : event->region())
        painter.drawPixmap(part, m_drawn, QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
}

void ZoneFrame::changeEvent(QEvent *event)
{
    // A new palette, font or style draws the frame differently.
    m_drawn = QPixmap();
    QGroupBox::changeEvent(event);
}

ZoneBar::ZoneBar(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour)
{
    // Clicks pass through to the widget beneath the bar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The bar fills itself: what lies behind it is not painted when it grows.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ZoneBar::setHeightTwips(int twips)
{
    // The windows set every bar on every poll; most keep their height.
    if (twips == m_height)
        return;
    m_height = twips;
    // Only a bar whose parent is a ZoneChart is placed again; otherwise only the stored height
    // changes.
    if (auto *chart = qobject_cast<ZoneChart *>(parentWidget()))
        chart->barChanged(this);
}

void ZoneBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_colour);
    painter.setPen(m_colour.darker(140));
    // The outline is drawn one pixel in from the right and bottom so it stays inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

ZoneChart::ZoneChart(const QStringList &tickCaptions, const QList<QColor> &barColours, int footerRows,
                     QWidget *parent)
    : QWidget(parent)
{
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    for (const QString &text : tickCaptions) {
        auto *label = new QLabel(text, this);
        label->setFont(small);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_ticks << label;
    }
    for (const QColor &colour : barColours)
        m_bars << new ZoneBar(colour, this);
    // Footers are stored row by row: with 3 bars and 2 rows there are 6 labels, and footer(1,1) is
    // index 1·3+1 = 4.
    for (int i = 0; i < footerRows * barColours.size(); ++i) {
        auto *label = new QLabel(this);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_footers << label;
    }
}

int ZoneChart::tickColumnWidth() const
{
    // Measuring text is the dear part of a layout, and the captions change only with the scale.
    bool same = m_measuredCaptions.size() == m_ticks.size();
    for (qsizetype k = 0; same && k < m_ticks.size(); ++k)
        same = m_ticks[k]->text() == m_measuredCaptions[k];
    if (!same) {
        m_measuredCaptions.clear();
        int widest = 0;
        for (const QLabel *label : m_ticks) {
            m_measuredCaptions << label->text();
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(label->text()));
        }
        // The column is the widest caption's advance plus Margin, and it is measured again only
        // when a caption's text differs from the list saved here.
        m_tickColumnWidth = widest + Margin;
    }
    return m_tickColumnWidth;
}

int ZoneChart::footerHeight() const
{
    // The row count comes from the footers per bar: 6 labels over 3 bars gives 2 rows of font
    // height + 2.
    const int rows = m_bars.isEmpty() ? 0 : int(m_footers.size() / m_bars.size());
    return rows * (fontMetrics().height() + 2);
}

QRect ZoneChart::plotRect() const
{
    // Half a caption's height above the top tick and below the bottom one keeps them inside.
    const int half = m_ticks.isEmpty() ? 0 : m_ticks.first()->fontMetrics().height() / 2 + 1;
    const int left = tickColumnWidth() + Margin;
    return QRect(QPoint(left, half), QPoint(width() - Margin - 1, height() - footerHeight() - half - 1));
}

void ZoneChart::relayout()
{
    const QRect plot = plotRect();
    const int n = int(m_ticks.size());
    const int tickWidth = tickColumnWidth();
    const int tickHeight = n > 0 ? m_ticks.first()->fontMetrics().height() : 0;
    for (int k = 0; k < n; ++k) {
        // Tick 0 sits at the plot's bottom and the rest are spread evenly; with 11 ticks and a
        // plot 200 high, tick 5 sits 200·5/10 = 100 px above the bottom.
        const int y = plot.bottom() - (n > 1 ? plot.height() * k / (n - 1) : 0);
        m_ticks[k]->setGeometry(0, y - tickHeight / 2, tickWidth, tickHeight);
    }
    const int bars = int(m_bars.size());
    const int rowHeight = fontMetrics().height() + 2;
    for (int i = 0; i < bars; ++i) {
        const QRect slot = placeBar(i, plot);
        // plot.top() is the half-caption margin, so footer rows start that far, plus 2, below the
        // plot's bottom.
        for (int row = 0; row * bars < m_footers.size(); ++row)
            footer(i, row)->setGeometry(slot.left() - BarGap / 2, plot.bottom() + plot.top() + 2 + row * rowHeight,
                                        slot.width() + BarGap, rowHeight);
    }
    // The grid moves only with the plot; bars and captions that moved repaint themselves.
    if (plot != m_plot) {
        m_plot = plot;
        update();
    }
}

QRect ZoneChart::placeBar(int i, const QRect &plot)
{
    // With a plot 300 wide and 3 bars, each slot is (300−4)/3 = 98; bar i starts at left + 4 +
    // 98·i and is 94 wide.
    const int slot = (plot.width() - BarGap) / int(m_bars.size());
    const int x = plot.left() + BarGap + i * slot;
    ZoneBar *bar = m_bars[i];
    // The height is clamped to 0..FullScale and scaled to the plot; 1807 twips on a plot 200 high
    // gives round(200·1807/3615) = 100 px, standing on the plot's bottom.
    const int pixels = int(qRound(double(plot.height()) * std::clamp(bar->heightTwips(), 0, ZoneBar::FullScale)
                                  / ZoneBar::FullScale));
    bar->setGeometry(x, plot.bottom() + 1 - pixels, std::max(1, slot - BarGap), pixels);
    // A bar of zero pixels is hidden rather than kept at the width-1 minimum geometry.
    bar->setVisible(pixels > 0);
    return QRect(x, plot.top(), slot - BarGap, plot.height());
}

void ZoneChart::barChanged(ZoneBar *bar)
{
    // Only the bar moves: the plot stays as the last layout left it.
    if (const qsizetype i = m_bars.indexOf(bar); i >= 0)
        placeBar(int(i), m_plot.isNull() ? plotRect() : m_plot);
}

QSize ZoneChart::sizeHint() const
{
    return {tickColumnWidth() + Margin + int(m_bars.size()) * 34 + BarGap, 241 + footerHeight() + 20};
}

QSize ZoneChart::minimumSizeHint() const
{
    return {tickColumnWidth() + Margin + int(m_bars.size()) * 16 + BarGap, 150 + footerHeight()};
}

void ZoneChart::resizeEvent(QResizeEvent *)
{
    relayout();
}

void ZoneChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect plot = plotRect();
    const int n = int(m_ticks.size());
    painter.setPen(palette().color(QPalette::Mid));
    // Starting at 1 skips the bottom line, which is drawn below in the text colour, and with fewer
    // than two ticks the loop never divides by n − 1.
    for (int k = 1; k < n; ++k) {
        const int y = plot.bottom() - plot.height() * k / (n - 1);
        painter.drawLine(plot.left(), y, plot.right(), y);
    }
    // The zero line and the scale's spine stand out from the grid.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawLine(plot.left(), plot.bottom(), plot.right(), plot.bottom());
    painter.drawLine(plot.left(), plot.top(), plot.left(), plot.bottom());
}

namespace Diagnostics {

bool send(CommControl &port, const Exchange::LinkOwnership &window, const QString &command)
{
    try {
        qCDebug(lcDiagnostics) << "send" << command;
        // Built before the write and destroyed when the try block ends, so the owner code is in
        // place for the whole write.
        const LinkGate::OwnerCode windowsCode(window.ticket());
        Exchange::commandLine(port, command);
    } catch (const CommError &e) {
        // Any other CommError falls through and still returns true.
        if (e.number() == CommErr::PortAlreadyOpen || e.number() == CommErr::PortNotOpen) {
            frmCorvista::showCommErrorBox();
            return false;
        }
    }
    return true;
}

} // namespace Diagnostics

namespace ZoneWindow {

const QString StopCaption = QStringLiteral("&Stop Zone Updates");
const QString StartCaption = QStringLiteral("&Start Zone Updates");

QString caption(int zone)
{
    return QStringLiteral("Zone ") + QString::number(zone);
}

QString skippedCaption(int zone)
{
    return caption(zone) + QStringLiteral(" (skipped)");
}

void enable(QTimer &timer, int nominalMs)
{
    if (!timer.isActive())
        Clock::startTimer(timer, nominalMs);
}

void stopUpdates(QTimer &pollTimer, QTimer &resetTimer, QAction &menu)
{
    pollTimer.stop();
    resetTimer.stop();
    menu.setText(StartCaption);
}

void toggleUpdates(QTimer &pollTimer, QTimer &resetTimer, QAction &menu, int pollMs)
{
    // Either timer running counts as updating, and both are stopped.
    if (pollTimer.isActive() || resetTimer.isActive()) {
        stopUpdates(pollTimer, resetTimer, menu);
        return;
    }
    // Emptying RxBuffer first keeps text left over from before the pause out of the first poll.
    shared().RxBuffer.clear();
    enable(pollTimer, pollMs);
    menu.setText(StopCaption);
}

void AwaitedAnswer::sent(const QString &command)
{
    m_command = command;
    m_owed = true;
    // A new command starts with no cut, so its end is again looked for behind its echo.
    m_cut = false;
    m_sentAt = Clock::nowSeconds();
}

void AwaitedAnswer::look(const QString &rx)
{
    if (!m_owed)
        return;
    // Without the echo (or with it thrown away) the next prompt is the answer's.
    const bool ended = m_cut || !Exchange::radioEchoes()
                           ? Exchange::promptCount(rx) > 0
                           : Exchange::answerEnd(rx, m_command, Prompt::Ready, CompareMode::Exact) > 0;
    if (ended)
        m_owed = false;
}

void AwaitedAnswer::dropped()
{
    // The cut is kept only while an answer is owed; a drop with nothing owed clears it.
    m_cut = m_owed;
}

bool AwaitedAnswer::owed()
{
    // Once the time-out has passed since sent(), the answer is given up here, so a later call
    // returns false without waiting again.
    if (m_owed && Clock::nowSeconds() - m_sentAt >= Exchange::AnswerSeconds) {
        m_owed = false;
        qCInfo(lcDiagnostics) << "no answer to" << m_command << "within the port time-out";
        if (frmCorvista *main = frmCorvista::instance())
            main->setStatusText(m_command.isEmpty()
                                    ? QStringLiteral("Status: The radio did not answer in time.")
                                    : QStringLiteral("Status: The radio did not answer \"%1\" in time.").arg(m_command));
    }
    return m_owed;
}

void AwaitedAnswer::collect(const CommControl &port)
{
    if (m_owed && port.portOpen()) {
        // The wait is what is left of the time-out: if it were 3 s and 1.2 s had passed, this
        // waits at most 1800 ms, and 0 once it has run out.
        const qint64 leftMs = qint64((m_sentAt + Exchange::AnswerSeconds - Clock::nowSeconds()) * 1000.0);
        Clock::waitFor([this] {
            look(shared().RxBuffer);
            return !m_owed;
        }, std::max<qint64>(0, leftMs));
        // Reports a time-out on the status bar if the wait ended with the answer still owed.
        owed();
    }
    // Cleared even when the port is closed, so nothing is owed and RxBuffer is empty after
    // collecting.
    m_owed = false;
    shared().RxBuffer.clear();
}

bool settleBeforeClose(bool &closing, QWidget &menus, QTimer &pollTimer, QTimer &resetTimer, AwaitedAnswer &answer,
                       const CommControl &port)
{
    // A second close returns false at once and does not wait again.
    if (closing)
        return false;
    closing = true;
    // Menus and timers stop before collect, because collect handles events while it waits, and a
    // tick or menu command could otherwise send a new command during that wait.
    menus.setEnabled(false);
    pollTimer.stop();
    resetTimer.stop();
    answer.collect(port);
    return true;
}

} // namespace ZoneWindow
