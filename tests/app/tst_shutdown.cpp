// Quitting leaves the radio as it should be: the windows that say something when they close say
// it before the logout (a keyed transmitter is de-keyed, the password window's echo-off bracket is
// closed), and a quit signal runs the same shut-down as the window's close, also while a box is
// open: the code that asked gives up instead of asking again.
#include "app/frmCorvista.h"
#include "common/SharedState.h"
#include "platform/Clock.h"
#include "platform/QuitSignals.h"
#include "settings/frmSetup.h"
#include "support/QuietConnect.h"
#include "support/RadioRig.h"
#include "support/SavedSignalHandlers.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

// A main thread that never comes back (a loop asking again and again) ends the test program with
// the reason, rather than hold the test run for ever.
class Deadline
{
public:
    Deadline(int ms, const char *what)
        : m_thread([this, ms, what] {
              std::unique_lock lock(m_mutex);
              if (!m_ended.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done; }))
                  qFatal("%s", what);
          })
    {
    }
    ~Deadline()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_one();
        m_thread.join();
    }
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;
};

void writeLines(const QString &path, const QStringList &lines)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write((lines.join(u"\r\n"_s) + u"\r\n"_s).toLatin1());
}

// Starts what the user started, as the user does. The message box open when the signal comes
// answers as one closed by the program's end does: No, or Cancel where it has one.
void startAction(RadioRig &rig, frmCorvista &w, const QString &action)
{
    ScriptedDialogs &d = rig.dialogs();
    if (action.startsWith(u"save to preset"_s)) {
        if (action.endsWith(u"no caption"_s)) {
            d.answerInput(QString());
            d.answerMsgBox(Msg::No);
        } else if (action.endsWith(u"long caption"_s)) {
            d.answerInput(u"Tower site master"_s);
            d.answerMsgBox(Msg::Cancel);
        }
        w.cmdSaveToPreset->click();
    } else if (action.startsWith(u"rename preset"_s)) {
        if (action.endsWith(u"no caption"_s)) {
            d.answerInput(QString());
            d.answerMsgBox(Msg::No);
        }
        shared().PresetMenuIndex = 0;
        w.mnuPresetRename->trigger();
    } else if (action == u"save to file over a file"_s) {
        const QString report = rig.env().path(u"report.txt"_s);
        writeLines(report, {u"old"_s});
        d.answerSave(report);
        d.answerMsgBox(Msg::Cancel);
        w.cmdSaveToFile->click();
    } else if (action == u"program from file"_s) {
        const QString config = rig.env().path(u"config.txt"_s);
        writeLines(config, {u"#Created by Karvel Wavecrest Configuration Software Version 3.0.1"_s,
                            u"#With Firmware Version: 3.2.0"_s, u""_s, u"PWR 30"_s, u"UNIT 12345"_s, u"ADDR 1000"_s});
        d.answerOpen(config);
        w.cmdProgramFromFile->click();
    } else if (action.startsWith(u"repeater"_s)) {
        if (action.endsWith(u"XADDR 0"_s)) {
            d.answerMsgBox(Msg::Yes);   // the role's question
            d.answerInput(u"0"_s);
            d.answerMsgBox(Msg::No);
        }
        w.cmdRepeater->click();
    } else if (action == u"open log over a file"_s) {
        const QString log = rig.env().path(u"comms.log"_s);
        writeLines(log, {u"old"_s});
        d.answerSave(log);
        d.answerMsgBox(Msg::Cancel);
        w.mnuOpenLog_Click();
    }
}

} // namespace

