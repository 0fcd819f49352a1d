// Connecting to the simulated radio: the wake-up handshake, the connect sequence, disconnect,
// Refresh, and a radio that goes away.
#include "app/ClickableLabel.h"
#include "app/frmCorvista.h"
#include "app/frmProperties.h"
#include "common/SharedState.h"
#include "link/TerminalPane.h"
#include "platform/Clock.h"
#include "support/QuietConnect.h"
#include "support/RadioRig.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <ctime>

namespace {
// Returns the index of the first entry that equals line ignoring case, or -1 when none does; for
// example {"quit", "OPEN"} searched for "QUIT" gives 0. The tests compare two such indexes to
// check the order in which the radio heard its commands.
int indexOfLine(const QStringList &lines, const QString &line)
{
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].compare(line, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the slot of the
// same name. Every test builds a fresh rig with RIG and then checks the window, the shared state
// and what the fake radio heard.
class TestConnect : public QObject
{
    Q_OBJECT
private slots:
    // Two rows: a radio that answers the first burst, and one that ignores three bursts before
    // answering.
    void radioThatAnswersConnects_data()
    {
        QTest::addColumn<int>("silentBursts");
        QTest::newRow("answers at once") << 0;
        QTest::newRow("answers after three bursts") << 3;
    }

    // Whether the radio answers at once or only after some unanswered bursts, the handshake ends
    // in the same connected state. That state covers the open port, the settings panel, the shared
    // flags and which buttons and menu items are enabled.
    void radioThatAnswersConnects()
    {
        QFETCH(int, silentBursts);
        FakeRadio::Config config;
        config.silentBursts = silentBursts;
        RIG(rig, config);
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        // The read-out the window's next tick would start is not what this test looks at.
        const bool ticking = w.Timer1->isActive();
        // Whether the timer was running is recorded before it is stopped, so the test can still
        // check it at the end while no read-out runs during settle.
        w.Timer1->stop();
        // Each check below assumes that settle succeeded.
        QVERIFY(rig.settle());

        QVERIFY(w.MSComm1->portOpen());
        QVERIFY(!shared().ConnectAborted);
        QCOMPARE(w.panelSettings->text(), QStringLiteral("Settings: 19200,N,8,1"));
        QVERIFY(shared().RefreshRequested);
        QVERIFY(shared().AccessCheckPending);
        QVERIFY(rig.radio().commandLineOpen());
        QVERIFY(w.toolButtons["Disconnect"]->isEnabled());
        QVERIFY(!w.toolButtons["Connect"]->isEnabled());
        QVERIFY(w.toolButtons["TransmitTextFile"]->isEnabled());
        QVERIFY(w.mnuConfigRestore->isEnabled());
        QVERIFY(w.mnuOpen->isChecked());
        QVERIFY(w.cmdSaveToFile->isEnabled());
        QVERIFY(ticking);
        QVERIFY2(w.txtTerm->text().startsWith(QStringLiteral("Connected")), qPrintable(w.txtTerm->text().left(200)));
        QVERIFY(rig.dialogs().messages().isEmpty());
        // The radio must have heard more bursts than it ignored, so with three silent bursts at
        // least four went out.
        QVERIFY(rig.radio().burstsHeard() > silentBursts);
    }

    // A radio left in setup mode must be sent QUIT before the connect's OPEN.
    void radioInSetupModeIsToldToQuitFirst()
    {
        FakeRadio::Config config;
        config.stage = FakeRadio::Stage::Setup;
        RIG(rig, config);
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        // The flag is read before settle lets events run, so it shows what ConnectRadio itself
        // set.
        const bool refreshAsked = shared().RefreshRequested;
        // The connect is done at the first prompt; the rest of what it sent is still on the line.
        QVERIFY(rig.settle());
        const QStringList lines = rig.radio().lines();
        const int quit = indexOfLine(lines, QStringLiteral("QUIT"));
        const int open = indexOfLine(lines, QStringLiteral("OPEN"));
        QVERIFY(quit >= 0);
        // OPEN found after QUIT proves both were sent, and in that order.
        QVERIFY(open > quit);
        QVERIFY(refreshAsked);
    }

    // A radio in its loader produces exactly one critical box. The port stays open, no refresh is
    // asked for, and sending a text file stays possible.
    void radioInItsLoaderNeedsSoftware()
    {
        FakeRadio::Config config;
        config.stage = FakeRadio::Stage::Loader;
        RIG(rig, config);
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        const auto boxes = rig.dialogs().messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, QStringLiteral("Radio Error"));
        QVERIFY(boxes[0].text.startsWith(QStringLiteral("ERROR - This radio needs software!")));
        QCOMPARE(boxes[0].icon, int(Msg::Critical));
        QVERIFY(w.MSComm1->portOpen());
        QVERIFY(!shared().RefreshRequested);
        QVERIFY(w.toolButtons["TransmitTextFile"]->isEnabled());
    }

    // A silentBursts of -1 means the radio never answers.
    void silentRadioGivesUpAfterThirtyAttempts()
    {
        FakeRadio::Config config;
        config.silentBursts = -1;
        RIG(rig, config);
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        // These checks run right after ConnectRadio returns, so the whole handshake, including
        // giving up, happens inside that call.
        QVERIFY(!w.MSComm1->portOpen());
        QVERIFY(shared().ConnectAborted);
        // What was written last reaches the radio when events run again.
        QVERIFY(Clock::waitFor([&] { return rig.radio().lines().contains(QStringLiteral("CLOS")); }, 1000));
        // Exactly thirty bursts, no more and no fewer, before the attempt is abandoned.
        QCOMPARE(rig.radio().burstsHeard(), 30);
        QVERIFY(w.txtTerm->text().endsWith(QStringLiteral("Error. Please reconnect.")));
        QCOMPARE(w.panelStatus->text(), QStringLiteral("Status: Error. Please reconnect."));
        QVERIFY(rig.dialogs().messages().isEmpty());
        QVERIFY(w.toolButtons["Connect"]->isEnabled());
        QVERIFY(!w.cmdSaveToFile->isEnabled());
    }

    void disconnectDuringTheHandshakeStopsIt()
    {
        FakeRadio::Config config;
        config.silentBursts = -1;
        RIG(rig, config);
        frmCorvista &w = rig.openWindow();
        // The click arrives while the handshake runs (after the second burst); it is handled at
        // the next attempt.
        QObject::connect(&rig.radio(), &FakeRadio::heard, &w, [&] {
            // At the second burst the disconnect is queued with a zero timeout instead of being
            // called here, so it runs from the event loop while the handshake is still going.
            if (rig.radio().burstsHeard() == 2)
                QTimer::singleShot(0, &w, [&] { w.DisconnectRadio(); });
        });
        w.ConnectRadio();
        const int bursts = rig.radio().burstsHeard();
        // The disconnect may be noticed one or two attempts later, so two to four bursts are
        // accepted, and the count is shown if the check fails.
        QVERIFY2(bursts >= 2 && bursts <= 4, qPrintable(QString::number(bursts)));
        QVERIFY(!w.MSComm1->portOpen());
        QVERIFY(w.txtTerm->text().contains(QStringLiteral("Disconnected")));
        QVERIFY(rig.dialogs().messages().isEmpty());
        // After half a second of events the burst count must not have grown, which proves no
        // attempt goes on after the disconnect.
        Clock::pumpFor(500);
        QCOMPARE(rig.radio().burstsHeard(), bursts);
    }

    void portOpenWhileConnectedClosesAndConnectsAgain()
    {
        RIG(rig);
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        QVERIFY(w.MSComm1->portOpen());
        QVERIFY(rig.settle());
        // The log is cleared so that entry 0 is the first thing the reconnect sends.
        rig.radio().clearLog();
        // The flag is cleared so that the check at the end proves the reconnect set it again.
        shared().RefreshRequested = false;
        w.mnuOpen_Click();
        const bool refreshAsked = shared().RefreshRequested;
        QVERIFY(rig.settle());
        const QStringList lines = rig.radio().lines();
        // CLOS must come first, and OPEN must come strictly after it.
        QCOMPARE(lines.value(0), QStringLiteral("CLOS"));
        QVERIFY(indexOfLine(lines, QStringLiteral("OPEN")) > 0);
        QVERIFY(w.MSComm1->portOpen());
        QVERIFY(refreshAsked);
    }

    // However the last connection ended, the menu item runs the whole connect sequence again.
    void portOpenReconnectsAfterTheLinkEnded_data()
    {
        // Three ways for a link to end: a user disconnect, an unplugged adapter, or thirty
        // unanswered attempts.
        QTest::addColumn<QString>("ending");
        QTest::newRow("after a disconnect") << QStringLiteral("disconnect");
        QTest::newRow("after the radio was unplugged and plugged in again") << QStringLiteral("unplugged");
        QTest::newRow("after thirty unanswered attempts") << QStringLiteral("silent");
    }

    void portOpenReconnectsAfterTheLinkEnded()
    {
        QFETCH(QString, ending);
        FakeRadio::Config config;
        // In the silent row the first connect never succeeds and gives up on its own.
        if (ending == QLatin1String("silent"))
            config.silentBursts = -1;
        RIG(rig, config);
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        if (ending == QLatin1String("disconnect")) {
            w.DisconnectRadio();
        } else if (ending == QLatin1String("unplugged")) {
            rig.unplug();
            // Up to twenty seconds are allowed for the window to notice the lost device.
            QVERIFY(Clock::waitFor([&] { return !w.MSComm1->portOpen(); }, 20000));
            rig.plugBack();
        } else {
            // The radio is made to answer from now on, so that only the reconnect below can
            // succeed.
            rig.radio().config().silentBursts = 0;
        }
        // All three endings leave the connect marked as aborted and the port closed.
        QVERIFY(shared().ConnectAborted);
        QVERIFY(!w.MSComm1->portOpen());
        // Pending writes such as CLOS are let through before the log, the dialogs and the burst
        // count are reset, so that only the reconnect is measured.
        Clock::pumpFor(200);
        QVERIFY(rig.settle());
        rig.radio().clearLog();
        rig.dialogs().clear();
        const int bursts = rig.radio().burstsHeard();

        // The menu action is triggered, not its handler called, so the path through the QAction is
        // tested.
        w.mnuOpen->trigger();
        QVERIFY(w.MSComm1->portOpen());
        QVERIFY(rig.radio().burstsHeard() > bursts);
        QVERIFY(w.mnuOpen->isChecked());
        QVERIFY(!shared().ConnectAborted);
        QVERIFY(w.txtTerm->text().startsWith(QStringLiteral("Connected")));
        // The radio's actions are open again, as after Connect.
        QVERIFY(w.cmdSaveToFile->isEnabled());
        QVERIFY(w.cmdMaster->isEnabled());
        QVERIFY(w.cmdProgramFromFile->isEnabled());
        // (Only now may events run: the main timer's read-out writes over the terminal.)
        QVERIFY(rig.settle());
        QVERIFY(indexOfLine(rig.radio().lines(), QStringLiteral("OPEN")) >= 0);
        // The next ticks of the main timer read the radio's settings.
        QVERIFY(Clock::waitFor([&] { return indexOfLine(rig.radio().lines(), QStringLiteral("mode")) >= 0; }, 5000));
        QVERIFY(rig.dialogs().messages().isEmpty());
    }

    // A keep-alive that an operation held back belongs to the connection it was due on.
    void heldBackKeepAliveEndsWithItsConnection_data()
    {
        // One row stops after the disconnect, and the other goes on through a new connect and a
        // timer tick.
        QTest::addColumn<QString>("ending");
        QTest::newRow("the disconnect forgets it") << QStringLiteral("disconnect");
        QTest::newRow("the next connect does not send it") << QStringLiteral("connect");
    }

    void heldBackKeepAliveEndsWithItsConnection()
    {
        QFETCH(QString, ending);
        RIG(rig);
        frmCorvista &w = connectQuietly(rig);
        SharedState &s = shared();
        // These two flags make it look as if an operation held back a keep-alive that was due.
        s.KeepAlivePref = true;
        s.KeepAliveOverdue = true;
        // The disconnect itself must clear the overdue flag.
        w.DisconnectRadio();
        if (ending == QLatin1String("disconnect")) {
            QVERIFY(!s.KeepAliveOverdue);
            return;
        }
        s.KeepAliveOverdue = true;   // left over, however it came
        w.ConnectRadio();
        // The timer is stopped so that the only tick is the explicit one below.
        w.Timer1->stop();
        QVERIFY(rig.settle());
        rig.radio().clearLog();
        // With no refresh requested the tick starts no read-out, so anything the radio receives
        // could only be the stale keep-alive.
        s.RefreshRequested = false;
        w.Timer1_Timer();
        QVERIFY(rig.settle());
        // Comparing with an empty byte array shows that nothing at all was sent.
        QCOMPARE(rig.radio().received(), QByteArray());
    }

    // Refresh connects when no link is open. When one is open, it only sets the refresh flag and
    // sends nothing itself.
    void refreshConnectsOrAsksForARead()
    {
        RIG(rig);
        frmCorvista &w = rig.openWindow();
        w.ButtonRefresh_Click();
        QVERIFY(w.MSComm1->portOpen());
        // No tick of the main timer reads the radio while the test looks at what a click sends.
        w.Timer1->stop();
        QVERIFY(rig.settle());
        QVERIFY(rig.radio().commandLineOpen());
        // The flag is cleared so that the second click is shown to set it again.
        shared().RefreshRequested = false;
        Clock::pumpFor(200);
        QVERIFY(rig.settle());
        rig.radio().clearLog();
        w.ButtonRefresh_Click();
        QVERIFY(shared().RefreshRequested);
        Clock::pumpFor(200);
        QVERIFY(rig.settle());
        // With the timer stopped, nothing reads the flag, so the radio must have received nothing.
        QVERIFY(rig.radio().received().isEmpty());
    }

    // When the device is absent, the connect fails before any handshake. It shows one box with
    // this exact text and title, and Connect stays enabled.
    void portThatCannotBeOpened()
    {
        RIG(rig);
        rig.setDevicePresent(false);
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        const auto boxes = rig.dialogs().messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("The selected COM port is not available. Please select another port."));
        QCOMPARE(boxes[0].title, QStringLiteral("Error"));
        QVERIFY(!w.MSComm1->portOpen());
        QVERIFY(w.toolButtons["Connect"]->isEnabled());
    }

