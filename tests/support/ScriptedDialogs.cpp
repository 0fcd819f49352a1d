/*
 * Stands in for every dialog the program can show, so tests answer them by script. Each call
 * appends a Shown entry to shown, with its kind and m_openBoxes, the number of boxes open at that
 * moment. Most calls then wait m_modalMs and return the next queued answer or a default. Real
 * windows and menus are shown and run, on the virtual clock's loop when one is active and
 * otherwise through exec(). WindowWatch is an application-wide event filter that hands each widget
 * being shown to a callback until it returns true.
 */
#include "support/ScriptedDialogs.h"

#include "platform/Clock.h"
#include "support/VirtualClock.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QMenu>
#include <QPrinter>
#include <QTimer>

namespace {
// One day of the program's time: 86,400,000 ms.
constexpr qint64 UnattendedWindowMs = 24 * 3600 * 1000;
} // namespace

ScriptedDialogs::ScriptedDialogs()
{
    // The instance makes itself the program's dialogs at construction and clears that in the
    // destructor.
    setDialogs(this);
    // A question an earlier test left waiting is not this test's.
    withdrawAll();
}

ScriptedDialogs::~ScriptedDialogs()
{
    withdrawAll();
    setDialogs(nullptr);
}

QList<ScriptedDialogs::Shown> ScriptedDialogs::messages() const
{
    // Message boxes and notices, in the order shown; inputs, file choosers and beeps are left out.
    QList<Shown> out;
    for (const Shown &s : shown)
        if (s.kind == QLatin1String("msgbox") || s.kind == QLatin1String("notice"))
            out << s;
    return out;
}

QStringList ScriptedDialogs::messageTexts() const
{
    QStringList out;
    for (const Shown &s : messages())
        out << s.text;
    return out;
}

void ScriptedDialogs::runModalLoop()
{
    // With no modal time set, an answer returns at once with no events handled.
    if (m_modalMs <= 0)
        return;
    // A box that opens during the wait is recorded one level deeper.
    ++m_openBoxes;
    if (VirtualClock *clock = VirtualClock::active()) {
        // On the virtual clock the box's time passes only in a loop of the clock's own.
        clock->runWindowLoop([] { return false; }, m_modalMs);
    } else {
        QEventLoop loop;
        QTimer::singleShot(Clock::realMs(m_modalMs), &loop, &QEventLoop::quit);
        loop.exec();
    }
    --m_openBoxes;
}

int ScriptedDialogs::beeps() const
{
    int n = 0;
    // Each beep entry adds true, that is 1.
    for (const Shown &s : shown)
        n += s.kind == QLatin1String("beep");
    return n;
}

int ScriptedDialogs::showMsgBox(const QString &text, int buttons, int icon, const QString &title)
{
    Shown s{QStringLiteral("msgbox"), text, title.isEmpty() ? applicationTitle() : title, buttons, icon, {},
            m_openBoxes};
    // The entry is recorded before onMsgBox runs and before the wait, so the hook and anything
    // shown meanwhile already see it.
    shown << s;
    if (onMsgBox)
        onMsgBox(s);
    runModalLoop();
    // A queued answer wins. Otherwise the first button is chosen: Abort, Yes for both Yes/No sets,
    // Retry, or OK.
    if (!m_msg.isEmpty())
        return m_msg.dequeue();
    switch (buttons) {
    case Msg::AbortRetryIgnore: return Msg::Abort;
    case Msg::YesNoCancel:
    case Msg::YesNo: return Msg::Yes;
    case Msg::RetryCancel: return Msg::Retry;
    default: return Msg::OK;
    }
}

void ScriptedDialogs::showNotice(const QString &text, int icon, const QString &title)
{
    // A notice is only recorded: no hook, no wait, no answer.
    shown << Shown{QStringLiteral("notice"), text, title.isEmpty() ? applicationTitle() : title, Msg::OKOnly, icon, {},
                   m_openBoxes};
}

QString ScriptedDialogs::showInputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    const Shown s{QStringLiteral("input"), prompt, title, 0, 0, defaultText, m_openBoxes};
    shown << s;
    if (onInputBox)
        onInputBox(s);
    runModalLoop();
    // With no answer queued the result is an empty QString.
    return m_input.isEmpty() ? QString() : m_input.dequeue();
}

namespace {
QString fileAnswer(QQueue<QString> &answers, const QString &folder)
{
    if (answers.isEmpty())
        return {};
    const QString answer = answers.dequeue();
    // A relative answer lands in the chooser's folder: "log.txt" with folder "/tmp/x" gives
    // "/tmp/x/log.txt". An empty or absolute answer is returned as it is.
    return answer.isEmpty() || QDir::isAbsolutePath(answer) ? answer : QDir(folder).filePath(answer);
}
} // namespace

