// The store and restore window against the simulated radio: the port handover, the read-out, a
// report file read into the New column, programming the ticked rows, saving the window's file
// variant, the not-logged-in warning and a radio that goes away. The window sleeps between its
// commands without handling events; the radio answers in the program's time meanwhile.
#include "app/frmCorvista.h"
#include "common/Module1.h"
#include "common/SharedState.h"
#include "common/frmProgram.h"
#include "platform/Clock.h"
#include "restore/RestoreRules.h"
#include "restore/frmRestore.h"
#include "support/FullDisk.h"
#include "support/LatencyRows.h"
#include "support/RadioRig.h"
#include "support/ThreadedRadio.h"
#include "support/VirtualClock.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The lines the radio took, without the bare CRs of prompts and wake-ups.
QStringList commands(RadioRig &rig)
{
    QStringList out;
    // The radio's log holds every line it received, bare CRs included; any line that trims to
    // nothing is skipped, so a log of "", "deco", "", "unit" gives just "deco", "unit", in the
    // order heard.
    for (const QString &l : rig.radio().lines())
        if (!l.trimmed().isEmpty())
            out << l;
    return out;
}

FakeRadio::Config radioAt(const QString &version, bool writable = true)
{
    // The password is cleared only when writable is true; with false the default password stays in
    // the config, which notLoggedInWarns relies on to draw the not-logged-in warning.
    FakeRadio::Config c;
    c.version = version;
    if (writable)
        c.password.clear();
    return c;
}

frmCorvista &connectQuiet(RadioRig &rig, const QString &rev)
{
    // Opens the main window on the rig's radio and connects it, then quiets it so the tests' own
    // exchanges are the only traffic on the wire.
    frmCorvista &w = rig.openWindow();
    w.ConnectRadio();
    // The main window's periodic tick is stopped so it cannot send between the test's commands;
    // tests that need it, such as SilentRadio or lostRadioClosesTheWindowAndReconnects, start it
    // again through Clock::startTimer.
    w.Timer1->stop();
    // Gives the connect exchange 200 ms of program time to finish before its state and log are
    // reset below.
    Clock::pumpFor(200);
    // Cleared here so that a later true value can only come from the restore window giving the
    // port back.
    shared().RefreshRequested = false;
    shared().FirmwareRevNumber = rev;
    // The restore window's handover sends this box's text between "deco" and "eeco", which is why
    // several tests expect "ADDR 1000" as the second command.
    w.Pages.box(QStringLiteral("NetworkAddress"))->setText(QStringLiteral("ADDR 1000"));
    // The log and the shown boxes are cleared after the pump, so the connect's commands and
    // messages never reach a test's comparisons.
    rig.radio().clearLog();
    rig.dialogs().clear();
    return w;
}

// Opens the restore window and waits for its first read-out to end. Null when the window did not
// open or went meanwhile, with the boxes shown then in the log.
frmRestore *openRestore(RadioRig &rig, frmCorvista &w)
{
    w.mnuConfigRestore_Click();
    // The QPointer becomes null if the window is deleted during the wait, so the checks below
    // never touch a freed window.
    QPointer<frmRestore> r = frmRestore::openWindow();
    // If no window registered itself, the && short-circuits and ended is false without waiting.
    const bool ended = r && Clock::waitFor([&r] {
        // Ends early when the window was deleted or replaced by another one, so a window that
        // closed itself is reported at once rather than after the full 60000 ms.
        return !r || frmRestore::openWindow() != r || (frmRestore::flags().ExchangeIdle && !r->readingOut());
    }, 60000);
    // All three cases (time-out, deletion, replacement) return null, and the boxes shown are
    // logged because they usually say why the window went.
    if (!ended || !r || frmRestore::openWindow() != r) {
        qWarning("the restore window did not finish its first read-out; boxes shown: %s",
                 qPrintable(rig.dialogs().messageTexts().join(QStringLiteral(" | "))));
        return nullptr;
    }
    return r;
}

QStringList after(const QStringList &lines, const QString &first)
{
    // Keeps the lines from the first occurrence of first onwards, that line included: {"deco",
    // "ADDR 1000", "eeco", "unit", "own"} with "unit" gives {"unit", "own"}; with no such line the
    // result is empty.
    const qsizetype i = lines.indexOf(first);
    return i < 0 ? QStringList() : lines.mid(i);
}

// The radio stops answering and the main window's tick runs, as when a radio is unplugged from
// its power while the restore window is open. Once the tick has closed the window the radio
// answers again, so the reconnect that follows does not wait out all its attempts.
class SilentRadio
{
public:
    SilentRadio(RadioRig &rig, frmCorvista &w) : m_rig(rig)
    {
        // A silentBursts of -1 makes the radio answer nothing, as the latency column of
        // notLoggedInWarns also uses it.
        rig.radio().config().silentBursts = -1;
        // Restarts the main window's tick that connectQuiet stopped, at one second of program
        // time, so that it notices the silent radio and closes the restore window.
        Clock::startTimer(*w.Timer1, 1000);
        // Polls every 10 ms of program time; the first poll that finds no restore window stops the
        // watch and lets the radio answer again, so the reconnect run by the tick succeeds instead
        // of using up all its attempts.
        QObject::connect(&m_watch, &QTimer::timeout, &m_watch, [this] {
            if (frmRestore::openWindow())
                return;
            m_watch.stop();
            m_rig.radio().config().silentBursts = 0;
        });
        Clock::startTimer(m_watch, 10);
    }

private:
    // Held by reference: the rig must outlive this object, which the tests ensure by declaring it
    // inside the rig's scope.
    RadioRig &m_rig;
    QTimer m_watch;
};

// The exact text of the communication error box; the tests that lose the radio compare every
// message shown against it.
const QString CommErrorText = QStringLiteral("There was an error communicating with the radio. Please reconnect and try again");

// What one run of the window's exchanges left: the current column, the file, the wire and the boxes
// shown.
struct Outcome
{
    // The current column as "box=value" strings from currentColumn; left empty when the window had
    // already gone at the end of the run.
    QStringList boxes;
    // The bytes of saved.txt when the file could be opened, so empty for the read-out and Program
    // runs, which save nothing.
    QByteArray file;
    // Every line the radio received, bare CRs included, so the comparison can include the wake-up
    // and prompt CRs.
    QStringList wire;
    // The texts of all message boxes shown during the run; an on-time run must leave this empty.
    QStringList messages;
};

QStringList currentColumn(frmRestore *r)
{
    // Rows come in Restore::rows() order, and control characters are made visible so that two runs
    // differing only in a stray CR or ESC still compare unequal in readable form.
    QStringList out;
    for (const RadioSetting *row : Restore::rows())
        out << row->box + u'=' + ShowControlCharacters(r->box(row->box)->value());
    return out;
}

// Opens the window on a radio that answers as late as latency says and runs one of its exchanges:
// the read-out, Save, or Program of a report file with Check All (and the read-out after it).
Outcome runExchange(const QString &exchange, const FakeRadio::Latency &latency)
{
    // Each call builds its own rig and window, so two calls in one test function, as
    // exchangesKeepToTheirAnswersAtAnyLatency makes, share nothing but the static flags reset
    // next.
    Outcome out;
    // The window's flags are static and outlive any one window; init resets them only once per
    // test function, not between the two runs made here.
    frmRestore::resetFlags();
    RadioRig rig(radioAt(QStringLiteral("3.2.0")));
    FakeRadio::Config &radio = rig.radio().config();
    radio.dlinkOn = true;
    frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
    // The file Program sends differs from the radio in a few rows.
    const QString report = rig.env().path(QStringLiteral("report.txt"));
    // The report is written while the radio holds hoptime 7, owner NORTH and DLINK off, then the
    // radio is set back to 28, "WAVECREST SS" and on, so the file differs from the radio in those
    // rows and Program has something to send.
    radio.hoptime = QStringLiteral("7");
    radio.own = QStringLiteral("NORTH");
    radio.dlinkOn = false;
    w.SaveConfigurationReport(report, false);
    radio.hoptime = QStringLiteral("28");
    radio.own = QStringLiteral("WAVECREST SS");
    radio.dlinkOn = true;
    // Clearing after the report means the wire starts at the window's handover, which the on-time
    // and late runs compare.
    rig.radio().clearLog();
    // Latency is set only after the report is written, so the report itself is always read on time
    // and the late and on-time runs load the same file.
    rig.radio().setLatency(latency);

    QPointer<frmRestore> r = openRestore(rig, w);
    // Every step below is guarded with this, because a radio later than the port time-out can make
    // the window close itself at any point.
    const auto open = [&r] { return r && frmRestore::openWindow() == r; };
    const QString saved = rig.env().path(QStringLiteral("saved.txt"));
    if (open() && exchange == u"save"_s) {
        rig.dialogs().answerSave(saved);
        r->Toolbar1_ButtonClick(QStringLiteral("SaveConfig"));
    } else if (open() && exchange == u"program"_s) {
        rig.dialogs().answerOpen(report);
        r->Toolbar1_ButtonClick(QStringLiteral("OpenConfig"));
        r->CheckAllButton_Click();
        r->Toolbar1_ButtonClick(QStringLiteral("ProgramRadio"));
        // Program asks for a fresh read-out when it ends; the wait lasts until that read-out has
        // finished, so the boxes read below hold the radio's new values.
        Clock::waitFor([&] { return !open() || (!frmRestore::flags().RereadRequested && !r->readingOut()); }, 60000);
    }
    if (open())
        out.boxes = currentColumn(r);
    QFile file(saved);
    if (file.open(QIODevice::ReadOnly))
        out.file = file.readAll();
    out.wire = rig.radio().lines();
    out.messages = rig.dialogs().messageTexts();
    // The window is unloaded while the rig still exists, since the window uses the rig's port and
    // dialogs.
    if (open())
        r->unload();
    return out;
}

} // namespace