    void disconnectSendsClosAndShowsTheDisconnectedState()
    {
        RIG(rig);
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        QVERIFY(rig.settle());
        rig.radio().clearLog();
        w.DisconnectRadio();
        // CLOS is written during the disconnect but reaches the radio only when events run, so the
        // test waits up to one second for it.
        QVERIFY(Clock::waitFor([&] { return rig.radio().lines().contains(QStringLiteral("CLOS")); }, 1000));
        QVERIFY(!w.MSComm1->portOpen());
        QVERIFY(w.txtTerm->text().endsWith(QStringLiteral("Disconnected")));
        QVERIFY(w.txtTerm->text().contains(QStringLiteral("*** CLOS command sent to the radio")));
        // The settings panel falls back to its bare label.
        QCOMPARE(w.panelSettings->text(), QStringLiteral("Settings: "));
        QVERIFY(!w.toolButtons["Login"]->isEnabled());
        QVERIFY(!w.mnuSetupMode->isEnabled());
        QVERIFY(!w.Timer1->isActive());
        QVERIFY(w.panelConnectTime->text().isEmpty());
    }

    void unpluggedRadioLeavesTheProgramDisconnected()
    {
        RIG(rig);
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        QVERIFY(w.MSComm1->portOpen());
        rig.unplug();
        // Up to twenty seconds are allowed for the loss to be noticed. The half second after it
        // gives any late second box time to appear.
        QVERIFY(Clock::waitFor([&] { return !w.MSComm1->portOpen(); }, 20000));
        Clock::pumpFor(500);
        QCOMPARE(rig.dialogs().messages().size(), 1);
        QVERIFY(shared().ConnectAborted);
        QVERIFY(w.toolButtons["Connect"]->isEnabled());
        QVERIFY(!w.cmdSaveToFile->isEnabled());
    }

