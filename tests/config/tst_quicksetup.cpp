// The NEW RADIO quick setup against the simulated radio, which answers in the program's time: the lines the
// radio receives in order, the questions asked, and the Tasks view's state during and after every
// way through; the "XMAP Setting" dialog's two steps; the address warning and the picture window.
#include "app/frmCorvista.h"
#include "common/Module1.h"
#include "common/SharedState.h"
#include "config/frmSimpleRptrSetup.h"
#include "config/frmSimpleXMAP.h"
#include "link/PromptLedger.h"
#include "link/TerminalPane.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "support/MockCommControl.h"
#include "support/QuietConnect.h"
#include "support/LatencyRows.h"
#include "support/RadioRig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::Literals::StringLiterals;

using XmapActions = std::function<void(frmSimpleXMAP &)>;
// Registering the function type lets a QTest data column hold a sequence of dialog actions and
// lets QFETCH read it back in the test.
Q_DECLARE_METATYPE(XmapActions)

namespace {

using Role = frmCorvista::QuickSetupRole;

// The baseline the radio is expected to hear first, in this order, before any role line; its last
// entry is also the Status text a finished setup leaves behind.
const QStringList NewRadioCommands = {QStringLiteral("FEC ON"), QStringLiteral("RETRY 3"),
                                      QStringLiteral("BUFF OFF")};

// The leading "#" line never appears in any expected wire list, so only the three commands reach
// the radio. A QVERIFY failure here leaves this helper early but does not end the calling test by
// itself.
void writeNewRadio()
{
    // The baseline is read from the program folder, so the file must be written there before the
    // setup button is clicked.
    QFile f(AppPaths::inProgramFolder(QStringLiteral("NewRadio.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(("#Baseline for a new radio\r\n" + NewRadioCommands.join(QStringLiteral("\r\n")) + "\r\n").toLatin1());
}

// Gives the terminal text a setup leaves: five blank lines, the word, then one dot per step. A
// remote with no baseline file gives 5 dots and with the three-line baseline gives 8, so each
// baseline line adds one. Master rows expect 9 whether or not SAF ON is sent.
QString programming(int dots)
{
    return QStringLiteral("\r\n").repeated(5) + QStringLiteral("PROGRAMMING") + QString(dots, QLatin1Char('.'));
}

// What the program sent, once the radio has heard at least `expected` lines, and whatever follows
// them a moment later.
QStringList heard(RadioRig &rig, qsizetype expected)
{
    // Re-read on every poll, because the radio's line list grows while the wait below pumps
    // events.
    auto commands = [&rig] {
        QStringList out;
        for (const QString &line : rig.radio().lines())
            if (!line.isEmpty())
                out << line;
        return out;
    };
    // Stops as soon as enough lines have arrived. If they never do, the list is still returned so
    // the comparison in the test names what is missing.
    const bool came = Clock::waitFor([&] { return commands().size() >= expected; }, 25000);
    // The short extra pump catches any line sent just after the expected count, so a surplus
    // command fails the caller's comparison instead of going unseen.
    Clock::pumpFor(300);
    // The settle result only adds a note to the warning; the caller judges the list itself.
    const bool settled = rig.settle();
    const QStringList out = commands();
    // A list that falls short shows in full which line is missing.
    if (!came || !settled || out.size() != expected)
        qWarning().noquote() << "the radio heard" << (settled ? "" : "(the line still busy)") << out.join(u" | ")
                             << "\nall it received:" << rig.radio().received().toPercentEncoding(" ");
    return out;
}

// A snapshot of the Tasks view, taken while a question or the XMAP dialog is up, so the test can
// check what the user could touch at that moment.
struct TasksState
{
    bool frQuickEnabled = false;
    bool ignoring = false;
    QString terminal;
};

TasksState tasksState(frmCorvista &w)
{
    // Field order follows the struct: whether the quick frame is enabled, then the shared ignore
    // flag, then the terminal text.
    return {w.frQuick->isEnabled(), shared().IgnoreCommEvents, w.txtTerm->text()};
}

// The Status panel keeps what the setup wrote last ("Clearing Unit" or the baseline's last line)
// until something else writes it: status is checked well after the 2 s other texts stay.
void verifyEndState(frmCorvista &w, const QString &status = QString())
{
    // Every completed or aborted setup must hand the Tasks view back enabled, with receive events
    // no longer ignored and a refresh requested.
    QVERIFY(w.frQuick->isEnabled());
    QVERIFY(!shared().IgnoreCommEvents);
    QVERIFY(shared().RefreshRequested);
    if (status.isEmpty())
        return;
    // Waiting 2.5 s lets the short-lived texts expire, so the comparison sees only what stays in
    // the Status panel.
    Clock::pumpFor(2500);
    QCOMPARE(w.panelStatus->text(), status);
}

// Clicking the button goes through its signal connection, as a user would, rather than calling the
// handler directly.
void runSetup(frmCorvista &w, Role role)
{
    switch (role) {
    case Role::Master: w.cmdMaster->click(); break;
    case Role::Remote: w.cmdRemote->click(); break;
    case Role::Repeater: w.cmdRepeater->click(); break;
    case Role::SubRemote: w.cmdSubRemote->click(); break;
    }
}

// Acts on the XMAP dialog as soon as the sub-remote setup shows it; a dialog the actions leave
// open is cancelled.
[[nodiscard]] std::unique_ptr<QObject> onXmapDialog(frmCorvista &, XmapActions actions)
{
    // The caller must keep the returned object alive for as long as the setup runs; once it is
    // destroyed, the dialog is no longer watched.
    return whenShown<frmSimpleXMAP>([actions](frmSimpleXMAP &d) { actions(d); });
}

// Clicks the listed boxes in order, then runs the remaining steps. Clicking the same box twice
// clears it again, as the row with box 4 twice shows.
XmapActions tick(QList<int> boxes, XmapActions then)
{
    // Both values are captured by copy, so the returned action stays valid after the temporary
    // lists in the caller are gone.
    return [boxes, then](frmSimpleXMAP &d) {
        for (int n : boxes)
            d.chkXADDR[n]->click();
        then(d);
    };
}

// What a setup left: the commands the radio heard, the main window's boxes as it read them back,
// and the boxes shown.
struct Outcome
{
    // Non-empty lines only, in the order the radio received them.
    QStringList wire;
    // Each entry is "key=text", sorted so that two runs compare line by line whatever order the
    // map yields.
    QStringList boxes;
    // Includes the first confirmation question, which distinguishes this from the mid(1)
    // comparison elsewhere.
    QStringList messages;
};

// Sets up a radio that answers as late as latency says in the given role (baud 19200, address
// 2000, 27 dBm; a repeater in the system, XADDR 5, XMAP boxes 0 and 3), then lets the main
// window read it back.
Outcome setupAt(Role role, const FakeRadio::Latency &latency)
{
    RadioRig rig(writableRadio());
    frmCorvista &w = connectQuietly(rig);
    writeNewRadio();
    w.cmbBaud->setCurrentText(QStringLiteral("19200"));
    w.txtNewADDR->setText(QStringLiteral("2000"));
    w.sldPwr->setValue(27);
    // The answers are queued for whichever questions the role asks. The first Yes confirms the
    // setup, the second answers the master's repeater question, and "5" is the repeater's XADDR.
    rig.dialogs().answerMsgBox(Msg::Yes);
    rig.dialogs().answerMsgBox(Msg::Yes);
    rig.dialogs().answerInput(QStringLiteral("5"));
    // These are the same dialog steps as the "boxes 0 and 3" row, so a sub-remote always ends with
    // XMAP 00000009 and XPRI 1.
    const auto watch = onXmapDialog(w, tick({0, 3}, [](frmSimpleXMAP &d) {
        d.cmdSet->click();
        d.cmdSet->click();
    }));
    // Latency is set only after connecting, so only the setup's own exchange is slowed; the empty
    // latency used for the reference run means answering on time.
    rig.radio().setLatency(latency);
    runSetup(w, role);
    Outcome out;
    // Calling the timer handler directly makes the main window read the settings back without
    // waiting for its timer to fire.
    w.Timer1_Timer();
    Clock::pumpFor(3000);
    rig.settle();
    for (const QString &line : rig.radio().lines())
        if (!line.isEmpty())
            out.wire << line;
    // Pages.boxes maps a setting name to the widget showing it; its text is what the window read
    // back from the radio.
    for (auto it = w.Pages.boxes.cbegin(); it != w.Pages.boxes.cend(); ++it)
        out.boxes << it.key() + u'=' + it.value()->text();
    out.boxes.sort();
    out.messages = rig.dialogs().messageTexts();
    return out;
}

} // namespace

class TestQuickSetup : public QObject
{
    Q_OBJECT
private slots:
    // ---- master, remote, repeater ----

    void setupSendsBaselineThenRole_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("addr");
        // One entry is consumed per later question, in order. For the master it answers the
        // repeater question; for a repeater it answers the XADDR 0 question.
        QTest::addColumn<QList<int>>("answers");     // message boxes after the first question's Yes
        QTest::addColumn<QStringList>("inputs");     // XADDR answers
        QTest::addColumn<QStringList>("tail");       // what follows "BAUD 19200"
        QTest::addColumn<QStringList>("messages");   // message boxes after the first question
        QTest::addColumn<int>("dots");               // after "PROGRAMMING", baseline lines included

        // The data columns are int, so the message-box answers are stored as plain numbers.
        const int yes = Msg::Yes, no = Msg::No;
        // The role value also indexes "MRX": 0 gives MODE M, 1 gives MODE R and 2 gives MODE X.
        const int m = int(Role::Master), r = int(Role::Remote), x = int(Role::Repeater);
        const QString repeaterQ = QStringLiteral("Will the MASTER have a REPEATER in the system ?");
        const QString invalid = QStringLiteral("XADDR is a number between 0 and 31.");
        const QString zeroQ = QStringLiteral("Are you sure you want to use an XADDR of 0 ?\r\n\r\n"
                                             "XADDR 0 is the default setting for a Master radio.");
        QTest::newRow("master with a repeater switches store-and-forward on")
            << m << "1000" << QList<int>{yes} << QStringList{} << QStringList{"SAF ON"} << QStringList{repeaterQ} << 9;
        QTest::newRow("master without a repeater sends no SAF ON")
            << m << "1000" << QList<int>{no} << QStringList{} << QStringList{} << QStringList{repeaterQ} << 9;
        QTest::newRow("remote") << r << "1000" << QList<int>{} << QStringList{} << QStringList{} << QStringList{} << 8;
        // Nothing in the quick setup checks the address range, so -5 reaches the radio as typed.
        QTest::newRow("address -5 goes as typed") << r << "-5" << QList<int>{} << QStringList{} << QStringList{}
                                                  << QStringList{} << 8;
        QTest::newRow("address of letters goes as 0") << r << "abc" << QList<int>{} << QStringList{} << QStringList{}
                                                      << QStringList{} << 8;
        QTest::newRow("repeater XADDR 31 is sent")
            << x << "1000" << QList<int>{} << QStringList{"31"} << QStringList{"XADDR 31"} << QStringList{} << 8;
        // The blank is kept as part of the answer, which yields two spaces after XADDR on the
        // wire.
        QTest::newRow("XADDR with a leading blank is sent with it")
            << x << "1000" << QList<int>{} << QStringList{" 7"} << QStringList{"XADDR  7"} << QStringList{} << 8;
        QTest::newRow("XADDR 32 is refused, then Cancel keeps the default 0")
            << x << "1000" << QList<int>{} << QStringList{"32", ""} << QStringList{}
            << QStringList{invalid, "REPEATER radio programmed WITH default XADDR of 0"} << 8;
        // Only whole numbers count. "2.5" and "1e1" each bring the invalid message and another
        // prompt until "3" is accepted.
        QTest::newRow("XADDR of letters or a fraction is asked again")
            << x << "1000" << QList<int>{} << QStringList{"a", "2.5", "1e1", "3"} << QStringList{"XADDR 3"}
            << QStringList{invalid, invalid, invalid} << 8;
        // An answer too large for a number is reported as invalid rather than being read as 0,
        // which would bring the XADDR 0 question instead.
        QTest::newRow("XADDR too long for a number is refused, not taken for 0")
            << x << "1000" << QList<int>{} << QStringList{"99999999999", "3"} << QStringList{"XADDR 3"}
            << QStringList{invalid} << 8;
        QTest::newRow("XADDR with a line end is refused and asked again")
            << x << "1000" << QList<int>{} << QStringList{"3\r\n", "4"} << QStringList{"XADDR 4"}
            << QStringList{ControlCharacterMessage()} << 8;
        // No to the zero question asks for the XADDR again; the second answer, 5, is then sent
        // without a further question.
        QTest::newRow("XADDR 0 answered No is asked again")
            << x << "1000" << QList<int>{no} << QStringList{"0", "5"} << QStringList{"XADDR 5"} << QStringList{zeroQ}
            << 8;
        QTest::newRow("XADDR 0 answered Yes is sent")
            << x << "1000" << QList<int>{yes} << QStringList{"0"} << QStringList{"XADDR 0"} << QStringList{zeroQ} << 8;
    }

    void setupSendsBaselineThenRole()
    {
        QFETCH(int, role);
        QFETCH(QString, addr);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, tail);
        QFETCH(QStringList, messages);
        QFETCH(int, dots);

        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        writeNewRadio();
        w.cmbBaud->setCurrentText(QStringLiteral("19200"));
        w.txtNewADDR->setText(addr);
        w.sldPwr->setValue(27);
        // This Yes answers the first confirmation, which is why every data column starts counting
        // after it.
        rig.dialogs().answerMsgBox(Msg::Yes);
        for (int a : answers)
            rig.dialogs().answerMsgBox(a);
        for (const QString &i : inputs)
            rig.dialogs().answerInput(i);
        QList<TasksState> during;
        // The hook fires for each message box. Entry 0 is the first question, asked before the
        // Tasks view is locked, which is why the check below starts at 1.
        rig.dialogs().onMsgBox = [&](const ScriptedDialogs::Shown &) { during << tasksState(w); };

        runSetup(w, Role(role));
        // Read straight after the click, before heard() pumps events, so it shows what the setup
        // itself wrote.
        const QString terminal = w.txtTerm->text();

        // Letters are sent as 0, while every other address in the rows goes out exactly as typed.
        QString addrSent = addr == QLatin1String("abc") ? QStringLiteral("0") : addr;
        // For the "remote" row this is FEC ON, RETRY 3, BUFF OFF, MODE R, ADDR 1000, PWR 27, BAUD
        // 19200, followed by the row's tail.
        const QStringList expected = NewRadioCommands
                                     + QStringList{QStringLiteral("MODE ") + QStringLiteral("MRX")[role],
                                                   "ADDR " + addrSent, "PWR 27", "BAUD 19200"}
                                     + tail;
        COMPARE_TEXTS(heard(rig, expected.size()), expected);
        // mid(1) drops the first confirmation, which every row answers with Yes.
        COMPARE_TEXTS(rig.dialogs().messageTexts().mid(1), messages);
        QCOMPARE(terminal, programming(dots));
        // Every box after the first question came while the Tasks view stood disabled and the
        // receive event stood aside.
        for (int n = 1; n < during.size(); ++n) {
            QVERIFY(!during[n].frQuickEnabled);
            QVERIFY(during[n].ignoring);
        }
        // With a baseline file the Status panel ends on its last line, here BUFF OFF.
        verifyEndState(w, NewRadioCommands.last());
    }

    // Every setup against a radio that answers late: the same commands, the same settings read
    // back, or (past the port time-out) one clear message.
    void setupHoldsAtAnyLatency_data()
    {
        QTest::addColumn<int>("role");
        LatencyRows::addColumns();
        // All four roles get the rows LatencyRows builds, each named "<role>: <row>". Only the
        // master passes false as the last argument.
        const std::pair<Role, QString> roles[] = {{Role::Master, u"master"_s}, {Role::Remote, u"remote"_s},
                                                  {Role::Repeater, u"repeater"_s}, {Role::SubRemote, u"sub-remote"_s}};
        for (const auto &[role, name] : roles)
            LatencyRows::add([role, name](const QString &row) -> QTestData & {
                return QTest::newRow(qPrintable(name + u": "_s + row)) << int(role);
            }, u"PWR 27"_s, 18, role != Role::Master);
    }

    void setupHoldsAtAnyLatency()
    {
        QFETCH(int, role);
        QFETCH(FakeRadio::Latency, latency);
        QFETCH(bool, giveUp);
        // The on-time outcome for each role is computed once and kept across rows, so only the
        // first row of each role pays for the reference run.
        static QHash<int, Outcome> onTime;
        if (!onTime.contains(role))
            onTime.insert(role, setupAt(Role(role), {}));
        const Outcome &expected = onTime[role];
        const Outcome got = setupAt(Role(role), latency);
        // When giving up is allowed and the late run showed more boxes, exactly one extra message
        // is expected and nothing else is compared.
        if (giveUp && got.messages.size() > expected.messages.size()) {
            QCOMPARE(got.messages.size(), expected.messages.size() + 1);
            return;
        }
        // Otherwise a late radio must leave the same boxes, the same commands and the same
        // read-back settings as one that answers on time.
        COMPARE_TEXTS(got.messages, expected.messages);
        COMPARE_TEXTS(got.wire, expected.wire);
        COMPARE_TEXTS(got.boxes, expected.boxes);
    }

    void lineEndInTheAddressSendsNothing()
    {
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        writeNewRadio();
        // The carriage return would split this into a second radio command, so the setup must
        // refuse it before sending anything.
        w.txtNewADDR->setText(QStringLiteral("1000\rPWR 20"));
        rig.dialogs().answerMsgBox(Msg::Yes);
        runSetup(w, Role::Remote);
        Clock::pumpFor(300);
        QVERIFY(rig.settle());
        // Not even the baseline goes out: the check happens before any line is written.
        COMPARE_TEXTS(rig.radio().lines(), QStringList{});
        // Only the control-character message appears, so the check comes before the first question
        // and the queued Yes is never used.
        COMPARE_TEXTS(rig.dialogs().messageTexts(), QStringList{ControlCharacterMessage()});
        QVERIFY(w.frQuick->isEnabled());
        QVERIFY(!shared().IgnoreCommEvents);
    }

    void firstQuestionNamesRoleAndValues_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("master") << int(Role::Master) << "MASTER" << "Program radio as MASTER...";
        QTest::newRow("remote") << int(Role::Remote) << "REMOTE" << "Program radio as REMOTE...";
        QTest::newRow("repeater") << int(Role::Repeater) << "REPEATER" << "Program radio as REPEATER...";
        // The sub-remote's box is titled REPEATER even though its text names a remote.
        QTest::newRow("sub-remote") << int(Role::SubRemote) << "REPEATER"
                                    << "Program radio as a REMOTE connecting through a REPEATER...";
    }

