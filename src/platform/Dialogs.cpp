/*
 * Qt windows and their gatekeeping for every modal window the program opens: message boxes, input
 * boxes, file and printer dialogs, menus and custom dialogs. Each public entry first asks
 * refused(), which blocks the window while the program has ended or an operation holds the radio
 * link, then runs the window inside a LinkGate::PumpScope and drops the answer through
 * endedMeanwhile() when the program ended while it stood open. Questions that must not be lost
 * while the link is busy go through askOrHold, which queues them by key and asks them later from
 * the event loop once LinkGate's freed hook fires. QtDialogs draws the windows; setDialogs may
 * replace it.
 */
#include "platform/Dialogs.h"
#include "platform/AppPaths.h"
#include "platform/LinkGate.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <optional>

Q_LOGGING_CATEGORY(lcDialogs, "wavecrest.dialogs", QtWarningMsg)

namespace {

// A QPointer, so a destroyed parent reads as null and parentWindow falls back to the active
// window.
QPointer<QWidget> g_parent;
// Tells the user why a window was refused; when unset, refused() beeps instead.
std::function<void()> g_refusal;
std::function<bool()> g_programEnded;
// What lastRefused() reports: set by every gated call and by endedMeanwhile().
bool g_lastRefused = false;
// Refusals since the event loop last ran: code that asks again on a refused answer never lets
// it run, and is reported once it has been refused this often.
int g_refusalsThisPass = 0;
constexpr int RepeatedRefusals = 100;

// A question that waits for the link to be free.
struct WaitingQuestion
{
    QString key;
    std::function<QString()> text;
    int buttons;
    int icon;
    QString title;
    std::function<void(int)> answered;
};

// Held questions in asking order, at most one per key.
std::deque<WaitingQuestion> g_waiting;
// Keeps more than one askWaitingQuestions call from being posted at a time; g_asking keeps a
// running one from being entered again.
bool g_askingPosted = false;
bool g_asking = false;

void dropWaiting(const QString &key)
{
    std::erase_if(g_waiting, [&key](const WaitingQuestion &q) { return q.key == key; });
}

// The prompts are written with CR or CR LF line ends; a Qt label breaks lines only at LF and
// draws a CR as a blank.
QString shownText(const QString &text)
{
    // CR LF is replaced first so it becomes one line break and not two. Example: "a\r\nb\rc"
    // becomes "a\nb\nc".
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

// An empty title takes the application title; any unknown icon value shows no icon.
void dress(QMessageBox &box, const QString &text, int icon, const QString &title)
{
    box.setWindowTitle(title.isEmpty() ? Dialogs::applicationTitle() : title);
    box.setText(shownText(text));
    switch (icon) {
    case Msg::Critical: box.setIcon(QMessageBox::Critical); break;
    case Msg::Question: box.setIcon(QMessageBox::Question); break;
    case Msg::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Msg::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
}

class QtDialogs : public Dialogs
{
protected:
    int showMsgBox(const QString &text, int buttons, int icon, const QString &title) override
    {
        QMessageBox box(parentWindow());
        dress(box, text, icon, title);
        // Each Qt button is paired with the Msg result callers expect.
        struct B { QMessageBox::StandardButton b; int result; };
        QList<B> list;
        switch (buttons) {
        case Msg::OKCancel: list = {{QMessageBox::Ok, Msg::OK}, {QMessageBox::Cancel, Msg::Cancel}}; break;
        case Msg::AbortRetryIgnore:
            list = {{QMessageBox::Abort, Msg::Abort}, {QMessageBox::Retry, Msg::Retry}, {QMessageBox::Ignore, Msg::Ignore}};
            break;
        case Msg::YesNoCancel:
            list = {{QMessageBox::Yes, Msg::Yes}, {QMessageBox::No, Msg::No}, {QMessageBox::Cancel, Msg::Cancel}};
            break;
        case Msg::YesNo: list = {{QMessageBox::Yes, Msg::Yes}, {QMessageBox::No, Msg::No}}; break;
        case Msg::RetryCancel: list = {{QMessageBox::Retry, Msg::Retry}, {QMessageBox::Cancel, Msg::Cancel}}; break;
        // Any other buttons value, OKOnly included, gets a single OK.
        default: list = {{QMessageBox::Ok, Msg::OK}}; break;
        }
        QMessageBox::StandardButtons all;
        for (const B &b : list)
            all |= b.b;
        box.setStandardButtons(all);
        // The first listed button is the default: OK, Abort, Yes or Retry.
        box.setDefaultButton(list.first().b);
        const int answer = box.exec();
        for (const B &b : list)
            if (answer == b.b)
                return b.result;
        // Closed with Escape or the close box: the box's cancelling answer.
        for (const B &b : list)
            if (b.result == Msg::Cancel || b.result == Msg::No)
                return b.result;
        // Reached only when no button matched and the list has neither Cancel nor No: Abort for
        // AbortRetryIgnore, OK for OK only.
        return list.first().result;
    }

    // Non-modal and freed on close, and show() returns at once, so an OK-only message can appear
    // while an operation holds the link without blocking the caller.
    void showNotice(const QString &text, int icon, const QString &title) override
    {
        auto *box = new QMessageBox(parentWindow());
        dress(*box, text, icon, title);
        box->setStandardButtons(QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    }

    QString showInputBox(const QString &prompt, const QString &title, const QString &defaultText) override
    {
        bool ok = false;
        const QString text = QInputDialog::getText(parentWindow(), title.isEmpty() ? applicationTitle() : title,
                                                   shownText(prompt), QLineEdit::Normal, defaultText, &ok);
        // A cancelled box and an empty answer both come back empty.
        return ok ? text : QString();
    }

    static QString startPath(const QString &folder, const QString &fileName)
    {
        // With no file name the dialog opens on the folder itself.
        return fileName.isEmpty() ? folder : QDir(folder).filePath(fileName);
    }

    QString chooseOpenFile(const QString &title, const QString &filter, const QString &folder,
                           const QString &fileName) override
    {
        return QFileDialog::getOpenFileName(parentWindow(), title, startPath(folder, fileName), qtFilter(filter));
    }

    QString chooseSaveFile(const QString &title, const QString &filter, const QString &folder,
                           const QString &fileName) override
    {
        // The callers ask about replacing an existing file themselves.
        return QFileDialog::getSaveFileName(parentWindow(), title, startPath(folder, fileName), qtFilter(filter),
                                            nullptr, QFileDialog::DontConfirmOverwrite);
    }

    bool showPrinterDialog(QPrinter &printer) override
    {
        QPrintDialog dialog(&printer, parentWindow());
        return dialog.exec() == QDialog::Accepted;
    }

    int runDialog(QDialog &dialog) override { return dialog.exec(); }

    QAction *runMenu(QMenu &menu, const QPoint &pos) override { return menu.exec(pos); }

public:
    bool shellOpen(const QString &address) override
    {
        return QDesktopServices::openUrl(QUrl(address));
    }

    void beep() override { QApplication::beep(); }
};

QtDialogs g_qtDialogs;
Dialogs *g_dialogs = nullptr;
QString g_documents;
QString g_lastFolder;

// Compares the cleaned absolute paths ignoring case. Example: Temp and Temp/sub match; TempOld
// does not, because of the added '/'.
bool inTempFolder(const QString &folder)
{
    const QString temp = QDir::cleanPath(AppPaths::inProgramFolder(QStringLiteral("Temp")));
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return f.compare(temp, Qt::CaseInsensitive) == 0
        || f.startsWith(temp + QLatin1Char('/'), Qt::CaseInsensitive);
}

void rememberFolderOf(const QString &path)
{
    // An empty path from a cancelled dialog leaves the remembered folder as it was.
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (!inTempFolder(folder))
        g_lastFolder = folder;
}

bool programEnded()
{
    // False while no callback is set.
    return g_programEnded && g_programEnded();
}

// The first refusal of a pass logs it and posts a queued reset of the counter, which runs only
// when the event loop next runs; the hundredth refusal before then logs one warning.
void noteRefusal(const QString &what)
{
    g_lastRefused = true;
    if (g_refusalsThisPass++ == 0) {
        qCInfo(lcDialogs) << "question refused:" << what;
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] { g_refusalsThisPass = 0; }, Qt::QueuedConnection);
    }
    if (g_refusalsThisPass == RepeatedRefusals)
        qCWarning(lcDialogs) << "question refused" << RepeatedRefusals
                             << "times without the event loop running: the code asking it asks again on a refused"
                                " answer:"
                             << what;
}

// Whether a window with an event loop of its own must not open now: the program has ended, or an
// operation waits for the radio under this code. The user hears why; an operation that a way out
// ended, still unwinding, drops its own windows without a word, and so does the ended program.
bool refused(const QString &what)
{
    // Cleared first so lastRefused() describes this call only.
    g_lastRefused = false;
    if (programEnded()) {
        noteRefusal(what);
        return true;
    }
    if (!LinkGate::busy())
        return false;
    // A running operation tells the user why; one already ended stays silent.
    if (!LinkGate::operationEnded()) {
        if (g_refusal)
            g_refusal();
        else
            dialogs().beep();
    }
    noteRefusal(what);
    return true;
}

// After a window has run: an answer that came once the program had ended is nobody's.
bool endedMeanwhile()
{
    g_lastRefused = programEnded();
    return g_lastRefused;
}

// The answer a refused or abandoned window gives: OK for OKOnly, Abort for AbortRetryIgnore, No
// for YesNo, Cancel for every other set.
int cancelledAnswer(int buttons)
{
    switch (buttons) {
    case Msg::OKOnly: return Msg::OK;
    case Msg::AbortRetryIgnore: return Msg::Abort;
    case Msg::YesNo: return Msg::No;
    default: return Msg::Cancel;
    }
}

} // namespace

// Returns the answer at once when the link is free, and nullopt when the program has ended or the
// question is held. A held question replaces one of the same key in place, keeping its queue
// position, so the user is asked once with the newest text and callback. text() is called only
// when the box opens, so a held question shows its text as of that moment.
std::optional<int> Dialogs::askOrHold(const QString &key, const std::function<QString()> &text, int buttons, int icon,
                                     const QString &title, const std::function<void(int)> &answeredLater)
{
    // Nobody is there to answer: the caller goes on as after the harmless answer.
    if (programEnded()) {
        dropWaiting(key);
        return std::nullopt;
    }
    if (!LinkGate::busy()) {
        dropWaiting(key);
        // The box runs inside a PumpScope, as every window this code opens does.
        const LinkGate::PumpScope round;
        return showMsgBox(text(), buttons, icon, title);
    }
    qCInfo(lcDialogs) << "question held until the operation has ended:" << key;
    WaitingQuestion question{key, text, buttons, icon, title, answeredLater};
    const auto same = std::find_if(g_waiting.begin(), g_waiting.end(),
                                   [&key](const WaitingQuestion &q) { return q.key == key; });
    if (same != g_waiting.end())
        *same = std::move(question);
    else
        g_waiting.push_back(std::move(question));
    // The questions are asked from the event loop once the link is free, not inside the
    // operation's last steps.
    LinkGate::setFreedHook([] {
        // Posts at most one queued asking call while one is pending, and none when nothing waits
        // or no application exists.
        if (g_waiting.empty() || g_askingPosted || !QCoreApplication::instance())
            return;
        g_askingPosted = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {
            g_askingPosted = false;
            askWaitingQuestions();
        }, Qt::QueuedConnection);
    });
    return std::nullopt;
}