class TestShutdown : public QObject
{
    Q_OBJECT
private slots:
    void windowsSayTheirLastWordsBeforeTheLogout_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("lastLines");
        QTest::newRow("setup window with the transmitter keyed") << u"setup"_s
                                                                 << QStringList{u"KEY"_s, u"DKEY"_s, u"PASS NONE"_s};
        QTest::newRow("setup window with the transmitter off") << u"setup off"_s
                                                               << QStringList{u"tx"_s, u"PASS NONE"_s};
        QTest::newRow("password window") << u"password"_s << QStringList{u"deco"_s, u"eeco"_s, u"PASS NONE"_s};
    }

    void windowsSayTheirLastWordsBeforeTheLogout()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, lastLines);
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        w.quitOnUnload = false;
        shared().LogoutOnQuitPref = true;
        if (window.startsWith(u"setup"_s)) {
            w.mnuSetupMode_Click();
            QVERIFY(w.m_frmSetup && w.m_frmSetup->isVisible());
            if (window == u"setup"_s)
                w.m_frmSetup->Key->click();
        } else {
            w.mnuSetPass_Click();
        }
        QVERIFY(rig.settle());

        w.mnuFileExit->trigger();
        QVERIFY(rig.settle());

        QStringList heard = rig.radio().lines();
        heard.removeAll(QString());
        COMPARE_TEXTS(heard.mid(heard.size() - lastLines.size()), lastLines);
        QVERIFY(!w.MSComm1->portOpen());
    }

    void quitSignalRunsTheShutdown_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("action");    // what the user started; empty: nothing
        QTest::addColumn<QString>("openBox");   // how the box open when the signal comes begins
        QTest::newRow("SIGTERM") << int(SIGTERM) << QString() << QString();
        QTest::newRow("SIGINT") << int(SIGINT) << QString() << QString();
        QTest::newRow("SIGHUP") << int(SIGHUP) << QString() << QString();
        const QString caption = u"Enter a short name for the preset."_s;
        QTest::newRow("SIGTERM at the preset's caption") << int(SIGTERM) << u"save to preset"_s << caption;
        QTest::newRow("SIGTERM at Cancel Preset Saving") << int(SIGTERM) << u"save to preset, no caption"_s
                                                         << u"Cancel Preset Saving"_s;
        QTest::newRow("SIGTERM at the caption's truncation") << int(SIGTERM) << u"save to preset, long caption"_s
                                                             << u"Pre-set button caption"_s;
        QTest::newRow("SIGHUP at the preset rename") << int(SIGHUP) << u"rename preset"_s << caption;
        QTest::newRow("SIGTERM at Cancel during a rename") << int(SIGTERM) << u"rename preset, no caption"_s
                                                           << u"Cancel Preset Saving"_s;
        QTest::newRow("SIGTERM at the report file's overwrite") << int(SIGTERM) << u"save to file over a file"_s
                                                                << u"File Exists !!"_s;
        QTest::newRow("SIGTERM at the unit number") << int(SIGTERM) << u"program from file"_s
                                                    << u"Select the UNIT number"_s;
        QTest::newRow("SIGTERM at the repeater's XADDR") << int(SIGTERM) << u"repeater"_s
                                                         << u"Enter this repeater's XADDR"_s;
        QTest::newRow("SIGTERM at XADDR 0") << int(SIGTERM) << u"repeater, XADDR 0"_s
                                            << u"Are you sure you want to use an XADDR of 0"_s;
        QTest::newRow("SIGINT at the log's replace question") << int(SIGINT) << u"open log over a file"_s
                                                              << u"Replace existing file"_s;
    }

    // A signal that comes while a box is open ends the program too: the code that asked gives up
    // without asking again, and nothing of it goes out after the logout.
    void quitSignalRunsTheShutdown()
    {
        QFETCH(int, signal);
        QFETCH(QString, action);
        QFETCH(QString, openBox);
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        w.quitOnUnload = false;
        shared().LogoutOnQuitPref = true;
        const QString log = rig.env().path(u"comms.log"_s);
        if (action != u"open log over a file"_s) {
            rig.dialogs().answerSave(log);
            w.mnuOpenLog_Click();
            QVERIFY(shared().LogFileNum != 0);
        }
        const SavedSignalHandlers saved;
        QVERIFY(QuitSignals::install(&w, [&w] { w.quitOnSignal(); }));

        qsizetype heardBefore = 0;
        qsizetype messagesBefore = 0;
        bool raised = false;
        const auto raiseAt = [&](const ScriptedDialogs::Shown &box) {
            if (raised || !box.text.startsWith(openBox))
                return;
            raised = true;
            // What the operation sent before its box is on its way yet.
            rig.settle();
            heardBefore = rig.radio().lines().size();
            messagesBefore = rig.dialogs().messages().size();
            ::raise(signal);
        };
        if (action.isEmpty()) {
            raised = true;
            ::raise(signal);
        } else {
            // The box stands open a while, as before a user: the signal is taken inside it.
            rig.dialogs().setModal(1000);
            rig.dialogs().onMsgBox = raiseAt;
            rig.dialogs().onInputBox = raiseAt;
            const Deadline deadline(20000, "still running 20 s after a quit signal that came with a box open");
            startAction(rig, w, action);
        }
        QVERIFY2(raised, "the box never opened");
        QVERIFY(Clock::waitFor([&] { return !w.MSComm1->portOpen(); }, 5000));
        // A logout cut at the close, or still on its way, shows here in full.
        QVERIFY2(rig.settle(), rig.radio().received());

        QStringList heard = rig.radio().lines().mid(heardBefore);
        heard.removeAll(QString());
        QCOMPARE(heard.join(u'|'), u"PASS NONE"_s);
        QCOMPARE(int(shared().LogFileNum), 0);
        QVERIFY(w.mnuOpenLog->isEnabled());
        QCOMPARE(rig.dialogs().messageTexts().mid(messagesBefore).join(u" | "_s), QString());
    }
};

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