    // Answered No: nothing is sent and the Tasks view is as it was.
    void firstQuestionNamesRoleAndValues()
    {
        QFETCH(int, role);
        QFETCH(QString, title);
        QFETCH(QString, firstLine);
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        writeNewRadio();
        w.cmbBaud->setCurrentText(QStringLiteral("4800"));
        w.txtNewADDR->setText(QStringLiteral("2001"));
        w.sldPwr->setValue(20);
        const QString before = w.txtTerm->text();
        rig.dialogs().answerMsgBox(Msg::No);

        runSetup(w, Role(role));

        const auto shown = rig.dialogs().messages();
        QCOMPARE(shown.size(), 1);
        // Each value is set above to a non-default (4800, 2001, 20) so the question visibly quotes
        // the form's current settings.
        QCOMPARE(shown[0].text, firstLine + "\r\n\r\nBAUD: 4800\r\n\r\nADDR: 2001\r\n\r\nPWR: 20 dBm");
        QCOMPARE(shown[0].title, title);
        QCOMPARE(shown[0].buttons, int(Msg::YesNo));
        // With zero lines expected the wait ends at once, and the 300 ms pump then catches any
        // command sent anyway.
        COMPARE_TEXTS(heard(rig, 0), QStringList{});
        QCOMPARE(w.txtTerm->text(), before);
        QVERIFY(w.frQuick->isEnabled());
        // Refusing ends the setup before the refresh request that a completed run always sets.
        QVERIFY(!shared().RefreshRequested);
    }