void Dialogs::askWaitingQuestions()
{
    // One box at a time: a link freed while one stands open finds the asking under way.
    if (g_asking)
        return;
    g_asking = true;
    struct Done
    {
        ~Done() { g_asking = false; }
    } done;
    // Asks from the front and stops when the link is busy again or the program has ended, leaving
    // the rest queued for the next time the link is freed.
    while (!g_waiting.empty() && !LinkGate::busy() && !programEnded()) {
        // Taken off the queue before the box opens, so a withdraw made while it stands open cannot
        // stop it.
        WaitingQuestion question = std::move(g_waiting.front());
        g_waiting.pop_front();
        int answer;
        {
            const LinkGate::PumpScope round;
            answer = dialogs().showMsgBox(question.text(), question.buttons, question.icon, question.title);
        }
        // The callback runs after the box has closed, outside the PumpScope; a question without
        // one is simply asked.
        if (question.answered)
            question.answered(answer);
    }
}

void Dialogs::withdraw(const QString &key)
{
    dropWaiting(key);
}

void Dialogs::withdrawAll()
{
    g_waiting.clear();
}

// Returns the removed keys in queue order.
QStringList Dialogs::withdrawStartingWith(const QString &keyPrefix)
{
    QStringList keys;
    for (const WaitingQuestion &q : g_waiting)
        if (q.key.startsWith(keyPrefix))
            keys << q.key;
    std::erase_if(g_waiting, [&keyPrefix](const WaitingQuestion &q) { return q.key.startsWith(keyPrefix); });
    return keys;
}

