// The main window's receive path, terminal keys and communications log.
#include "app/frmCorvista.h"
#include "common/Module1.h"
#include "common/SharedState.h"
#include "link/Exchange.h"
#include "link/TerminalPane.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "support/MockCommControl.h"
#include "support/TestEnv.h"
#include "support/VirtualClock.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <optional>
#include <sys/resource.h>

namespace {
// Lets files this process writes grow only to a few bytes, as a full disk would, until lifted.
class FileSizeLimit
{
public:
    // Saves the current limits, then ignores SIGXFSZ so that a write past the limit fails with an
    // error instead of ending the process. Only the soft limit is lowered and the hard limit is
    // kept, so lift can raise it back again.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // std::signal returns the previous handler, which the destructor puts back.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit low = m_old;
        low.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &low);
    }
    // The limit is raised before the old handler returns, so the lowered limit can no longer
    // trigger a SIGXFSZ with its default action.
    ~FileSizeLimit()
    {
        lift();
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Can be called early to end the limit. Calling it again from the destructor only sets the
    // same values once more.
    void lift() { setrlimit(RLIMIT_FSIZE, &m_old); }

private:
    // The soft and hard limits as they were before the constructor changed them.
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
} // namespace
#endif

// Qt Test calls init before each private slot and cleanup after it, so every test starts with a
// fresh environment, virtual clock, window and mock port.
class TestReceivePath : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Created before the window in init and destroyed after it in cleanup.
    std::unique_ptr<VirtualClock> clock;
    std::unique_ptr<frmCorvista> w;
    // Not owned here. The factory that init installs sets it when the window builds its comm
    // control, and it is only used after Form_Load.
    MockCommControl *port = nullptr;

    // Passes the chunk through the window's receive path before the caller checks anything: it
    // feeds the mock, then waits until the window has drained the input buffer. On timeout QVERIFY
    // records a failure and returns from this helper.
    void receive(const QByteArray &bytes)
    {
        port->feed(bytes);
        QVERIFY(Clock::waitFor([&] { return port->inBufferCount() == 0; }, 1000));
    }

    // What the editor shows once it has caught up with the text.
    QString shownText()
    {
        // QVERIFY returns from the function it sits in, which must return void. Wrapping it in a
        // void lambda lets this helper still return the text. On a timeout the failure is recorded
        // and the editor's text is returned as it is.
        [&] { QVERIFY(Clock::waitFor([&] { return !w->txtTerm->showPending(); }, 1000)); }();
        // This is the editor document's plain text. Callers compare it against text() after
        // mapping CR LF and a lone CR to line breaks.
        return w->txtTerm->toPlainText();
    }