    // No baseline file is written here, so MODE leads and the form's defaults follow: ADDR 1000,
    // PWR 30, BAUD 9600.
    void withoutBaselineFileModeComesFirst()
    {
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        rig.dialogs().answerMsgBox(Msg::Yes);
        w.cmdRemote->click();
        QCOMPARE(w.txtTerm->text(), programming(5));
        const QStringList expected = {"MODE R", "ADDR 1000", "PWR 30", "BAUD 9600"};
        COMPARE_TEXTS(heard(rig, expected.size()), expected);
        QCOMPARE(rig.radio().config().mode, QStringLiteral("R"));
        // Without a baseline, the setup's own "Clearing Unit" text is what stays in the Status
        // panel.
        verifyEndState(w, QStringLiteral("Clearing Unit"));
    }

    // A radio that stops answering inside the baseline ends the baseline only.
    void baselineTimeOutStillSendsRole()
    {
        FakeRadio::Config config = writableRadio();
        // The radio stops answering after RETRY 3. BUFF OFF is then skipped, but the role lines
        // still follow.
        config.hangsAt = QStringLiteral("RETRY 3");
        RIG(rig, config);
        frmCorvista &w = connectQuietly(rig);
        writeNewRadio();
        rig.dialogs().answerMsgBox(Msg::Yes);
        w.cmdRemote->click();
        const QStringList expected = {"FEC ON", "RETRY 3", "MODE R", "ADDR 1000", "PWR 30", "BAUD 9600"};
        COMPARE_TEXTS(heard(rig, expected.size()), expected);
        // A hang inside the baseline must not leave the port marked as timed out, or the role
        // lines after it would be affected.
        QVERIFY(!shared().PortTimedOut);
        verifyEndState(w);
    }

