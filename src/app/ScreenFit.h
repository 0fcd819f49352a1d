// Windows and dialogs on the screen: each one fits its screen's available area (the desktop less
// its panels) as far as its minimum size allows, and its top left corner, where the title bar and
// the menus are, is always inside that area.
#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <optional>

class QScreen;
class QScrollArea;
class QWidget;
class QWindow;

namespace ScreenFit {

// The frame the window manager has put around a window, once it is known: by default what the
// platform reports. A test stands in for a window manager here; an empty function gives the
// platform its word back.
using FrameReport = std::function<std::optional<QMargins>(const QWidget &window)>;
void setFrameReport(FrameReport report);
// The frame around the window, if the window manager has told it yet.
std::optional<QMargins> knownFrame(const QWidget &window);
// The frame around the window: as told, or a usual title bar and border until it is.
QMargins frameOf(const QWidget &window);

// Maximised, full screen or minimised: the window manager has the window's size and place, and a
// move or a resize would take the window out of that state.
bool heldByWindowManager(const QWidget &window);

// The area of the screen the window shows on, less the desktop's panels.
QRect availableArea(const QWidget &window);
// Makes the window no larger than the area, frame included, and centres it there. A maximised,
// full screen or minimised window is left as it is. The frame is the window's own unless given.
void centreInside(QWidget &window, const QRect &area, std::optional<QMargins> frame = std::nullopt);
// Makes the window no larger than the area and moves it no further than it takes to be inside.
void keepInside(QWidget &window, const QRect &area, std::optional<QMargins> frame = std::nullopt);

} // namespace ScreenFit

// While it lives, every window and dialog that is shown is kept inside its screen's available
// area: one placed by the toolkit, by its own code, or beside another window.
class ScreenFitter : public QObject
{
    Q_OBJECT
public:
    explicit ScreenFitter(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Keeps a window whose content scrolls on its screen, whatever changes: after every change of the
// content's layout (a view switched, a page or group shown or hidden, the terminal toggled), of the
// window's own bars, of its screen or of the screen's available area or scale, the window is as
// large as its content needs as far as the area allows, and never larger than the area. What the
// area cannot hold scrolls inside the window, between its bars, which stay in view.
class ContentFit : public QObject
{
    Q_OBJECT
public:
    ContentFit(QWidget &window, QScrollArea &scroller);

    // The window's size that shows all of the content without scrolling.
    QSize need();
    // The size the window may have inside its screen's available area, its frame aside.
    QSize room() const;
    // Takes in the layout changes made so far and fits the window to them at once, for code that
    // goes on to measure or resize the window; otherwise the fit follows the change by itself.
    void fitNow();
    // Fits the window and centres it in its area, frame included; centred again once the window
    // manager has told the frame, where it had not yet.
    void centre();

signals:
    // Another screen, area or scale: the content may choose its arrangement for the new room; the
    // window is fitted to it next.
    void roomChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit();
    void watchScreen();
    void screenChanged();
    void frameMaybeKnown();
    void stateChanged(Qt::WindowStates old);
    QMargins frame() const;

    QWidget &m_window;
    QScrollArea &m_scroller;
    QPointer<QWindow> m_handle;
    QPointer<QScreen> m_screen;
    bool m_fitting = false;
    bool m_placeAgain = false;   // shown or moved to another room: placed inside it whatever else
    bool m_centreAgain = false;  // centred around a frame that was guessed
    QSize m_heldSize;            // back from maximised with this size: the window manager's is yet to come
    std::optional<QMargins> m_frame;  // the frame first told; none on the screen: no frame
};