private slots:
    // The factory must be in place before the window is built, so the window gets a
    // MockCommControl and port gets set.
    void init()
    {
        env = std::make_unique<TestEnv>();
        clock = std::make_unique<VirtualClock>();
        CommFactory::setFactory([this](QObject *parent) {
            auto p = std::make_unique<MockCommControl>(parent);
            port = p.get();
            return p;
        });
        w = std::make_unique<frmCorvista>();
        w->quitOnUnload = false;
        w->Form_Load();
        // Set after Form_Load, so this value overrides whatever Form_Load sets.
        shared().LogoutOnQuitPref = false;
        // With the port open, typed keys go to the radio instead of into the editor. Received
        // chunks are fed through it.
        port->setPortOpen(true);
        // Every expected RxBuffer in these tests begins with this one blank.
        shared().RxBuffer = QStringLiteral(" ");
    }

    // Tears down in the reverse order of init, so the window goes before the clock and environment
    // it was built with.
    void cleanup()
    {
        w.reset();
        clock.reset();
        env.reset();
    }

    // Each row gives the pane's text before, one received chunk, and the text after. For example,
    // "\bQ" on "xyz" first takes off the z and then adds Q, which gives "xyQ".
    void chunksShowInTheTerminal_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QString>("after");
        // A CR LF arriving together in one chunk is kept as it is and not doubled.
        QTest::newRow("CR LF inside a chunk shows as one line end") << "" << QByteArray("ab\r\nc") << "ab\r\nc";
        QTest::newRow("a lone CR shows as CR LF") << "x" << QByteArray("\r") << "x\r\n";
        QTest::newRow("a lone LF shows nothing") << "x" << QByteArray("\n") << "x";
        QTest::newRow("a backspace first replaces the last character") << "xyz" << QByteArray("\bQ") << "xyQ";
        QTest::newRow("two letters and a backspace show the first") << "" << QByteArray("ab\b") << "a";
        QTest::newRow("a backspace in the middle takes the letter before it") << "" << QByteArray("abc\bd") << "abd";
    }

    // Checks the pane's stored text() rather than the editor, so it does not wait for the editor
    // to catch up.
    void chunksShowInTheTerminal()
    {
        QFETCH(QString, before);
        QFETCH(QByteArray, chunk);
        QFETCH(QString, after);
        w->txtTerm->setText(before);
        receive(chunk);
        QCOMPARE(w->txtTerm->text(), after);
        // RxBuffer gets the chunk unchanged, line feeds and backspaces included.
        QCOMPARE(shared().RxBuffer, QStringLiteral(" ") + QString::fromLatin1(chunk));
    }

    // The cut applies only when the existing text is longer than 16000. At exactly 16000, adding z
    // gives 16001 uncut. At 16001 (4096 a + 11905 b), the first 4096 characters are dropped before
    // z is added, which leaves 11905 b and z.
    void terminalIsCutBy4096OnlyPast16000()
    {
        w->txtTerm->setText(QString(16000, QLatin1Char('a')));
        receive("z");
        QCOMPARE(w->txtTerm->length(), 16001);
        w->txtTerm->setText(QString(4096, QLatin1Char('a')) + QString(11905, QLatin1Char('b')));
        receive("z");
        QCOMPARE(w->txtTerm->text(), QString(11905, QLatin1Char('b')) + QStringLiteral("z"));
    }

    // Worked trace: the old text is 16001 long, so 4096 a go first, leaving 11905. Adding 10000 d
    // gives 21905, which is over Limit, so the front is trimmed to the newest 10096 c plus 10000
    // d, 20096 characters. That length must equal Limit.
    void aLongChunkCutsTheTerminalToItsLimit()
    {
        const QString old = QString(4096, QLatin1Char('a')) + QString(1809, QLatin1Char('b'))
            + QString(10096, QLatin1Char('c'));
        w->txtTerm->setText(old);
        receive(QByteArray(10000, 'd'));
        QCOMPARE(w->txtTerm->length(), TerminalPane::Limit);
        QCOMPARE(w->txtTerm->text(), QString(10096, QLatin1Char('c')) + QString(10000, QLatin1Char('d')));

        // A megabyte without a CR: only its end shows (benchmarks/bench_receivepath prints how
        // long it takes).
        QByteArray burst;
        // Builds about a megabyte of "0 1 2 ..." with no CR in it, so the whole burst is one
        // unbroken line.
        for (int i = 0; burst.size() < 1000000; ++i)
            burst += QByteArray::number(i) + ' ';
        receive(burst);
        QCOMPARE(w->txtTerm->text(), QString::fromLatin1(burst.right(TerminalPane::Limit)));
        // The editor must catch up to the same cut text, not to the whole burst.
        QCOMPARE(shownText(), w->txtTerm->text());
    }

    // Each line is 17 characters. 4095 mod 17 is 15, so index 4095 holds a CR and 4096 its LF.
    // After the cut the text starts with a lone LF. The loop stops at 942 lines, 16014 characters,
    // so the first receive makes the cut.
    void theWidgetShowsTheTextThroughCutsAndBackspaces()
    {
        // Lines of 17 characters with CR LF: the 4096 cut falls between a CR and its LF.
        QString lines;
        while (lines.size() <= 16000)
            lines += QStringLiteral("RSSI -85 dBm   \r\n");
        QCOMPARE(lines.mid(4095, 2), QStringLiteral("\r\n"));
        w->txtTerm->setText(lines);
        // Maps the pane's text to what the editor shows: CR LF and a lone CR both become one line
        // break.
        const auto shown = [](QString text) {
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        };
        QString expected = lines.mid(4096);
        // Each step pairs a chunk with what it adds after any leading backspace. Backspaces later
        // in a chunk are already folded into the added text.
        const QList<std::pair<QByteArray, QString>> steps = {
            {"\bq\r", QStringLiteral("q\r\n")},           // replaces the LF of a CR LF
            {"x\r\n\b\by\r\bz", QStringLiteral("xyz")},
            {"\b\r", QStringLiteral("\r\n")},
            {"\b", QString()},                               // the LF of a CR LF again
            {"\b\b", QString()},                            // a lone CR
        };
        for (const auto &[chunk, added] : steps) {
            receive(chunk);
            // Only a leading backspace takes a character from the text that was there before. In
            // the first step it takes the LF left at the end of the last line.
            if (chunk.startsWith('\b'))
                expected.chop(1);
            expected += added;
            QCOMPARE(w->txtTerm->text(), expected);
            // The editor must match after every step, including when a backspace has removed only
            // one half of a CR LF.
            QCOMPARE(shownText(), shown(expected));
        }
    }

    // Calls ShowReceivedText directly, 500 times, with no port in between. The document may change
    // at most 6 times, so updates are batched rather than made per chunk.
    void manySmallChunksUpdateTheEditorOnce()
    {
        w->txtTerm->setText(QStringLiteral(">"));
        int changes = 0;
        // The window is the context, so the connection ends when cleanup destroys the window.
        connect(w->txtTerm->document(), &QTextDocument::contentsChanged, w.get(), [&] { ++changes; });
        QString expected = QStringLiteral(">");
        for (int i = 0; i < 500; ++i) {
            QString chunk = QStringLiteral("RSSI -%1 dBm\r\n").arg(i);
            expected += chunk;
            w->ShowReceivedText(w->txtTerm, chunk);
        }
        QCOMPARE(w->txtTerm->text(), expected);
        QCOMPARE(shownText(), expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QVERIFY2(changes <= 6, qPrintable(QString::number(changes)));
    }

    // In all, 1 blank + 900000 r + 200004 characters = 1100005 characters go into RxBuffer. Only
    // the newest RxBufferLimit are kept, so the blank and the oldest r are dropped, and the buffer
    // still starts with an r.
    void rxBufferKeepsTheNewestMegabyte()
    {
        const QByteArray chunk(300000, 'r');
        for (int i = 0; i < 3; ++i)
            receive(chunk);
        receive(QByteArray(200000, 's') + "tail");
        QCOMPARE(shared().RxBuffer.size(), SharedState::RxBufferLimit);
        QVERIFY(shared().RxBuffer.endsWith(QStringLiteral("sstail")));
        QVERIFY(shared().RxBuffer.startsWith(QLatin1Char('r')));
    }

    // "Closed" has six letters, so splits 1 to 5 divide the word at each inner point between two
    // chunks.
    void closedSplitBetweenChunksIsFound_data()
    {
        QTest::addColumn<int>("split");
        for (int split = 1; split < 6; ++split)
            QTest::addRow("after %d letters", split) << split;
    }

    void closedSplitBetweenChunksIsFound()
    {
        QFETCH(int, split);
        w->EnableRadioActions();
        // The 100 dashes before the word keep it away from the start of the text.
        const QByteArray reply = QByteArray(100, '-') + "Closed";
        receive(reply.left(100 + split));
        // With only part of the word received, nothing is disabled yet.
        QVERIFY(w->cmdSaveToFile->isEnabled());
        // The check must join the two chunks to find the word. The word here is mixed case, while
        // other tests use "CLOSED" and "closed".
        receive(reply.mid(100 + split) + "\r\n>");
        QVERIFY(!w->cmdSaveToFile->isEnabled());
    }

    // Once seen, the word keeps disabling the radio actions on every later chunk until RxBuffer is
    // reset. This holds even after the size bound has pushed the word out of RxBuffer.
    void closedCountsUntilASenderResetsRxBuffer()
    {
        w->EnableRadioActions();
        receive("CLOSED\r\n");
        // Still found after the bound dropped the word, while nobody resets the text.
        receive(QByteArray(SharedState::RxBufferLimit, 'x'));
        QVERIFY(!shared().RxBuffer.contains(QStringLiteral("CLOSED")));
        w->EnableRadioActions();
        receive("x");
        QVERIFY(!w->cmdSaveToFile->isEnabled());

        // Resetting RxBuffer to one blank, as a sender does, ends the closed state, so the next
        // reply leaves the actions enabled.
        shared().RxBuffer = QStringLiteral(" ");
        w->EnableRadioActions();
        receive("OK\r\n>");
        QVERIFY(w->cmdSaveToFile->isEnabled());
    }

    void closedInAnyCaseDisablesTheRadioActions()
    {
        w->EnableRadioActions();
        QVERIFY(w->cmdSaveToFile->isEnabled());
        // The word counts even in lower case and in the middle of a line.
        receive("command line closed\r\n>");
        QVERIFY(!w->cmdSaveToFile->isEnabled());
        QVERIFY(!w->cmdMaster->isEnabled());
        // Later chunks keep disabling until a sender resets RxBuffer.
        w->EnableRadioActions();
        receive("x");
        QVERIFY(!w->cmdPrint->isEnabled());
    }

    // With DiscardRx set, the whole chunk becomes a single blank in both the terminal and
    // RxBuffer: the initial blank plus one gives two.
    void discardedChunksShowAsOneBlank()
    {
        shared().DiscardRx = true;
        w->txtTerm->setText(QStringLiteral("Connected"));
        receive("OPEN\r\n>");
        QCOMPARE(w->txtTerm->text(), QStringLiteral("Connected "));
        QCOMPARE(shared().RxBuffer, QStringLiteral("  "));
    }

    // With ShowRxText off, the terminal keeps its text while RxBuffer still gets the chunk.
    void hiddenTextStillReachesRxBufferAndLog()
    {
        shared().ShowRxText = false;
        w->txtTerm->setText(QStringLiteral("Connecting..."));
        receive(">");
        QCOMPARE(w->txtTerm->text(), QStringLiteral("Connecting..."));
        QCOMPARE(shared().RxBuffer, QStringLiteral(" >"));
    }

    // A second chunk after the error must not bring a second beep or box. The box puts the error
    // name in its text and the instruction in its title.
    void aCommErrorGivesOneBeepAndOneBox()
    {
        port->raiseError(CommEv::Frame);
        QVERIFY(Clock::waitFor([&] { return env->dialogs().messages().size() == 1; }, 1000));
        receive("more data");
        QCOMPARE(env->dialogs().beeps(), 1);
        const auto box = env->dialogs().messages().first();
        QCOMPARE(box.text, QStringLiteral("Framing Error"));
        QCOMPARE(box.title, QStringLiteral("Click Cancel to quit, OK to ignore."));
        QCOMPARE(box.buttons, int(Msg::OKCancel));
        QCOMPARE(w->panelStatus->text(), QStringLiteral("Status: Framing Error"));
        // With no answer scripted, the box leaves the link open.
        QVERIFY(port->portOpen());
    }

    // Cancel closes the link: the abort flag is set, "CLOS\r" is the last thing written, and the
    // terminal ends with Disconnected.
    void cancelInTheErrorBoxDisconnects()
    {
        env->dialogs().answerMsgBox(Msg::Cancel);
        port->raiseError(CommEv::Overrun);
        QVERIFY(Clock::waitFor([&] { return !port->portOpen(); }, 1000));
        QVERIFY(shared().ConnectAborted);
        QVERIFY(port->takeWritten().endsWith("CLOS\r"));
        QVERIFY(w->txtTerm->text().endsWith(QStringLiteral("Disconnected")));
    }

    // A line error held while an operation owned the link, whose link the operation then closed:
    // asked afterwards, its Cancel would act on whatever link is open by then. It is told instead.
    void aHeldLineErrorWhoseLinkClosedIsToldNotAsked()
    {
        // Held in an optional so the ownership can be ended at a chosen point, after
        // DisconnectRadio.
        std::optional<Exchange::LinkOwnership> operation(std::in_place);
        port->raiseError(CommEv::Frame);
        // Waits until the error is being held for the operation rather than shown.
        QVERIFY(Clock::waitFor([&] { return Dialogs::waiting(QStringLiteral("line error Framing Error")); }, 1000));
        w->DisconnectRadio();
        // The status line reports the error as belonging to the closed link.
        QCOMPARE(w->panelStatus->text(), QStringLiteral("Status: Framing Error on the link before it was closed"));
        operation.reset();
        // Gives any deferred box a chance to appear, so the check below can show that none does.
        Clock::pumpFor(100);
        QCOMPARE(env->dialogs().messages().size(), 0);
    }

    // While the port is open, keys go out as bytes and are not put into the editor, and Return
    // sends a CR. Once it is closed, typing edits the text and nothing is sent.
    void typedKeysGoToTheRadioOnlyWhenOpen()
    {
        w->txtTerm->setText(QStringLiteral(">"));
        QTest::keyClicks(w->txtTerm, QStringLiteral("ab"));
        QTest::keyClick(w->txtTerm, Qt::Key_Return);
        QCOMPARE(port->takeWritten(), QByteArray("ab\r"));
        QCOMPARE(w->txtTerm->text(), QStringLiteral(">"));

        port->setPortOpen(false);
        QTest::keyClicks(w->txtTerm, QStringLiteral("cd"));
        QCOMPARE(port->takeWritten(), QByteArray());
        QVERIFY(w->txtTerm->text().contains(QStringLiteral("cd")));
    }

    // LF, CR LF and a lone CR each become one CR, whichever way the paste is made. A clip with a
    // character outside Latin-1, or with a tab, is refused whole: nothing is sent and the row's
    // message is shown.
    void aPasteGoesToTheRadioAsTypedKeys_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QString>("message");
        const QString lines = QStringLiteral("unit\r\nsrev\nmode\r");
        for (const char *how : {"Ctrl+V", "Shift+Insert", "context menu", "middle click"})
            QTest::addRow("%s sends each line end as one CR", how) << how << lines << QByteArray("unit\rsrev\rmode\r") << QString();
        QTest::newRow("a character outside Latin-1 is refused, nothing sent")
            << "Ctrl+V" << QStringLiteral("unit\r\nown Pump \u20ac5") << QByteArray() << OutsideLatin1Message();
        QTest::newRow("a tab is refused, nothing sent") << "context menu" << "pwr\t21" << QByteArray() << ControlCharacterMessage();
    }

    // Only the radio's echo shows what was pasted, and nothing in the pane's menu edits it.
    void aPasteGoesToTheRadioAsTypedKeys()
    {
        QFETCH(QString, how);
        QFETCH(QString, clip);
        QFETCH(QByteArray, sent);
        QFETCH(QString, message);
        // A middle click pastes the selection clipboard, which some platforms lack.
        const auto mode = how == QLatin1String("middle click") ? QClipboard::Selection : QClipboard::Clipboard;
        if (mode == QClipboard::Selection && !QGuiApplication::clipboard()->supportsSelection())
            QSKIP("This platform has no selection to paste.");
        QGuiApplication::clipboard()->setText(clip, mode);
        w->txtTerm->setText(QStringLiteral(">"));
        if (how == QLatin1String("context menu")) {
            QStringList menu;
            QTimer::singleShot(0, w.get(), [&] {
                for (QAction *a : QApplication::activePopupWidget()->actions())
                    if (!a->isSeparator() && (menu << a->text().remove(u'&')).last() == QLatin1String("Paste"))
                        a->trigger();
                QApplication::activePopupWidget()->close();
            });
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), w->txtTerm->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(w->txtTerm->viewport(), &click);
            // The menu holds only these three actions, none of them an edit.
            QCOMPARE(menu, QStringList({QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Select All")}));
        } else if (how == QLatin1String("middle click")) {
            QTest::mouseClick(w->txtTerm->viewport(), Qt::MiddleButton);
        } else {
            QTest::keyClick(w->txtTerm, how == QLatin1String("Ctrl+V") ? Qt::Key_V : Qt::Key_Insert,
                            how == QLatin1String("Ctrl+V") ? Qt::ControlModifier : Qt::ShiftModifier);
        }
        QCOMPARE(port->takeWritten(), sent);
        QCOMPARE(env->dialogs().messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        // The paste added nothing to the editor itself.
        QCOMPARE(shownText(), QStringLiteral(">"));
        // The radio's echo is what shows the text, each CR shown as CR LF.
        receive(sent);
        QCOMPARE(w->txtTerm->text(), QStringLiteral(">") + QString::fromLatin1(sent).replace(u'\r', QStringLiteral("\r\n")));

        // Nor can a drag move text out of it: a press inside the selection starts a new one.
        w->txtTerm->selectAll();
        // A press inside a selection clears it, so no drag of the selected text can start.
        QTest::mousePress(w->txtTerm->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(!w->txtTerm->textCursor().hasSelection());
        QTest::mouseRelease(w->txtTerm->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
    }

    // Columns: whether radio.log already exists, the scripted message-box answers, how many save
    // dialogs should be shown, and the file's final content. The received "\r\nabc" keeps its CR
    // LF, so it is logged unchanged.
    void logFileAnswers_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("dialogsShown");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("a new file starts empty") << false << QList<int>{} << 1 << QByteArray("\r\nabc");
        QTest::newRow("No appends to an existing file") << true << QList<int>{Msg::No} << 1
                                                        << QByteArray("old\r\n\r\nabc");
        QTest::newRow("Yes empties it first") << true << QList<int>{Msg::Yes} << 1 << QByteArray("\r\nabc");
        // Cancel brings the save dialog back, so a second path is queued and the No that follows
        // appends.
        QTest::newRow("Cancel shows the dialog again") << true << QList<int>{Msg::Cancel, Msg::No} << 2
                                                       << QByteArray("old\r\n\r\nabc");
    }

    void logFileAnswers()
    {
        QFETCH(bool, exists);
        QFETCH(QList<int>, answers);
        QFETCH(int, dialogsShown);
        QFETCH(QByteArray, content);
        const QString path = env->path(QStringLiteral("radio.log"));
        if (exists) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old\r\n");
        }
        // Queues one path for each save dialog expected, then the message-box answers in order.
        for (int i = 0; i < dialogsShown; ++i)
            env->dialogs().answerSave(path);
        for (int a : answers)
            env->dialogs().answerMsgBox(a);
        w->mnuOpenLog_Click();
        int shownDialogs = 0;
        // Only dialogs of kind "save" are counted. Message boxes are left out.
        for (const auto &s : env->dialogs().shown)
            shownDialogs += s.kind == QLatin1String("save");
        QCOMPARE(shownDialogs, dialogsShown);
        // LogFileNum is 1 while the log is open and 0 when none is.
        QCOMPARE(shared().LogFileNum, qint16(1));
        QVERIFY(!w->mnuOpenLog->isEnabled());
        QVERIFY(w->mnuCloseLog->isEnabled());
        QVERIFY(w->windowTitle().endsWith(QStringLiteral(" - radio.log")));

        // The log holds what the terminal shows: line feeds dropped, CR as CR LF.
        receive("\r\nabc");
        w->mnuCloseLog_Click();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        QVERIFY(w->mnuOpenLog->isEnabled());
    }

    // With no path scripted for the save dialog, nothing opens and Open Log stays usable.
    void cancelInTheLogDialogOpensNothing()
    {
        w->mnuOpenLog_Click();
        QCOMPARE(shared().LogFileNum, qint16(0));
        QVERIFY(w->mnuOpenLog->isEnabled());
    }

    // The box names the log and the system's reason; the text still reaches the terminal.
    void aFailedLogWriteKeepsTheTextAndAsks()
    {
#ifndef Q_OS_UNIX
        QSKIP("Needs a file size limit to make a log write fail.");
#else
        // Retry and then Cancel are queued. With a limit of 0 every write fails, so Retry fails
        // again and Cancel closes the log.
        const QString path = env->path(QStringLiteral("radio.log"));
        env->dialogs().answerSave(path);
        w->mnuOpenLog_Click();
        QCOMPARE(shared().LogFileNum, qint16(1));
        env->dialogs().answerMsgBox(Msg::Retry);
        env->dialogs().answerMsgBox(Msg::Cancel);
        w->txtTerm->clear();
        {
            // The scope ends the limit before the checks below, which read the state left behind.
            FileSizeLimit full(0);
            receive("PROGRAMMED OK");
        }
        QCOMPARE(w->txtTerm->text(), QStringLiteral("PROGRAMMED OK"));
        QCOMPARE(shared().RxBuffer, QStringLiteral(" PROGRAMMED OK"));
        const auto boxes = env->dialogs().messages();
        QCOMPARE(boxes.size(), 2);   // Retry, then Cancel
        for (const auto &box : boxes) {
            // The reason is the system's text for a write past the size limit.
            QCOMPARE(box.text, QStringLiteral("The log file could not be written:\r\n") + QDir::toNativeSeparators(path)
                                   + QStringLiteral("\r\n\r\nFile too large"));
            QCOMPARE(box.buttons, int(Msg::RetryCancel));
        }
        // Cancel closed the log.
        QCOMPARE(shared().LogFileNum, qint16(0));
#endif
    }

    // With a 4-byte limit the first write fails. While its box is open the radio sends "IJ", which
    // must wait until the failing write is settled. The second box lifts the limit, Retry then
    // succeeds, and the file and terminal keep arrival order.
    void textArrivingWhileALogWriteFailsWaitsItsTurn()
    {
#ifndef Q_OS_UNIX
        QSKIP("Needs a file size limit to make a log write fail for a while.");
#else
        const QString path = env->path(QStringLiteral("radio.log"));
        env->dialogs().answerSave(path);
        w->mnuOpenLog_Click();
        QCOMPARE(shared().LogFileNum, qint16(1));
        w->txtTerm->clear();
        env->dialogs().setModal(300);
        FileSizeLimit limit(4);
        int failures = 0;
        // Counts only write-failure boxes and uses them as moments when the user acts.
        env->dialogs().onMsgBox = [&](const ScriptedDialogs::Shown &box) {
            if (box.buttons != Msg::RetryCancel)
                return;
            ++failures;
            if (failures == 1)
                port->feed("IJ");   // the radio goes on talking while the user reads the box
            else
                limit.lift();       // the user made room before answering again
        };
        env->dialogs().answerMsgBox(Msg::Retry);
        env->dialogs().answerMsgBox(Msg::Retry);
        // receive waits until the input buffer is empty, so this also covers "IJ", which is fed
        // while the first box is open.
        receive("ABCDEFGH");
        Clock::pumpFor(100);
        QCOMPARE(w->txtTerm->text(), QStringLiteral("ABCDEFGHIJ"));
        const auto boxes = env->dialogs().messages();
        QCOMPARE(boxes.size(), 2);
        for (const auto &box : boxes) {
            QCOMPARE(box.buttons, int(Msg::RetryCancel));
            // No box opened while another was still open, so "IJ" did not bring a nested box.
            QCOMPARE(box.openBoxes, 0);
        }
        QCOMPARE(shared().LogFileNum, qint16(1));
        w->mnuCloseLog_Click();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Each byte is in the file once, in order, even though the first attempt hit the 4-byte
        // limit.
        QCOMPARE(f.readAll(), QByteArray("ABCDEFGHIJ"));
#endif
    }

    void theLogsTroubleIsAskedAbout_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<bool>("duringAnOperation");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("logged");   // the file at the log's name at the end; "-": none
        QTest::addColumn<bool>("closedMeanwhile");   // Close Log before the operation ends
        QTest::newRow("log deleted, Yes makes it again and goes on") << "deleted" << false << int(Msg::Yes)
                                                                      << QByteArray("defghi") << false;
        QTest::newRow("log deleted, No closes it") << "deleted" << false << int(Msg::No) << QByteArray("-") << false;
        QTest::newRow("log moved during an operation, asked after it") << "moved" << true << int(Msg::Yes)
                                                                        << QByteArray("defghi") << false;
        // Past what is kept the traffic is lost, and the question says how much.
        QTest::newRow("disk full during an operation, more than is kept") << "full" << true << int(Msg::Retry)
                                                                           << QByteArray() << false;
        // Nothing is left to ask about.
        QTest::newRow("log deleted during an operation, closed before it ends")
            << "deleted" << true << int(Msg::Yes) << QByteArray("-") << true;
    }

    // While an operation owns the link, the question waits until the ownership ends. Otherwise it
    // is asked at once. The log's trouble is either deletion, renaming or a full disk.
    void theLogsTroubleIsAskedAbout()
    {
#ifndef Q_OS_UNIX
        QSKIP("Needs a file size limit and a file that can be deleted while open.");
#else
        QFETCH(QString, trouble);
        QFETCH(bool, duringAnOperation);
        QFETCH(int, answer);
        QFETCH(QByteArray, logged);
        QFETCH(bool, closedMeanwhile);
        const QString path = env->path(QStringLiteral("radio.log"));
        env->dialogs().answerSave(path);
        w->mnuOpenLog_Click();
        QCOMPARE(shared().LogFileNum, qint16(1));
        // "abc" reaches the file while it is still where its name leads. Only text after this
        // point is involved in the trouble.
        receive("abc");
        // A tick of the log's watch has seen the file where its name leads.
        Clock::pumpFor(1500);
        // Both are optional so that the prompt's hook and the end of the operation can release
        // them midway.
        std::optional<FileSizeLimit> full;
        std::optional<Exchange::LinkOwnership> operation;
        if (duringAnOperation)
            operation.emplace();
        bool asked = false;
        env->dialogs().onMsgBox = [&](const ScriptedDialogs::Shown &) {
            asked = true;
            full.reset();   // the user makes room before Retry
        };
        env->dialogs().answerMsgBox(answer);
        // 8 << 20 is 8388608 bytes.
        const qsizetype kept = 8 << 20;
        if (trouble == "full") {
            // "abc" has already used the 3 bytes, so every further write fails until the hook
            // lifts the limit.
            full.emplace(3);
            // This is 1000 bytes more than kept, so the question reports 1000 lost bytes.
            receive(QByteArray(kept + 1000, 'x'));
        } else {
            if (trouble == "deleted")
                QVERIFY(QFile::remove(path));
            else
                QVERIFY(QFile::rename(path, env->path(QStringLiteral("moved.log"))));
            receive("def");
            // Returns once the question is either asked or held back for the operation.
            QVERIFY(Clock::waitFor([&] { return asked || Dialogs::waiting(QStringLiteral("log")); }, 3000));
            receive("gh");
        }
        // Asked at once only when no operation owned the link.
        QCOMPARE(asked, !duringAnOperation);
        if (closedMeanwhile)
            w->mnuCloseLog_Click();
        operation.reset();
        // Ending the operation lets the held question appear, unless Close Log came first and left
        // nothing to ask.
        QCOMPARE(Clock::waitFor([&] { return asked; }, 3000), !closedMeanwhile);
        // For the full disk an empty chunk is fed, so nothing more is received while the wait
        // runs.
        receive(trouble == "full" ? "" : "i");

        const auto boxes = env->dialogs().messages();
        QCOMPARE(boxes.size(), closedMeanwhile ? 0 : 1);
        if (closedMeanwhile) {
            // Closing the log while its question was held neither re-creates the file nor asks.
            QVERIFY(!QFile::exists(path));
            QCOMPARE(shared().LogFileNum, qint16(0));
            return;
        }
        const QString shownPath = QDir::toNativeSeparators(path);
        if (trouble == "full") {
            QCOMPARE(boxes[0].text, QStringLiteral("The log file could not be written:\r\n") + shownPath
                                        + QStringLiteral("\r\n\r\nFile too large\r\n\r\n1000 bytes received since "
                                                         "then could not be kept for it."));
            QCOMPARE(boxes[0].buttons, int(Msg::RetryCancel));
            // "abc" plus the kept bytes were written after the limit was lifted.
            QCOMPARE(QFileInfo(path).size(), qint64(3 + kept));
        } else {
            QCOMPARE(boxes[0].text, QStringLiteral("The log file is no longer there: it was deleted or moved while "
                                                   "it was open.\r\n")
                                        + shownPath + QStringLiteral("\r\n\r\nCreate it again and go on writing the log?"));
            QCOMPARE(boxes[0].buttons, int(Msg::YesNo));
            // Yes re-creates the file with everything since the trouble, "def", "gh" and "i",
            // while "abc" stays in the deleted or moved file. No closes the log and leaves no
            // file.
            QCOMPARE(QFile::exists(path), logged != "-");
            if (logged != "-") {
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadOnly));
                QCOMPARE(f.readAll(), logged);
            }
        }
        QCOMPARE(shared().LogFileNum, qint16(logged == "-" ? 0 : 1));
#endif
    }

    // Waits up to 5000 for the flag. The first box's title names the error, and the radio actions
    // are disabled.
    void portTimeoutReportsAndDisablesActions()
    {
        w->EnableRadioActions();
        shared().PortTimedOut = false;
        w->StartPortTimeout();
        QVERIFY(Clock::waitFor([] { return shared().PortTimedOut; }, 5000));
        QCOMPARE(env->dialogs().messages().first().title, QStringLiteral("Radio Communications Error"));
        QVERIFY(!w->cmdSaveToFile->isEnabled());
    }
};

// Creates the application object and runs each private slot in turn, with init and cleanup around
// every test.
QTEST_MAIN(TestReceivePath)
#include "tst_receivepath.moc"
