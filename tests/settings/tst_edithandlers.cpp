// Editing a setting by clicking its value box, against the simulated radio: what the user is
// asked, the command line the radio receives, and the re-read that follows.
#include "app/frmCorvista.h"
#include "common/Module1.h"
#include "common/SharedState.h"
#include "link/TerminalPane.h"
#include "platform/Clock.h"
#include "support/QuietConnect.h"
#include "support/RadioRig.h"

#include <QTest>
#include <QTimer>

namespace {

// A radio that takes every write, so an accepted edit ends its wait at once.
FakeRadio::Config openRadio()
{
    FakeRadio::Config c;
    c.password.clear();
    return c;
}

// Connects and leaves the wire quiet for the edit: the main timer stopped (no read-out or
// keep-alive meets it), the connect's last prompts received, the radio's log and the dialogs empty.
void setBox(frmCorvista &w, const QString &name, const QString &text)
{
    w.Pages.box(name)->setText(text);
}

// The user's click, as the box reports it.
void click(frmCorvista &w, const QString &name)
{
    emit w.Pages.box(name)->clicked();
}

// Turns a row's expected command into the expected list of lines: an empty expected command means
// the radio must receive no line at all, as in the Cancel rows of toggles and deviceType.
QStringList linesOf(const QString &sent)
{
    return sent.isEmpty() ? QStringList() : QStringList{sent};
}

} // namespace