    void closedPortShowsErrorAndRestoresTasks()
    {
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        // Closing the port before the click makes the first send fail after the confirmation.
        w.MSComm1->setPortOpen(false);
        rig.dialogs().answerMsgBox(Msg::Yes);
        // The handler is called directly here; entry 1 in the message list is the error that
        // follows the confirmation.
        w.cmdMaster_Click();
        QCOMPARE(rig.dialogs().messageTexts().value(1), frmCorvista::commErrorText());
        QVERIFY(w.frQuick->isEnabled());
        QVERIFY(!shared().IgnoreCommEvents);
        // The refresh at the end connects again.
        QVERIFY(w.MSComm1->portOpen());
    }

    // ---- sub-remote and its XMAP dialog ----

    void subRemoteSendsMapAndFirstAddress_data()
    {
        QTest::addColumn<XmapActions>("actions");
        QTest::addColumn<QStringList>("tail");
        const XmapActions setSet = [](frmSimpleXMAP &d) {
            d.cmdSet->click();
            d.cmdSet->click();
        };
        // Each box sets one bit shown as eight hex digits: boxes 0 and 3 give 1 + 8 = 9. The
        // second step starts with box 1 ticked, so pressing Set without a click sends XPRI 1.
        QTest::newRow("boxes 0 and 3 give 00000009; Set without a click gives XPRI 1, not in the map")
            << tick({0, 3}, setSet) << QStringList{"XMAP 00000009", "XPRI 1"};
        QTest::newRow("the box clicked in the second step is the XPRI")
            << tick({3, 5}, [](frmSimpleXMAP &d) {
                   d.cmdSet->click();
                   d.chkXADDR[3]->click();
                   d.cmdSet->click();
               })
            << QStringList{"XMAP 00000028", "XPRI 3"};
        QTest::newRow("no box ticked sends eight zeros") << setSet << QStringList{"XMAP 00000000", "XPRI 1"};
        QTest::newRow("Cancel in the XPRI step leaves the map sent")
            << tick({31}, [](frmSimpleXMAP &d) {
                   d.cmdSet->click();
                   d.cmdCancel->click();
               })
            << QStringList{"XMAP 80000000"};
        QTest::newRow("Cancel in the map step sends nothing more")
            << tick({1, 2}, [](frmSimpleXMAP &d) { d.cmdCancel->click(); }) << QStringList{};
        QTest::newRow("closing the window is Cancel")
            << XmapActions([](frmSimpleXMAP &d) { d.close(); }) << QStringList{};
    }

