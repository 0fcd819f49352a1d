// The radio's bench-test mode against the simulated radio: the menu entry's questions and
// refusals, the frequency read-back and its cut, frequency edits, keying,
// and the two ways out of the window.
#include "app/ClickableLabel.h"
#include "app/frmCorvista.h"
#include "common/Module1.h"
#include "common/SharedState.h"
#include "platform/Clock.h"
#include "settings/frmSetup.h"
#include "support/QuietConnect.h"
#include "support/RadioRig.h"
#include "support/VirtualClock.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

// Drives the main window's setup-mode menu against the simulated radio, then checks three records:
// the lines the radio logged, the dialogs the rig scripted and recorded, and the `shared()` flags
// and widget states left behind. Most tests connect quietly first and then use `enterSetupMode`.
// That helper clears both logs, so each test compares only what its own steps caused.
// `linesAfterPump` must be called after an action so that late writes have reached the radio
// before the log is read. The metatype declaration lets `FakeRadio::Stage` serve as a `QTest` data
// column.
Q_DECLARE_METATYPE(FakeRadio::Stage)

namespace {

// Tests that need the radio to accept "setup" pass this config; a plain `RIG(rig)` leaves the
// radio logged out.
FakeRadio::Config loggedIn()
{
    FakeRadio::Config c;
    c.loggedIn = true;
    return c;
}

// Connects and leaves the wire quiet: no read-out or keep-alive meets the exchanges under test.
// Answers Yes to the warning and enters the mode; the window is then loaded and shown.
frmSetup &enterSetupMode(RadioRig &rig, frmCorvista &w)
{
    rig.dialogs().answerMsgBox(Msg::Yes);
    w.mnuSetupMode_Click();
    // Settling lets the setup, rx and tx exchange finish before the log is cleared; otherwise its
    // lines would leak into the next comparison.
    rig.settle();
    rig.radio().clearLog();
    rig.dialogs().clear();
    // The window is owned by the main window, so the reference stays good only while `m_frmSetup`
    // still points at it.
    return *w.m_frmSetup;
}

bool windowShown(frmCorvista &w)
{
    // A null pointer, an unloaded window and a hidden one all count as not shown, so both ways out
    // can be checked with one test.
    return w.m_frmSetup && w.m_frmSetup->isLoaded() && w.m_frmSetup->isVisible();
}

// What reaches the radio once the program's last write has crossed the line.
QStringList linesAfterPump(RadioRig &rig)
{
    // Advancing the clock 100 ms and then settling lets the last write cross before the log is
    // read. The log accumulates until cleared, which is why a later read still holds earlier
    // lines.
    Clock::pumpFor(100);
    rig.settle();
    return rig.radio().lines();
}

} // namespace

// Each slot builds its own rig, so no radio state or dialog script carries from one test to the
// next.
class TestSetupMode : public QObject
{
    Q_OBJECT
private slots:
    // The window is opened but never connected, so the menu must stop at the help box.
    void menuWithThePortClosedOnlyAsksToOpenIt()
    {
        RIG(rig);
        frmCorvista &w = rig.openWindow();
        w.mnuSetupMode_Click();
        const auto boxes = rig.dialogs().messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Please Toggle COMM Port open first."));
        QCOMPARE(boxes[0].title, QStringLiteral("User Help"));
        QCOMPARE(boxes[0].buttons, int(Msg::OKOnly));
        QCOMPARE(boxes[0].icon, int(Msg::NoIcon));
        QVERIFY(rig.settle());
        // `received()` rather than `lines()`: not even a partial write may reach the radio.
        QVERIFY(rig.radio().received().isEmpty());
        QVERIFY(!windowShown(w));
    }

