// The main timer tick and the read-out of every setting, against the simulated radio; and the
// reply cut on its own.
#include "app/frmCorvista.h"
#include "common/SharedState.h"
#include "link/TerminalPane.h"
#include "platform/Clock.h"
#include "settings/ReplyCut.h"
#include "support/RadioRig.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Registered so Latency values can fill a QTest data column.
Q_DECLARE_METATYPE(FakeRadio::Latency)

namespace {
// A simulated radio with its defaults, except for the firmware version and the mode.
FakeRadio::Config radioAt(const QString &version, const QString &mode)
{
    FakeRadio::Config c;
    c.version = version;
    c.mode = mode;
    return c;
}

// Connects and runs one read-out; returns the queries the radio received during it.
QStringList readOut(RadioRig &rig)
{
    // Connects only if the port is closed, then settles and clears the log, so the returned lines
    // hold nothing from the connect; setting RefreshRequested and calling the tick handler
    // directly starts the read-out without waiting for the timer.
    frmCorvista &w = rig.window();
    if (!w.MSComm1->portOpen())
        w.ConnectRadio();
    Clock::pumpFor(100);
    rig.settle();
    rig.radio().clearLog();
    shared().RefreshRequested = true;
    w.Timer1_Timer();
    Clock::pumpFor(50);
    rig.settle();
    return rig.radio().lines();
}

// The box's own state, whatever the page around it (the pages are disabled in the Tasks view).
bool enabled(QWidget *box)
{
    // Qt sets WA_ForceDisabled only when the widget itself is disabled, whereas isEnabled() also
    // turns false when a parent page is disabled.
    return !box->testAttribute(Qt::WA_ForceDisabled);
}

QString box(RadioRig &rig, const char *name)
{
    return rig.window().Pages.box(QString::fromLatin1(name))->text();
}

// What the settings pages show: every box's text and whether it takes a click, and the RSSI button.
QStringList pageView(frmCorvista &w)
{
    // Boxes follow the catalogue's order and boxes the pages lack are skipped; each entry reads
    // like "Mode=MODE M", with " (disabled)" added when the box itself is disabled, so two views
    // compare line by line.
    QStringList view;
    for (const RadioSetting &row : RadioSettingCatalogue())
        if (QWidget *b = w.Pages.box(row.box))
            view << row.box + QLatin1Char('=') + w.Pages.box(row.box)->text() + (enabled(b) ? "" : " (disabled)");
    view << QStringLiteral("RSSI button enabled: %1").arg(w.ButtonRSSI->isEnabled());
    return view;
}

// The exact order of queries a 3.2.0 master read-out sends, starting with a bare CR; between
// "deco" and "eeco" the probe writes the owner name just read back to the radio, and xmin and xmax
// are absent.
const QStringList AllQueries320 = {
    "", "ser", "unit", "srev", "own", "deco", "own WAVECREST SS", "eeco", "owm", "temp", "alrm", "mode", "pwr", "baud",
    "port", "device", "amask", "asense", "cts", "ctshold", "rxtot", "rxd", "sleep", "lpmhold", "addr", "csaddr",
    "hoptime", "skip", "lpm", "repeat", "retry", "fec", "buff", "saf", "xaddr", "xpri", "xrssi", "show sync", "dtype",
    "dlink", "rtu"};
} // namespace

