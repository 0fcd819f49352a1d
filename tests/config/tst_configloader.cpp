// Programming a radio from a configuration file against the simulated radio, which answers in the
// program's time: which lines reach the radio and in what order, the pauses, the unit number
// question, the check that a file is a configuration file, and a radio that stops answering.
#include "app/frmCorvista.h"
#include "common/Module1.h"
#include "common/SharedState.h"
#include "link/TerminalPane.h"
#include "platform/Clock.h"
#include "support/QuietConnect.h"
#include "support/LatencyRows.h"
#include "support/RadioRig.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// The question shown when a chosen file lacks the firmware header line. The Yes or No queued in
// the scripted dialogs decides whether the load goes on. It is compared verbatim, CRLFs included.
const QString NotAConfigFile = QStringLiteral("The file does not appear to be a saved configuration file\r\n"
                                              "that was created with this Wavecrest Configuration utility.\r\n\r\n"
                                              "Do you want to send it to the radio anyway ?");
// The one message expected when the radio stops answering partway through a send.
const QString TimedOut = QStringLiteral("Radio Communication Error.\r\n\r\nPlease Reconnect.\r\n\r\n"
                                        "If there is still a problem, please check all cabling and the power supply.");

// Each line is written as Latin-1 followed by lineEnd, the last line included, so a non-empty file
// always ends with a line end and an empty list gives an empty file. The "\n" rows use this to
// test LF-only files.
void writeLines(const QString &path, const QStringList &lines, const char *lineEnd = "\r\n")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    for (const QString &line : lines)
        f.write(line.toLatin1() + lineEnd);
}

// Eight lines: three # header lines, the firmware line among them, which marks the file as a saved
// configuration. Then two empty lines, which the sender treats as pauses, then three commands.
QStringList savedConfiguration()
{
    return {"#Created by Karvel Wavecrest Configuration Software Version 3.0.1", "#On 01/02/2024",
            "#With Firmware Version:  17-2851A01 3.2.0  01Jan2024", "", "", "UNIT 12345", "ADDR 1001", "XADDR 3"};
}

// Written as NewRadio.txt in the tests that want one. Its two commands are expected to go out
// ahead of the chosen file's.
const QStringList Baseline{"#baseline", "XPRI 2", "CTS 7"};

// Builds the expected refusal text: the path with native separators, a blank line, then the reason
// the row gives.
QString cannotBeRead(const QString &path, const QString &why)
{
    return QStringLiteral("The file could not be read:\r\n") + QDir::toNativeSeparators(path)
        + QStringLiteral("\r\n\r\n") + why;
}

// Everything the radio heard; the connect's lines were emptied before the test began.
QStringList heard(FakeRadio &radio)
{
    return radio.lines();
}

// The default text of every input box shown, in order, so a test can see what each repeated unit
// question offered.
QStringList inputDefaults(const ScriptedDialogs &d)
{
    QStringList out;
    for (const auto &s : d.shown)
        if (s.kind == QLatin1String("input"))
            out << s.defaultText;
    return out;
}

} // namespace