QString ScriptedDialogs::chooseOpenFile(const QString &title, const QString &filter, const QString &folder,
                                        const QString &)
{
    // The filter is stored in the slot the input box uses for its default text.
    Shown s{QStringLiteral("open"), {}, title, 0, 0, filter, m_openBoxes};
    s.folder = folder;
    shown << s;
    runModalLoop();
    return fileAnswer(m_open, folder);
}

QString ScriptedDialogs::chooseSaveFile(const QString &title, const QString &filter, const QString &folder,
                                        const QString &)
{
    Shown s{QStringLiteral("save"), {}, title, 0, 0, filter, m_openBoxes};
    s.folder = folder;
    shown << s;
    runModalLoop();
    return fileAnswer(m_save, folder);
}

bool ScriptedDialogs::showPrinterDialog(QPrinter &printer)
{
    shown << Shown{QStringLiteral("print"), {}, {}, 0, 0, {}};
    runModalLoop();
    // No setup queued, or a null one queued, counts as the dialog being cancelled; otherwise the
    // setup fills the printer.
    if (m_print.isEmpty())
        return false;
    auto setup = m_print.dequeue();
    if (!setup)
        return false;
    setup(printer);
    return true;
}

int ScriptedDialogs::runDialog(QDialog &dialog)
{
    shown << Shown{QStringLiteral("dialog"), dialog.windowTitle(), dialog.windowTitle(), 0, 0, {}, m_openBoxes};
    ++m_openBoxes;
    int result = 0;
    if (VirtualClock *clock = VirtualClock::active()) {
        // The window's loop runs on the program's clock, so its timers tick while it is open; it
        // is closed as the user would once the scripted time is over. A window that nothing in
        // the test closes would wait for ever: a day of the program's time ends the test.
        dialog.setWindowModality(Qt::ApplicationModal);
        // The result is reset, so a window hidden without accept() reads as 0.
        dialog.setResult(0);
        dialog.show();
        const qint64 limit = m_windowMs > 0 ? m_windowMs : UnattendedWindowMs;
        // runWindowLoop returns false when the limit passes with the window still visible. With
        // scripted time that ends in reject(); without it, after a day, the test dies.
        if (!clock->runWindowLoop([&dialog] { return !dialog.isVisible(); }, limit)) {
            if (m_windowMs <= 0)
                qFatal("the window \"%s\" stayed open a day of the program's time: nothing in the test closes it",
                       qPrintable(dialog.windowTitle()));
            dialog.reject();
        }
        result = dialog.result();
    } else {
        if (m_windowMs > 0)
            QTimer::singleShot(Clock::realMs(m_windowMs), &dialog, [&dialog] { dialog.reject(); });
        result = dialog.exec();
    }
    --m_openBoxes;
    return result;
}

QAction *ScriptedDialogs::runMenu(QMenu &menu, const QPoint &pos)
{
    shown << Shown{QStringLiteral("menu"), menu.title(), menu.title(), 0, 0, {}, m_openBoxes};
    ++m_openBoxes;
    QAction *chosen = nullptr;
    if (VirtualClock *clock = VirtualClock::active()) {
        // chosen is local, so the connection is removed before this returns.
        const QMetaObject::Connection picked =
            QObject::connect(&menu, &QMenu::triggered, &menu, [&chosen](QAction *a) { chosen = a; });
        menu.popup(pos);
        const qint64 limit = m_windowMs > 0 ? m_windowMs : UnattendedWindowMs;
        if (!clock->runWindowLoop([&menu] { return !menu.isVisible(); }, limit)) {
            if (m_windowMs <= 0)
                qFatal("the menu stayed open a day of the program's time: nothing in the test closes it");
            menu.close();
        }
        QObject::disconnect(picked);
    } else {
        if (m_windowMs > 0)
            QTimer::singleShot(Clock::realMs(m_windowMs), &menu, [&menu] { menu.close(); });
        // exec() returns the triggered action, or null when the menu closes with none.
        chosen = menu.exec(pos);
    }
    --m_openBoxes;
    return chosen;
}

bool ScriptedDialogs::shellOpen(const QString &address)
{
    // The address is only recorded, and opening it is reported as done.
    shown << Shown{QStringLiteral("shell"), address, {}, 0, 0, {}};
    return true;
}

void ScriptedDialogs::beep()
{
    shown << Shown{QStringLiteral("beep"), {}, {}, 0, 0, {}};
}

WindowWatch::WindowWatch(std::function<bool(QObject *)> onShow) : m_onShow(std::move(onShow))
{
    qApp->installEventFilter(this);
}

WindowWatch::~WindowWatch()
{
    qApp->removeEventFilter(this);
}

bool WindowWatch::eventFilter(QObject *watched, QEvent *event)
{
    // Only until the callback first returns true. The event is never consumed, so the widget shows
    // as usual.
    if (event->type() == QEvent::Show && !m_done && watched->isWidgetType())
        m_done = m_onShow(watched);
    return false;
}