class TestReadOut : public QObject
{
    Q_OBJECT
private slots:
    void replyCut_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("rx");
        QTest::addColumn<bool>("setup");
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<QString>("value");
        // ReplyValueRule gives the line after the echoed keyword, up to its line end, once a
        // prompt ends the reply; nullopt keeps the box's text, while an empty value empties it.
        QTest::newRow("the whole reply line, label included") << "unit" << " unit\r\nUNIT 12345\r\n>" << false << true
                                                              << "UNIT 12345";
        QTest::newRow("an empty reply line empties the box") << "temp" << " temp\r\n\r\n>" << false << true << "";
        QTest::newRow("no reply line keeps the box") << "temp" << " temp\r\n>" << false << false << "";
        // The keyword is matched in any case: the echo " MODE" still matches "mode".
        QTest::newRow("keyword found in any case") << "mode" << " MODE\r\nMODE M\r\n>" << false << true << "MODE M";
        // With setup set, the reply is cut at "SETUP>" rather than ">".
        QTest::newRow("setup mode cuts at SETUP>") << "pwr" << " pwr\r\nPWR 30 dBm\r\nSETUP>" << true << true
                                                   << "PWR 30 dBm";
        // Without the echo the cut lands inside the label, giving "2345" instead of "UNIT 12345",
        // so the rule depends on the radio echoing the keyword.
        QTest::newRow("without the echo the label is cut into") << "unit" << " \r\nUNIT 12345\r\n>" << false << true
                                                                << "2345";
        QTest::newRow("no prompt gives nothing") << "unit" << " unit\r\nUNIT 1" << false << false << "";
        // An earlier reply and its prompt are skipped: the cut starts at the echo "owm" and takes
        // the line after it.
        QTest::newRow("a late reply before the echo is passed over")
            << "owm" << " \r\nACCESS DENIED\r\n>\r\n>owm\r\nKARVEL\r\n>" << false << true << "KARVEL";
        // Once the echo is found, a reply with no prompt of its own after it gives nothing, even
        // though an earlier prompt exists.
        QTest::newRow("behind a late reply the answer waits for its own prompt")
            << "owm" << " \r\n>owm\r\nKARV" << false << false << "";
    }

    void replyCut()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, rx);
        QFETCH(bool, setup);
        QFETCH(bool, hasValue);
        QFETCH(QString, value);
        // nullopt and an empty value differ, so has_value() is compared before the text.
        const std::optional<QString> got = ReplyValueRule(keyword, rx, setup);
        QCOMPARE(got.has_value(), hasValue);
        if (hasValue)
            QCOMPARE(*got, value);
    }

    void revisionAndVersionFromSrev_data()
    {
        QTest::addColumn<QString>("rx");
        QTest::addColumn<QString>("rev");
        QTest::addColumn<QString>("version");
        // The revision number is the version line's characters with the dots taken out: "3.2.0"
        // gives "320".
        QTest::newRow("3.2.0") << " srev\r\n17-2851A01\r\n3.2.0  01Jan2024\r\n>" << "320" << "3.2.0";
        QTest::newRow("2.1.0") << " srev\r\n17-2851A01\r\n2.1.0  01Jan2020\r\n>" << "210" << "2.1.0";
        // A letter is kept in the revision, "3A0", but the version text comes back empty for
        // "3.A.0".
        QTest::newRow("a letter is taken as it stands") << " srev\r\n17-2851A01\r\n3.A.0  x\r\n>" << "3A0" << "";
        // A buffer that ends before the version line gives no digits and no version.
        QTest::newRow("a short buffer gives fewer digits") << " srev\r\n17-28" << "" << "";
        QTest::newRow("behind a late reply the digits move with the echo")
            << " \r\n>srev\r\n17-2851A01\r\n3.2.0  01Jan2024\r\n>" << "320" << "3.2.0";
    }

    void revisionAndVersionFromSrev()
    {
        QFETCH(QString, rx);
        QFETCH(QString, rev);
        QFETCH(QString, version);
        // The revision is cut from the raw buffer, the version from the reply value, or from an
        // empty text when ReplyValueRule finds none.
        QCOMPARE(firmwareRevNumberFrom(rx), rev);
        const std::optional<QString> reply = ReplyValueRule(QStringLiteral("srev"), rx, false);
        QCOMPARE(firmwareVersionFromSrev(reply.value_or(QString())), version);
    }

    void master320ReadsEveryRowButXminXmax()
    {
        RIG(rig, radioAt("3.2.0", "M"));
        frmCorvista &w = rig.openWindow();
        const QStringList lines = readOut(rig);
        // A 3.2.0 master answers every query, so the radio hears exactly AllQueries320 in that
        // order.
        QCOMPARE(lines.join(u'|'), AllQueries320.join(u'|'));
        QCOMPARE(shared().FirmwareRevNumber, QStringLiteral("320"));
        QCOMPARE(shared().CurrentFirmwareVersion, QStringLiteral("3.2.0"));
        QCOMPARE(box(rig, "SerialNumber"), QStringLiteral("SN 00123456"));
        QCOMPARE(box(rig, "UnitAddr"), QStringLiteral("UNIT 12345"));
        // A reply spread over several lines keeps its inner CR LF in the box.
        QCOMPARE(box(rig, "SoftwareRev"), QStringLiteral("17-2851A01\r\n3.2.0  01Jan2024"));
        // The owner box shows the name without a label, while UNIT and MODE keep theirs.
        QCOMPARE(box(rig, "OwnerName"), QStringLiteral("WAVECREST SS"));
        QCOMPARE(box(rig, "Mode"), QStringLiteral("MODE M"));
        QCOMPARE(box(rig, "PowerLevel"), QStringLiteral("PWR 30 dBm"));
        QCOMPARE(box(rig, "AlarmMask"), QStringLiteral("MASK: FFFF FFFF"));
        QCOMPARE(box(rig, "SleepMode"), QStringLiteral("SLEEP n/a"));
        QCOMPARE(box(rig, "CSADDR"), QStringLiteral("CSADDR NONE"));
        QCOMPARE(box(rig, "ShowSync"), QStringLiteral("NOT AVAILABLE"));
        QCOMPARE(box(rig, "DLINK"), QStringLiteral("DLINK 19200 (OFF)"));
        QCOMPARE(box(rig, "XMIN"), QStringLiteral("n/a"));
        // On a master RSSI is disabled and Zone Data enabled; SleepMode is disabled while CSADDR,
        // RetryCount, XADDR and SoftRTU stay enabled, XMIN is hidden and XPRI shown.
        QVERIFY(!w.ButtonRSSI->isEnabled());
        QVERIFY(w.ButtonZoneData->isEnabled());
        QVERIFY(!enabled(w.Pages.box("SleepMode")));
        QVERIFY(enabled(w.Pages.box("CSADDR")));
        QVERIFY(enabled(w.Pages.box("RetryCount")));
        QVERIFY(enabled(w.Pages.box("XADDR")));
        QVERIFY(enabled(w.Pages.box("SoftRTU")));
        QVERIFY(!!w.Pages.box("XMIN")->isHidden());
        QVERIFY(!w.Pages.box("XPRI")->isHidden());
        // Not logged in: the probe was refused.
        QVERIFY(w.toolButtons["Login"]->isEnabled());
        QVERIFY(!w.toolButtons["Logout"]->isEnabled());
        // The refused probe still counts as answered, so no check is left pending.
        QVERIFY(!shared().AccessCheckPending);
        // The radio's echo is on again once the read-out ends.
        QVERIFY(rig.radio().echoOn());
    }

    void lateAnswersAreNotTakenForTheNextQuery_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("a master gets every box and the master layout") << "M";
        QTest::newRow("a remote gets every box and the remote layout") << "R";
    }

    // A radio behind a slow adapter answers in 16-byte pieces 300 ms apart, so the answers to the
    // write-access probe and to "eeco" are still coming when the next query goes out. The pages
    // must show what an in-step read-out of the same radio shows.
    void lateAnswersAreNotTakenForTheNextQuery()
    {
        QFETCH(QString, mode);
        RIG(rig, radioAt("3.2.0", mode));
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        Clock::pumpFor(100);
        // The paced view is taken first and the in-step view second on the same rig, so any box
        // that took a late answer meant for an earlier query shows up as a difference.
        rig.radio().setPacedReply(16, 300);
        readOut(rig);
        QVERIFY(rig.settle());
        const QStringList paced = pageView(w);
        // Pacing of 0 and 0 puts the radio back to in-step replies for the reference read-out.
        rig.radio().setPacedReply(0, 0);
        readOut(rig);
        COMPARE_TEXTS(paced, pageView(w));
    }

    void remote210SkipsTheGatedQueries()
    {
        RIG(rig, radioAt("2.1.0", "R"));
        frmCorvista &w = rig.openWindow();
        // At 2.1.0 rxd, lpmhold, csaddr, lpm, xaddr, xmin and xmax are not sent, while xpri,
        // xrssi, dtype, dlink, rtu and repeat are.
        const QStringList lines = readOut(rig);
        for (const char *q : {"rxd", "lpmhold", "csaddr", "lpm", "xaddr", "xmin", "xmax"})
            QVERIFY2(!lines.contains(QLatin1String(q)), q);
        for (const char *q : {"xpri", "xrssi", "dtype", "dlink", "rtu", "repeat"})
            QVERIFY2(lines.contains(QLatin1String(q)), q);
        QCOMPARE(box(rig, "XADDR"), QStringLiteral("NOT AVAILABLE"));
        QCOMPARE(box(rig, "RepeatCount"), QStringLiteral("NOT AVAILABLE"));
        // Rows left unqueried at this version lose both box and label, and the rows below close
        // up.
        for (const char *hidden : {"RXD", "CSADDR", "LPMHOLD", "LPM", "XMIN", "XMAX"}) {
            QVERIFY2(!!w.Pages.box(hidden)->isHidden(), hidden);
            QVERIFY2(!!w.Pages.label(hidden)->isHidden(), hidden);
        }
        // With those rows hidden, HopTime's row top sits at 720 twips.
        QCOMPARE(rowTopTwips(w.Pages, QStringLiteral("HopTime")), 720);
        // On a remote RSSI and SleepMode are enabled and XADDR and RetryCount disabled, the
        // reverse of a master.
        QVERIFY(w.ButtonRSSI->isEnabled());
        QVERIFY(!enabled(w.Pages.box("XADDR")));
        QVERIFY(enabled(w.Pages.box("SleepMode")));
        QVERIFY(!enabled(w.Pages.box("RetryCount")));
    }

    void gatesPassAtTheirExactRevision_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("notSent");
        // Each row pairs queries that must be sent with ones that must not: xpri and dtype start
        // at 2.0.0, where xmin and xmax stop after 1.9.9, rxd and csaddr start at 3.0.0, and lpm
        // and lpmhold at 3.2.0.
        QTest::newRow("2.0.0") << "2.0.0" << QStringList{"xpri", "dtype"} << QStringList{"xmin", "rxd", "csaddr", "lpm"};
        QTest::newRow("1.9.9") << "1.9.9" << QStringList{"xmin", "xmax"} << QStringList{"xpri", "dtype", "rxd"};
        QTest::newRow("3.0.0") << "3.0.0" << QStringList{"rxd", "csaddr"} << QStringList{"lpm", "lpmhold"};
        QTest::newRow("3.2.0") << "3.2.0" << QStringList{"lpm", "lpmhold"} << QStringList{"xmin"};
    }

    void gatesPassAtTheirExactRevision()
    {
        QFETCH(QString, version);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, notSent);
        RIG(rig, radioAt(version, "M"));
        frmCorvista &w = rig.openWindow();
        const QStringList lines = readOut(rig);
        for (const QString &q : sent)
            QVERIFY2(lines.contains(q), qPrintable(q));
        for (const QString &q : notSent)
            QVERIFY2(!lines.contains(q), qPrintable(q));
        // At 2.0.0 the XMAP box is shown and XMIN hidden.
        if (version == QLatin1String("2.0.0")) {
            QVERIFY(!w.Pages.box("XMAP")->isHidden());
            QVERIFY(!!w.Pages.box("XMIN")->isHidden());
        }
    }

    void setupModeCutsAtSetupPrompt()
    {
        FakeRadio::Config c = radioAt("3.2.0", "M");
        RIG(rig, c);
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        // Switching the radio into setup after connecting makes the read-out meet setup prompts:
        // InSetupMode is set, the boxes still fill, and RSSI is enabled even on a master.
        rig.radio().config().stage = FakeRadio::Stage::Setup;
        readOut(rig);
        QVERIFY(shared().InSetupMode);
        QCOMPARE(box(rig, "UnitAddr"), QStringLiteral("UNIT 12345"));
        QCOMPARE(box(rig, "Mode"), QStringLiteral("MODE M"));
        QVERIFY(w.ButtonRSSI->isEnabled());
    }

    void repeaterGetsTheNonMasterLayout()
    {
        // Mode X gets the non-master layout: xaddr is queried and XADDR enabled, the listed master
        // boxes are disabled, and SleepMode and RSSI are enabled.
        RIG(rig, radioAt("3.2.0", "X"));
        frmCorvista &w = rig.openWindow();
        const QStringList lines = readOut(rig);
        QVERIFY(lines.contains(QStringLiteral("xaddr")));
        QVERIFY(enabled(w.Pages.box("XADDR")));
        for (const char *b : {"RetryCount", "RepeatCount", "HopTime", "SkippedZones", "DataBuff", "StoreAndForward",
                              "FEC", "LPM", "CSADDR"})
            QVERIFY2(!enabled(w.Pages.box(b)), b);
        QVERIFY(enabled(w.Pages.box("SleepMode")));
        QVERIFY(w.ButtonRSSI->isEnabled());
    }

    void modeWithATrailingBlankIsNotMaster()
    {
        // The mode is compared exactly: "M " with a trailing blank is shown as read and gets the
        // non-master layout, RetryCount disabled and RSSI enabled.
        RIG(rig, radioAt("3.2.0", "M "));
        frmCorvista &w = rig.openWindow();
        readOut(rig);
        QCOMPARE(box(rig, "Mode"), QStringLiteral("MODE M "));
        QVERIFY(!enabled(w.Pages.box("RetryCount")));
        QVERIFY(w.ButtonRSSI->isEnabled());
    }

    void writeAccessProbeSetsTheLoginButtons_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<FakeRadio::Latency>("latency");
        QTest::addColumn<bool>("known");   // the probe was answered: the buttons follow it, once per connection
        // Latency{} answers at once, and even 1500 ms late the probe still counts as answered; in
        // the last row the probe's answer comes 2.5 s late, so it counts as unanswered.
        QTest::newRow("logged in: Logout enabled") << true << FakeRadio::Latency{} << true;
        QTest::newRow("not logged in: Login stays enabled") << false << FakeRadio::Latency{} << true;
        QTest::newRow("logged in, every answer 700 ms late") << true << FakeRadio::Latency{700} << true;
        QTest::newRow("not logged in, every answer 700 ms late") << false << FakeRadio::Latency{700} << true;
        QTest::newRow("not logged in, every answer 1500 ms late") << false << FakeRadio::Latency{1500} << true;
        QTest::newRow("the probe answered 2.5 s late: the buttons as the connect left them")
            << true << FakeRadio::Latency{2500, false, QStringLiteral("own WAVECREST SS")} << false;
    }

    void writeAccessProbeSetsTheLoginButtons()
    {
        QFETCH(bool, loggedIn);
        QFETCH(FakeRadio::Latency, latency);
        QFETCH(bool, known);
        FakeRadio::Config c = radioAt("3.2.0", "M");
        c.loggedIn = loggedIn;
        RIG(rig, c);
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        // With Timer1 stopped, only readOut's direct call runs a read-out here.
        w.Timer1->stop();
        Clock::pumpFor(100);
        rig.radio().setLatency(latency);
        readOut(rig);
        // Login is enabled unless the probe was answered and the radio was logged in; Logout is
        // always the opposite.
        QCOMPARE(w.toolButtons["Login"]->isEnabled(), !(known && loggedIn));
        QCOMPARE(w.toolButtons["Logout"]->isEnabled(), known && loggedIn);
        // The probe wrote back the radio's own owner name, and the terminal was emptied after it.
        QCOMPARE(rig.radio().config().own, QStringLiteral("WAVECREST SS"));
        if (known)
            QVERIFY(!w.txtTerm->text().contains(QStringLiteral("WAVECREST SS")));
        // Only once per connection, unless it went unanswered.
        const QStringList again = readOut(rig);
        // An answered probe is not repeated on this connection, so "deco" appears in the second
        // read-out only after an unanswered one.
        QCOMPARE(again.contains(QStringLiteral("deco")), !known);
    }

    void probeWaitsForAnAnsweredOwnerQuery()
    {
        RIG(rig, radioAt("3.2.0", "M"));
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        // Only the read-out below, with its quiet owner query, may run the probe: not one of the
        // window's own ticks on a machine that lets them pile up.
        w.Timer1->stop();
        Clock::pumpFor(100);
        // The radio goes quiet just for the "own" query: the box keeps a stale text.
        w.Pages.box("OwnerName")->setText(QStringLiteral("ANOTHER RADIO"));
        // Hearing "srev" silences the radio and hearing "owm" ends that, so the "own" query
        // between them goes unanswered.
        auto conn = onHeard(&rig.radio(), &rig.radio(), "owm", [&] { rig.radio().config().silentBursts = 0; });
        onHeard(&rig.radio(), &rig.radio(), "srev", [&] { rig.radio().config().silentBursts = -1; });
        const QStringList lines = readOut(rig);
        QObject::disconnect(conn);
        // With no name read, no probe runs: the stale text is not written, "deco" is not sent, the
        // check stays pending and Login stays enabled.
        QVERIFY(!lines.contains(QStringLiteral("own ANOTHER RADIO")));
        QVERIFY(!lines.contains(QStringLiteral("deco")));
        QVERIFY(shared().AccessCheckPending);
        QCOMPARE(rig.radio().config().own, QStringLiteral("WAVECREST SS"));
        QVERIFY(w.toolButtons["Login"]->isEnabled());
    }

    void probeWritesOnlyANameThisReadOutRead()
    {
        FakeRadio::Config c = radioAt("3.2.0", "M");
        c.password.clear();   // every write is taken: a probe would change the name
        // With "own" in bareQueries, the box keeps its stale text after the query, and the probe
        // never writes a name this read-out did not read.
        c.bareQueries = QStringList{"own"};
        RIG(rig, c);
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        Clock::pumpFor(100);
        w.Pages.box("OwnerName")->setText(QStringLiteral("ANOTHER RADIO"));
        QStringList lines = readOut(rig);
        QVERIFY(lines.contains(QStringLiteral("own")));
        QVERIFY(!lines.contains(QStringLiteral("own ANOTHER RADIO")));
        QVERIFY(!lines.contains(QStringLiteral("deco")));
        QCOMPARE(rig.radio().config().own, QStringLiteral("WAVECREST SS"));
        QCOMPARE(box(rig, "OwnerName"), QStringLiteral("ANOTHER RADIO"));
        QVERIFY(shared().AccessCheckPending);

        // The next read-out that reads the name probes with it.
        rig.radio().config().bareQueries.clear();
        lines = readOut(rig);
        // Once the name is read, the probe writes it back, clears AccessCheckPending and, since
        // the write was taken, disables Login.
        QVERIFY(lines.contains(QStringLiteral("own WAVECREST SS")));
        QVERIFY(!shared().AccessCheckPending);
        QVERIFY(!w.toolButtons["Login"]->isEnabled());
        QVERIFY(rig.radio().echoOn());
    }

    void keepAlive()
    {
        RIG(rig, radioAt("3.2.0", "M"));
        frmCorvista &w = rig.openWindow();
        readOut(rig);
        // A deadline before the ninth sends a bare CR; the ninth and later start a read-out.
        // (Events run only before the deadline is set: the window's own timer ticks as well.)
        QVERIFY(rig.settle());
        // Count 7 with the deadline at now: the tick sends one bare CR, counts up to 8 and moves
        // the deadline about 240 s on.
        shared().KeepAliveCount = 7;
        shared().KeepAliveDue = Clock::nowSeconds();
        rig.radio().clearLog();
        w.Timer1_Timer();
        QVERIFY(Clock::waitFor([&] { return !rig.radio().lines().isEmpty(); }, 500));
        COMPARE_TEXTS(rig.radio().lines(), QStringList{QString()});
        QCOMPARE(shared().KeepAliveCount, qint16(8));
        // KeepAliveDue is in seconds; more than now plus 239 allows for the time the tick itself
        // took.
        QVERIFY(shared().KeepAliveDue > Clock::nowSeconds() + 239);

        QVERIFY(rig.settle());
        // At count 8 a deadline starts a whole read-out, which ends with the rtu query, and the
        // count stays at 8.
        shared().KeepAliveDue = Clock::nowSeconds();
        rig.radio().clearLog();
        w.Timer1_Timer();
        Clock::pumpFor(50);
        QVERIFY(rig.settle());
        QVERIFY(rig.radio().lines().contains(QStringLiteral("rtu")));
        QCOMPARE(shared().KeepAliveCount, qint16(8));
    }

    void tickStaysOutOfAnOwnedLink_data()
    {
        QTest::addColumn<int>("keepAliveCount");
        // A false keepAliveDue puts the deadline 100 s away and asks for a read-out instead;
        // heardAfter "ser" means the first tick after the operation must start a read-out.
        QTest::addColumn<bool>("keepAliveDue");
        QTest::addColumn<QString>("heardAfter");
        QTest::addColumn<QString>("between");   // what the user does once the operation has ended
        QTest::newRow("keep-alive deadline: the CR waits") << 0 << true << "" << "";
        QTest::newRow("ninth deadline: the read-out waits") << 8 << true << "ser" << "";
        QTest::newRow("requested read-out waits") << 0 << false << "ser" << "";
        QTest::newRow("a held-back CR is forgotten at disconnect and connect") << 0 << true << "" << "disconnect";
        QTest::newRow("a held-back CR is forgotten when Port Open connects anew") << 0 << true << "" << "port open";
    }

    // While another operation owns the link the tick writes nothing; what fell due goes out at
    // the first tick after the operation.
    void tickStaysOutOfAnOwnedLink()
    {
        QFETCH(int, keepAliveCount);
        QFETCH(bool, keepAliveDue);
        QFETCH(QString, heardAfter);
        QFETCH(QString, between);
        RIG(rig, radioAt("3.2.0", "M"));
        frmCorvista &w = rig.openWindow();
        readOut(rig);
        w.Timer1->stop();
        SharedState &s = shared();
        s.KeepAlivePref = true;
        s.KeepAliveCount = qint16(keepAliveCount);
        s.KeepAliveDue = keepAliveDue ? Clock::nowSeconds() : Clock::nowSeconds() + 100;
        s.RefreshRequested = !keepAliveDue;
        QVERIFY(rig.settle());
        rig.radio().clearLog();
        {
            // While operation exists the link is owned, and three ticks under it must write
            // nothing.
            Exchange::LinkOwnership operation;
            for (int i = 0; i < 3; ++i) {
                w.Timer1_Timer();
                Clock::pumpFor(50);
            }
            COMPARE_TEXTS(rig.radio().lines(), QStringList());
            // The deadline moves on meanwhile; what was held back on this connection still goes.
            s.KeepAliveDue = Clock::nowSeconds() + 240;
        }
        if (!between.isEmpty()) {
            // A new connection starts its own schedule: its first tick sends nothing.
            if (between == u"disconnect")
                w.DisconnectRadio();
            else
                w.mnuOpen_Click();
            // Timer1 is stopped and RefreshRequested cleared, so the only tick is the direct call,
            // which must send nothing and leave the count as it was.
            w.ConnectRadio();
            w.Timer1->stop();
            s.RefreshRequested = false;
            Clock::pumpFor(100);
            QVERIFY(rig.settle());
            rig.radio().clearLog();
            w.Timer1_Timer();
            Clock::pumpFor(50);
            QVERIFY(rig.settle());
            COMPARE_TEXTS(rig.radio().lines(), QStringList());
            QCOMPARE(s.KeepAliveCount, qint16(keepAliveCount));
            return;
        }
        // The deadline the tick sets must be at least 240 s after this moment, so the one set
        // inside the block is replaced.
        const double released = Clock::nowSeconds();
        w.Timer1_Timer();
        Clock::pumpFor(50);
        QVERIFY(rig.settle());
        // Whatever fell due, the first line after the release is a bare CR.
        QCOMPARE(rig.radio().lines().value(0), QString());
        QCOMPARE(rig.radio().lines().contains(QStringLiteral("ser")), !heardAfter.isEmpty());
        // The count rises only for a keep-alive deadline below the ninth: 0 becomes 1, while 8
        // stays 8 because that deadline runs a read-out.
        QCOMPARE(s.KeepAliveCount, qint16(keepAliveDue && keepAliveCount < 8 ? keepAliveCount + 1 : keepAliveCount));
        QVERIFY(!s.RefreshRequested);
        if (keepAliveDue)
            QVERIFY(s.KeepAliveDue >= released + 240);
        QVERIFY(!Exchange::linkOwned());
    }

    void aTickNeverStartsASecondReadOut()
    {
        RIG(rig, radioAt("3.2.0", "M"));
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        Clock::pumpFor(100);
        QVERIFY(rig.settle());
        rig.radio().clearLog();
        // Ticks keep coming while the read-out waits, and an edit asks for another read-out.
        QTimer again;
        // The second timer keeps setting RefreshRequested every 300 ms while the direct tick's
        // read-out runs.
        QObject::connect(&again, &QTimer::timeout, &w, [] { shared().RefreshRequested = true; });
        Clock::startTimer(again, 300);
        shared().RefreshRequested = true;
        w.Timer1_Timer();
        again.stop();
        // The read-out waited for its last answer: the radio has heard all of it.
        const QStringList lines = rig.radio().lines();
        // One ser and rtu last show the tick returned only after one complete read-out.
        QCOMPARE(lines.count(QStringLiteral("ser")), 1);
        QCOMPARE(lines.last(), QStringLiteral("rtu"));
        // The request made meanwhile is served by a later tick.
        QVERIFY(Clock::waitFor([&] { return rig.radio().lines().count(QStringLiteral("ser")) == 2; }, 20000));
    }

    void closedPortDuringATickShowsOneMessage()
    {
        RIG(rig, radioAt("3.2.0", "M"));
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        Clock::pumpFor(100);
        // The radio goes silent, so the prologue falls back to the wake-up, which gives up and
        // closes the port; the first query then meets the closed port.
        rig.radio().config().silentBursts = -1;
        rig.dialogs().clear();
        shared().RefreshRequested = true;
        w.Timer1_Timer();
        QVERIFY(!w.MSComm1->portOpen());
        COMPARE_TEXTS(rig.dialogs().messageTexts(),
                 QStringList{QStringLiteral("There was an error communicating with the radio. Please reconnect and try again")});
        QVERIFY(!shared().RefreshRequested);
    }
};

QTEST_MAIN(TestReadOut)
#include "tst_readout.moc"