    void subRemoteSendsMapAndFirstAddress()
    {
        QFETCH(XmapActions, actions);
        QFETCH(QStringList, tail);
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        writeNewRadio();
        rig.dialogs().answerMsgBox(Msg::Yes);
        TasksState during;
        bool shown = false;
        // The dialog runs while the setup waits, so the snapshot shows the Tasks view mid-setup.
        const auto watch = onXmapDialog(w, [&](frmSimpleXMAP &d) {
            shown = true;
            during = tasksState(w);
            actions(d);
        });

        w.cmdSubRemote->click();

        const QStringList role = {"MODE R", "ADDR 1000", "PWR 30", "BAUD 9600"};
        const QStringList expected = NewRadioCommands + role + tail;
        COMPARE_TEXTS(heard(rig, expected.size()), expected);
        QVERIFY(shown);
        QVERIFY(!during.frQuickEnabled);
        QVERIFY(during.ignoring);
        // Eight dots at the dialog means the whole baseline and the role lines went out before the
        // XMAP step.
        QCOMPARE(during.terminal, programming(8));
        // Whichever way the dialog ends, it must not stay alive as a child of the main window.
        QVERIFY(w.findChild<frmSimpleXMAP *>() == nullptr);
        verifyEndState(w);
    }

    void xmapLabelFollowsTicks_data()
    {
        QTest::addColumn<QList<int>>("boxes");
        QTest::addColumn<QString>("label");
        QTest::newRow("as it opens") << QList<int>{} << "Current XMAP selection: 00000000";
        QTest::newRow("boxes 0 and 3") << QList<int>{0, 3} << "Current XMAP selection: 00000009";
        QTest::newRow("box 31 alone") << QList<int>{31} << "Current XMAP selection: 80000000";
        QTest::newRow("box 4 ticked and cleared again") << QList<int>{4, 4} << "Current XMAP selection: 00000000";
    }