    void declinedWarningSendsNothing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("inSetupModeBefore");
        // Presetting the flag both ways shows that a declined warning leaves it exactly as it was
        // instead of clearing it.
        QTest::newRow("No keeps the flag clear") << int(Msg::No) << false;
        QTest::newRow("No keeps the flag set") << int(Msg::No) << true;
        // Closing the box yields Cancel, which the handler must treat like No.
        QTest::newRow("a closed box is not Yes") << int(Msg::Cancel) << false;
    }

    void declinedWarningSendsNothing()
    {
        QFETCH(int, answer);
        QFETCH(bool, inSetupModeBefore);
        RIG(rig, loggedIn());
        frmCorvista &w = connectQuietly(rig);
        shared().InSetupMode = inSetupModeBefore;
        rig.dialogs().answerMsgBox(answer);
        w.mnuSetupMode_Click();

        const auto boxes = rig.dialogs().messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Setup mode is intended for bench testing only.\r\n\r\n"
                                               "Are you sure you want to continue?"));
        QCOMPARE(boxes[0].title, QStringLiteral("Warning"));
        // Buttons and icon are checked only through their sum.
        QCOMPARE(boxes[0].buttons + boxes[0].icon, 52);
        QVERIFY(linesAfterPump(rig).isEmpty());
        QCOMPARE(shared().InSetupMode, inSetupModeBefore);
        QVERIFY(!windowShown(w));
    }

    void radioThatRefusesLeavesTheModeOff_data()
    {
        QTest::addColumn<int>("lateMs");   // every answer this late
        // Every delay, up to 1500 ms, is under the 3000 ms the silent-radio test waits. The
        // refusal is therefore heard, not timed out.
        for (const int late : {0, 100, 700, 1500})
            QTest::addRow("the refusal %d ms late", late) << late;
    }

    void radioThatRefusesLeavesTheModeOff()
    {
        QFETCH(int, lateMs);
        RIG(rig);   // not logged in: the radio answers ACCESS DENIED
        frmCorvista &w = connectQuietly(rig);
        rig.radio().setLatency({lateMs});
        rig.dialogs().answerMsgBox(Msg::Yes);
        w.mnuSetupMode_Click();

        QVERIFY(rig.settle());
        // Only "setup" goes out; after a refusal no rx or tx read follows.
        COMPARE_TEXTS(rig.radio().lines(), QStringList{QStringLiteral("setup")});
        const auto boxes = rig.dialogs().messages();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].text, QStringLiteral("You must be logged in before entering setup mode."));
        QCOMPARE(boxes[1].title, QStringLiteral("Error!"));
        QCOMPARE(boxes[1].icon, int(Msg::Exclamation));
        QVERIFY(!shared().InSetupMode);
        QVERIFY(!windowShown(w));
        // The fake radio itself never left its normal stage, so nothing needs undoing.
        QCOMPARE(rig.radio().config().stage, FakeRadio::Stage::Normal);
    }

    void enteringReadsBothFrequencies()
    {
        RIG(rig, loggedIn());
        frmCorvista &w = connectQuietly(rig);
        // Entering the mode must enable this button, as checked at the end of the test.
        w.ButtonRSSI->setEnabled(false);   // a master outside setup mode
        rig.radio().config().rxFrequency = QStringLiteral("903.125");
        rig.radio().config().txFrequency = QStringLiteral("927.600");
        rig.dialogs().answerMsgBox(Msg::Yes);
        w.mnuSetupMode_Click();

        QVERIFY(rig.settle());
        // The order is fixed: the mode command first, then the receive read, then the transmit
        // read.
        COMPARE_TEXTS(rig.radio().lines(),
                 (QStringList{QStringLiteral("setup"), QStringLiteral("rx"), QStringLiteral("tx")}));
        QCOMPARE(rig.radio().config().stage, FakeRadio::Stage::Setup);
        QVERIFY(windowShown(w));
        frmSetup &f = *w.m_frmSetup;
        QCOMPARE(f.windowTitle(), QStringLiteral("Setup Mode"));
        QCOMPARE(f.RxFrequency->text(), QStringLiteral("903.125"));
        QCOMPARE(f.TxFrequency->text(), QStringLiteral("927.600"));
        QVERIFY(f.Key->isEnabled());
        QVERIFY(!f.DKey->isEnabled());
        QVERIFY(w.ButtonRSSI->isEnabled());
        QVERIFY(shared().InSetupMode);
        // One box means the read-back raised no error dialog of its own.
        QCOMPARE(rig.dialogs().messages().size(), 1);   // the warning only
    }

    // A radio that does not answer "setup" within 3 s is not taken to be in setup mode: the user
    // is told, and no window offers to key a transmitter that may not be in the mode.
    void silentRadioGetsNoWindow()
    {
        RIG(rig, loggedIn());
        frmCorvista &w = connectQuietly(rig);
        rig.radio().config().silentBursts = -1;
        rig.dialogs().answerMsgBox(Msg::Yes);
        const qint64 t0 = Clock::nowMs();
        w.mnuSetupMode_Click();
        // The wait happens inside the menu call: it returns only after the clock has moved at
        // least 3000 ms.
        QVERIFY(Clock::nowMs() - t0 >= 3000);
        QVERIFY(!windowShown(w));
        const auto boxes = rig.dialogs().messages();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[1].text, QStringLiteral("The radio did not answer.\rCheck the connection to the radio and try again."));
        QCOMPARE(boxes[1].title, QStringLiteral("Error!"));
        QVERIFY(!shared().InSetupMode);
    }

    // The box takes the frequency behind the reply's label at "SETUP>", and the buffer's last
    // seven characters at any other prompt.
    void frequencyCut_data()
    {
        QTest::addColumn<FakeRadio::Stage>("stage");
        QTest::addColumn<QString>("rx");
        QTest::addColumn<QString>("tx");
        QTest::newRow("setup prompt gives the frequency") << FakeRadio::Stage::Setup << "915.000" << "920.000";
        // Counted out, "MAND\r\n>" is exactly seven characters: M, A, N, D, carriage return, line
        // feed and the prompt sign.
        QTest::newRow("normal prompt gives the buffer's end, prompt included")
            << FakeRadio::Stage::Normal << "MAND\r\n>" << "MAND\r\n>";
    }

    void frequencyCut()
    {
        QFETCH(FakeRadio::Stage, stage);
        QFETCH(QString, rx);
        QFETCH(QString, tx);
        RIG(rig, loggedIn());
        frmCorvista &w = connectQuietly(rig);
        frmSetup &f = enterSetupMode(rig, w);
        // The stage is switched after entering, so the two reads below get replies ending in the
        // chosen prompt.
        rig.radio().config().stage = stage;
        f.ReadRxFrequency();
        f.ReadTxFrequency();
        QVERIFY(rig.settle());
        COMPARE_TEXTS(rig.radio().lines(), (QStringList{QStringLiteral("rx"), QStringLiteral("tx")}));
        QCOMPARE(f.RxFrequency->text(), rx);
        QCOMPARE(f.TxFrequency->text(), tx);
    }

    void frequencyEdit_data()
    {
        QTest::addColumn<bool>("transmit");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("shown");

        // The radio's re-read formats the value, so "910.5" shows as "910.500".
        QTest::newRow("bare rx value gets the command word")
            << false << "910.5" << QStringList{"rx 910.5", "rx"} << "910.500";
        // The label test is case-sensitive: "RX " is taken as already labelled and sent unchanged.
        QTest::newRow("rx label in capitals is sent as typed")
            << false << "RX 902.200" << QStringList{"RX 902.200", "rx"} << "902.200";
        // Lower-case "rx" is not recognised as the label, so the radio gets "rx rx 910.5", keeps
        // 915.000, and the box shows that value.
        QTest::newRow("rx label in lower case gets a second word")
            << false << "rx 910.5" << QStringList{"rx rx 910.5", "rx"} << "915.000";
        // 927.601 is 0.001 above the 927.600 top of the range. The program sends it anyway, and
        // the radio's refusal leaves 915.000 in place.
        QTest::newRow("rx out of range is left to the radio")
            << false << "927.601" << QStringList{"rx 927.601", "rx"} << "915.000";
        // An empty answer, as from a cancelled input box, sends neither the edit nor the re-read.
        QTest::newRow("empty rx answer sends nothing") << false << "" << QStringList{} << "915.000";
        QTest::newRow("bare tx value gets the command word")
            << true << "927.6" << QStringList{"tx 927.6", "tx"} << "927.600";
        QTest::newRow("tx label in capitals is sent as typed")
            << true << "TX 903.000" << QStringList{"TX 903.000", "tx"} << "903.000";
        // Each box recognises only its own label, so "RX" typed here is prefixed with "tx" and the
        // radio keeps 920.000.
        QTest::newRow("RX typed in the tx box is not the tx label")
            << true << "RX 903.000" << QStringList{"tx RX 903.000", "tx"} << "920.000";
        QTest::newRow("empty tx answer sends nothing") << true << "" << QStringList{} << "920.000";
    }

    void frequencyEdit()
    {
        QFETCH(bool, transmit);
        QFETCH(QString, answer);
        QFETCH(QStringList, sent);
        QFETCH(QString, shown);
        RIG(rig, loggedIn());
        frmCorvista &w = connectQuietly(rig);
        frmSetup &f = enterSetupMode(rig, w);
        rig.dialogs().answerInput(answer);
        // Both boxes are held as `QLineEdit` so one row can pick either; the cast below reaches
        // the click signal.
        QLineEdit *box = transmit ? f.TxFrequency : f.RxFrequency;
        const QString before = box->text();

        emit static_cast<ValueBox *>(box)->clicked();

        COMPARE_TEXTS(linesAfterPump(rig), sent);
        QCOMPARE(box->text(), shown);
        const auto &asked = rig.dialogs().shown;
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].kind, QStringLiteral("input"));
        QCOMPARE(asked[0].text, transmit ? QStringLiteral("Enter a new transmit frequency")
                                         : QStringLiteral("Enter a new receive frequency"));
        QCOMPARE(asked[0].title,
                 transmit ? QStringLiteral("Program Tx Frequency") : QStringLiteral("Program Rx Frequency"));
        // The input box opens with the box's current text, so accepting it unchanged would resend
        // the same value.
        QCOMPARE(asked[0].defaultText, before);
    }

    void lineEndInAFrequencySendsNothing()
    {
        RIG(rig, loggedIn());
        frmCorvista &w = connectQuietly(rig);
        frmSetup &f = enterSetupMode(rig, w);
        // The text after the carriage return is the same word the exit button sends. The whole
        // answer must therefore be refused before anything is written.
        rig.dialogs().answerInput(QStringLiteral("910.5\rquit"));

        emit static_cast<ValueBox *>(f.RxFrequency)->clicked();

        COMPARE_TEXTS(linesAfterPump(rig), QStringList{});
        QCOMPARE(rig.radio().config().rxFrequency, QStringLiteral("915.000"));
        // The refusal is the single standard control-character message and nothing else.
        COMPARE_TEXTS(rig.dialogs().messageTexts(), QStringList{ControlCharacterMessage()});
    }

    void keyAndDeKeyTakeTurns()
    {
        RIG(rig, loggedIn());
        frmCorvista &w = connectQuietly(rig);
        frmSetup &f = enterSetupMode(rig, w);

        // Calling the handler directly, rather than clicking, proves the handler checks enablement
        // itself, since a disabled button would swallow a click.
        f.DKey_Click();   // disabled: nothing happens
        QVERIFY(linesAfterPump(rig).isEmpty());

        f.Key->click();
        COMPARE_TEXTS(linesAfterPump(rig), QStringList{QStringLiteral("KEY")});
        QVERIFY(rig.radio().config().keyed);
        QVERIFY(!f.Key->isEnabled());
        QVERIFY(f.DKey->isEnabled());

        f.Key_Click();    // disabled now
        // The log still holds only the first KEY, so the second direct call sent nothing.
        COMPARE_TEXTS(linesAfterPump(rig), QStringList{QStringLiteral("KEY")});

        f.DKey->click();
        COMPARE_TEXTS(linesAfterPump(rig), (QStringList{QStringLiteral("KEY"), QStringLiteral("DKEY")}));
        QVERIFY(!rig.radio().config().keyed);
        QVERIFY(f.Key->isEnabled());
        QVERIFY(!f.DKey->isEnabled());
    }

    void labelsExplainTheRange_data()
    {
        QTest::addColumn<bool>("transmit");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("receive") << false << "Receive Frequency Information"
                                 << "This selects the test receive frequency used in lieu of hopping when in "
                                    "setup mode.\r\n\r\nThe test receive frequency can be reprogrammed to any "
                                    "value\r\nbetween 902.200 MHz and 927.600 MHz, inclusive.";
        QTest::newRow("transmit") << true << "Transmit Frequency Information"
                                  << "This selects the test transmit frequency used in lieu of hopping when in "
                                     "setup mode.\r\n\r\nThe test transmit frequency can be reprogrammed to any "
                                     "value\r\nbetween 902.200 MHz and 927.600 MHz, inclusive.";
    }

    void labelsExplainTheRange()
    {
        QFETCH(bool, transmit);
        QFETCH(QString, title);
        QFETCH(QString, text);
        RIG(rig, loggedIn());
        frmCorvista &w = connectQuietly(rig);
        frmSetup &f = enterSetupMode(rig, w);
        // The cast gives both branches one pointer type, which the conditional operator needs.
        QTest::mouseClick(transmit ? static_cast<QWidget *>(f.TxLabel) : f.RxLabel, Qt::LeftButton);
        const auto boxes = rig.dialogs().messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].title, title);
        QCOMPARE(boxes[0].text, text);
        QCOMPARE(boxes[0].buttons, int(Msg::OKOnly));
        QCOMPARE(boxes[0].icon, int(Msg::NoIcon));
        QVERIFY(linesAfterPump(rig).isEmpty());
    }

    void exitLeavesTheMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("rssiAfter");
        QTest::newRow("master closes the RSSI button") << "MODE M" << false;
        // The master check is case-sensitive; only "MODE M" exactly disables the button again.
        QTest::newRow("master in lower case does not") << "mode m" << true;
        QTest::newRow("remote keeps it") << "MODE R" << true;
        QTest::newRow("extension keeps it") << "MODE X" << true;
    }

    void exitLeavesTheMode()
    {
        QFETCH(QString, mode);
        QFETCH(bool, rssiAfter);
        RIG(rig, loggedIn());
        frmCorvista &w = connectQuietly(rig);
        // Set before entering, because the exit reads this box to decide about the RSSI button.
        w.Pages.box(QStringLiteral("Mode"))->setText(mode);
        frmSetup &f = enterSetupMode(rig, w);
        f.Key->click();
        QVERIFY(linesAfterPump(rig).contains(QStringLiteral("KEY")));
        QVERIFY(rig.settle());
        // The keying is cleared from the log so that the exit is shown to send "quit" alone.
        rig.radio().clearLog();

        f.ExitButton->click();

        COMPARE_TEXTS(linesAfterPump(rig), QStringList{QStringLiteral("quit")});
        QCOMPARE(rig.radio().config().stage, FakeRadio::Stage::Normal);
        QVERIFY(!rig.radio().config().keyed);
        QCOMPARE(w.ButtonRSSI->isEnabled(), rssiAfter);
        // Exiting asks the main window for a fresh read-out; plain closing does not, as the next
        // test shows.
        QVERIFY(shared().RefreshRequested);
        QVERIFY(!shared().InSetupMode);
        QVERIFY(!windowShown(w));
    }

    void closingTheWindowLeavesTheRadioInSetupMode()
    {
        RIG(rig, loggedIn());
        frmCorvista &w = connectQuietly(rig);
        frmSetup &f = enterSetupMode(rig, w);
        // The window is not keyed, so closing sends nothing. The radio stays in its setup stage
        // while the program's flag drops.
        f.close();
        QVERIFY(linesAfterPump(rig).isEmpty());
        QVERIFY(!shared().InSetupMode);
        QVERIFY(!shared().RefreshRequested);
        QVERIFY(!windowShown(w));
        QCOMPARE(rig.radio().config().stage, FakeRadio::Stage::Setup);

        // Entering again loads the window afresh and reads the frequencies once more.
        rig.dialogs().answerMsgBox(Msg::Yes);
        w.mnuSetupMode_Click();
        QVERIFY(rig.settle());
        COMPARE_TEXTS(rig.radio().lines(),
                 (QStringList{QStringLiteral("setup"), QStringLiteral("rx"), QStringLiteral("tx")}));
        QVERIFY(windowShown(w));
        QVERIFY(shared().InSetupMode);
        QVERIFY(w.m_frmSetup->Key->isEnabled());
    }

    void closingWhileKeyedDeKeysTheTransmitter_data()
    {
        QTest::addColumn<bool>("duringReadOut");
        QTest::newRow("closed while idle: DKEY goes out") << false;
        QTest::newRow("closed during a read-out: refused, the read-out whole, DKEY when closed after") << true;
    }

    void closingWhileKeyedDeKeysTheTransmitter()
    {
        QFETCH(bool, duringReadOut);
        RIG(rig, loggedIn());
        frmCorvista &w = connectQuietly(rig);
        frmSetup &f = enterSetupMode(rig, w);
        f.Key->click();
        QVERIFY(linesAfterPump(rig).contains(QStringLiteral("KEY")));
        QVERIFY(rig.radio().config().keyed);
        QVERIFY(rig.settle());
        rig.radio().clearLog();
        if (duringReadOut) {
            // The close box, while the read-out that Refresh asked for waits for the radio.
            bool closed = false;
            QString told;   // the status text lasts its 2 s, the read-out may take longer
            // The hook fires when the radio hears "mode", which is during the read-out. It closes
            // the window once, and the status text is captured at that moment.
            onHeard(&rig.radio(), &w, "mode", [&] {
                if (!closed) {
                    closed = true;
                    f.close();
                    told = w.panelStatus->text();
                }
            });
            shared().RefreshRequested = true;
            // With a refresh requested, the timer tick starts the read-out that the hook
            // interrupts.
            w.Timer1_Timer();
            QVERIFY(closed);
            QVERIFY(windowShown(w));
            QVERIFY(f.DKey->isEnabled());
            QVERIFY(!f.Key->isEnabled());
            QCOMPARE(rig.dialogs().beeps(), 1);
            QCOMPARE(told, QStringLiteral("Status: Busy. Please wait until the radio operation has ended."));
            // A refused close must not de-key: the radio stays keyed and the program stays in
            // setup mode.
            QVERIFY(!linesAfterPump(rig).contains(QStringLiteral("DKEY")));
            QVERIFY(rig.radio().config().keyed);
            QVERIFY(shared().InSetupMode);
            // Every box the read-out filled holds its value, cut at the setup prompt.
            for (auto it = w.Pages.boxes.cbegin(); it != w.Pages.boxes.cend(); ++it)
                QVERIFY2(!it.value()->text().contains(u"SET"), qPrintable(it.key() + QStringLiteral(": ") + it.value()->text()));
            QCOMPARE(w.Pages.box(QStringLiteral("Mode"))->text(), QStringLiteral("MODE M"));
            QVERIFY(rig.settle());
            rig.radio().clearLog();
        }
        // A close made after the read-out has ended is accepted and de-keys with DKEY.
        f.close();
        COMPARE_TEXTS(linesAfterPump(rig), QStringList{QStringLiteral("DKEY")});
        QVERIFY(!rig.radio().config().keyed);
        QVERIFY(!windowShown(w));
        QCOMPARE(rig.radio().config().stage, FakeRadio::Stage::Setup);
    }

    void closedPortSendsNothing()
    {
        RIG(rig, loggedIn());
        frmCorvista &w = connectQuietly(rig);
        // A non-master mode, so the exit has no RSSI change to make.
        w.Pages.box(QStringLiteral("Mode"))->setText(QStringLiteral("MODE R"));
        frmSetup &f = enterSetupMode(rig, w);
        w.MSComm1->setPortOpen(false);

        rig.dialogs().answerInput(QStringLiteral("910.000"));
        emit f.RxFrequency->clicked();
        // The port check comes after the input box, so the user is still asked.
        QCOMPARE(rig.dialogs().shown.size(), 1);   // still asked
        f.Key->click();
        // Nothing was sent, so the buttons do not swap.
        QVERIFY(f.Key->isEnabled());
        f.ExitButton->click();

        QVERIFY(rig.settle());
        QVERIFY(rig.radio().received().isEmpty());
        QCOMPARE(f.RxFrequency->text(), QStringLiteral("915.000"));
        QVERIFY(shared().RefreshRequested);
        QVERIFY(!windowShown(w));
        // With the port closed each action fails silently: no error box, and exit still hides the
        // window and requests a refresh.
        QVERIFY(rig.dialogs().messages().isEmpty());
    }

    // The port goes away while an edit waits for the radio: the re-read meets a closed port.
    void portLostDuringAnEditShowsTheStandardMessage()
    {
        RIG(rig, loggedIn());
        frmCorvista &w = connectQuietly(rig);
        frmSetup &f = enterSetupMode(rig, w);
        rig.radio().config().silentBursts = -1;
        // With the radio silent, the edit is still waiting when the port closes 500 ms later. The
        // re-read then meets the closed port.
        timerAfter(&w, 500, [&] { w.MSComm1->setPortOpen(false); });
        rig.dialogs().answerInput(QStringLiteral("910.000"));
        emit f.RxFrequency->clicked();
        const auto boxes = rig.dialogs().messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, frmCorvista::commErrorText());
        QCOMPARE(boxes[0].title, QStringLiteral("Error"));
        QCOMPARE(f.RxFrequency->text(), QStringLiteral("915.000"));
    }

    void windowRendersItsDesign()
    {
        RIG(rig, loggedIn());
        frmCorvista &w = connectQuietly(rig);
        frmSetup &f = enterSetupMode(rig, w);
        QCOMPARE(f.Key->text(), QStringLiteral("Key"));
        QCOMPARE(f.DKey->text(), QStringLiteral("De-Key"));
        QCOMPARE(f.Key->toolTip(), QStringLiteral("Enables the transmitter"));
        QCOMPARE(f.DKey->toolTip(), QStringLiteral("Disables the transmitter"));
        QCOMPARE(f.RxLabel->toolTip(), QStringLiteral("Click for more Information"));
        QCOMPARE(f.ExitButton->text(), QStringLiteral("Exit Setup Mode"));
        // The box must be wide enough to show the whole frequency text.
        QVERIFY(f.RxFrequency->showsWhole(f.RxFrequency->text()));
        const QString png = QStringLiteral("/tmp/frmSetup.png");
        // The grab renders the window into an image; the test fails only if the image cannot be
        // saved.
        QVERIFY(f.grab().save(png));
    }
};


// The moc include below is needed because a `Q_OBJECT` class is defined in this source file.
QTEST_MAIN(TestSetupMode)
#include "tst_setupmode.moc"
