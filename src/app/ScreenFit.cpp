#include "app/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <algorithm>

namespace {

ScreenFit::FrameReport &frameReport()
{
    static ScreenFit::FrameReport report;
    return report;
}

// The frame's left (or top) edge moved into the area; a frame larger than the area starts at the
// area's edge, so the title bar and the menus stay on screen.
int clamped(int edge, int length, int areaStart, int areaLength)
{
    return std::max(areaStart, std::min(edge, areaStart + areaLength - length));
}

// Shrunk to the area, no smaller than the window's layout allows.
QSize sizeInside(QWidget &window, const QRect &area, const QMargins &frame)
{
    return QLayout::closestAcceptableSize(&window, window.size().boundedTo(area.size().shrunkBy(frame)));
}

void place(QWidget &window, const QRect &area, const QMargins &frame, bool centre)
{
    if (area.isEmpty() || ScreenFit::heldByWindowManager(window))
        return;
    const QSize size = sizeInside(window, area, frame);
    const QSize outer = size.grownBy(frame);
    // The frame is placed, and the window inside it: a window manager that has not yet framed the
    // window takes the position given as the window's own, not its frame's.
    const QPoint inset(frame.left(), frame.top());
    QPoint at = window.geometry().topLeft() - inset;
    if (centre)
        at = QPoint(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    at = QPoint(clamped(at.x(), outer.width(), area.x(), area.width()),
                clamped(at.y(), outer.height(), area.y(), area.height()));
    const QRect inside(at + inset, size);
    if (inside != window.geometry())
        window.setGeometry(inside);
}

} // namespace

namespace ScreenFit {

void setFrameReport(FrameReport report)
{
    frameReport() = std::move(report);
}

std::optional<QMargins> knownFrame(const QWidget &window)
{
    if (const FrameReport &report = frameReport())
        return report(window);
    if (const QWindow *handle = window.windowHandle()) {
        const QMargins known = handle->frameMargins();
        if (!known.isNull())
            return known;
    }
    return std::nullopt;
}

QMargins frameOf(const QWidget &window)
{
    return knownFrame(window).value_or(QMargins(8, 40, 8, 8));
}

bool heldByWindowManager(const QWidget &window)
{
    return window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
}

QRect availableArea(const QWidget &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void centreInside(QWidget &window, const QRect &area, std::optional<QMargins> frame)
{
    place(window, area, frame.value_or(frameOf(window)), true);
}

void keepInside(QWidget &window, const QRect &area, std::optional<QMargins> frame)
{
    place(window, area, frame.value_or(frameOf(window)), false);
}

} // namespace ScreenFit

ScreenFitter::ScreenFitter(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

bool ScreenFitter::eventFilter(QObject *watched, QEvent *event)
{
    // Menus, tool tips and drop-down lists place themselves; windows and dialogs are fitted as they
    // are shown, after the toolkit or their own code has placed them.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::WindowType type = widget->windowType();
        if (!widget->isWindow() || (type != Qt::Window && type != Qt::Dialog))
            return QObject::eventFilter(watched, event);
        const QRect area = ScreenFit::availableArea(*widget);
        if (type == Qt::Dialog && !widget->testAttribute(Qt::WA_Moved)) {
            // A dialog nobody placed is centred over its window by its own show, which comes after
            // this and keeps it on the screen: a position given here would take that away.
            const QSize size = sizeInside(*widget, area, ScreenFit::frameOf(*widget));
            if (!area.isEmpty() && size != widget->size())
                widget->resize(size);
        } else {
            ScreenFit::keepInside(*widget, area);
        }
    }
    return QObject::eventFilter(watched, event);
}

ContentFit::ContentFit(QWidget &window, QScrollArea &scroller) : QObject(&window), m_window(window), m_scroller(scroller)
{
    m_window.installEventFilter(this);
    if (QWidget *content = m_scroller.widget())
        content->installEventFilter(this);
}

QSize ContentFit::need()
{
    QWidget *content = m_scroller.widget();
    if (!content)
        return m_window.size();
    if (QLayout *layout = content->layout())
        layout->activate();
    // The window's bars stand above and below the scroller, which spans the window's width.
    const QSize bars = m_window.minimumSizeHint();
    const QSize least = content->minimumSizeHint().expandedTo(content->minimumSize());
    const int frame = 2 * m_scroller.frameWidth();
    return {std::max(bars.width(), least.width() + frame),
            bars.height() - m_scroller.minimumSizeHint().height() + least.height() + frame};
}

QSize ContentFit::room() const
{
    return ScreenFit::availableArea(m_window).size().shrunkBy(frame());
}

// The frame the window manager put around the window when it first showed it, not maximised: a
// maximised window's frame differs, and the room is for the window as it is when not maximised.
QMargins ContentFit::frame() const
{
    return m_frame.value_or(ScreenFit::frameOf(m_window));
}

void ContentFit::fitNow()
{
    if (QLayout *layout = m_window.layout())
        layout->activate();
    fit();
}

void ContentFit::centre()
{
    if (!m_frame && !ScreenFit::heldByWindowManager(m_window))
        m_frame = ScreenFit::knownFrame(m_window);
    fitNow();
    ScreenFit::centreInside(m_window, ScreenFit::availableArea(m_window), frame());
    m_centreAgain = !m_frame;
}

void ContentFit::fit()
{
    const QRect area = ScreenFit::availableArea(m_window);
    // The fit waits while the window manager has the window's size and place, and follows when
    // it gives them back.
    if (m_fitting || area.isEmpty() || m_heldSize.isValid() || ScreenFit::heldByWindowManager(m_window))
        return;
    m_fitting = true;
    const QSize room = area.size().shrunkBy(frame());
    QSize least = need();
    // Where the room is short one way, that way's scroll bar takes room from the other.
    const int bar = m_window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &m_scroller);
    if (least.height() > room.height())
        least.rwidth() += bar;
    if (least.width() > room.width())
        least.rheight() += bar;
    // The window never needs to be made larger by hand to show its content, as far as the room goes;
    // a smaller minimum would let the content scroll where the screen has room for all of it.
    least = least.boundedTo(room).expandedTo(m_window.minimumSizeHint());
    const QSize before = m_window.size();
    if (least != m_window.minimumSize())
        m_window.setMinimumSize(least);
    if (m_centreAgain && m_frame) {
        ScreenFit::centreInside(m_window, area, frame());
        m_centreAgain = false;
    } else if (m_placeAgain || m_window.size() != before || m_window.width() > room.width()
               || m_window.height() > room.height()) {
        // A window the user has moved partly off the screen stays there, as long as nothing grew.
        ScreenFit::keepInside(m_window, area, frame());
    }
    m_placeAgain = false;
    m_fitting = false;
}

void ContentFit::watchScreen()
{
    QWindow *handle = m_window.windowHandle();
    if (handle && handle != m_handle) {
        m_handle = handle;
        connect(handle, &QWindow::screenChanged, this, &ContentFit::screenChanged);
        handle->installEventFilter(this);
    }
    QScreen *screen = m_window.screen();
    if (screen == m_screen)
        return;
    if (m_screen)
        disconnect(m_screen, nullptr, this, nullptr);
    m_screen = screen;
    if (!screen)
        return;
    connect(screen, &QScreen::availableGeometryChanged, this, &ContentFit::screenChanged);
    connect(screen, &QScreen::geometryChanged, this, &ContentFit::screenChanged);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &ContentFit::screenChanged);
}