class TestConfigLoader : public QObject
{
    Q_OBJECT
private slots:
    void loadChecksTheFile_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QString>("refusal");   // why the file is refused, in the message that names it
        QTest::addColumn<QStringList>("configLines");
        // Both the saved and the plain lists are used as written and as the lines expected to be
        // loaded.
        const QStringList saved = savedConfiguration();
        const QStringList plain{"ADDR 1001", "XADDR 3"};
        QTest::newRow("saved configuration loads without a question")
            << saved << QByteArray("\r\n") << int(Msg::Yes) << true << false << QString() << saved;
        // The firmware line is recognised in lower case too. The queued No is never used, because
        // asked is false.
        QTest::newRow("firmware line found in any case")
            << QStringList{"#with firmware version: x", "ADDR 1"} << QByteArray("\r\n") << int(Msg::No) << true
            << false << QString() << QStringList{"#with firmware version: x", "ADDR 1"};
        QTest::newRow("unrecognised file answered Yes")
            << plain << QByteArray("\r\n") << int(Msg::Yes) << true << true << QString() << plain;
        // The load returns false, yet ConfigLines already hold the file's lines and no longer hold
        // EARLIER.
        QTest::newRow("unrecognised file answered No still holds its lines")
            << plain << QByteArray("\r\n") << int(Msg::No) << false << true << QString() << plain;
        QTest::newRow("LF line ends read as lines") << saved << QByteArray("\n") << int(Msg::Yes) << true << false
                                                    << QString() << saved;
        // Padded with "CTS 1" up to exactly 101 lines, the most a configuration may hold. Adding
        // "CTS 2" in the next row makes 102, which is refused with a count in the message.
        QStringList full = saved;
        while (full.size() < 101)
            full << "CTS 1";
        QTest::newRow("101 lines load") << full << QByteArray("\r\n") << int(Msg::Yes) << true << false << QString()
                                        << full;
        QTest::newRow("102 lines are refused, saying so")
            << (full + QStringList{"CTS 2"}) << QByteArray("\r\n") << int(Msg::Yes) << false << false
            << "It holds 102 lines; a configuration has at most 101." << QStringList{};
        // A refused file, whether too long or empty, leaves ConfigLines empty rather than keeping
        // EARLIER.
        QTest::newRow("empty file is refused, saying so") << QStringList{} << QByteArray("\r\n") << int(Msg::Yes)
                                                          << false << false << "It holds no line." << QStringList{};
    }

    void loadChecksTheFile()
    {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, lineEnd);
        QFETCH(int, answer);
        QFETCH(bool, loaded);
        QFETCH(bool, asked);
        QFETCH(QString, refusal);
        QFETCH(QStringList, configLines);
        RIG(rig);
        frmCorvista &w = rig.openWindow();
        writeLines(rig.env().path("chosen.txt"), lines, lineEnd.constData());
        // Seeding EARLIER lets each row show whether the load replaced the lines, emptied them or
        // kept them.
        shared().ConfigLines = QStringList{"EARLIER"};
        rig.dialogs().answerMsgBox(answer);
        QString name = rig.env().path("chosen.txt");
        // The name is passed by reference. The check at the end of the test shows that a
        // non-baseline load leaves it as given.
        QCOMPARE(w.LoadConfigurationFile(name, false), loaded);
        QStringList messages;
        if (asked)
            messages << NotAConfigFile;
        if (!refusal.isEmpty())
            messages << cannotBeRead(name, refusal);
        COMPARE_TEXTS(rig.dialogs().messageTexts(), messages);
        // Only the first message's title is checked: "File Error" for the question and "File I/O
        // Error" for a refusal.
        if (!messages.isEmpty())
            QCOMPARE(rig.dialogs().messages().first().title, asked ? QStringLiteral("File Error") : "File I/O Error");
        COMPARE_TEXTS(shared().ConfigLines, configLines);
        QCOMPARE(name, rig.env().path("chosen.txt"));
    }

    void loadOfMissingFileKeepsTheLines()
    {
        RIG(rig);
        frmCorvista &w = rig.openWindow();
        shared().ConfigLines = QStringList{"EARLIER"};
        QString name = rig.env().path("missing.txt");
        QVERIFY(!w.LoadConfigurationFile(name, false));
        QString baseline;
        // In baseline mode an empty name is filled in with the NewRadio.txt path even when that
        // file is missing. A failed load of a missing file keeps EARLIER.
        QVERIFY(!w.LoadConfigurationFile(baseline, true));
        COMPARE_TEXTS(shared().ConfigLines, QStringList{"EARLIER"});
        QCOMPARE(baseline, rig.env().path("NewRadio.txt"));
    }

    void newRadioFileIsNeverQuestioned()
    {
        RIG(rig);
        frmCorvista &w = rig.openWindow();
        writeLines(rig.env().path("NewRadio.txt"), Baseline);
        // With the baseline flag set, the given name is replaced by the NewRadio.txt path. The
        // file is loaded without any dialog even though it has no firmware line.
        QString name = QStringLiteral("ignored.txt");
        QVERIFY(w.LoadConfigurationFile(name, true));
        QCOMPARE(name, rig.env().path("NewRadio.txt"));
        COMPARE_TEXTS(shared().ConfigLines, Baseline);
        QVERIFY(rig.dialogs().shown.isEmpty());
    }

    void sendSkipsCommentsAndPausesAtEmptyLines()
    {
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        // The # line is skipped and each empty line is a pause, so two commands go out with two
        // pauses between them.
        shared().ConfigLines = {"#comment", "ADDR 1001", "", "", "XADDR 3"};
        // Set as a caller would set it before sending. The sender is expected to leave it set when
        // it finishes normally.
        shared().IgnoreCommEvents = true;
        // The pane starts as the restore run leaves it. The sender adds one dot per command sent,
        // so two commands turn "RESTORING." into "RESTORING...".
        w.txtTerm->setText(QStringLiteral("\r\n\r\n\r\n\r\n\r\nRESTORING."));
        const qint64 t0 = Clock::nowMs();
        w.SendConfigurationLines(false);
        const qint64 took = Clock::nowMs() - t0;
        QVERIFY(rig.settle());
        // Each command ends with a bare CR, and neither the comment nor the empty lines reach the
        // radio.
        QCOMPARE(rig.radio().received(), QByteArray("ADDR 1001\rXADDR 3\r"));
        QCOMPARE(rig.radio().config().addr, QStringLiteral("1001"));
        QCOMPARE(rig.radio().config().xaddr, QStringLiteral("3"));
        // Two empty lines: two seconds of pause, and a first read 100 ms after each line.
        QVERIFY2(took >= 2200 && took < 22000, qPrintable(QString::number(took)));
        QCOMPARE(w.txtTerm->text(), QStringLiteral("\r\n\r\n\r\n\r\n\r\nRESTORING..."));
        QCOMPARE(w.panelStatus->text(), QStringLiteral("XADDR 3"));
        // The last line sent stays until something else writes the panel.
        Clock::pumpFor(2500);
        QCOMPARE(w.panelStatus->text(), QStringLiteral("XADDR 3"));
        // The finished sender leaves the flag to its caller.
        QVERIFY(shared().IgnoreCommEvents);
        QVERIFY(!w.ConfigSendAborted);
        QVERIFY(rig.dialogs().shown.isEmpty());
    }

    void unitQuestion_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QStringList>("defaults");
        QTest::addColumn<QStringList>("messages");
        // Columns: the unit line in the file, the input answers queued in order (an empty answer
        // acts as Cancel), the line finally sent, the default offered by each input box, and the
        // messages shown. Repeated questions offer the last answer with any leading UNIT removed:
        // "UNIT abc" is offered again as "abc".
        QTest::newRow("a number gives UNIT and the number")
            << "UNIT 4321" << QStringList{"12345"} << "UNIT 12345" << QStringList{"UNIT 4321"}
            << QStringList{"New Unit: UNIT 12345"};
        QTest::newRow("UNIT typed in front is taken off")
            << "UNIT 4321" << QStringList{"UNIT 23456"} << "UNIT 23456" << QStringList{"UNIT 4321"}
            << QStringList{"New Unit: UNIT 23456"};
        QTest::newRow("unit in lower case is taken off")
            << "UNIT 4321" << QStringList{" unit 34567 "} << "UNIT 34567" << QStringList{"UNIT 4321"}
            << QStringList{"New Unit: UNIT 34567"};
        QTest::newRow("Cancel sends the line unchanged")
            << "UNIT 4321" << QStringList{""} << "UNIT 4321" << QStringList{"UNIT 4321"} << QStringList{};
        QTest::newRow("9999 asks again, offering what was typed")
            << "UNIT 4321" << QStringList{"9999", ""} << "UNIT 4321" << QStringList{"UNIT 4321", "9999"}
            << QStringList{};
        // 65001 is out of range and asked again, offering 65001. 65000 is then accepted and sent
        // as "UNIT 65000".
        QTest::newRow("65001 asks again") << "UNIT 4321" << QStringList{"65001", "65000"} << "UNIT 65000"
                                          << QStringList{"UNIT 4321", "65001"}
                                          << QStringList{"New Unit: UNIT 65000"};
        QTest::newRow("too many digits for a number ask again")
            << "UNIT 4321" << QStringList{"99999999999", "99999999999999999999", ""} << "UNIT 4321"
            << QStringList{"UNIT 4321", "99999999999", "99999999999999999999"} << QStringList{};
        // An answer holding a CR or CRLF is refused with the control-character message. It is
        // asked again offering the original line rather than the refused text, and nothing of it
        // is sent.
        QTest::newRow("a line end in the answer is refused and asked again")
            << "UNIT 4321" << QStringList{"12345\r\npwr 21", "12345\r", "23456"} << "UNIT 23456"
            << QStringList{"UNIT 4321", "UNIT 4321", "UNIT 4321"}
            << QStringList{ControlCharacterMessage(), ControlCharacterMessage(), "New Unit: UNIT 23456"};
        QTest::newRow("letters ask again") << "UNIT 4321" << QStringList{"UNIT abc", "10000"} << "UNIT 10000"
                                           << QStringList{"UNIT 4321", "abc"} << QStringList{"New Unit: UNIT 10000"};
        QTest::newRow("blanks only ask again") << "UNIT 4321" << QStringList{"   ", ""} << "UNIT 4321"
                                               << QStringList{"UNIT 4321", ""} << QStringList{};
        QTest::newRow("a number that is not a whole number asks again")
            << "UNIT 4321" << QStringList{"12345.0", ""} << "UNIT 4321" << QStringList{"UNIT 4321", "12345.0"}
            << QStringList{};
        // Any line containing "unit" triggers the question, not only a UNIT command.
        QTest::newRow("an owner text holding unit is offered too; Cancel sends it unchanged")
            << "OWN PUMP UNIT 7" << QStringList{""} << "OWN PUMP UNIT 7" << QStringList{"OWN PUMP UNIT 7"}
            << QStringList{};
    }

    void unitQuestion()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, answers);
        QFETCH(QString, sent);
        QFETCH(QStringList, defaults);
        QFETCH(QStringList, messages);
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        for (const QString &a : answers)
            rig.dialogs().answerInput(a);
        shared().ConfigLines = {entry, "ADDR 1001"};
        shared().IgnoreCommEvents = true;
        // true turns on the unit question. The accepted answer both goes to the radio and is
        // written back into the first ConfigLines entry.
        w.SendConfigurationLines(true);
        COMPARE_TEXTS(heard(rig.radio()), (QStringList{sent, "ADDR 1001"}));
        QCOMPARE(shared().ConfigLines.first(), sent);
        COMPARE_TEXTS(inputDefaults(rig.dialogs()), defaults);
        // The first dialog shown is the unit question itself, titled "Check UNIT number.".
        QCOMPARE(rig.dialogs().shown.first().title, QStringLiteral("Check UNIT number."));
        QVERIFY(rig.dialogs().shown.first().text.contains(
            QLatin1String("the entry MUST be a five digit number in the range above.")));
        COMPARE_TEXTS(rig.dialogs().messageTexts(), messages);
    }

    void withoutTheUnitPromptNothingIsAsked()
    {
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        shared().ConfigLines = {"UNIT 4321"};
        shared().IgnoreCommEvents = true;
        w.SendConfigurationLines(false);
        COMPARE_TEXTS(heard(rig.radio()), QStringList{"UNIT 4321"});
        QVERIFY(rig.dialogs().shown.isEmpty());
    }

    void silentRadioStopsTheSenderAfterTwoSeconds()
    {
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        // The simulated radio stops answering once it receives this line, so the sender must give
        // up on the first command.
        rig.radio().config().hangsAt = QStringLiteral("ADDR 1001");
        shared().ConfigLines = {"ADDR 1001", "XADDR 3", "CTS 5"};
        shared().IgnoreCommEvents = true;
        const qint64 t0 = Clock::nowMs();
        w.SendConfigurationLines(false);
        const qint64 took = Clock::nowMs() - t0;
        // The time-out timer may fire up to 5 % early.
        QVERIFY2(took >= 1850 && took < 20000, qPrintable(QString::number(took)));
        // The pump lets the time-out message and the state changes queued with it arrive before
        // the checks.
        Clock::pumpFor(100);
        COMPARE_TEXTS(heard(rig.radio()), QStringList{"ADDR 1001"});
        COMPARE_TEXTS(rig.dialogs().messageTexts(), QStringList{TimedOut});
        QVERIFY(w.ConfigSendAborted);
        // After a time-out the sender clears IgnoreCommEvents itself, unlike a normal finish. It
        // clears PortTimedOut, requests a refresh and disables the program button.
        QVERIFY(!shared().IgnoreCommEvents);
        QVERIFY(!shared().PortTimedOut);
        QVERIFY(shared().RefreshRequested);
        QVERIFY(!w.cmdProgramFromFile->isEnabled());
    }

    void programFromFile_data()
    {
        QTest::addColumn<bool>("withBaseline");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("questions");
        const QStringList saved = savedConfiguration();
        const QStringList plain{"ADDR 1001", "XADDR 3"};
        // Baseline commands go first, then the file's commands. The last column counts the message
        // boxes shown.
        QTest::newRow("NewRadio.txt first, then the file")
            << true << saved << QList<int>{} << QStringList{"XPRI 2", "CTS 7", "UNIT 12345", "ADDR 1001", "XADDR 3"}
            << 0;
        QTest::newRow("without NewRadio.txt the file goes once")
            << false << saved << QList<int>{} << QStringList{"UNIT 12345", "ADDR 1001", "XADDR 3"} << 0;
        QTest::newRow("unrecognised file answered No sends nothing")
            << true << plain << QList<int>{Msg::No} << QStringList{} << 1;
        // A second answer is queued so that a second question, if one came, would get No. The row
        // expects exactly one.
        QTest::newRow("unrecognised file answered Yes is asked about once")
            << true << plain << QList<int>{Msg::Yes, Msg::No} << QStringList{"XPRI 2", "CTS 7", "ADDR 1001", "XADDR 3"}
            << 1;
        // Without a leading # these are not comments: they are sent as commands. Because the file
        // has no recognised header either, no question is queued or asked here.
        QTest::newRow("header lines without # are sent like any other")
            << false << QStringList{"With Firmware Version: 3.2.0", "ADDR 1001"} << QList<int>{}
            << QStringList{"With Firmware Version: 3.2.0", "ADDR 1001"} << 0;
    }

    void programFromFile()
    {
        QFETCH(bool, withBaseline);
        QFETCH(QStringList, file);
        QFETCH(QList<int>, answers);
        QFETCH(QStringList, sent);
        QFETCH(int, questions);
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        if (withBaseline)
            writeLines(rig.env().path("NewRadio.txt"), Baseline);
        writeLines(rig.env().path("chosen.txt"), file);
        rig.dialogs().answerOpen(rig.env().path("chosen.txt"));
        for (int a : answers)
            rig.dialogs().answerMsgBox(a);
        QVERIFY(w.cmdProgramFromFile->isEnabled());
        w.cmdProgramFromFile->click();
        COMPARE_TEXTS(heard(rig.radio()), sent);
        QCOMPARE(rig.dialogs().messages().size(), questions);
        // The first dialog is the open-file dialog. Its defaultText carries the filter in the
        // "description|pattern|..." form.
        QCOMPARE(rig.dialogs().shown.first().title, QStringLiteral("Radio Configuration Restore"));
        QCOMPARE(rig.dialogs().shown.first().defaultText, QStringLiteral("TEXT Files (*.txt)|*.txt|All Files (*.*)|*.*"));
        QVERIFY(!shared().IgnoreCommEvents);
        QVERIFY(w.frQuick->isEnabled());
        if (!sent.isEmpty()) {
            // Five CRLFs, "RESTORING.", then one dot per line sent. With five lines sent the pane
            // ends in "RESTORING......".
            QCOMPARE(w.txtTerm->text(), QStringLiteral("\r\n").repeated(5) + QStringLiteral("RESTORING.")
                                            + QString(sent.size(), QLatin1Char('.')));
            QVERIFY(shared().RefreshRequested);
        }
    }

    // PROGRAM RADIO FROM FILE against a radio that answers late: every line waits for its own
    // prompt, so the same lines go out and the radio ends the same; past the port time-out the
    // sending stops with one message.
    void programFromFileHoldsAtAnyLatency_data()
    {
        LatencyRows::addColumns();
        // Each row supplies a FakeRadio::Latency and a giveUp flag, read back by QFETCH in the
        // test below.
        LatencyRows::add([](const QString &name) -> QTestData & { return QTest::newRow(qPrintable(name)); },
                         QStringLiteral("ADDR 1001"), 18);
    }

    void programFromFileHoldsAtAnyLatency()
    {
        QFETCH(FakeRadio::Latency, latency);
        QFETCH(bool, giveUp);
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        writeLines(rig.env().path("NewRadio.txt"), Baseline);
        writeLines(rig.env().path("chosen.txt"), savedConfiguration());
        rig.dialogs().answerOpen(rig.env().path("chosen.txt"));
        // The saved file holds UNIT 12345, so the unit question is answered with 23456 to see the
        // answer reach the radio.
        rig.dialogs().answerInput(QStringLiteral("23456"));
        rig.radio().setLatency(latency);
        w.cmdProgramFromFile->click();
        // 3 s of events let a late radio's last replies, and any time-out message, come in before
        // checking.
        Clock::pumpFor(3000);
        QVERIFY(rig.settle());
        const QStringList messages = rig.dialogs().messageTexts();
        // A give-up row that did show messages must show exactly the unit notice and the time-out.
        // A give-up row with no messages falls through to the full checks, as if it had finished.
        if (giveUp && !messages.isEmpty()) {
            QCOMPARE(messages.size(), 2);   // the new unit's notice, then the time-out
            QVERIFY(messages[1].startsWith(QStringLiteral("Radio Communication Error.")));
            return;
        }
        COMPARE_TEXTS(messages, QStringList{"New Unit: UNIT 23456"});
        COMPARE_TEXTS(heard(rig.radio()), (QStringList{"XPRI 2", "CTS 7", "UNIT 23456", "ADDR 1001", "XADDR 3"}));
        const FakeRadio::Config &now = rig.radio().config();
        // The fields are joined into one string so that a mismatch shows every field in a single
        // comparison.
        QCOMPARE(now.unit + u' ' + now.addr + u' ' + now.xaddr + u' ' + now.xpri + u' ' + now.cts,
                 QStringLiteral("23456 1001 3 2 7"));
        QVERIFY(!shared().IgnoreCommEvents);
    }

    // A radio that answers every line at once still leaves the window its events: the timers
    // tick (and the window paints) while a long file goes out.
    void windowEventsRunWhileTheLinesGoOut()
    {
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        QStringList commands;
        for (int i = 0; i < 30; ++i)
            commands << QStringLiteral("CTS %1").arg(i);
        // The first three lines of savedConfiguration include the firmware line, so no question
        // interrupts the 30 commands.
        writeLines(rig.env().path("chosen.txt"), savedConfiguration().mid(0, 3) + commands);
        rig.dialogs().answerOpen(rig.env().path("chosen.txt"));
        int ticks = 0;
        QTimer counter;
        connect(&counter, &QTimer::timeout, this, [&ticks] { ++ticks; });
        // A 2 ms timer counts event-loop turns during the click. At least 30 ticks means events
        // ran, on average, at least once per command sent.
        Clock::startTimer(counter, 2);
        w.cmdProgramFromFile->click();
        counter.stop();
        QVERIFY2(ticks >= 30, qPrintable(QStringLiteral("%1 ticks").arg(ticks)));
        COMPARE_TEXTS(heard(rig.radio()), commands);
        QVERIFY(rig.dialogs().messages().isEmpty());
    }

    void cancelledOpenDialogSendsNothing()
    {
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        writeLines(rig.env().path("NewRadio.txt"), Baseline);
        w.cmdProgramFromFile_Click();
        QVERIFY(rig.settle());
        QVERIFY(rig.radio().lines().isEmpty());
        QVERIFY(!shared().RefreshRequested);
    }

    // A baseline that is there but cannot be loaded: sending the rest without it would leave a
    // radio half old and half new, so nothing at all is sent, and the user reads why.
    void unloadableBaselineStopsTheRun_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<int>("baselineLines");
        QTest::addColumn<QString>("refusal");
        const QString tooLong = QStringLiteral("It holds 150 lines; a configuration has at most 101.");
        QTest::newRow("150 lines: PROGRAM RADIO FROM FILE sends nothing") << "file" << 150 << tooLong;
        QTest::newRow("150 lines: a preset sends nothing") << "preset" << 150 << tooLong;
        QTest::newRow("150 lines: quick setup sends nothing") << "quick" << 150 << tooLong;
        QTest::newRow("empty: quick setup sends nothing") << "quick" << 0 << "It holds no line.";
    }

    void unloadableBaselineStopsTheRun()
    {
        QFETCH(QString, run);
        QFETCH(int, baselineLines);
        QFETCH(QString, refusal);
        RIG(rig, writableRadio());
        QStringList baseline;
        // The baseline is "CTS 0" to "CTS 9" repeated. 150 lines is over the 101-line limit, and 0
        // lines gives an empty file.
        for (int i = 0; i < baselineLines; ++i)
            baseline << QStringLiteral("CTS %1").arg(i % 10);
        writeLines(rig.env().path("NewRadio.txt"), baseline);
        QVERIFY(QDir().mkpath(rig.env().path("Presets")));
        // The preset run loads this file. Its lines, like chosen.txt's, must not go out once the
        // baseline is refused.
        writeLines(rig.env().path("Presets/Preset1.txt"),
                   QStringList{"#PresetFile1", "#Name:Pump station", "#PresetCaption:Pump"} + savedConfiguration());
        writeLines(rig.env().path("chosen.txt"), savedConfiguration());
        frmCorvista &w = connectQuietly(rig);
        if (run == QLatin1String("file")) {
            rig.dialogs().answerOpen(rig.env().path("chosen.txt"));
            w.cmdProgramFromFile->click();
        } else if (run == QLatin1String("preset")) {
            rig.dialogs().answerMsgBox(Msg::Yes);
            w.cmdPre_MouseUp(0, 1);
        } else {
            rig.dialogs().answerMsgBox(Msg::Yes);
            w.cmdMaster->click();
        }
        QVERIFY(rig.settle());
        COMPARE_TEXTS(heard(rig.radio()), QStringList{});
        QStringList messages = rig.dialogs().messageTexts();
        // The preset and quick-setup runs first ask their own Yes/No question, which is removed so
        // only the refusal is compared.
        if (run != QLatin1String("file"))
            messages.removeFirst();   // the run's own question
        COMPARE_TEXTS(messages, QStringList{cannotBeRead(rig.env().path("NewRadio.txt"), refusal)});
        QVERIFY(!shared().IgnoreCommEvents);
        QVERIFY(w.frQuick->isEnabled());
        // A refresh is requested even though nothing was sent.
        QVERIFY(shared().RefreshRequested);
    }

    void radioSilentDuringTheBaselineGetsNothingMore()
    {
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        // The radio goes silent at the first baseline command, so the chosen file's lines must
        // never follow.
        rig.radio().config().hangsAt = QStringLiteral("XPRI 2");
        writeLines(rig.env().path("NewRadio.txt"), Baseline);
        writeLines(rig.env().path("chosen.txt"), savedConfiguration());
        rig.dialogs().answerOpen(rig.env().path("chosen.txt"));
        w.RestoreConfiguration();
        Clock::pumpFor(100);
        COMPARE_TEXTS(heard(rig.radio()), QStringList{"XPRI 2"});
        COMPARE_TEXTS(rig.dialogs().messageTexts(), QStringList{TimedOut});
        QVERIFY(!shared().IgnoreCommEvents);
        QVERIFY(w.frQuick->isEnabled());
    }

    // A file the report writer saved goes back into a radio line for line: every line is one the
    // radio takes, and the radio ends with the settings the file was saved from.
    void savedFileProgramsTheRadioBack()
    {
        FakeRadio::Config saved = writableRadio();
        saved.unit = QStringLiteral("23456");
        saved.own = QStringLiteral("PUMP STATION");
        saved.pwr = QStringLiteral("25");
        saved.baud = QStringLiteral("19200 8N1");
        saved.amask = QStringLiteral("0000 FFFF");
        saved.asense = QStringLiteral("LO");
        saved.addr = QStringLiteral("2001");
        saved.csaddr = QStringLiteral("2002");
        saved.skip = QStringLiteral("3,5");
        saved.xmap = QStringLiteral("0000000F");
        saved.dlinkOn = true;
        RIG(rig, saved);
        frmCorvista &w = connectQuietly(rig);
        // The NewRadio.txt from the source tree is used, so the restore runs with the program's
        // own baseline ahead of the saved file.
        QVERIFY(QFile::copy(QFINDTESTDATA("../../src/config/NewRadio.txt"), rig.env().path("NewRadio.txt")));
        w.SaveConfigurationReport(rig.env().path("saved.txt"), false);
        QVERIFY(shared().ReportWritten);

        // The radio is put back to writableRadio's values, so every checked field can only match
        // saved if the restore sets it.
        rig.radio().config() = writableRadio();
        Clock::pumpFor(100);
        QVERIFY(rig.settle());
        // The log is emptied so that lines() holds only what the restore sends.
        rig.radio().clearLog();
        QByteArray answers;
        // Every reply the radio transmits is collected, so the refusal words can be searched for
        // once the restore has settled.
        connect(&rig.radio(), &FakeRadio::transmit, this, [&answers](const QByteArray &b) { answers += b; });
        rig.dialogs().answerOpen(rig.env().path("saved.txt"));
        w.RestoreConfiguration();

        QVERIFY(rig.settle());
        QVERIFY(!rig.radio().lines().isEmpty());
        for (const char *refusal : {"UNRECOGNISED", "INVALID", "DENIED"})
            QVERIFY2(!answers.contains(refusal), answers.constData());
        const FakeRadio::Config &now = rig.radio().config();
        // Each listed field is compared through a pointer to member, so a mismatch names the field
        // that differs.
        for (auto field : {&FakeRadio::Config::unit, &FakeRadio::Config::own, &FakeRadio::Config::pwr,
                           &FakeRadio::Config::baud, &FakeRadio::Config::amask, &FakeRadio::Config::asense,
                           &FakeRadio::Config::addr, &FakeRadio::Config::csaddr, &FakeRadio::Config::skip,
                           &FakeRadio::Config::xmap})
            QCOMPARE(now.*field, saved.*field);
        QCOMPARE(now.dlinkOn, true);
    }
};

QTEST_MAIN(TestConfigLoader)
#include "tst_configloader.moc"