// Each test builds a fresh rig with RIG, connects with connectQuietly, scripts the dialogs'
// answers before the click, then checks the dialogs shown, the lines the radio received after
// rig.settle(), and shared().RefreshRequested. That flag is set when an edit sends a command, and
// left clear when nothing is sent and for the alarm status and show sync boxes, which only read.
class TestEditHandlers : public QObject
{
    Q_OBJECT
private slots:
    // Every answer holds a character below a blank (CR, LF or tab). The rows cover boxes whose
    // answers are otherwise handled differently (the owner's name sent whole, RxTimeOut stripped
    // of its label, the network address sent as typed), and each must be refused the same way.
    void lineEndInAnAnswerSendsNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("answer");
        // The text after the CR would become a second command line if sent; pwr 21 is the command
        // the test then checks never took effect.
        QTest::newRow("owner's message with a CR and a second command") << "OwnerMessage" << "Pump 3\rpwr 21";
        QTest::newRow("owner's name with a line feed") << "OwnerName" << "Pump 3\npwr 21";
        QTest::newRow("stripped row with CR LF at the end") << "RxTimeOut" << "RXTOT 10\r\n";
        QTest::newRow("network address sent whole") << "NetworkAddress" << "ADDR 5\rpwr 21";
        QTest::newRow("a tab") << "PowerLevel" << "PWR\t21";
    }

    void lineEndInAnAnswerSendsNothing()
    {
        QFETCH(QString, box);
        QFETCH(QString, answer);
        // With openRadio, a refusal can only come from the program, not from the radio rejecting a
        // write.
        RIG(rig, openRadio());
        frmCorvista &w = connectQuietly(rig);
        // MODE M keeps the mode guards tested in modeGuards from being the reason nothing is sent.
        setBox(w, QStringLiteral("Mode"), QStringLiteral("MODE M"));
        rig.dialogs().answerInput(answer);

        click(w, box);

        // Pumps the clock so anything queued by the click would have reached the radio before the
        // empty log is checked.
        Clock::pumpFor(100);
        QVERIFY(rig.settle());
        COMPARE_TEXTS(rig.radio().lines(), QStringList{});
        // pwr still reads 30, so the pwr 21 hidden behind the line end never reached the radio as
        // a command.
        QCOMPARE(rig.radio().config().pwr, QStringLiteral("30"));
        // The refusal is one critical error box with the shared ControlCharacterMessage() text,
        // and no re-read is asked for.
        COMPARE_TEXTS(rig.dialogs().messageTexts(), QStringList{ControlCharacterMessage()});
        QCOMPARE(rig.dialogs().messages()[0].title, QStringLiteral("Error!"));
        QCOMPARE(rig.dialogs().messages()[0].icon, int(Msg::Critical));
        QVERIFY(!shared().RefreshRequested);
    }

    // Columns: the Mode box's text, the box clicked, its text before the click (which the input
    // dialog must offer as its default), the user's answer, and the one line the radio must
    // receive. A leading label is dropped in any case, together with anything typed before it, and
    // the box's lower-case command word goes in front; some boxes keep the answer whole.
    void inputEditSendsOneCommand_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("sent");

        // RXTOT 10 loses its label RXTOT and gains the command word, giving rxtot 10.
        QTest::newRow("default answer is re-sent after its label") << "MODE M" << "RxTimeOut" << "RXTOT 10"
                                                                    << "RXTOT 10" << "rxtot 10";
        // Only the label goes; the rest, dBm included, follows pwr unchanged.
        QTest::newRow("power default keeps its unit") << "MODE M" << "PowerLevel" << "PWR 30 dBm" << "PWR 30 dBm"
                                                      << "pwr 30 dBm";
        QTest::newRow("XMIN label typed in lower case is stripped") << "MODE M" << "XMIN" << "XMIN 0" << "xmin 5"
                                                                    << "xmin 5";
        // With no label in the answer, the value 5 is taken whole and gets xmin in front.
        QTest::newRow("XMIN value alone") << "MODE M" << "XMIN" << "XMIN 0" << "5" << "xmin 5";
        // In set rxtot 20, everything up to and including the label is dropped, leaving 20.
        QTest::newRow("words before the label go with it") << "MODE M" << "RxTimeOut" << "RXTOT 10"
                                                           << "set rxtot 20" << "rxtot 20";
        // Only one blank goes with the label, so the second stays and rxtot  20 has two.
        QTest::newRow("blanks after the label stay") << "MODE M" << "RxTimeOut" << "RXTOT 10" << "RXTOT  20"
                                                     << "rxtot  20";
        // The blank after MASK: is not taken with the label, so the command keeps two blanks
        // before the mask.
        QTest::newRow("alarm mask default keeps the blank after MASK:")
            << "MODE M" << "AlarmMask" << "MASK: FFFF FFFF" << "MASK: FFFF FFFF" << "amask  FFFF FFFF";
        // ALARM ACTIVE, two words, is the label here, so only LO follows asense.
        QTest::newRow("alarm sense label of two words") << "MODE M" << "AlarmSense" << "ALARM ACTIVE HI"
                                                        << "ALARM ACTIVE LO" << "asense LO";
        // The network address answer is sent as typed, default included, with no lower-case
        // command word put in front.
        QTest::newRow("network address default is sent whole") << "MODE M" << "NetworkAddress" << "ADDR 1000"
                                                               << "ADDR 1000" << "ADDR 1000";
        QTest::newRow("network address with addr in lower case is sent as typed")
            << "MODE M" << "NetworkAddress" << "ADDR 1000" << "addr 2000" << "addr 2000";
        // Only a bare value gets addr put in front.
        QTest::newRow("bare network address gets the command word") << "MODE M" << "NetworkAddress" << "ADDR 1000"
                                                                    << "2000" << "addr 2000";
        // A clock sync address typed into this box is also sent exactly as typed.
        QTest::newRow("clock sync address typed there is sent whole") << "MODE M" << "NetworkAddress"
                                                                      << "ADDR 1000" << "CSADDR 5" << "CSADDR 5";
        // A bare 60 gains a minus, giving xrssi -60.
        QTest::newRow("XRSSI bare value gets a minus") << "MODE M" << "XRSSI" << "XRSSI -90" << "60"
                                                       << "xrssi -60";
        QTest::newRow("XRSSI label and negative value") << "MODE M" << "XRSSI" << "XRSSI -90" << "XRSSI -60"
                                                        << "xrssi -60";
        // A value after the label gains no minus: the label is dropped and 60 is sent as typed.
        QTest::newRow("XRSSI label without minus loses it with the label")
            << "MODE M" << "XRSSI" << "XRSSI -90" << "XRSSI 60" << "xrssi 60";
        // The owner's name is kept whole, words and all; only own goes in front.
        QTest::newRow("owner name is sent whole") << "MODE M" << "OwnerName" << "WAVECREST SS" << "PUMP 3 UNIT 5"
                                                  << "own PUMP 3 UNIT 5";
        QTest::newRow("radio mode") << "MODE M" << "Mode" << "MODE M" << "MODE R" << "mode R";
        // HopTime is refused off a master (see modeGuards); here the mode allows it and the bare 7
        // becomes hoptime 7.
        QTest::newRow("master-only box on a master") << "MODE M" << "HopTime" << "HOPTIME 28" << "7" << "hoptime 7";
        // XADDR is allowed with MODE X as well as on a master.
        QTest::newRow("extension address on an extension") << "MODE X" << "XADDR" << "XADDR 0" << "XADDR 3"
                                                            << "xaddr 3";
    }

    void inputEditSendsOneCommand()
    {
        QFETCH(QString, mode);
        QFETCH(QString, box);
        QFETCH(QString, boxText);
        QFETCH(QString, answer);
        QFETCH(QString, sent);
        RIG(rig, openRadio());
        frmCorvista &w = connectQuietly(rig);
        setBox(w, QStringLiteral("Mode"), mode);
        setBox(w, box, boxText);
        rig.dialogs().answerInput(answer);

        click(w, box);

        // Exactly one input dialog, offering the box's current text as its default.
        QCOMPARE(rig.dialogs().shown.size(), 1);
        QCOMPARE(rig.dialogs().shown[0].kind, QStringLiteral("input"));
        QCOMPARE(rig.dialogs().shown[0].defaultText, boxText);
        QVERIFY(rig.settle());
        // settle() runs first, so the command has been sent and answered before the log is read.
        COMPARE_TEXTS(rig.radio().lines(), QStringList{sent});
        QVERIFY(shared().RefreshRequested);
        // The page shows the old value until the re-read.
        QCOMPARE(w.Pages.box(box)->text(), boxText);
    }

    // key 0 means a mouse click; the other values are the keys that, with the box focused, must
    // open the same edit.
    void acceptedEditReachesTheRadio_data()
    {
        QTest::addColumn<int>("key");   // 0: the mouse's left button
        QTest::newRow("a click on the box") << 0;
        QTest::newRow("Enter on the focused box") << int(Qt::Key_Return);
        QTest::newRow("the keypad's Enter on the focused box") << int(Qt::Key_Enter);
        QTest::newRow("Space on the focused box") << int(Qt::Key_Space);
        QTest::newRow("F2 on the focused box") << int(Qt::Key_F2);
    }

    void acceptedEditReachesTheRadio()
    {
        QFETCH(int, key);
        RIG(rig, openRadio());
        frmCorvista &w = connectQuietly(rig);
        setBox(w, QStringLiteral("UnitAddr"), QStringLiteral("UNIT 12345"));
        rig.dialogs().answerInput(QStringLiteral("UNIT 23456"));
        QWidget *box = w.Pages.box(QStringLiteral("UnitAddr"));
        // Real input events rather than the clicked signal, so the box's own mouse and key
        // handling is exercised.
        if (key)
            QTest::keyClick(box, Qt::Key(key));
        else
            QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(rig.dialogs().shown.size(), 1);
        // The radio's unit already reads 23456 when the click returns, because the edit waits for
        // the radio's answer inside the click; the terminal shows the radio's PROGRAMMED OK.
        QCOMPARE(rig.radio().config().unit, QStringLiteral("23456"));
        QVERIFY(w.txtTerm->text().contains(QStringLiteral("PROGRAMMED OK")));
        QCOMPARE(rig.dialogs().shown[0].title, QStringLiteral("Program Unit Address"));
        // The prompt separates its lines with bare CRs.
        QCOMPARE(rig.dialogs().shown[0].text, QStringLiteral("Enter the Unit Address:\r\r    10000 to 65000"));
    }

    void emptyAnswerSendsNothing()
    {
        RIG(rig, openRadio());
        frmCorvista &w = connectQuietly(rig);
        setBox(w, QStringLiteral("RxTimeOut"), QStringLiteral("RXTOT 10"));
        click(w, QStringLiteral("RxTimeOut"));  // unscripted: Cancel
        // The dialog still shows once; its empty answer ends the edit with nothing sent and no
        // re-read.
        QCOMPARE(rig.dialogs().shown.size(), 1);
        Clock::pumpFor(100);
        QVERIFY(rig.settle());
        QVERIFY(rig.radio().lines().isEmpty());
        QVERIFY(!shared().RefreshRequested);
    }

    // Revisions of 200 and above get the 0-31 prompt; 120 and the text 3.2 get 0-63.
    void extensionAddressPromptFollowsRevision_data()
    {
        QTest::addColumn<QString>("revision");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("revision 210 asks 0-31") << "210" << "Enter the extension address (0-31):";
        QTest::newRow("revision 200 asks 0-31") << "200" << "Enter the extension address (0-31):";
        QTest::newRow("revision 120 asks 0-63") << "120" << "Enter the extension address (0-63):";
        QTest::newRow("unreadable revision asks 0-63") << "3.2" << "Enter the extension address (0-63):";
    }

    void extensionAddressPromptFollowsRevision()
    {
        QFETCH(QString, revision);
        QFETCH(QString, prompt);
        // The window is opened without connecting, and no input answer is scripted, so the dialog
        // cancels as in emptyAnswerSendsNothing; only its prompt is checked.
        RIG(rig);
        frmCorvista &w = rig.openWindow();
        // Set after the window opens and just before the click, so the prompt reads this value.
        shared().FirmwareRevNumber = revision;
        setBox(w, QStringLiteral("Mode"), QStringLiteral("MODE M"));
        click(w, QStringLiteral("XADDR"));
        QCOMPARE(rig.dialogs().shown.size(), 1);
        QCOMPARE(rig.dialogs().shown[0].text, prompt);
        QCOMPARE(rig.dialogs().shown[0].title, QStringLiteral("Program extension address"));
    }

    // asks says whether the click gets as far as a dialog. Master is recognised from the whole
    // text MODE M in any case; a trailing blank fails it.
    void modeGuards_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("asks");
        QTest::newRow("master-only input on a remote does nothing") << "HopTime" << "HOPTIME 28" << "MODE R" << false;
        QTest::newRow("master-only toggle on a remote does nothing") << "DataBuff" << "BUFF ON" << "MODE R" << false;
        QTest::newRow("master-only box on an extension does nothing") << "RetryCount" << "RETRY 3" << "MODE X"
                                                                      << false;
        QTest::newRow("a blank behind MODE M is not master") << "SkippedZones" << "SKIP NONE" << "MODE M " << false;
        QTest::newRow("master-only box on a master asks") << "RepeatCount" << "REPEAT 3" << "MODE M" << true;
        QTest::newRow("master in lower case is master") << "FEC" << "FEC ON" << "mode m" << true;
        // SleepMode is guarded the other way round: refused on a master, allowed on a remote.
        QTest::newRow("sleep on a master does nothing") << "SleepMode" << "SLEEP OFF" << "MODE M" << false;
        QTest::newRow("sleep on a remote asks") << "SleepMode" << "SLEEP OFF" << "MODE R" << true;
        QTest::newRow("extension address on a remote does nothing") << "XADDR" << "XADDR 0" << "MODE R" << false;
        QTest::newRow("extension address on a master asks") << "XADDR" << "XADDR 0" << "MODE M" << true;
        QTest::newRow("unguarded box asks on a remote") << "RxTimeOut" << "RXTOT 10" << "MODE R" << true;
    }

    void modeGuards()
    {
        QFETCH(QString, box);
        QFETCH(QString, boxText);
        QFETCH(QString, mode);
        QFETCH(bool, asks);
        RIG(rig, openRadio());
        frmCorvista &w = connectQuietly(rig);
        setBox(w, QStringLiteral("Mode"), mode);
        setBox(w, box, boxText);
        // Toggles get Cancel from their message box and input boxes get no input answer, so a
        // click that passes its guard still sends nothing.
        rig.dialogs().answerMsgBox(Msg::Cancel);

        click(w, box);

        // Only the dialog count tells a guarded click from one that gets through, since both end
        // with nothing sent.
        QCOMPARE(rig.dialogs().shown.size(), asks ? 1 : 0);
        Clock::pumpFor(100);
        QVERIFY(rig.settle());
        QVERIFY(rig.radio().lines().isEmpty());
        QVERIFY(!shared().RefreshRequested);
    }

    // questions counts the dialogs the click shows before the closed port stops it; reply is the
    // message-box answer that would otherwise go on to send.
    void closedPortAsksThenSendsNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("questions");
        QTest::newRow("input row asks, then sends nothing") << "RxTimeOut" << "RXTOT 10" << int(Msg::OK) << 1;
        QTest::newRow("toggle asks, then sends nothing") << "DataBuff" << "BUFF ON" << int(Msg::OK) << 1;
        // Yes is the device type answer that would program DCE; see deviceType.
        QTest::newRow("device type asks, then sends nothing") << "DeviceType" << "DEVICE DCE" << int(Msg::Yes) << 1;
        // Alarm status and show sync show no dialog, so with the port closed they neither ask nor
        // send.
        QTest::newRow("alarm status asks nothing") << "AlarmInfo" << "NO ALARMS" << int(Msg::OK) << 0;
        QTest::newRow("show sync asks nothing and keeps its text") << "ShowSync" << "DEPTH 1" << int(Msg::OK) << 0;
    }

    void closedPortAsksThenSendsNothing()
    {
        QFETCH(QString, box);
        QFETCH(QString, boxText);
        QFETCH(int, reply);
        QFETCH(int, questions);
        RIG(rig, openRadio());
        frmCorvista &w = connectQuietly(rig);
        // The port is closed after the connect, so only the closed port stands between the click
        // and the radio.
        w.MSComm1->setPortOpen(false);
        setBox(w, QStringLiteral("Mode"), QStringLiteral("MODE M"));
        setBox(w, box, boxText);
        // Both an input answer and a message-box answer are scripted, so each kind of box gets
        // past its question.
        rig.dialogs().answerInput(QStringLiteral("20"));
        rig.dialogs().answerMsgBox(reply);

        click(w, box);

        QCOMPARE(rig.dialogs().shown.size(), questions);
        Clock::pumpFor(100);
        QVERIFY(rig.settle());
        QVERIFY(rig.radio().received().isEmpty());
        QVERIFY(!shared().RefreshRequested);
        // Even ShowSync, which otherwise writes the radio's answer into its box (see
        // showSyncRereadsItsBox), keeps its text.
        QCOMPARE(w.Pages.box(box)->text(), boxText);
    }

    // A toggle reads ON or OFF from its box's text in any case, asks in an OK/Cancel box whether
    // to switch to the other state, and on OK sends its lower-case command word with the new state
    // in capitals.
    void toggles_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("sent");
        const QString buffTitle = QStringLiteral("Data Buffering Setting");
        QTest::newRow("BUFF ON is turned off") << "DataBuff" << "MODE M" << "BUFF ON" << int(Msg::OK)
                                               << "Turn Data Buffering off?" << buffTitle << "buff OFF";
        QTest::newRow("buff on in lower case is recognised") << "DataBuff" << "MODE M" << "buff on" << int(Msg::OK)
                                                             << "Turn Data Buffering off?" << buffTitle << "buff OFF";
        QTest::newRow("BUFF OFF is turned on") << "DataBuff" << "MODE M" << "BUFF OFF" << int(Msg::OK)
                                               << "Turn Data Buffering on?" << buffTitle << "buff ON";
        // Cancel: no line sent and no re-read.
        QTest::newRow("Cancel sends nothing") << "DataBuff" << "MODE M" << "BUFF ON" << int(Msg::Cancel)
                                              << "Turn Data Buffering off?" << buffTitle << "";
        QTest::newRow("FEC ON is turned off") << "FEC" << "MODE M" << "FEC ON" << int(Msg::OK)
                                              << "Turn Forward Error Correction off?"
                                              << "Forward Error Correction Setting" << "fec OFF";
        QTest::newRow("SAF OFF is turned on") << "StoreAndForward" << "MODE M" << "SAF OFF" << int(Msg::OK)
                                              << "Turn Store & Forward mode on?" << "Store and Forward Mode Setting"
                                              << "saf ON";
        // SleepMode is a toggle allowed only on a remote, hence MODE R.
        QTest::newRow("SLEEP ON on a remote is turned off") << "SleepMode" << "MODE R" << "SLEEP ON" << int(Msg::OK)
                                                            << "Turn Sleep mode off?" << "Sleep Mode Setting"
                                                            << "sleep OFF";
    }

    void toggles()
    {
        QFETCH(QString, box);
        QFETCH(QString, mode);
        QFETCH(QString, boxText);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(QString, title);
        QFETCH(QString, sent);
        RIG(rig, openRadio());
        frmCorvista &w = connectQuietly(rig);
        setBox(w, QStringLiteral("Mode"), mode);
        setBox(w, box, boxText);
        rig.dialogs().answerMsgBox(answer);

        click(w, box);

        const auto boxes = rig.dialogs().messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, question);
        QCOMPARE(boxes[0].title, title);
        QCOMPARE(boxes[0].buttons, int(Msg::OKCancel));
        Clock::pumpFor(100);
        QVERIFY(rig.settle());
        COMPARE_TEXTS(rig.radio().lines(), linesOf(sent));
        // The re-read is asked for exactly when a command went out.
        QCOMPARE(shared().RefreshRequested, !sent.isEmpty());
    }

    // Any text but the label followed by ON or OFF leaves the state unknown; a trailing blank is
    // enough.
    void toggleWithUnknownTextSendsNothing_data()
    {
        QTest::addColumn<QString>("boxText");
        QTest::newRow("design text before the first read") << "n/a";
        QTest::newRow("empty box") << "";
        QTest::newRow("a blank behind the ON text") << "BUFF ON ";
        QTest::newRow("label only") << "BUFF";
    }

    void toggleWithUnknownTextSendsNothing()
    {
        QFETCH(QString, boxText);
        RIG(rig, openRadio());
        frmCorvista &w = connectQuietly(rig);
        setBox(w, QStringLiteral("Mode"), QStringLiteral("MODE M"));
        setBox(w, QStringLiteral("DataBuff"), boxText);

        click(w, QStringLiteral("DataBuff"));

        const auto boxes = rig.dialogs().messages();
        // One OK-only warning replaces the question, and nothing is sent.
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes[0].text.contains(QStringLiteral("Data Buffering setting is unknown")));
        QCOMPARE(boxes[0].buttons, int(Msg::OKOnly));
        QCOMPARE(boxes[0].icon, int(Msg::Exclamation));
        QCOMPARE(boxes[0].title, QStringLiteral("Data Buffering Setting"));
        Clock::pumpFor(100);
        QVERIFY(rig.settle());
        QVERIFY(rig.radio().lines().isEmpty());
        QVERIFY(!shared().RefreshRequested);
    }

    // One YesNoCancel box chooses between the two device types: Yes programs DCE, No programs CTS
    // KEY, Cancel sends nothing.
    void deviceType_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("sent");
        QTest::newRow("Yes programs DCE") << int(Msg::Yes) << "device DCE";
        QTest::newRow("No programs CTS KEY") << int(Msg::No) << "device CTS KEY";
        QTest::newRow("Cancel sends nothing") << int(Msg::Cancel) << "";
    }

    void deviceType()
    {
        QFETCH(int, answer);
        QFETCH(QString, sent);
        RIG(rig, openRadio());
        frmCorvista &w = connectQuietly(rig);
        setBox(w, QStringLiteral("DeviceType"), QStringLiteral("DEVICE CTS KEY"));
        rig.dialogs().answerMsgBox(answer);

        click(w, QStringLiteral("DeviceType"));

        const auto boxes = rig.dialogs().messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, QStringLiteral("Program Device Type to DCE?\r\rYES for DCE      NO for CTS KEY"));
        QCOMPARE(boxes[0].buttons, int(Msg::YesNoCancel));
        QCOMPARE(boxes[0].title, QStringLiteral("Program Device Type"));
        Clock::pumpFor(100);
        QVERIFY(rig.settle());
        COMPARE_TEXTS(rig.radio().lines(), linesOf(sent));
        QCOMPARE(shared().RefreshRequested, !sent.isEmpty());
    }

    // The click sends stat, then one empty line for each further page of the report, two at most,
    // so a four-page report shows only three pages.
    void alarmStatusPages_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("pagesShown");
        QTest::newRow("one page, no MORE>") << 1 << QStringList{"stat"} << 1;
        QTest::newRow("two pages") << 2 << QStringList{"stat", ""} << 2;
        QTest::newRow("three pages") << 3 << QStringList{"stat", "", ""} << 3;
        QTest::newRow("no more than two further pages") << 4 << QStringList{"stat", "", ""} << 3;
    }

    void alarmStatusPages()
    {
        QFETCH(int, pages);
        QFETCH(QStringList, sent);
        QFETCH(int, pagesShown);
        RIG(rig, openRadio());
        frmCorvista &w = connectQuietly(rig);
        QStringList report;
        // Pages are numbered from 1, so each has its own text to look for in the terminal.
        for (int i = 1; i <= pages; ++i)
            report << QStringLiteral("STATUS PAGE %1").arg(i);
        rig.radio().config().statPages = report;
        setBox(w, QStringLiteral("AlarmInfo"), QStringLiteral("NO ALARMS"));

        click(w, QStringLiteral("AlarmInfo"));
        Clock::pumpFor(100);

        QVERIFY(rig.settle());
        COMPARE_TEXTS(rig.radio().lines(), sent);
        const QString term = w.txtTerm->text();
        for (int i = 1; i <= pages; ++i)
            QCOMPARE(term.contains(report[i - 1]), i <= pagesShown);
        QVERIFY(rig.dialogs().shown.isEmpty());
        QVERIFY(!shared().RefreshRequested);
        // The alarm status box is left as it was; the report goes only to the terminal.
        QCOMPARE(w.Pages.box(QStringLiteral("AlarmInfo"))->text(), QStringLiteral("NO ALARMS"));
    }

    // The click sends show sync and writes the answer into the box itself, with no re-read: a
    // master gives NOT AVAILABLE, in setup mode the answer is cut at SETUP>, and a silent radio
    // leaves the old text once the 4 s wait runs out.
    void showSyncRereadsItsBox_data()
    {
        QTest::addColumn<QString>("radioMode");
        QTest::addColumn<bool>("setup");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a remote shows its sync source") << "R" << false << false << "DEPTH 1 UNIT 10001 XADDR 0";
        QTest::newRow("a master shows not available") << "M" << false << false << "NOT AVAILABLE";
        QTest::newRow("setup mode cuts at SETUP>") << "R" << true << false << "DEPTH 1 UNIT 10001 XADDR 0";
        QTest::newRow("a silent radio leaves the box after 4 s") << "R" << false << true << "OLD SYNC";
    }

    void showSyncRereadsItsBox()
    {
        QFETCH(QString, radioMode);
        QFETCH(bool, setup);
        QFETCH(bool, silent);
        QFETCH(QString, shown);
        RIG(rig, openRadio());
        frmCorvista &w = connectQuietly(rig);
        rig.radio().config().mode = radioMode;
        if (setup) {
            rig.radio().config().stage = FakeRadio::Stage::Setup;
            // Both the radio's stage and the program's own flag are set, so the two agree on setup
            // mode.
            shared().InSetupMode = true;
        }
        if (silent)
            rig.radio().config().silentBursts = -1;
        setBox(w, QStringLiteral("ShowSync"), QStringLiteral("OLD SYNC"));

        // The click returns only when the box is filled or the wait runs out, so the time across
        // it is the wait.
        const double start = Clock::nowSeconds();
        click(w, QStringLiteral("ShowSync"));
        const double waited = Clock::nowSeconds() - start;

        QCOMPARE(w.Pages.box(QStringLiteral("ShowSync"))->text(), shown);
        QVERIFY(rig.settle());
        COMPARE_TEXTS(rig.radio().lines(), QStringList{"show sync"});
        QVERIFY(!shared().RefreshRequested);
        QVERIFY(rig.dialogs().shown.isEmpty());
        if (silent)
            QVERIFY2(waited >= 3.9, qPrintable(QString::number(waited)));
    }

    // fullWait says the click must take the whole 3 s deadline; otherwise the radio's answer ends
    // it sooner. A radio not logged in refuses the value and the wait runs out, except for the
    // alarm mask, whose refusal still ends at the prompt.
    void waitEndsAtTheAnswerOrAfterThreeSeconds_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("fullWait");
        QTest::newRow("accepted value ends the wait at once") << "RxTimeOut" << "RXTOT 10" << true << false << false;
        QTest::newRow("refused value waits the full 3 s") << "RxTimeOut" << "RXTOT 10" << false << false << true;
        QTest::newRow("refused alarm mask ends at the prompt") << "AlarmMask" << "MASK: FFFF FFFF" << false << false
                                                               << false;
        QTest::newRow("silent radio waits the full 3 s") << "RxTimeOut" << "RXTOT 10" << true << true << true;
    }

    void waitEndsAtTheAnswerOrAfterThreeSeconds()
    {
        QFETCH(QString, box);
        QFETCH(QString, boxText);
        QFETCH(bool, loggedIn);
        QFETCH(bool, silent);
        QFETCH(bool, fullWait);
        // Built from defaults rather than openRadio, so the password stays and loggedIn sets
        // whether the radio accepts the value.
        FakeRadio::Config config;
        config.loggedIn = loggedIn;
        RIG(rig, config);
        frmCorvista &w = connectQuietly(rig);
        if (silent)
            rig.radio().config().silentBursts = -1;
        setBox(w, box, boxText);
        // The box's own text is given back as the answer, so the command repeats the current
        // value.
        rig.dialogs().answerInput(boxText);

        const double start = Clock::nowSeconds();
        click(w, box);
        const double waited = Clock::nowSeconds() - start;

        // The upper bound of 30 s only catches a wait that never ended.
        const QString why = QStringLiteral("waited %1 s").arg(waited);
        if (fullWait)
            QVERIFY2(waited >= 2.95 && waited < 30.0, qPrintable(why));
        else
            QVERIFY2(waited < 2.95, qPrintable(why));   // ended by the answer, before the deadline
        // The answer is never judged: the re-read is asked for either way, and no message shows.
        QVERIFY(shared().RefreshRequested);
        QCOMPARE(rig.dialogs().messages().size(), 0);
    }

    // Boxes that only display: a click shows nothing, sends nothing and asks for no re-read.
    void boxesWithoutAnEditDoNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("serial number") << "SerialNumber";
        QTest::newRow("software revision") << "SoftwareRev";
        QTest::newRow("temperature") << "Temperature";
    }

    void boxesWithoutAnEditDoNothing()
    {
        QFETCH(QString, box);
        RIG(rig, openRadio());
        frmCorvista &w = connectQuietly(rig);
        click(w, box);
        Clock::pumpFor(100);
        QVERIFY(rig.dialogs().shown.isEmpty());
        QVERIFY(rig.settle());
        QVERIFY(rig.radio().lines().isEmpty());
        QVERIFY(!shared().RefreshRequested);
    }
};

QTEST_MAIN(TestEditHandlers)
#include "tst_edithandlers.moc"