    void unpluggedDuringAReadOutGivesOneMessage()
    {
        RIG(rig);
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        // A short pump lets the connect's follow-up run before the unplug is armed.
        Clock::pumpFor(100);
        // The adapter is pulled while the read-out waits for the "mode" answer.
        onHeard(&rig.radio(), &w, "mode", [&] { rig.unplug(); });
        // Boxes are cleared so that only those raised by the loss are counted.
        rig.dialogs().clear();
        // Setting the flag and calling the tick handler starts a read-out at once, so the radio
        // soon hears "mode".
        shared().RefreshRequested = true;
        w.Timer1_Timer();
        Clock::pumpFor(500);
        QVERIFY(!w.MSComm1->portOpen());
        // Exactly one message must appear, and all of them are listed if the check fails.
        QVERIFY2(rig.dialogs().messageTexts().size() == 1, qPrintable(rig.dialogs().messageTexts().join(" | ")));
        QVERIFY(w.toolButtons["Connect"]->isEnabled());
    }

    // Setup > a port that is not there > Yes: the old port was closed for the switch and the new
    // one never opened, so the window shows the connection gone.
    void failedPortSwitchShowsTheWindowDisconnected()
    {
        RIG(rig);   // nothing behind port 16
        frmCorvista &w = connectQuietly(rig);
        // The handler runs when the properties dialog shows. It picks the entry at index 15,
        // confirms, and then cancels after the failure.
        const auto choose = whenShown<frmProperties>([](frmProperties &dialog) {
            dialog.cboPort->setCurrentIndex(15);
            dialog.cmdOK->click();
            // The dialog stays after the failure; the user leaves it.
            dialog.cmdCancel->click();
        });
        w.mnuProperties_Click();

        QVERIFY(!w.MSComm1->portOpen());
        QCOMPARE(rig.dialogs().messages().size(), 2);   // the switch question, then why it failed
        QVERIFY(w.toolButtons["Connect"]->isEnabled());
        QVERIFY(!w.toolButtons["Disconnect"]->isEnabled());
        QVERIFY(!w.toolButtons["Login"]->isEnabled() && !w.toolButtons["Logout"]->isEnabled());
        QVERIFY(w.imgConnected->isHidden() && !w.imgNotConnected->isHidden());
        // Either the timer has stopped, or the connect-time panel is empty.
        QVERIFY(!w.Timer1->isActive() || w.panelConnectTime->text().isEmpty());
        QVERIFY(!w.cmdSaveToFile->isEnabled());
    }
};

// QTEST_MAIN supplies main, which creates the application and runs each test slot. The moc include
// is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestConnect)
#include "tst_connect.moc"