    void xmapLabelFollowsTicks()
    {
        QFETCH(QList<int>, boxes);
        QFETCH(QString, label);
        // A mock port with no radio behind it shows that ticking boxes only updates the label and
        // writes nothing.
        MockCommControl port;
        port.setPortOpen(true);
        Exchange::PromptLedger ledger(port);
        frmSimpleXMAP dialog(ledger);
        for (int n : boxes)
            dialog.chkXADDR[n]->click();
        QCOMPARE(dialog.lblXMap->text(), label);
        QVERIFY(port.written().isEmpty());
    }

    void xpriStepOffersOnlyTheMap()
    {
        TestEnv env(0.02);
        MockCommControl port;
        port.setPortOpen(true);
        Exchange::PromptLedger ledger(port);
        frmSimpleXMAP dialog(ledger);
        dialog.show();
        dialog.chkXADDR[3]->click();
        dialog.chkXADDR[5]->click();
        dialog.cmdSet->click();

        // The first Set writes the map at once, ending in a bare carriage return.
        QCOMPARE(port.takeWritten(), QByteArray("XMAP 00000028\r"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("XPRI Setting"));
        QCOMPARE(dialog.lblMain->text(), QStringLiteral("Select the AP/REPEATER from the XMAP that you want this "
                                                        "remote to associate with first."));
        QVERIFY(!dialog.lblMaster->isVisible());
        for (int n = 0; n < 32; ++n) {
            // In the XPRI step only boxes that were in the map can be chosen, yet box 1 starts
            // ticked even though it is disabled here.
            QCOMPARE(dialog.chkXADDR[n]->isEnabled(), n == 3 || n == 5);
            QCOMPARE(dialog.chkXADDR[n]->isChecked(), n == 1);
        }
        dialog.chkXADDR[5]->click();
        dialog.chkXADDR[5]->click();   // the ticked box stays ticked
        // The boxes act as a single choice: ticking box 5 cleared the preset box 1.
        for (int n = 0; n < 32; ++n)
            QCOMPARE(dialog.chkXADDR[n]->isChecked(), n == 5);
        dialog.cmdSet->click();
        QCOMPARE(port.takeWritten(), QByteArray("XPRI 5\r"));
        // The second Set writes XPRI and accepts the dialog, which the setup relies on to
        // continue.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // ---- the address warning ----

    void addressWarning_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QStringList>("messages");
        const QString notNumeric = "The ADDR entered is not numeric.\r\n\r\nThe value must be a number between 1 and 65000";
        const QString range = "The valid ADDR range is 1-65000.";
        const int tab = Qt::TabFocusReason;
        QTest::newRow("letters") << "abc" << tab << QStringList{notNumeric};
        QTest::newRow("empty") << "" << tab << QStringList{notNumeric};
        // "-5" passes the check, so the sign is ignored and the value counts as 5.
        QTest::newRow("-5 counts as 5") << "-5" << tab << QStringList{};
        QTest::newRow("1 and 65000 are the ends") << "65000" << tab << QStringList{};
        // A fraction passes the numeric test but fails the range check.
        QTest::newRow("0.5 is below 1") << "0.5" << tab << QStringList{range};
        QTest::newRow("65001") << "65001" << tab << QStringList{range};
        // A value too large for 32 bits is reported as out of range, not as non-numeric.
        QTest::newRow("beyond a 32-bit number") << "99999999999" << tab << QStringList{range};
        QTest::newRow("the window losing activation is no focus loss")
            << "abc" << int(Qt::ActiveWindowFocusReason) << QStringList{};
    }

    void addressWarning()
    {
        QFETCH(QString, text);
        QFETCH(int, reason);
        QFETCH(QStringList, messages);
        RIG(rig);
        frmCorvista &w = rig.openWindow();
        w.txtNewADDR->setText(text);
        // Sending the event directly, instead of moving focus, lets the row choose the focus
        // reason.
        QFocusEvent lost(QEvent::FocusOut, Qt::FocusReason(reason));
        QCoreApplication::sendEvent(w.txtNewADDR, &lost);
        COMPARE_TEXTS(rig.dialogs().messageTexts(), messages);
        // The warning never edits the field; the user's text stays as typed.
        QCOMPARE(w.txtNewADDR->text(), text);
        if (!messages.isEmpty())
            QVERIFY(rig.dialogs().messages()[0].title.startsWith(QLatin1String("Invalid ADDR")));
    }

    // ---- the picture window ----

    void pictureOpensModelessAndClosesWithMainWindow()
    {
        RIG(rig);
        frmCorvista &w = rig.openWindow();
        // The picture opens without a port or a radio; only the window matters here.
        w.cmdRptHelp1->click();
        QVERIFY(frmSimpleRptrSetup::exists());
        auto *picture = frmSimpleRptrSetup::load(&w);
        QVERIFY(picture->isVisible());
        QVERIFY(!picture->isModal());
        QCOMPARE(picture->windowTitle(), QStringLiteral("Store-and-Forward Repeater Setup"));
        w.cmdRptHelp2->click();
        // A second help button reuses the open picture instead of opening another one.
        QCOMPARE(frmSimpleRptrSetup::load(&w), picture);
        picture->grab().save(QStringLiteral("/tmp/frmSimpleRptrSetup.png"));
        // Closing the main window must also take the modeless picture with it.
        w.Form_QueryUnload();
        QVERIFY(!frmSimpleRptrSetup::exists());
    }

    void xmapHelpShowsPictureLeftOfDialog()
    {
        TestEnv env(0.02);
        MockCommControl port;
        port.setPortOpen(true);
        QWidget owner;
        Exchange::PromptLedger ledger(port);
        frmSimpleXMAP dialog(ledger, &owner);
        dialog.show();
        // Placing the dialog well to the right leaves room for the picture on its left.
        dialog.move(900, 200);
        dialog.chkXADDR[0]->click();
        dialog.chkXADDR[3]->click();
        dialog.grab().save(QStringLiteral("/tmp/frmSimpleXMAP.png"));
        int pictureRight = 0;
        bool modal = false;
        // The help click blocks while the picture is modal. This zero-delay timer runs inside that
        // wait, measures the picture and rejects it so the click can return.
        QTimer::singleShot(0, &dialog, [&] {
            auto *picture = frmSimpleRptrSetup::load(&owner);
            pictureRight = picture->x() + picture->frameGeometry().width();
            modal = picture->isModal();
            picture->reject();
        });
        dialog.cmdHelp->click();
        QVERIFY(modal);
        // 120 twips to the left of the dialog, give or take the window frame's width.
        QVERIFY(pictureRight <= dialog.x() - 4);
        QVERIFY(pictureRight >= dialog.x() - 12);
        // Unloading clears the shared picture so it cannot leak into the next test.
        frmSimpleRptrSetup::unload();
    }
};

// Generates main() and runs every private slot, each _data slot feeding the test of the same name.
QTEST_MAIN(TestQuickSetup)
#include "tst_quicksetup.moc"