bool Dialogs::waiting(const QString &key)
{
    return std::any_of(g_waiting.begin(), g_waiting.end(), [&key](const WaitingQuestion &q) { return q.key == key; });
}

int Dialogs::msgBox(const QString &text, int buttons, int icon, const QString &title)
{
    // An OK-only message while the link is busy becomes a non-modal notice and answers OK at once,
    // so it is never refused.
    if (buttons == Msg::OKOnly && LinkGate::busy() && !programEnded()) {
        g_lastRefused = false;
        showNotice(text, icon, title);
        return Msg::OK;
    }
    // Only a window the user opened gets here while an operation holds the link: the program's own
    // questions use askOrHold.
    if (refused(title.isEmpty() ? applicationTitle() : title))
        return cancelledAnswer(buttons);
    int answer;
    {
        const LinkGate::PumpScope round;
        answer = showMsgBox(text, buttons, icon, title);
    }
    // An answer given after the program ended counts as the cancelling answer.
    return endedMeanwhile() ? cancelledAnswer(buttons) : answer;
}

void Dialogs::notice(const QString &text, int icon, const QString &title)
{
    showNotice(text, icon, title);
}

QString Dialogs::inputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    if (refused(title.isEmpty() ? applicationTitle() : title))
        return {};
    QString answer;
    {
        const LinkGate::PumpScope round;
        answer = showInputBox(prompt, title, defaultText);
    }
    return endedMeanwhile() ? QString() : answer;
}