// The restore window's flags and its one open window are static, so each test closes or unloads
// the window it opened before its rig goes out of scope.
class TestRestore : public QObject
{
    Q_OBJECT
private slots:
    // Reset before every test function because the flags are static and a test that ended early
    // could leave, for example, FileLoaded or RereadRequested set.
    void init() { frmRestore::resetFlags(); }

    void portIsHandedOverAndGivenBack()
    {
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));

        const QPointer<frmRestore> r = openRestore(rig, w);
        QVERIFY(r);
        const QStringList lines = commands(rig);
        // The handover sends exactly these three commands first, and neither CLOS nor OPEN,
        // because the window takes the already open radio over rather than reconnecting.
        QCOMPARE(lines.mid(0, 3), (QStringList{"deco", "ADDR 1000", "eeco"}));
        QVERIFY(!lines.contains(QStringLiteral("CLOS")));
        QVERIFY(!lines.contains(QStringLiteral("OPEN")));
        // The main window's port is closed and the restore window's own port is open: only one of
        // them holds the line at a time.
        QVERIFY(!w.MSComm1->portOpen());
        QVERIFY(r->MSComm2->portOpen());
        // Read from the raw log, since commands() drops them: the wake-up sends at least eight
        // bare CRs.
        QVERIFY(rig.radio().lines().count(QString()) >= 8);   // the wake-up's CRs
        QVERIFY(rig.dialogs().messages().isEmpty());

        QCOMPARE(r->box("Mode")->value(), QStringLiteral("MODE M"));
        QCOMPARE(r->box("UnitAddr")->value(), QStringLiteral("UNIT 12345"));
        QCOMPARE(r->box("OwnerName")->value(), QStringLiteral("WAVECREST SS"));
        QCOMPARE(r->box("SoftRTU")->value(), QStringLiteral("RTU 0 (OFF)"));
        QCOMPARE(r->ProgressLabel->text(), QStringLiteral("100%"));
        QVERIFY(!r->ProgressLabel->isEnabled());
        // Index 9 is the last of the ten progress blocks, so this checks that the read-out
        // coloured the whole bar.
        QCOMPARE(r->blockFill(9), QColor(127, 163, 199));
        // Save works from the radio's values alone, while Program stays disabled until a file has
        // filled the New column.
        QVERIFY(r->toolButtons["SaveConfig"]->isEnabled());
        QVERIFY(!r->toolButtons["ProgramRadio"]->isEnabled());

        rig.radio().clearLog();
        r->CloseButton_Click();
        // 100 ms lets the close finish; the main window must then hold the port again and ask for
        // a refresh, with nothing sent to the radio.
        Clock::pumpFor(100);
        QVERIFY(!frmRestore::openWindow());
        QVERIFY(w.MSComm1->portOpen());
        QVERIFY(shared().RefreshRequested);
        QVERIFY(commands(rig).isEmpty());   // no handshake, no "OPEN" on the way back
    }

    // The radio reads at the line's speed: "eeco" must have left the line before the main
    // window's port closes for the handover. The line is the subject here, so the radio sits on a
    // pseudo-terminal (on a thread of its own, so it answers while the window sleeps); whether
    // the window's read-out then gets through does not matter.
    void eecoLeavesBeforeThePortIsHandedOver()
    {
        RIG(rig, 0.3, radioAt(QStringLiteral("3.2.0")));
        // With a strict line the radio only takes bytes as fast as the line carries them, so an
        // "eeco" still in the port's buffer when the port closes shows up as lost bytes below.
        rig.radio().setStrictLine(true);
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        {
            // The radio runs on its own thread for this block only; it must have stopped before
            // the log and the pseudo-terminal are read after the block.
            ThreadedRadio threaded(rig.radio(), rig.pty());
            w.mnuConfigRestore_Click();
            Clock::waitFor([] {
                frmRestore *r = frmRestore::openWindow();
                return !r || (frmRestore::flags().ExchangeIdle && !r->readingOut());
            }, 60000);
            // The window may already have gone by itself; only a window still open is closed.
            if (frmRestore *r = frmRestore::openWindow())
                r->CloseButton_Click();
            QVERIFY(rig.settle());
        }
        QCOMPARE(commands(rig).mid(0, 3), (QStringList{"deco", "ADDR 1000", "eeco"}));
        // No byte was dropped from the line: "eeco" had fully left before the main window's port
        // was closed for the handover.
        QCOMPARE(rig.pty().lostBytes(), QByteArray());
    }

    // A radio asleep for the first two wake-up attempts never answers their CRs: only the third
    // attempt's prompts are counted on, and the read-out reads every box.
    void wakeUpCountsOnlyTheAttemptsAnswered()
    {
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        // The next two wake-up bursts are heard but not answered, so the window's third attempt is
        // the first one the radio answers.
        rig.radio().config().silentBursts = rig.radio().burstsHeard() + 2;
        Clock::setRandomSource([] { return 0.0; });   // every attempt 800 ms
        qint64 firstQuery = 0;
        // The ternary keeps the time of the first "unit" only; later reads of the same query leave
        // it unchanged.
        onHeard(&rig.radio(), &w, "unit", [&] { firstQuery = firstQuery ? firstQuery : Clock::nowMs(); });
        // From the window's first wake-up burst: the main window's probe before it waits for an
        // answer the sleeping radio does not give.
        qint64 t0 = 0;
        // A direct connection runs the lambda at the moment the radio hears the ESC, instead of
        // when an event round comes, which matters because the window sleeps without handling
        // events.
        onHeard(&rig.radio(), &w, "\x1b", [&] { t0 = t0 ? t0 : Clock::nowMs(); }, Qt::DirectConnection);
        const QPointer<frmRestore> r = openRestore(rig, w);
        QVERIFY(r);
        // Bursts heard minus the silent ones is exactly one: the window stopped after its first
        // answered attempt.
        QCOMPARE(rig.radio().burstsHeard() - rig.radio().config().silentBursts, 1);
        QVERIFY(rig.dialogs().messages().isEmpty());
        // Each row must have been read, except XMIN and XMAX, which a 3.2.0 radio is not asked
        // for; the != makes both halves one check.
        for (const RadioSetting *row : Restore::rows())
            QVERIFY2(r->boxRead(row->box) != (row->box == u"XMIN"_s || row->box == u"XMAX"_s), qPrintable(row->box));
        // Only the first silent attempt waited the port time-out for its prompts: three attempts
        // and one wait, not two.
        QVERIFY2(firstQuery - t0 < 3 * 800 + 2000 + 1000, qPrintable(QString::number(firstQuery - t0)));
        r->unload();
    }

    void readOutAsksTheGroupsItsRevisionAllows_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("queries");
        QTest::addColumn<bool>("xminShown");
        QTest::addColumn<int>("hopTop");
        // The queries every revision asks first, in this order; each row appends the groups its
        // revision adds.
        const QStringList head = {"unit", "own", "owm", "mode", "pwr", "baud", "port", "device", "amask",
                                  "asense", "cts", "ctshold", "rxtot"};
        QTest::newRow("3.2.0 asks all but xmin and xmax")
            << "3.2.0"
            << head + QStringList{"rxd", "sleep", "lpmhold", "addr", "csaddr", "hoptime", "skip", "lpm", "repeat", "retry",
                                  "fec", "buff", "saf", "xaddr", "xmap", "xpri", "xrssi", "dtype", "dlink", "rtu"}
            << false << 1080;
        QTest::newRow("3.1.0 shows CSADDR but does not ask it")
            << "3.1.0"
            << head + QStringList{"rxd", "sleep", "addr", "hoptime", "skip", "repeat", "retry", "fec", "buff", "saf",
                                  "xaddr", "xmap", "xpri", "xrssi", "dtype", "dlink", "rtu"}
            << false << 1080;
        QTest::newRow("1.5.0 asks xmin and xmax and no diagnostics")
            << "1.5.0"
            << head + QStringList{"sleep", "addr", "hoptime", "skip", "repeat", "retry", "fec", "buff", "saf", "xaddr",
                                  "xmin", "xmax"}
            << true << 720;
    }

    void readOutAsksTheGroupsItsRevisionAllows()
    {
        QFETCH(QString, version);
        QFETCH(QStringList, queries);
        QFETCH(bool, xminShown);
        QFETCH(int, hopTop);
        RIG(rig, radioAt(version));
        // The revision string is the version without its dots: "3.2.0" gives "320", "1.5.0" gives
        // "150".
        frmCorvista &w = connectQuiet(rig, QString(version).remove(QLatin1Char('.')));
        const QPointer<frmRestore> r = openRestore(rig, w);
        QVERIFY(r);
        // Lines before "unit" are the handover and wake-up, so the comparison covers the
        // read-out's queries only, in the order sent.
        QCOMPARE(after(commands(rig), QStringLiteral("unit")), queries);
        // Pages other than the current one are hidden with their stack; the rows' own state counts.
        QCOMPARE(!r->check("XMINCheck")->isHidden(), xminShown);
        QCOMPARE(!r->box("XMAP")->isHidden(), !xminShown);
        QCOMPARE(!r->DiagWarnLabel->isHidden(), xminShown);
        QCOMPARE(r->rowTop("HopTime"), hopTop);
        // All ten progress blocks must be visible to the window at every revision, whichever rows
        // the layout hides.
        for (int i = 0; i < 10; ++i)
            QVERIFY(r->ProgressBlock[i]->isVisibleTo(r));
        r->unload();
    }

    void reportFileFillsTheNewColumn()
    {
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        rig.radio().config().dlink = QStringLiteral("9600");
        rig.radio().config().dlinkOn = true;
        rig.radio().config().amask = QStringLiteral("0000 FFFF");
        const QString path = rig.env().path(QStringLiteral("radio.txt"));
        // The report is written from the radio's settings as changed just above, so the file holds
        // DLINK 9600 on and the given alarm mask.
        w.SaveConfigurationReport(path, false);
        QVERIFY(QFile::exists(path));

        const QPointer<frmRestore> r = openRestore(rig, w);
        QVERIFY(r);
        // The scripted open dialog answers with this path when the window asks for a file.
        rig.dialogs().answerOpen(path);
        r->Toolbar1_ButtonClick(QStringLiteral("OpenConfig"));

        QCOMPARE(r->box("NewMode")->value(), QStringLiteral("MODE M"));
        QCOMPARE(r->box("NewUnitAddr")->value(), QStringLiteral("UNIT 12345"));
        QCOMPARE(r->box("NewOwnerName")->value(), QStringLiteral("WAVECREST SS"));
        // The alarm mask is shown with its "MASK:" label and two spaces, as the window shows the
        // radio's own answer.
        QCOMPARE(r->box("NewAlarmMask")->value(), QStringLiteral("MASK:  0000 FFFF"));
        QCOMPARE(r->box("NewDLINK")->value(), QStringLiteral("DLINK 9600 (ON)"));
        // A report from a 3.2.0 radio holds no XMIN line, so that row stays at "n/a" and its box
        // is disabled.
        QCOMPARE(r->box("NewXMIN")->value(), QStringLiteral("n/a"));
        QVERIFY(r->check("ModeCheck")->isEnabled());
        QVERIFY(r->check("HopCheck")->isEnabled());      // master rule at "MODE M"
        QVERIFY(!r->check("SleepCheck")->isEnabled());
        QVERIFY(!r->check("XMINCheck")->isEnabled());
        QVERIFY(r->toolButtons["ProgramRadio"]->isEnabled());
        QVERIFY(r->FileSettingsLabel->text().endsWith(QStringLiteral("radio.txt:")));
        QVERIFY(frmRestore::flags().FileLoaded);

        // Check All ticks only enabled boxes: SleepCheck, disabled by the rules at a master, stays
        // clear.
        r->CheckAllButton_Click();
        QVERIFY(r->check("ModeCheck")->isChecked());
        QVERIFY(r->check("HopCheck")->isChecked());
        QVERIFY(!r->check("SleepCheck")->isChecked());

        r->TabStrip->setCurrentIndex(1);
        // Shows the second page and writes a picture of the window; nothing here is compared
        // against it.
        r->grab().save(QStringLiteral("/tmp/restore-window.png"));
        r->unload();
    }

    // The master rule and the sleep rule each touch their own rows only.
    void fileModeRulesKeepToTheirRows_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("fileLine");
        QTest::addColumn<QStringList>("enabled");
        // The boxes the master rule enables when the file holds a master-only row and the radio is
        // a master.
        const QStringList masterChecks = {"CSADDRCheck", "HopCheck",  "SkipCheck", "LPMCheck", "RptctCheck",
                                          "RetryCheck",  "FECCheck", "BuffCheck", "SAFCheck"};
        QTest::newRow("SLEEP ON against a master") << "M" << "SLEEP ON" << QStringList{};
        QTest::newRow("SLEEP ON against a remote") << "R" << "SLEEP ON" << QStringList{"SleepCheck"};
        QTest::newRow("HOPTIME 7 against a remote") << "R" << "HOPTIME 7" << QStringList{};
        QTest::newRow("HOPTIME 7 against a master") << "M" << "HOPTIME 7" << masterChecks;
        QTest::newRow("XADDR 5 against a remote") << "R" << "XADDR 5" << QStringList{};
        QTest::newRow("XADDR 5 against a master") << "M" << "XADDR 5" << QStringList{"XADDRCheck"};
        // "?": the radio's answer to "mode" holds no mode; "?M": a later read-out reads it.
        QTest::newRow("SLEEP ON against a mode never read") << "?" << "SLEEP ON" << QStringList{};
        QTest::newRow("HOPTIME 7 against a mode never read") << "?" << "HOPTIME 7" << QStringList{};
        QTest::newRow("XADDR 5 against a master read after the file")
            << "?M" << "XADDR 5" << masterChecks + QStringList{"XADDRCheck"};
    }

    void fileModeRulesKeepToTheirRows()
    {
        QFETCH(QString, mode);
        QFETCH(QString, fileLine);
        QFETCH(QStringList, enabled);
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        // A leading "?" means the radio answers "mode" without a mode; the rest of the string, if
        // any, is the mode a later read-out will find.
        const bool unread = mode.startsWith(u'?');
        if (unread) {
            mode.remove(0, 1);
            rig.radio().config().bareQueries = {u"mode"_s};
        }
        // With a mode never read the radio still needs some mode, so it is given M; the read-out
        // does not see it.
        rig.radio().config().mode = mode.isEmpty() ? u"M"_s : mode;
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        const QPointer<frmRestore> r = openRestore(rig, w);
        QVERIFY(r);
        // A mode never read leaves the Mode box at "n/a", otherwise it reads "MODE M" or "MODE R".
        QCOMPARE(r->box("Mode")->value(), unread ? u"n/a"_s : QStringLiteral("MODE ") + mode);
        const QString path = rig.env().path(QStringLiteral("one.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file holds the single line of the row, ended by CR LF.
        file.write(fileLine.toLatin1() + "\r\n");
        file.close();
        rig.dialogs().answerOpen(path);
        r->Toolbar1_ButtonClick(QStringLiteral("OpenConfig"));

        const QStringList checks = {"SleepCheck", "CSADDRCheck", "HopCheck",   "SkipCheck", "LPMCheck", "RptctCheck",
                                    "RetryCheck", "FECCheck",    "BuffCheck", "SAFCheck",  "XADDRCheck"};
        if (unread) {
            // A mode never read decides nothing: Check All ticks none of its rows.
            r->CheckAllButton_Click();
            for (const QString &c : checks)
                QVERIFY2(!r->check(c)->isEnabled() && !r->check(c)->isChecked(), qPrintable(c));
            if (mode.isEmpty()) {
                r->unload();
                return;
            }
            rig.radio().config().bareQueries.clear();
            // The radio now answers with its mode, and the read-out it asks for is awaited so the
            // rules run again against a master.
            r->RequestReread();
            QVERIFY(Clock::waitFor([&] { return !frmRestore::flags().RereadRequested && !r->readingOut(); }, 60000));
        }
        // Each of the eleven rule-governed boxes must be enabled exactly when the row lists it,
        // and no other.
        for (const QString &c : checks)
            QVERIFY2(r->check(c)->isEnabled() == enabled.contains(c), qPrintable(c));
        r->unload();
    }

    // Configuration files come with the line ends of the system that wrote them.
    void fileReaderTakesEveryLineEnd()
    {
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        const QPointer<frmRestore> r = openRestore(rig, w);
        QVERIFY(r);
        const QList<std::pair<QString, QByteArray>> ends{{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}};
        for (const auto &[name, eol] : ends) {
            // The same file is rewritten for each line end, and its first line, marked with "#",
            // must not fill any row.
            const QString path = rig.env().path(QStringLiteral("ends.txt"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#Created by hand" + eol + "UNIT 4711" + eol + "MODE R" + eol + "HOPTIME 50" + eol);
            file.close();
            rig.dialogs().answerOpen(path);
            r->Toolbar1_ButtonClick(QStringLiteral("OpenConfig"));
            QCOMPARE(r->box("NewUnitAddr")->value(), QStringLiteral("UNIT 4711"));
            QCOMPARE(r->box("NewMode")->value(), QStringLiteral("MODE R"));
            QCOMPARE(r->box("NewHopTime")->value(), QStringLiteral("HOPTIME 50"));
        }
        r->unload();
    }

    void programSendsOnlyTickedRowsInOrder_data()
    {
        // Each entry is "box=text" and is split at its first "=" into the box name and the text
        // put in it.
        QTest::addColumn<QStringList>("newTexts");   // box=text
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QStringList>("sent");
        // Empty when the run must show no message at all.
        QTest::addColumn<QString>("told");   // the one message after the run
        QTest::newRow("nothing ticked sends nothing") << QStringList{} << QStringList{} << QStringList{} << QString();
        // The ticks are listed XMIN first, but the commands go XMAX first: the order sent comes
        // from the program, not from the ticks.
        QTest::newRow("xmax goes before xmin")
            << QStringList{"NewXMIN=XMIN 2", "NewXMAX=XMAX 9"} << QStringList{"XMINCheck", "XMAXCheck"}
            << QStringList{"XMAX 9", "XMIN 2"} << QString();
        QTest::newRow("dlink pair sends the rate, then the state")
            << QStringList{"NewDLINK=DLINK 19200 (ON)"} << QStringList{"DLINKCheck"}
            << QStringList{"DLINK 19200", "DLINK ON"} << QString();
        QTest::newRow("rtu pair off") << QStringList{"NewSoftRTU=RTU 12 (OFF)"} << QStringList{"SoftRTUCheck"}
                                      << QStringList{"RTU 12", "RTU OFF"} << QString();
        // The New texts turn into the command forms: the mask loses its label and the sense keeps
        // only its last word; the Mode row is filled but not ticked, so it sends nothing.
        QTest::newRow("amask and asense take their forms")
            << QStringList{"NewAlarmMask=MASK:  0000FFFF", "NewAlarmSense=ALARM ACTIVE HI", "NewMode=MODE R"}
            << QStringList{"AlrsCheck", "AlarmMaskCheck"}
            << QStringList{"amask   0000FFFF", "asense HI"} << QString();
        QTest::newRow("owner rows get their word; mode before xaddr")
            << QStringList{"NewXADDR=XADDR 5", "NewOwnerName=NORTH", "NewMode=MODE X"}
            << QStringList{"XADDRCheck", "ModeCheck", "OwnCheck"}
            << QStringList{"own NORTH", "MODE X", "XADDR 5"} << QString();
        // Rows whose New text is "n/a" send nothing, DLINK and RTU pairs included, so only PWR 20
        // goes out.
        QTest::newRow("rows still saying n/a send nothing, a pair row neither")
            << QStringList{"NewOwnerName=n/a", "NewMode=n/a", "NewDLINK=n/a", "NewSoftRTU=n/a", "NewPowerLevel=PWR 20"}
            << QStringList{"OwnCheck", "ModeCheck", "DLINKCheck", "SoftRTUCheck", "PowerCheck"}
            << QStringList{"PWR 20"} << QString();
        // The unit row holds an ESC between two commands; the row must be left out whole.
        const QString escaped = QStringLiteral("UNIT 23456\x1b" "MODE R");
        // The expected message comes from rowsLeftOutMessage itself, so the test checks that
        // exactly one message names that row, not its wording.
        QTest::newRow("a row with an escape is left out and named once")
            << QStringList{"NewUnitAddr=" + escaped, "NewPowerLevel=PWR 20"} << QStringList{"UnitCheck", "PowerCheck"}
            << QStringList{"PWR 20"}
            << Restore::rowsLeftOutMessage({{findSettingByBox(QStringLiteral("UnitAddr")), escaped}});
        QTest::newRow("rows with a line end, a backspace or a character outside Latin-1 are left out")
            << QStringList{"NewOwnerName=BENCH\rPWR 21", "NewOwnerMessage=N\bORTH", "NewHopTime=HOPTIME 7\u20ac",
                           "NewRetryCount=RETRY 3"}
            << QStringList{"OwnCheck", "OwmCheck", "HopCheck", "RetryCheck"} << QStringList{"RETRY 3"}
            << Restore::rowsLeftOutMessage({{findSettingByBox(QStringLiteral("OwnerName")), u"BENCH\rPWR 21"_s},
                                            {findSettingByBox(QStringLiteral("OwnerMessage")), u"N\bORTH"_s},
                                            {findSettingByBox(QStringLiteral("HopTime")), u"HOPTIME 7\u20ac"_s}});
    }

    void programSendsOnlyTickedRowsInOrder()
    {
        QFETCH(QStringList, newTexts);
        QFETCH(QStringList, ticks);
        QFETCH(QStringList, sent);
        QFETCH(QString, told);
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        const QPointer<frmRestore> r = openRestore(rig, w);
        QVERIFY(r);
        rig.dialogs().clear();
        for (const QString &t : newTexts)
            r->box(t.section(QLatin1Char('='), 0, 0))->setValue(t.section(QLatin1Char('='), 1));
        for (const QString &c : ticks) {
            // The box is enabled before it is ticked, as with no file loaded the rules leave these
            // boxes disabled.
            r->check(c)->setEnabled(true);
            r->check(c)->setChecked(true);
        }
        // The read-out's queries are cleared, so the wire holds only what Program sent.
        rig.radio().clearLog();
        // Called directly rather than through the toolbar, so no file and no Check All decide what
        // is sent, only the ticks set above.
        r->ProgramSelectedSettings();
        QCOMPARE(commands(rig), sent);
        QCOMPARE(rig.dialogs().messageTexts(), told.isEmpty() ? QStringList() : QStringList{told});
        // After the run every tick is cleared, a reread is requested and the window's Timer1 runs.
        for (const QString &c : ticks)
            QVERIFY(!r->check(c)->isChecked());
        QVERIFY(frmRestore::flags().RereadRequested);
        QVERIFY(r->Timer1->isActive());
        r->unload();
    }

    void secondSmallerFileSendsOnlyItsRows_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("Check All after it sends its one row") << "check all";
        QTest::newRow("Uncheck All after it sends nothing") << "uncheck all";
        QTest::newRow("every box ticked by hand after it sends only its row") << "tick every box";
    }

    // A full file, Check All, then a file holding one line: no row of the first file, and no "n/a"
    // of the rows the second one left empty, goes to the radio.
    void secondSmallerFileSendsOnlyItsRows()
    {
        QFETCH(QString, then);
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        const QString full = rig.env().path(QStringLiteral("full.txt"));
        w.SaveConfigurationReport(full, false);
        const QString small = rig.env().path(QStringLiteral("small.txt"));
        QFile file(small);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The small file holds one unit line, so every other row of its New column is left without
        // a value.
        file.write("UNIT 34567\r\n");
        file.close();
        const QPointer<frmRestore> r = openRestore(rig, w);
        QVERIFY(r);
        rig.dialogs().answerOpen(full);
        r->Toolbar1_ButtonClick(QStringLiteral("OpenConfig"));
        r->CheckAllButton_Click();
        QVERIFY(r->check(QStringLiteral("OwnCheck"))->isChecked());
        QVERIFY(r->check(QStringLiteral("DLINKCheck"))->isChecked());

        rig.dialogs().answerOpen(small);
        r->Toolbar1_ButtonClick(QStringLiteral("OpenConfig"));
        QList<QCheckBox *> boxes;
        for (const RadioSetting *row : Restore::rows())
            boxes << r->check(row->restoreCheck);
        // Loading the second file must clear every tick the first file's Check All set.
        for (QCheckBox *c : boxes)
            QVERIFY2(!c->isChecked(), qPrintable(c->objectName()));
        if (then == u"check all"_s)
            r->CheckAllButton_Click();
        else if (then == u"uncheck all"_s)
            r->UnCheckAllButton_Click();
        else
            for (QCheckBox *c : boxes)
                c->setChecked(true);
        rig.radio().clearLog();
        rig.dialogs().clear();
        r->Toolbar1_ButtonClick(QStringLiteral("ProgramRadio"));
        // Check All and ticking by hand both send only the small file's row; Uncheck All sends
        // nothing.
        QCOMPARE(commands(rig), then == u"uncheck all"_s ? QStringList() : QStringList{"UNIT 34567"});
        QVERIFY(rig.dialogs().messages().isEmpty());
        r->unload();
    }

    // Save and Program would talk to the radio in the middle of the read-out's exchanges.
    void saveAndProgramDuringTheReadOutBeep_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("Save") << "SaveConfig";
        QTest::newRow("Program") << "ProgramRadio";
    }

    void saveAndProgramDuringTheReadOutBeep()
    {
        QFETCH(QString, key);
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        const QPointer<frmRestore> r = openRestore(rig, w);
        QVERIFY(r);
        // UnitCheck is ticked, so a Program that ran would send the unit row.
        r->check(QStringLiteral("UnitCheck"))->setEnabled(true);
        r->check(QStringLiteral("UnitCheck"))->setChecked(true);
        rig.dialogs().clear();
        bool clicked = false;
        // Clicks once, when the radio hears "mode" during the read-out; the clicked flag keeps
        // later reads of "mode" from clicking again.
        onHeard(&rig.radio(), r, "mode", [&] {
            if (clicked || !r->readingOut())
                return;
            clicked = true;
            r->Toolbar1_ButtonClick(key);
        });
        // Starts a read-out, during which the click above lands.
        r->RequestReread();
        QVERIFY(Clock::waitFor([&] { return clicked && frmRestore::flags().ExchangeIdle && !r->readingOut(); }, 60000));
        // The click only beeps: exactly one beep and nothing else is shown, and the tick is still
        // set, so Program neither ran nor cleared it.
        QCOMPARE(rig.dialogs().beeps(), 1);
        QCOMPARE(rig.dialogs().shown.size(), 1);   // the beep alone: no Save dialog
        QVERIFY(r->check(QStringLiteral("UnitCheck"))->isChecked());
        r->unload();
    }

    // When the existence test itself fails, the system's words say why; a missing file is named.
    void loadTellsWhyAFileCannotBeTested_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("a missing file is not found") << "missing.txt" << "%1 not found!";
        QTest::newRow("a name too long for the system") << QString(300, u'n') + ".txt" << "File name too long";
        QTest::newRow("a name whose links go round in a loop") << "loop.txt" << "Too many levels of symbolic links";
    }

    void loadTellsWhyAFileCannotBeTested()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        // Only the main window is opened: loading a file needs no radio.
        frmCorvista &w = rig.openWindow();
        // A link to itself: every look at the name follows it again.
        QFile::link(rig.env().path(QStringLiteral("loop.txt")), rig.env().path(QStringLiteral("loop.txt")));
        const QString path = rig.env().path(name);
        // The window is built on the stack with the main window passed in and destroyed at the end
        // of the test; no read-out runs.
        frmRestore r(w);
        rig.dialogs().answerOpen(path);
        r.ReadConfigurationFile();
        // %1 in the expected text is filled with the path; the other rows' texts hold no
        // placeholder and expect the system's words alone.
        QCOMPARE(rig.dialogs().messageTexts(), QStringList{message.arg(path)});
        QCOMPARE(rig.dialogs().messages().value(0).icon, int(Msg::Exclamation));
        // The window is as it was: nothing read.
        QCOMPARE(r.FileSettingsLabel->text(), QStringLiteral("Settings in file"));
        QVERIFY(!frmRestore::flags().FileLoaded);
    }

    void saveWritesTheWindowsVariant_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("over an older file") << "saved.txt";
        // 246 characters and ".txt" make a 250-byte name.
        QTest::newRow("over an older file with a 250-byte name") << QString(246, u's') + ".txt";
    }

    void saveWritesTheWindowsVariant()
    {
        QFETCH(QString, name);
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        const QPointer<frmRestore> r = openRestore(rig, w);
        QVERIFY(r);
        const QString path = rig.env().path(name);
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The older file is longer than the save, so bytes of it left beyond the new end would
        // show up in the lines read back.
        old.write("an older file that is longer than anything the save writes\r\n");
        old.close();
        rig.dialogs().answerSave(path);
        // While the "Saving..." display stands in for the hidden window, the main window takes no
        // click: here one on Advanced, as the window system delivers it.
        bool clickedDuringDisplay = false;
        QTimer clicker;
        // Clicks Advanced once, while the "Saving..." display is visible and the restore window
        // hidden; the clickedDuringDisplay flag stops a second click.
        connect(&clicker, &QTimer::timeout, &w, [&] {
            if (clickedDuringDisplay || !frmProgram::instance().isVisible() || r->isVisible())
                return;
            clickedDuringDisplay = true;
            QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {},
                              w.ButtonAdv->mapTo(&w, w.ButtonAdv->rect().center()));
        });
        // Polls every millisecond of program time, so the click falls inside the display.
        Clock::startTimer(clicker, 1);
        r->Toolbar1_ButtonClick(QStringLiteral("SaveConfig"));
        clicker.stop();
        QVERIFY(clickedDuringDisplay);
        // The click was delivered but took no effect: the advanced view stayed off.
        QVERIFY(!shared().AdvancedView);

        const QStringList lines = crLfFileLines(path);
        QVERIFY(lines.value(0).startsWith(QStringLiteral("Created by Karvel Wavecrest Configuration Software Version ")));
        QVERIFY(lines.value(1).startsWith(QStringLiteral("On ")));
        QCOMPARE(lines.mid(2, 6), (QStringList{"From Radio, serial number: SN 00123456", "With Firmware Version: ",
                                               "17-2851A01", "3.2.0  01Jan2024", "", ""}));
        const QStringList body = lines.mid(8);
        QCOMPARE(body.mid(0, 4), (QStringList{"UNIT 12345", "OWN WAVECREST SS", "OWM KARVEL", "MODE M"}));
        QVERIFY(body.contains(QStringLiteral("AMASK FFFF FFFF")));
        QVERIFY(!body.contains(QStringLiteral("SLEEP n/a")));    // a master's sleep is not available
        // The pair rows are written as two lines each, rate then state, and they end the file.
        QCOMPARE(body.mid(body.size() - 8), (QStringList{"XMAP 00000001", "XPRI NONE", "XRSSI -90", "DTYPE NODE",
                                                         "DLINK 19200", "DLINK OFF", "RTU 0", "RTU OFF"}));
        QVERIFY(!body.contains(QStringLiteral("XMIN 0")));
        // The window shows itself again after the save and asks the main window for a refresh.
        QVERIFY(frmRestore::openWindow() && frmRestore::openWindow()->isVisible());
        QVERIFY(shared().RefreshRequested);
        r->unload();
    }

    // A save that cannot be completed leaves the file that was there and shows no "Saving..."
    // display: a full disk and a file where the folder should be say why in the system's words,
    // a radio lost on the way has said so already.
    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("full disk") << "disk" << "File too large";
        QTest::newRow("a file where the folder should be") << "folder" << "Not a directory";
        QTest::newRow("radio lost during the save")
            << "radio" << "There was an error communicating with the radio. Please reconnect and try again";
        QTest::newRow("ser answered without a number") << "ser" << "the serial number could not be read";
        QTest::newRow("srev answered without a version") << "srev" << "the firmware version could not be read";
        QTest::newRow("DLINK never read: no DLINK OFF for it") << "dlink" << "DLINK could not be read";
    }

    void failedSaveKeepsTheOldFile()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        // With "dlink" the radio answers that query bare before the window opens, so the read-out
        // never fills the DLINK row.
        if (failure == u"dlink"_s)
            rig.radio().config().bareQueries = {failure};
        const QPointer<frmRestore> r = openRestore(rig, w);
        QVERIFY(r);
        // Set after the read-out, so only the save's own ser or srev query gets an answer without
        // a value.
        if (failure == u"ser"_s || failure == u"srev"_s)
            rig.radio().config().bareQueries = {failure};
        QString path = rig.env().path(QStringLiteral("saved.txt"));
        // The earlier file that every failure must leave byte for byte.
        const QByteArray before("Created by an earlier save\r\nUNIT 10001\r\n");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(before);
        old.close();
        if (failure == QLatin1String("folder"))
            path = rig.env().path(QStringLiteral("saved.txt/inside.txt"));
        if (failure == QLatin1String("radio"))
            rig.radio().config().silentBursts = -1;
        rig.dialogs().clear();
        rig.dialogs().answerSave(path);
        shared().DownloadCancelled = false;
        {
            // The size limit is held only for the click; leaving the block lifts it before the
            // file is read back.
            std::optional<FullDisk> disk;
            if (failure == QLatin1String("disk")) {
                disk.emplace(100);
                if (!disk->active())
                    QSKIP("no file-size limit on this system");
            }
            r->Toolbar1_ButtonClick(QStringLiteral("SaveConfig"));
        }
        // The radio answers again, so the unload below runs against a radio that replies.
        rig.radio().config().silentBursts = 0;

        QFile saved(rig.env().path(QStringLiteral("saved.txt")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), before);
        // No other file starting with "saved" is left in the home folder, hidden ones included.
        QCOMPARE(QDir(rig.env().home()).entryList({QStringLiteral("saved*")}, QDir::Files | QDir::Hidden),
                 QStringList{"saved.txt"});
        const QStringList texts = rig.dialogs().messageTexts();
        QVERIFY2(texts.size() == 1 && texts[0].contains(message), qPrintable(texts.join(QStringLiteral(" | "))));
        // DownloadCancelled stays false, as no progress display was shown.
        QVERIFY(!shared().DownloadCancelled);   // no progress display: nothing was saved
        QVERIFY(r->isEnabled());
        // The window is enabled and idle again, so it can be used after the failure.
        QVERIFY(frmRestore::flags().ExchangeIdle);
        r->unload();
    }

    void notLoggedInWarns_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("lateMs");       // every answer this late; -1: the radio does not answer
        QTest::addColumn<QString>("title");    // of the message shown
        QTest::addColumn<QString>("text");     // how it begins
        const QString warning = QStringLiteral("Warning! You are not currently logged in");
        QTest::newRow("No keeps the window closed") << int(Msg::No) << false << 0 << "Warning!" << warning;
        QTest::newRow("Yes opens it for saving") << int(Msg::Yes) << true << 0 << "Warning!" << warning;
        // The radio answers each command 700 or 1500 ms late; the warning and its outcome must not
        // depend on it.
        QTest::newRow("the refusal 700 ms late, No") << int(Msg::No) << false << 700 << "Warning!" << warning;
        QTest::newRow("the refusal 1500 ms late, Yes") << int(Msg::Yes) << true << 1500 << "Warning!" << warning;

    }

    void notLoggedInWarns()
    {
        QFETCH(int, answer);
        QFETCH(bool, opens);
        QFETCH(int, lateMs);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // The radio keeps its password, so the window warns that the user is not logged in.
        RIG(rig, radioAt(QStringLiteral("3.2.0"), false));
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        if (lateMs < 0)
            rig.radio().config().silentBursts = -1;
        else
            rig.radio().setLatency({lateMs});
        // The scripted message box answers Yes or No to the warning.
        rig.dialogs().answerMsgBox(answer);
        w.mnuConfigRestore_Click();
        QCOMPARE(rig.dialogs().messages().size(), 1);
        QCOMPARE(rig.dialogs().messages().value(0).title, title);
        QVERIFY2(rig.dialogs().messages().value(0).text.startsWith(text),
                 qPrintable(rig.dialogs().messages().value(0).text));
        // The handover's three commands are sent whatever the answer, and may come in late, hence
        // the wait.
        QVERIFY(Clock::waitFor([&] { return commands(rig).size() >= 3; }, 2000));
        QCOMPARE(commands(rig).mid(0, 3), (QStringList{"deco", "ADDR 1000", "eeco"}));
        // The window opens only on Yes; then the main window's port stays closed and no refresh is
        // asked, and on No the main window takes the port back and asks for one.
        QCOMPARE(frmRestore::openWindow() != nullptr, opens);
        QCOMPARE(w.MSComm1->portOpen(), !opens);
        QCOMPARE(shared().RefreshRequested, !opens);
        if (frmRestore *r = frmRestore::openWindow())
            r->unload();
    }

    void lostRadioClosesTheWindowAndReconnects()
    {
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        const QPointer<frmRestore> r = openRestore(rig, w);
        QVERIFY(r);
        // The main window's tick notices the lost radio and closes the restore window.
        Clock::startTimer(*w.Timer1, 1000);
        rig.radio().config().silentBursts = -1;
        rig.radio().clearLog();
        r->RequestReread();
        // The silent radio must close the window within ten seconds of program time, showing the
        // communication error box.
        QVERIFY(Clock::waitFor([] { return !frmRestore::openWindow(); }, 10000));
        QVERIFY(rig.dialogs().messageTexts().contains(
            QStringLiteral("There was an error communicating with the radio. Please reconnect and try again")));
        rig.radio().config().silentBursts = 0;
        // Once the radio answers, the reconnect sends CLOS before OPEN and the main window holds
        // the port again.
        QVERIFY(Clock::waitFor([&] { return commands(rig).contains(QStringLiteral("OPEN")); }, 60000));
        const QStringList lines = commands(rig);
        QVERIFY(lines.contains(QStringLiteral("CLOS")));
        QVERIFY(lines.indexOf(QStringLiteral("CLOS")) < lines.indexOf(QStringLiteral("OPEN")));
        QVERIFY(w.MSComm1->portOpen());
        // RestoreCommFailed is cleared once the reconnect has run.
        QVERIFY(!shared().RestoreCommFailed);
    }

    // Each box below runs its own event loop, as a real one does while the user reads it: the
    // main window's tick closes the restore window meanwhile, under the procedure that showed it.
    void lostRadioDuringProgramWithModalBoxes()
    {
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        QPointer<frmRestore> r = openRestore(rig, w);
        QVERIFY(r);
        // Each row's New text is set to its current value and its box enabled and ticked, so
        // Program has four rows to send to a radio that will not answer.
        for (const QString &row : {u"UnitAddr"_s, u"Mode"_s, u"PowerLevel"_s, u"HopTime"_s}) {
            r->box(u"New"_s + row)->setValue(r->box(row)->value());
            const RadioSetting *setting = findSettingByBox(row);
            r->check(setting->restoreCheck)->setEnabled(true);
            r->check(setting->restoreCheck)->setChecked(true);
        }
        // Long enough for the reconnect that the tick runs meanwhile.
        rig.dialogs().setModal(6000);
        SilentRadio silent(rig, w);
        r->Toolbar1_ButtonClick(QStringLiteral("ProgramRadio"));

        // By the time the click returns the window is no longer registered, but it still exists.
        QVERIFY(!frmRestore::openWindow());
        // The window went once the procedure had returned (here, outside any event loop, that
        // is when deferred deletions are sent).
        QVERIFY(r);
        // Sends the deferred deletions that the window's deleteLater posted; only then is the
        // QPointer null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(r.isNull());
        QVERIFY(!rig.dialogs().messages().isEmpty());
        // Every box shown is the communication error box.
        for (const QString &text : rig.dialogs().messageTexts())
            QCOMPARE(text, CommErrorText);
        QVERIFY(Clock::waitFor([&] { return w.MSComm1->portOpen() && commands(rig).contains(u"OPEN"_qs); }, 20000));
    }

    void closedDuringSaveWithModalBoxes()
    {
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        QPointer<frmRestore> r = openRestore(rig, w);
        QVERIFY(r);
        const QString path = rig.env().path(QStringLiteral("saved.txt"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the file saved before\r\n");
        old.close();
        rig.dialogs().answerSave(path);
        rig.dialogs().setModal(6000);
        // The user closes the window while the box about the lost radio is open.
        rig.dialogs().onMsgBox = [&](const ScriptedDialogs::Shown &) {
            timerAfter(&w, 50, [] {
                if (frmRestore *open = frmRestore::openWindow())
                    open->close();
            });
        };
        SilentRadio silent(rig, w);
        r->Toolbar1_ButtonClick(QStringLiteral("SaveConfig"));

        QVERIFY(!frmRestore::openWindow());
        QVERIFY(r);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(r.isNull());
        // Exactly one box is shown and the earlier file is left untouched, though the close came
        // during the save.
        QCOMPARE(rig.dialogs().messageTexts(), QStringList{CommErrorText});
        QCOMPARE(crLfFileLines(path), QStringList{u"the file saved before"_s});
        QVERIFY(w.MSComm1->portOpen());
    }

    void closedWhileOpening_data()
    {
        QTest::addColumn<QByteArray>("heard");
        // Each row names what the radio must have heard before the window is closed: "eeco" while
        // the pages are laid out, ESC during the wake-up, "mode" during the read-out.
        QTest::newRow("while the pages are laid out") << QByteArray("eeco");
        QTest::newRow("during the wake-up") << QByteArray("\x1b");
        QTest::newRow("during the first read-out") << QByteArray("mode");
    }

    // The close box works at any time; the window goes once its own loops have let it.
    void closedWhileOpening()
    {
        QFETCH(QByteArray, heard);
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        rig.dialogs().setModal(1500);
        bool closed = false;
        bool heardIt = false;
        // The flag is set once the radio has heard the given bytes.
        onHeard(&rig.radio(), &w, heard, [&] { heardIt = true; });
        // At the first event round once the radio has heard it and the window is there: the
        // bytes can cross the line before or after the window has registered itself.
        QTimer closer;
        connect(&closer, &QTimer::timeout, &w, [&] {
            // Closes only a window that is registered, once the radio has heard its bytes, and
            // only once.
            if (frmRestore *open = frmRestore::openWindow(); open && heardIt && !closed) {
                closed = true;
                open->close();
            }
        });
        Clock::startTimer(closer, 1);
        w.mnuConfigRestore_Click();
        QPointer<frmRestore> r = frmRestore::openWindow();
        // On time-out the message shows whether the close ran and what the radio heard,
        // percent-encoded so ESC and CR can be read.
        QVERIFY2(Clock::waitFor([&] { return closed && !frmRestore::openWindow(); }, 30000),
                 qPrintable(QStringLiteral("closed: %1; the radio heard: %2")
                                .arg(closed)
                                .arg(QString::fromLatin1(rig.radio().received().toPercentEncoding(" ")))));
        // The window must then be deleted, no message shown, and the main window must hold the
        // port again.
        QVERIFY(Clock::waitFor([&] { return r.isNull(); }, 5000));
        QVERIFY(w.MSComm1->portOpen());
        QVERIFY(rig.dialogs().messages().isEmpty());
        Clock::pumpFor(300);
    }

    void unpluggedGivesOneMessage_data()
    {
        QTest::addColumn<QString>("during");
        QTest::addColumn<QByteArray>("heard");   // the adapter goes when the radio hears this
        QTest::newRow("the read-out") << u"readout"_s << QByteArray("mode");
        QTest::newRow("programming") << u"program"_s << QByteArray("UNIT");
        QTest::newRow("saving") << u"save"_s << QByteArray("ser");
    }

    // The window closes, the main window shows itself disconnected and nothing tries the missing
    // device again: the one message is the communication error box.
    void unpluggedGivesOneMessage()
    {
        QFETCH(QString, during);
        QFETCH(QByteArray, heard);
        RIG(rig, radioAt(QStringLiteral("3.2.0")));
        frmCorvista &w = connectQuiet(rig, QStringLiteral("320"));
        QPointer<frmRestore> r = openRestore(rig, w);
        QVERIFY(r);
        Clock::startTimer(*w.Timer1, 1000);
        rig.dialogs().setModal(1500);
        // A direct connection pulls the adapter the moment the radio hears the given bytes, not at
        // the next event round.
        onHeard(&rig.radio(), &w, heard, [&] { rig.unplug(); }, Qt::DirectConnection);

        if (during == u"readout") {
            r->RequestReread();
        } else if (during == u"program") {
            // The current values are copied into the New column and ticked, so Program sends them
            // and the radio hears "UNIT".
            for (const QString &row : {u"UnitAddr"_s, u"Mode"_s, u"PowerLevel"_s}) {
                r->box(u"New"_s + row)->setValue(r->box(row)->value());
                const RadioSetting *setting = findSettingByBox(row);
                r->check(setting->restoreCheck)->setEnabled(true);
                r->check(setting->restoreCheck)->setChecked(true);
            }
            r->Toolbar1_ButtonClick(QStringLiteral("ProgramRadio"));
        } else {
            rig.dialogs().answerSave(rig.env().path(QStringLiteral("saved.txt")));
            r->Toolbar1_ButtonClick(QStringLiteral("SaveConfig"));
        }
        // After the window closes, 2000 ms more of program time let any retry show itself as a
        // second message before the messages are compared.
        QVERIFY(Clock::waitFor([&] { return !frmRestore::openWindow(); }, 20000));
        Clock::pumpFor(2000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(r.isNull());
                QCOMPARE(rig.dialogs().messageTexts(), QStringList{CommErrorText});
        // The port stays closed and Connect is enabled: the missing device is not tried again.
        QVERIFY(!w.MSComm1->portOpen());
        QVERIFY(w.toolButtons["Connect"]->isEnabled());
        QVERIFY(!shared().RestoreCommFailed);
    }

    // Every exchange of the window with a radio that answers late: the boxes, the file and the wire
    // of the run on time, or (past the port time-out) one clear message and no file.
    void exchangesKeepToTheirAnswersAtAnyLatency_data()
    {
        QTest::addColumn<QString>("exchange");
        LatencyRows::addColumns();
        // For each exchange, the command the late answers are aimed at and the answer's byte
        // count, both passed on to LatencyRows.
        const struct
        {
            QString exchange;
            QString late;
            int answerBytes;
        } tables[] = {{u"readout"_s, u"mode"_s, 11}, {u"save"_s, u"ser"_s, 16}, {u"program"_s, u"MODE M"_s, 18}};
        for (const auto &t : tables)
            LatencyRows::add([&t](const QString &name) -> QTestData & {
                // Row names take the exchange as prefix, for example "save: " followed by
                // LatencyRows' name.
                return QTest::newRow(qPrintable(t.exchange + u": "_s + name)) << t.exchange;
            }, t.late, t.answerBytes);
    }

    void exchangesKeepToTheirAnswersAtAnyLatency()
    {
        QFETCH(QString, exchange);
        QFETCH(FakeRadio::Latency, latency);
        QFETCH(bool, giveUp);
        // The on-time outcome is computed once per exchange and kept across data rows, as each one
        // opens its own window.
        static QHash<QString, Outcome> onTime;
        if (!onTime.contains(exchange))
            onTime.insert(exchange, runExchange(exchange, {}));
        const Outcome &expected = onTime[exchange];
        const auto lines = [](const QStringList &l) { return qPrintable(l.join(u'\n')); };
        // The on-time run must show no message and fill the current column, and only Save may
        // write a file.
        QVERIFY2(expected.messages.isEmpty() && !expected.boxes.isEmpty(), lines(expected.messages));
        QCOMPARE(expected.file.isEmpty(), exchange != u"save"_s);

        const Outcome got = runExchange(exchange, latency);
        // A row past the port time-out may give up, but then with exactly one message and no file;
        // any other run must match the on-time one.
        if (giveUp && !got.messages.isEmpty()) {
            QVERIFY2(got.messages.size() == 1, lines(got.messages));
            QVERIFY(got.file.isEmpty());
            return;
        }
        QVERIFY2(got.messages.isEmpty(), lines(got.messages));
        QCOMPARE(got.boxes.join(u'\n'), expected.boxes.join(u'\n'));
        QCOMPARE(QString::fromLatin1(got.file), QString::fromLatin1(expected.file));
        // The filter drops the empty lines, so the commands are compared without the bare CRs.
        const auto commandsOf = [](const QStringList &wire) { return wire.filter(QRegularExpression(u"."_s)); };
        QCOMPARE(commandsOf(got.wire).join(u'\n'), commandsOf(expected.wire).join(u'\n'));
        // Only a radio later than the time-out may draw the prompt check's second CR.
        if (!giveUp)
            QCOMPARE(got.wire.join(u'|'), expected.wire.join(u'|'));
    }

    // The plain rules, where a row of text says it all.
    void fileLinesGoToTheirRows_data()
    {
        QTest::addColumn<QString>("rev");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("owner message holding UNIT is taken as the unit line")
            << "320" << QStringList{"OWM UNIT 7 NORTH"} << "NewUnitAddr" << "OWM UNIT 7 NORTH";
        QTest::newRow("DEVICE CTS KEY is the device type") << "320" << QStringList{"DEVICE CTS KEY"} << "NewDeviceType"
                                                           << "DEVICE CTS KEY";
        // XMIN 3 and XMAX 5 set bits 3 to 5, that is 8 + 16 + 32 = 56, hex 38; the next pair, 0 to
        // 0, adds bit 0 for 39.
        QTest::newRow("XMIN 3 and XMAX 5 build the map") << "320" << QStringList{"XMIN 3", "XMAX 5"} << "NewXMAP"
                                                         << "XMAP 00000038";
        QTest::newRow("a second pair adds to the map")
            << "320" << QStringList{"XMIN 3", "XMAX 5", "XMIN 0", "XMAX 0"} << "NewXMAP" << "XMAP 00000039";
        QTest::newRow("XMAX without XMIN gives an empty map") << "320" << QStringList{"XMAX 5"} << "NewXMAP"
                                                              << "XMAP 00000000";
        // At revision 250 an RXD line below 300 has no effect, so no box and no text.
        QTest::newRow("RXD below 300 is dropped") << "250" << QStringList{"RXD 5"} << "" << "";
        QTest::newRow("LPMHOLD never fills LPM") << "320" << QStringList{"LPMHOLD 10"} << "NewLPMHOLD" << "LPMHOLD 10";
        QTest::newRow("AMASK takes the mask label") << "320" << QStringList{"AMASK 0000FFFF"} << "NewAlarmMask"
                                                    << "MASK:  0000FFFF";
    }

    void fileLinesGoToTheirRows()
    {
        QFETCH(QString, rev);
        QFETCH(QStringList, lines);
        QFETCH(QString, box);
        QFETCH(QString, text);
        Restore::ReadState state;
        std::optional<Restore::LineEffect> last;
        // The lines share one ReadState, so a row can depend on earlier ones; only the last line's
        // effect is compared.
        for (const QString &l : lines)
            last = Restore::interpretLine(l, rev, state);
        QCOMPARE(last ? last->newBox : QString(), box);
        QCOMPARE(last ? last->text : QString(), text);
    }

    // What the window reads 50 ms after a command can begin with a reply that came late for the
    // command before: the answer is the one behind this command's echo.
    void cutsTakeTheAnswerBehindTheEcho_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("cut");
        // The late "ACCESS DENIED" before the echo is skipped; the text between the echo and the
        // next prompt is the answer.
        QTest::newRow("a setting") << "owm" << "ACCESS DENIED\r\n>owm\r\nKARVEL\r\n>" << "KARVEL";
        QTest::newRow("the serial number") << "ser" << "\r\n>ser\r\nSN 00123456\r\n>"
                                           << "From Radio, serial number: SN 00123456";
        QTest::newRow("the firmware") << "srev" << "\r\n>srev\r\n17-2851A01\r\n3.2.0\r\n>"
                                      << "With Firmware Version: |17-2851A01|3.2.0";
        // With no closing prompt after the echo the answer is not yet complete, so nothing is cut.
        QTest::newRow("an answer still coming gives nothing") << "owm" << "\r\n>owm\r\nKAR" << "";
    }

    void cutsTakeTheAnswerBehindTheEcho()
    {
        QFETCH(QString, query);
        QFETCH(QString, reply);
        QFETCH(QString, cut);
        std::optional<QString> got;
        if (query == u"ser"_s)
            got = Restore::serialNumberLine(reply);
        else if (query == u"srev"_s)
            got = Restore::firmwareLines(reply).value_or(QStringList()).join(u'|');
        else
            got = Restore::cutReply(query, reply, false);
        QCOMPARE(got.value_or(QString()), cut);
    }

    void pairLinesJoin()
    {
        // An "n/a" half drops out; with both halves the state goes in brackets after the rate.
        QCOMPARE(Restore::pairText("n/a", "DLINK 19200"), QStringLiteral("DLINK 19200"));
        QCOMPARE(Restore::pairText("DLINK 19200", "DLINK OFF"), QStringLiteral("DLINK 19200 (OFF)"));
        QCOMPARE(Restore::pairText("n/a", "DLINK OFF"), QStringLiteral("DLINK OFF"));
        // Nothing from the file: nothing to send, not even the state.
        QCOMPARE(Restore::programCommands(*findSettingByBox("DLINK"), "n/a"), QStringList{});
        QCOMPARE(Restore::programCommands(*findSettingByBox("DLINK"), "DLINK OFF"), QStringList{"DLINK OFF"});
    }

    void savedLinesFollowModeAndRevision_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("rev");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("remote: no RXTOT and no master rows")
            << "MODE R" << "320" << QStringList{"SLEEP ON", "XADDR 0"} << QStringList{"RXTOT 10", "HOPTIME 28", "SAF OFF"};
        QTest::newRow("below 200: XMIN and XMAX, no extensions or links")
            << "MODE M" << "150" << QStringList{"XMIN 0", "XMAX 31", "RXTOT 10"}
            << QStringList{"XMAP 00000001", "DTYPE NODE", "DLINK OFF", "RTU 0"};
        QTest::newRow("unreadable revision writes no n/a box")
            << "MODE M" << "" << QStringList{"XMIN 0", "DLINK OFF"} << QStringList{"n/a", "XMAP 00000001"};
    }

    void savedLinesFollowModeAndRevision()
    {
        QFETCH(QString, mode);
        QFETCH(QString, rev);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // Boxes not listed here read as "n/a" through the reader below, as do DLINK, RXD and
        // CSADDR.
        const QHash<QString, QString> boxes = {
            {"Mode", mode},          {"RxTimeOut", "RXTOT 10"}, {"SleepMode", "SLEEP ON"},   {"HopTime", "HOPTIME 28"},
            {"StoreAndForward", "SAF OFF"}, {"XADDR", "XADDR 0"}, {"XMIN", "XMIN 0"},       {"XMAX", "XMAX 31"},
            {"XMAP", "XMAP 00000001"}, {"DTYPE", "DTYPE NODE"},  {"DLINK", "n/a"},          {"SoftRTU", "RTU 0 (OFF)"},
            {"RXD", "n/a"},           {"CSADDR", "n/a"}};
        // settingLines asks the reader for each box and picks the lines by the Mode value and the
        // revision given.
        const QStringList lines = Restore::settingLines(
            [&](const QString &b) { return boxes.value(b, QStringLiteral("n/a")); }, rev);
        for (const QString &p : present)
            QVERIFY2(lines.contains(p), qPrintable(p));
        for (const QString &a : absent)
            QVERIFY2(!lines.contains(a), qPrintable(a));
    }
};

QTEST_MAIN(TestRestore)
#include "tst_restore.moc"