void ContentFit::screenChanged()
{
    watchScreen();
    emit roomChanged();
    m_placeAgain = true;
    fitNow();
}

// The window manager tells the frame once it has put the window on the screen: the window is
// fitted to the room the frame leaves, and placed inside the area, title bar and all. A window on
// the screen with no frame told has none: no window manager puts one around it.
void ContentFit::frameMaybeKnown()
{
    if ((m_frame && !m_frame->isNull()) || m_fitting || !m_window.isVisible()
        || ScreenFit::heldByWindowManager(m_window))
        return;
    std::optional<QMargins> frame = ScreenFit::knownFrame(m_window);
    if (!frame && m_handle && m_handle->isExposed())
        frame = QMargins();
    if (!frame || frame == m_frame)
        return;
    m_frame = frame;
    m_placeAgain = true;
    fitNow();
}

void ContentFit::stateChanged(Qt::WindowStates old)
{
    const Qt::WindowStates held = Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized;
    if (!(old & held) || ScreenFit::heldByWindowManager(m_window))
        return;
    // Back from maximised, the window manager gives back the size the window had before. Until
    // it has come the window is larger than its room, and the fit waits for it rather than take
    // its place.
    const QSize room = this->room();
    if (m_window.width() > room.width() || m_window.height() > room.height())
        m_heldSize = m_window.size();
    else
        fitNow();
}

bool ContentFit::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowStateChange:
        if (watched == &m_window)
            stateChanged(static_cast<QWindowStateChangeEvent *>(event)->oldState());
        break;
    case QEvent::Resize:
        if (watched != &m_window)
            break;
        if (m_heldSize.isValid() && m_window.size() != m_heldSize) {
            m_heldSize = QSize();
            fitNow();
        }
        frameMaybeKnown();
        break;
    case QEvent::Move:
        if (watched == &m_window)
            frameMaybeKnown();
        break;
    case QEvent::Expose:
        frameMaybeKnown();
        break;
    case QEvent::LayoutRequest:
        // The layout takes the change in first; then the window is fitted to what it asks for.
        if (auto *widget = static_cast<QWidget *>(watched); widget->isVisible()) {
            if (QLayout *layout = widget->layout())
                layout->activate();
            fitNow();
        }
        break;
    case QEvent::Show:
        if (watched != &m_window)
            break;
        // The first show gives the window its screen: the room is known from here on.
        if (m_screen != m_window.screen()) {
            screenChanged();
        } else {
            m_placeAgain = true;
            fitNow();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