bool Dialogs::printerDialog(QPrinter &printer)
{
    if (refused(QStringLiteral("printer")))
        return false;
    bool accepted;
    {
        const LinkGate::PumpScope round;
        accepted = showPrinterDialog(printer);
    }
    return !endedMeanwhile() && accepted;
}

// A nonzero ownerTicket keeps a LinkGate::OwnerCode alive for as long as the dialog runs; zero
// runs it without one.
int Dialogs::execModal(QDialog &dialog, int ownerTicket)
{
    if (refused(dialog.windowTitle()))
        return QDialog::Rejected;
    int result;
    {
        const LinkGate::PumpScope round;
        std::optional<LinkGate::OwnerCode> ownersWindow;
        if (ownerTicket != 0)
            ownersWindow.emplace(ownerTicket);
        result = runDialog(dialog);
    }
    return endedMeanwhile() ? int(QDialog::Rejected) : result;
}

QAction *Dialogs::execMenu(QMenu &menu, const QPoint &pos)
{
    if (refused(menu.title()))
        return nullptr;
    QAction *chosen;
    {
        const LinkGate::PumpScope round;
        chosen = runMenu(menu, pos);
    }
    return endedMeanwhile() ? nullptr : chosen;
}

QString Dialogs::openFile(const QString &title, const QString &filter, const QString &fileName)
{
    if (refused(title))
        return {};
    QString path;
    {
        const LinkGate::PumpScope round;
        path = chooseOpenFile(title, filter, fileDialogFolder(), fileName);
    }
    if (endedMeanwhile())
        return {};
    rememberFolderOf(path);
    return path;
}

QString Dialogs::saveFile(const QString &title, const QString &filter, const QString &fileName)
{
    if (refused(title))
        return {};
    QString path;
    {
        const LinkGate::PumpScope round;
        path = chooseSaveFile(title, filter, fileDialogFolder(), fileName);
    }
    if (endedMeanwhile())
        return {};
    rememberFolderOf(path);
    return path;
}

// Tries the last remembered folder while it is still a directory, then the folder set by
// setDocumentsFolder or else the system Documents folder unless it lies inside Temp, then the home
// folder.
QString Dialogs::fileDialogFolder()
{
    if (!g_lastFolder.isEmpty() && QFileInfo(g_lastFolder).isDir())
        return g_lastFolder;
    QString documents = g_documents;
    if (documents.isEmpty())
        documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir() && !inTempFolder(documents))
        return documents;
    return QDir::homePath();
}

void Dialogs::setDocumentsFolder(const QString &folder)
{
    // Clearing the last folder makes the next file dialog start in the new documents folder.
    g_documents = folder;
    g_lastFolder.clear();
}

QString Dialogs::applicationTitle()
{
    return QStringLiteral("KARVEL Wavecrest SS Configuration");
}

// Turns pipe-separated description and pattern pairs into Qt's filter form; a trailing description
// without patterns is dropped. Example: "Text Files (*.txt)|*.txt;*.log|All|*.*" becomes "Text
// Files (*.txt *.log);;All (*.*)".
QString Dialogs::qtFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const int paren = description.indexOf(QLatin1Char('('));
        if (paren > 0)
            description = description.left(paren).trimmed();
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return out.join(QStringLiteral(";;"));
}

void Dialogs::setRefusal(std::function<void()> tell)
{
    g_refusal = std::move(tell);
}

void Dialogs::setProgramEnded(std::function<bool()> ended)
{
    g_programEnded = std::move(ended);
}

bool Dialogs::lastRefused()
{
    return g_lastRefused;
}

void Dialogs::setParentWindow(QWidget *window)
{
    g_parent = window;
}

QWidget *Dialogs::parentWindow()
{
    // Without a set parent the active window is used, which may be null.
    if (g_parent)
        return g_parent;
    return QApplication::activeWindow();
}

Dialogs &dialogs()
{
    // A replacement installed through setDialogs wins; otherwise the Qt windows are used.
    return g_dialogs ? *g_dialogs : static_cast<Dialogs &>(g_qtDialogs);
}

void setDialogs(Dialogs *replacement)
{
    g_dialogs = replacement;
}
