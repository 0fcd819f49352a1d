// The RSSI, zone data and zone quality windows: what they show for the radio's replies, what they
// send, and the simulated radio end to end through the main window's buttons.
#include "app/frmCorvista.h"
#include "common/SharedState.h"
#include "diagnostics/ZoneChart.h"
#include "diagnostics/frmRSSI.h"
#include "diagnostics/frmZoneData.h"
#include "diagnostics/frmZoneQuality.h"
#include "link/TerminalPane.h"
#include "platform/Clock.h"
#include "support/MockCommControl.h"
#include "support/RadioRig.h"
#include "support/TestEnv.h"
#include "support/VirtualClock.h"
#include "support/ZoneReplies.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>

using Counts = QList<qint64>;
// Registering the type lets FakeRadio::Latency be a QTest data column, as
// zoneWindowsFollowTheRadiosCounters_data needs.
Q_DECLARE_METATYPE(FakeRadio::Latency)

namespace {
// Counts with one zone's field set: zone 1..8, field 0 TX, 1 RX, 2 errors.
Counts oneCount(int zone, int field, qint64 value)
{
    // The 24 slots are 8 zones × 3 fields, zone-major, so each zone's TX, RX and error counts sit
    // side by side.
    Counts c(24, 0);
    // For example, zone 5 field 1 (RX) lands at (5 - 1) * 3 + 1 = 13. Zone must be 1..8 and field
    // 0..2, or the index leaves the list.
    c[(zone - 1) * 3 + field] = value;
    return c;
}

// Receive totals and errors per zone (transmit totals 0).
Counts receiveCounts(const QList<qint64> &totals, const QList<qint64> &errors)
{
    // QList::value gives 0 past the end of a list, so a short list such as {1000} fills zone 1
    // only and leaves zones 2..8 at 0.
    Counts c(24, 0);
    for (int z = 0; z < 8; ++z) {
        c[z * 3 + 1] = totals.value(z);
        c[z * 3 + 2] = errors.value(z);
    }
    return c;
}

// A whole reply in which one count (zone 1..8, field as above) is not a number.
QString replyWithGarbledCount(int zone, int field)
{
    // Every count starts at 1, so only the garbled field differs from an all-ones reply.
    QString reply = zoneDataReply(Counts(24, 1));
    const char *labels[] = {"TX TOTAL", "RX TOTAL", "RX ERROR"};
    // The label pattern is the zone number, a colon, then the field's label; field must be 0..2 to
    // stay inside labels.
    const qsizetype at = reply.indexOf(QStringLiteral("%1:%2").arg(zone).arg(QLatin1String(labels[field])));
    // Eight characters go out and eight come in, so the reply keeps its whole length (516, checked
    // by zoneDataDropsAReplyItCannotRead), and only the '?' makes it unreadable.
    return reply.replace(at + 11, 8, QStringLiteral("   1?3  "));
}

// Reads the text of the first n labels in order; the caller's array must hold at least n labels.
QStringList texts(QLabel *const *labels, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << labels[i]->text();
    return out;
}

} // namespace

// QTest runs each private slot as a test, calling init before it and cleanup after it, so every
// test gets a fresh TestEnv, VirtualClock and open MockCommControl. Most tests drive a window's
// timer handlers by hand through quietWindow. The end-to-end tests drop these fixtures and run on
// the rig instead.
class TestDiagnostics : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Created in init after env and released before it, so it lives only while the environment
    // does.
    std::unique_ptr<VirtualClock> clock;
    // The in-memory port each window under test writes to; takeWritten drains what was sent.
    std::unique_ptr<MockCommControl> port;

    // The end-to-end rows bring their own world (the rig's clock and folder).
    void leaveToTheRig()
    {
        // Released in reverse order of creation, as in cleanup; cleanup later resets the already
        // empty pointers.
        port.reset();
        clock.reset();
        env.reset();
    }

    // A window on an open in-memory port with its timers stopped, so each step runs when called. A
    // zone window has had the answer to its "skip": its first poll is not waiting for it.
    template<typename W>
    std::unique_ptr<W> quietWindow()
    {
        // Construction already writes the window's opening command ("rssi\r" or "skip\r", as the
        // first tests of each window check).
        auto w = std::make_unique<W>(*port);
        // The RSSI window has no skip step and no pollTimer_Timer, so only the zone windows get a
        // skip reply naming no zones.
        if constexpr (!std::is_same_v<W, frmRSSI>) {
            shared().RxBuffer = QStringLiteral(" skip\r\nSKIP NONE\r\n>");
            w->pollTimer_Timer();
        }
        // Every child timer is stopped so nothing fires between steps. The tests call
        // Timer1_Timer, pollTimer_Timer and resetTimer_Timer themselves. The template keyword is
        // needed because W is a dependent type.
        for (QTimer *t : w->template findChildren<QTimer *>())
            t->stop();
        // Drops the opening command and any poll, so a test sees only what its own steps send.
        port->takeWritten();
        return w;
    }

private slots:
    // The port starts open, as the windows need it open to poll;
    // lostPortStopsPollingWithOneMessage closes it itself.
    void init()
    {
        env = std::make_unique<TestEnv>();
        clock = std::make_unique<VirtualClock>();
        port = std::make_unique<MockCommControl>();
        port->setPortOpen(true);
    }

    // Reverse of init: the port and clock go before the environment they were made in.
    void cleanup()
    {
        port.reset();
        clock.reset();
        env.reset();
    }

    // ---- RSSI ----

    void rssiStartsTheReportsAndEndsThemWithACarriageReturn()
    {
        // Constructing the window starts the reports and leaves a single blank in the shared
        // buffer. It shows "n/a" with the bar at its 50 bottom until a report arrives.
        frmRSSI w(*port);
        QCOMPARE(port->written(), QByteArray("rssi\r"));
        QCOMPARE(shared().RxBuffer, QStringLiteral(" "));
        QCOMPARE(w.Text1->text(), QStringLiteral("n/a"));
        QCOMPARE(w.ProgressBar1->value(), 50);
        // Command1 sends a lone carriage return, which ends the reports, and stops the read-out
        // timer.
        w.Command1->click();
        QCOMPARE(port->written(), QByteArray("rssi\r\r"));
        QVERIFY(!w.Timer1->isActive());
    }

    // Each row gives the buffer before one tick, the four-character text shown, the bar value and
    // the buffer left after. The bar is 170 plus the dBm figure, held to 50..120. For example, -85
    // gives 85, -72 gives 98, -130 would give 40 and is raised to 50, and -40 would give 130 and
    // is cut to 120.
    void rssiReports_data()
    {
        QTest::addColumn<QString>("buffer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("left");
        QTest::newRow("-85 dBm shows sign, digits and a blank") << " rssi\r\nRSSI -85 dBm\r\n" << "-85 " << 85 << " ";
        QTest::newRow("-105 fills the field") << " RSSI -105dBm\r\n" << "-105" << 65 << " ";
        QTest::newRow("-130 dBm stops at the bottom") << " RSSI -130dBm\r\n" << "-130" << 50 << " ";
        QTest::newRow("-40 dBm stops at the top") << " RSSI -40 dBm\r\n" << "-40 " << 120 << " ";
        // A report without its line end is neither shown nor consumed; the next tick sees it again
        // with whatever has arrived since.
        QTest::newRow("report cut in two waits for the rest") << " RSSI -8" << "n/a" << 50 << " RSSI -8";
        QTest::newRow("several reports: first shown, all dropped")
            << " RSSI -91 dBm\r\nRSSI -60 dBm\r\nRSSI -70 dBm\r\n" << "-91 " << 79 << " ";
        // Lower-case "rssi … dbm" is not taken as a report and stays in the buffer.
        QTest::newRow("case matters") << " rssi -85 dbm" << "n/a" << 50 << " rssi -85 dbm";
        QTest::newRow("tail of a cut report before a new cut one waits")
            << " 6 dBm\r\nRSSI -" << "n/a" << 50 << " 6 dBm\r\nRSSI -";
        // The leftover tail in front of a whole report is consumed with it, and -72 shows as "-72
        // " with the bar at 98.
        QTest::newRow("tail of a cut report before a whole one")
            << " 6 dBm\r\nRSSI -72 dBm\r\n" << "-72 " << 98 << " ";
        // A value that is not a number is still shown as text, but the bar drops to its 50 bottom.
        QTest::newRow("dashes instead of a number show no signal") << " RSSI ---- dBm\r\n" << "----" << 50 << " ";
        QTest::newRow("blanks instead of a number show no signal") << " RSSI      dBm\r\n" << "    " << 50 << " ";
        QTest::newRow("ERR instead of a number shows no signal") << " RSSI ERR dBm\r\n" << "ERR " << 50 << " ";
    }

    void rssiReports()
    {
        QFETCH(QString, buffer);
        QFETCH(QString, shown);
        QFETCH(int, bar);
        QFETCH(QString, left);
        // The window's timers are stopped, so this single Timer1_Timer call is the only read of
        // the buffer.
        auto w = quietWindow<frmRSSI>();
        shared().RxBuffer = buffer;
        w->Timer1_Timer();
        QCOMPARE(w->Text1->text(), shown);
        QCOMPARE(w->ProgressBar1->value(), bar);
        QCOMPARE(shared().RxBuffer, left);
    }

    // ---- zone data ----

    void zoneDataLoadAsksForTheSkippedZones()
    {
        // The constructor asks for the skipped zones first and leaves a blank in the buffer. It
        // shows plain captions and an empty TX bar of zone 1 with its top at 4455 twips.
        // labelZone[10], the top tick of the first chart, starts at 10.
        frmZoneData w(*port);
        QCOMPARE(port->written(), QByteArray("skip\r"));
        QCOMPARE(shared().RxBuffer, QStringLiteral(" "));
        QCOMPARE(w.frameZone[0]->title(), QStringLiteral("Zone 1"));
        QCOMPARE(w.labelZone[10]->text(), QStringLiteral("10"));
        QCOMPARE(w.zoneTXBar[0]->heightTwips(), 0);
        QCOMPARE(w.zoneTXBar[0]->topTwips(), 4455);
    }

    void zoneDataPollsOnlyWhenTheBufferIsEmpty()
    {
        auto w = quietWindow<frmZoneData>();
        // An empty buffer means the previous answer has been consumed, so this tick may send the
        // next poll.
        shared().RxBuffer.clear();
        w->pollTimer_Timer();
        QCOMPARE(port->takeWritten(), QByteArray("ZONE DATA\r"));
        // Part of the reply: 500 ms more, no new poll.
        shared().RxBuffer = zoneDataReply({}).left(300);
        w->pollTimer_Timer();
        QVERIFY(w->resetTimer->isActive());
        QVERIFY(!w->pollTimer->isActive());
        QVERIFY(port->takeWritten().isEmpty());
    }

    // A whole-length reply with a count that is no number is dropped after the grace period.
    void zoneDataDropsAReplyItCannotRead()
    {
        auto w = quietWindow<frmZoneData>();
        const QString garbled = replyWithGarbledCount(5, 1);
        // The replacement kept the length, so this is a whole-length reply; the 515-character row
        // of incompleteReplyIsDroppedOnTheLateTick is one short of it.
        QCOMPARE(garbled.size(), 516);
        shared().RxBuffer = garbled;
        w->pollTimer_Timer();
        QVERIFY(w->resetTimer->isActive());
        QVERIFY(!w->pollTimer->isActive());
        // The first tick only waits: the reply stays in the buffer until the reset timer has
        // fired.
        QCOMPARE(shared().RxBuffer, garbled);
        // Once the reset timer has fired, the next poll tick drops the held reply and restarts
        // polling. The tick after that sends a fresh poll.
        w->resetTimer_Timer();
        w->pollTimer_Timer();
        QCOMPARE(shared().RxBuffer, QString());
        QVERIFY(w->pollTimer->isActive());
        w->pollTimer_Timer();
        QCOMPARE(port->takeWritten(), QByteArray("ZONE DATA\r"));
    }

    // The remembered count moves with every reply, but a label changes only when the count rose by
    // less than 1000 since the last reply. In "100, 1200, 1250", 1200 rose by 1100 and is not
    // shown, while 1250 rose by 50 from 1200 and is. The top tick is the smallest power of ten at
    // or above the count, at least 10. So 0 gives 10, 250 gives 1000 and 1250 gives 10000.
    void zoneCountsShowOnlyWhenTheyRiseByLessThanAThousand_data()
    {
        QTest::addColumn<QList<qint64>>("replies");   // zone 3 TX totals, one reply each
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("topTick");
        QTest::newRow("all zero") << QList<qint64>{0} << QStringList{"0"} << QStringList{"10"};
        QTest::newRow("100, then 1200, then 1250") << QList<qint64>{100, 1200, 1250}
                                                   << QStringList{"100", "100", "1250"}
                                                   << QStringList{"100", "100", "10000"};
        // A first rise of exactly 1000 is not less than a thousand, so the label stays 0.
        QTest::newRow("first reply of 1000 stays 0") << QList<qint64>{1000} << QStringList{"0"} << QStringList{"10"};
        QTest::newRow("lower count leaves the label") << QList<qint64>{250, 40} << QStringList{"250", "250"}
                                                      << QStringList{"1000", "1000"};
    }

    void zoneCountsShowOnlyWhenTheyRiseByLessThanAThousand()
    {
        QFETCH(QList<qint64>, replies);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, topTick);
        auto w = quietWindow<frmZoneData>();
        for (int i = 0; i < replies.size(); ++i) {
            shared().RxBuffer = zoneDataReply(oneCount(3, 0, replies[i]));
            w->pollTimer_Timer();
            QCOMPARE(shared().RxBuffer, QString());
            QCOMPARE(w->zoneTXCount[2]->text(), shown[i]);
            QCOMPARE(w->labelZone[10]->text(), topTick[i]);
            // Index 87 is the top tick of the eighth group of eleven labels; all groups share one
            // scale.
            QCOMPARE(w->labelZone[11 * 7 + 10]->text(), topTick[i]);
            // A bar's height is 3615 twips scaled by count over top tick, rounded. For example,
            // 100 on a scale of 100 gives 3615, and 1250 on 10000 gives 451.875, rounded to 452.
            const int expectedBar = qRound(3615.0 / topTick[i].toDouble() * shown[i].toDouble());
            QCOMPARE(w->zoneTXBar[2]->heightTwips(), expectedBar);
            QCOMPARE(w->zoneRXBar[2]->heightTwips(), 0);
        }
        // Only zone 3 ever gets a nonzero count, so seven labels read "0", or all eight when zone
        // 3 shows 0 too.
        QCOMPARE(texts(w->zoneTXCount, 8).count(QStringLiteral("0")), shown.last() == "0" ? 8 : 7);
    }

    void resetSetsTheScaleBackAndAsksTheRadioToClear()
    {
        auto w = quietWindow<frmZoneData>();
        // Each step rises by 900, under the 1000 limit, so every count shows, and 3600 moves the
        // scale to 10000.
        for (const qint64 n : {900, 1800, 2700, 3600}) {
            shared().RxBuffer = zoneDataReply(oneCount(1, 1, n));
            w->pollTimer_Timer();
        }
        QCOMPARE(w->zoneRXCount[0]->text(), QStringLiteral("3600"));
        QCOMPARE(w->labelZone[10]->text(), QStringLiteral("10000"));

        // The reset clears labels and bars at once and puts the scale back to 10, with tick 5
        // reading "5". It does this without waiting for the radio.
        w->mnuResetZoneData->trigger();
        QCOMPARE(port->takeWritten(), QByteArray("zone clear\r"));
        QCOMPARE(w->zoneRXCount[0]->text(), QStringLiteral("0"));
        QCOMPARE(w->labelZone[10]->text(), QStringLiteral("10"));
        QCOMPARE(w->labelZone[5]->text(), QStringLiteral("5"));
        QCOMPARE(w->zoneRXBar[0]->heightTwips(), 0);

        // The echo of the clear is dropped; the radio's counters, now small, are below the
        // remembered ones and leave the labels at 0.
        shared().RxBuffer = QStringLiteral("zone clear\r\n>");
        w->pollTimer_Timer();
        QCOMPARE(shared().RxBuffer, QString());
        shared().RxBuffer = zoneDataReply(oneCount(1, 1, 12));
        w->pollTimer_Timer();
        QCOMPARE(w->zoneRXCount[0]->text(), QStringLiteral("0"));
        // The lower count still becomes the remembered one, so the next reply's rise is measured
        // from 12.
        QCOMPARE(w->PrevRxTotal[0], 12);
    }

    // A poll moves only the bars that changed; what a zone window then shows must be what a full
    // layout of each chart shows.
    void zoneChartsShowWhatAFullLayoutShows_data()
    {
        // Each row picks a window, a series of zone 5 RX totals, and whether the window shrinks or
        // is reset afterwards. Reset rows use the zone data window only.
        QTest::addColumn<bool>("quality");            // the zone quality window, else zone data
        QTest::addColumn<QList<qint64>>("replies");   // zone 5 RX totals, one reply each
        QTest::addColumn<bool>("resize");
        QTest::addColumn<bool>("reset");
        QTest::newRow("counts within the scale") << false << QList<qint64>{4, 9} << false << false;
        QTest::newRow("a count that widens the scale tenfold") << false << QList<qint64>{8, 900} << false << false;
        QTest::newRow("a smaller window after the counts") << false << QList<qint64>{300, 700} << true << false;
        QTest::newRow("a reset after the counts") << false << QList<qint64>{300, 700} << false << true;
        QTest::newRow("zone quality: a bar rising to full") << true << QList<qint64>{1000, 1000} << false << false;
        QTest::newRow("zone quality: a smaller window") << true << QList<qint64>{1000, 1000} << true << false;
    }

    void zoneChartsShowWhatAFullLayoutShows()
    {
        QFETCH(bool, quality);
        QFETCH(QList<qint64>, replies);
        QFETCH(bool, resize);
        QFETCH(bool, reset);
        // Both windows are held as QDialog, and the poll and bar list are set per window type.
        // data stays null for the quality window, whose rows never reset.
        std::unique_ptr<QDialog> window;
        std::function<void()> poll;
        frmZoneData *data = nullptr;
        QList<ZoneBar *> bars;
        QList<QLabel *> ticks;
        if (quality) {
            auto w = quietWindow<frmZoneQuality>();
            poll = [q = w.get()] { q->pollTimer_Timer(); };
            bars = QList<ZoneBar *>(std::begin(w->usableBar), std::end(w->usableBar));
            ticks = QList<QLabel *>(std::begin(w->labelZone), std::end(w->labelZone));
            window = std::move(w);
        } else {
            auto w = quietWindow<frmZoneData>();
            poll = [d = w.get()] { d->pollTimer_Timer(); };
            for (int z = 0; z < 8; ++z)
                bars << w->zoneTXBar[z] << w->zoneRXBar[z] << w->zoneErrorsBar[z];
            ticks = QList<QLabel *>(std::begin(w->labelZone), std::end(w->labelZone));
            data = w.get();
            window = std::move(w);
        }
        window->show();
        for (const qint64 n : replies) {
            shared().RxBuffer = zoneDataReply(oneCount(5, 1, n));
            poll();
        }
        if (reset)
            data->mnuResetZoneData_Click();
        if (resize)
            window->resize(window->width() - 60, window->height() - 40);
        // Lets the pending show, resize and layout events run before the geometry is read.
        QCoreApplication::processEvents();
        const auto placed = [&] {
            QList<QRect> at;
            for (const ZoneBar *bar : bars)
                at << (bar->isVisible() ? bar->geometry() : QRect());
            for (const QLabel *tick : ticks)
                at << tick->geometry();
            return at;
        };
        const QList<QRect> shown = placed();
        // Empty rectangles reach the number of bars only after a reset, so a reset hides every
        // bar. Without one, at least one bar is placed.
        QCOMPARE(shown.count(QRect()) < bars.size(), !reset);
        for (const ZoneBar *bar : bars)
            qobject_cast<ZoneChart *>(bar->parentWidget())->relayout();
        // Geometry after a full layout must equal what the polls, resize and reset left behind.
        QCOMPARE(shown, placed());
    }

    // quietWindow already handled "SKIP NONE", so this tick handles a second skip reply. Listed
    // zones get " (skipped)" and the others keep their plain caption.
    void skippedZonesGetTheirCaption_data()
    {
        QTest::addColumn<QString>("buffer");
        QTest::addColumn<QStringList>("captions");
        QStringList plain;
        for (int z = 1; z <= 8; ++z)
            plain << QStringLiteral("Zone %1").arg(z);
        QStringList twoSeven = plain;
        twoSeven[1] = "Zone 2 (skipped)";
        twoSeven[6] = "Zone 7 (skipped)";
        QTest::newRow("SKIP 2,7") << " skip\r\nSKIP 2,7\r\n>" << twoSeven;
        QTest::newRow("SKIP NONE") << " skip\r\nSKIP NONE\r\n>" << plain;
    }

    void skippedZonesGetTheirCaption()
    {
        QFETCH(QString, buffer);
        QFETCH(QStringList, captions);
        auto w = quietWindow<frmZoneData>();
        shared().RxBuffer = buffer;
        w->pollTimer_Timer();
        QStringList shown;
        for (QGroupBox *frame : w->frameZone)
            shown << frame->title();
        COMPARE_TEXTS(shown, captions);
        QCOMPARE(shared().RxBuffer, QString());
    }

    // Both buffers are held on the first tick and dropped after the reset timer, and neither
    // changes any count.
    void incompleteReplyIsDroppedOnTheLateTick_data()
    {
        QTest::addColumn<QString>("buffer");
        const QString full = zoneDataReply(oneCount(1, 0, 5));
        // One character short of a whole reply, but it still ends with the reply's last line.
        QTest::newRow("515 characters with the last line") << full.right(515);
        QTest::newRow("unknown text") << QStringLiteral("UNRECOGNISED COMMAND\r\n>");
    }

    void incompleteReplyIsDroppedOnTheLateTick()
    {
        QFETCH(QString, buffer);
        auto w = quietWindow<frmZoneData>();
        shared().RxBuffer = buffer;
        w->pollTimer_Timer();
        QCOMPARE(shared().RxBuffer, buffer);
        QVERIFY(w->resetTimer->isActive());
        w->resetTimer_Timer();
        QVERIFY(w->pollTimer->isActive());
        w->pollTimer_Timer();
        QCOMPARE(shared().RxBuffer, QString());
        QVERIFY(!w->resetTimer->isActive());
        QCOMPARE(w->zoneTXCount[0]->text(), QStringLiteral("0"));
    }

    void stoppingAndStartingTheUpdates()
    {
        frmZoneData w(*port);
        QVERIFY(w.pollTimer->isActive());
        // The menu stops polling and its text turns to the start action.
        w.mnuToggleZoneUpdates->trigger();
        QVERIFY(!w.pollTimer->isActive());
        QCOMPARE(w.mnuToggleZoneUpdates->text(), QStringLiteral("&Start Zone Updates"));
        // Stopped by the user: getting the focus back does not start it.
        w.Form_GotFocus();
        QVERIFY(!w.pollTimer->isActive());
        // Starting again clears anything left in the buffer, so stale text is not read as an
        // answer.
        shared().RxBuffer = QStringLiteral("left over");
        w.mnuToggleZoneUpdates->trigger();
        QVERIFY(w.pollTimer->isActive());
        QCOMPARE(shared().RxBuffer, QString());
        QCOMPARE(w.mnuToggleZoneUpdates->text(), QStringLiteral("&Stop Zone Updates"));
    }

    void lostPortStopsPollingWithOneMessage()
    {
        frmZoneData w(*port);
        // The window was built on an open port; closing it now makes the following ticks fail.
        port->setPortOpen(false);
        shared().RxBuffer.clear();
        // Ticks keep coming while the message is up; one message, then polling is off.
        QVERIFY(Clock::waitFor([&] { return !env->dialogs().messages().isEmpty(); }, 5000));
        // Half a second more of ticks must not raise a second message.
        Clock::pumpFor(500);
        const auto boxes = env->dialogs().messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, frmCorvista::commErrorText());
        QCOMPARE(boxes[0].title, QStringLiteral("Error"));
        QVERIFY(!w.pollTimer->isActive());
        QCOMPARE(w.mnuToggleZoneUpdates->text(), QStringLiteral("&Start Zone Updates"));
    }

    // ---- zone quality ----

    void zoneQualityConfirmsJumps_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("skip");
        QTest::addColumn<QList<Counts>>("replies");
        QTest::addColumn<QList<QStringList>>("shown");   // zones 1-4 after each reply
        const Counts steady = receiveCounts({1000, 1000, 1000, 1000}, {50, 0, 100, 999});
        QTest::newRow("first reply is a jump, second shows it")
            << false << QString() << QList<Counts>{steady, steady}
            << QList<QStringList>{{"0", "0", "0", "0"}, {"95", "100", "90", "0"}};
        QTest::newRow("95 to 40 then 42 shows 95 then 42")
            << false << QString()
            << QList<Counts>{receiveCounts({1000}, {50}), receiveCounts({1000}, {50}), receiveCounts({1000}, {600}),
                             receiveCounts({1000}, {580})}
            << QList<QStringList>{{"0", "0", "0", "0"}, {"95", "0", "0", "0"}, {"95", "0", "0", "0"},
                                  {"42", "0", "0", "0"}};
        const Counts uneven = receiveCounts({1000, 500, 250, 250}, {});
        // With zones 5–8 skipped, the average of zones 1–4 is 500, and each zone shows its total
        // as a percent of it, held to 100. So 1000 gives 100, 500 gives 100, and 250 gives 50.
        QTest::newRow("blocked frequencies against the average of zones in use")
            << true << QStringLiteral(" skip\r\nSKIP 5,6,7,8\r\n>") << QList<Counts>{uneven, uneven}
            << QList<QStringList>{{"0", "0", "0", "0"}, {"100", "100", "50", "50"}};
        // With every zone skipped there is no average, and the error-based figures show as for
        // steady.
        QTest::newRow("blocked frequencies with every zone skipped")
            << true << QStringLiteral(" skip\r\nSKIP 1,2,3,4,5,6,7,8\r\n>") << QList<Counts>{steady, steady}
            << QList<QStringList>{{"0", "0", "0", "0"}, {"95", "100", "90", "0"}};
    }

    void zoneQualityConfirmsJumps()
    {
        QFETCH(bool, blocked);
        QFETCH(QString, skip);
        QFETCH(QList<Counts>, replies);
        QFETCH(QList<QStringList>, shown);
        auto w = quietWindow<frmZoneQuality>();
        if (blocked)
            w->mnuBlockedFrequencies->trigger();
        // Blocked frequencies and normal averaging are exclusive, so one is checked exactly when
        // the other is not.
        QCOMPARE(w->mnuNormalAveraging->isChecked(), !blocked);
        if (!skip.isEmpty()) {
            shared().RxBuffer = skip;
            w->pollTimer_Timer();
            QCOMPARE(shared().RxBuffer, QString());
        }
        for (int i = 0; i < replies.size(); ++i) {
            shared().RxBuffer = zoneDataReply(replies[i]);
            w->pollTimer_Timer();
            QCOMPARE(shared().RxBuffer, QString());
            COMPARE_TEXTS(texts(w->percentUsable, 4), shown[i]);
            for (int z = 0; z < 4; ++z)
                QCOMPARE(w->usableBar[z]->heightTwips(), shown[i][z].toInt() * 3615 / 100);
        }
    }

    void repeatedSkipReplyIsCountedOnce()
    {
        auto w = quietWindow<frmZoneQuality>();
        // The same skip reply handled twice must not count zones 3 and 5 twice.
        for (int i = 0; i < 2; ++i) {
            shared().RxBuffer = QStringLiteral(" skip\r\nSKIP 3,5\r\n>");
            w->pollTimer_Timer();
        }
        QCOMPARE(w->SkippedCount, 2);
        QCOMPARE(w->frameZone[2]->title(), QStringLiteral("Zone 3 (skipped)"));
    }

    void zoneQualityDropsWhatItCannotUse()
    {
        auto w = quietWindow<frmZoneQuality>();
        // Incomplete zone reply: polling goes on; once the 500 ms have run out it is dropped.
        shared().RxBuffer = zoneDataReply({}).left(200);
        w->pollTimer_Timer();
        QVERIFY(w->resetTimer->isActive());
        // The tag tells resetTimer_Timer which of the two waits it is ending.
        QCOMPARE(w->resetTimerTag, QStringLiteral("incompleteZoneData"));
        w->resetTimer_Timer();
        // Once the grace period has run out, the next zone reply is dropped whole, even when it is
        // complete by then. The flag clears after that one drop.
        QVERIFY(w->DiscardIncomplete);
        shared().RxBuffer = zoneDataReply({});   // complete by now, still dropped
        w->pollTimer_Timer();
        QCOMPARE(shared().RxBuffer, QString());
        QVERIFY(!w->resetTimer->isActive());
        QVERIFY(!w->DiscardIncomplete);

        // Unknown text stops the poll for 500 ms, then goes.
        shared().RxBuffer = QStringLiteral("UNIT 12345\r\n>");
        // Unknown text stops polling, unlike an incomplete reply, which keeps the poll timer
        // running.
        w->pollTimer_Timer();
        QVERIFY(!w->pollTimer->isActive());
        QCOMPARE(w->resetTimerTag, QStringLiteral("unknownData"));
        w->resetTimer_Timer();
        QVERIFY(w->pollTimer->isActive());
        w->pollTimer_Timer();
        QCOMPARE(shared().RxBuffer, QString());

        // With the buffer empty again, this tick sends the next poll.
        w->pollTimer_Timer();
        QCOMPARE(port->takeWritten(), QByteArray("ZONE DATA\r"));
    }

    void zoneQualityDropsAReplyItCannotRead()
    {
        auto w = quietWindow<frmZoneQuality>();
        // An unreadable RX error count goes down the incomplete-reply path and is dropped after
        // the grace period.
        shared().RxBuffer = replyWithGarbledCount(4, 2);
        w->pollTimer_Timer();
        QCOMPARE(w->resetTimerTag, QStringLiteral("incompleteZoneData"));
        w->resetTimer_Timer();
        w->pollTimer_Timer();
        QCOMPARE(shared().RxBuffer, QString());
        w->pollTimer_Timer();
        QCOMPARE(port->takeWritten(), QByteArray("ZONE DATA\r"));

        // Its transmit totals are not read, so a garbled one there does not matter.
        shared().RxBuffer = replyWithGarbledCount(4, 0);
        w->pollTimer_Timer();
        QCOMPARE(shared().RxBuffer, QString());
        // All counts in the reply are 1, so zone 4's RX total reads 1 while its garbled TX total
        // is ignored.
        QCOMPARE(w->RxTotal[3], 1);
    }

    // ---- end to end, on the simulated radio ----

    void buttonsOpenTheWindowsOnlyWithThePortOpen()
    {
        // The rig brings its own clock and folder, so the fixture's ones are released first.
        leaveToTheRig();
        RIG(rig);
        frmCorvista &w = rig.openWindow();
        // The port has not been opened, so the button only shows the message and the radio hears
        // no line.
        w.ButtonRSSI_Click();
        COMPARE_TEXTS(rig.dialogs().messageTexts(), QStringList{"Please Toggle COMM Port open first."});
        QVERIFY(rig.settle());
        QVERIFY(rig.radio().lines().isEmpty());
    }

    void rssiWindowShowsTheLiveLevel_data()
    {
        QTest::addColumn<int>("lateMs");   // every report and answer of the radio this late
        QTest::newRow("radio on time") << 0;
        QTest::newRow("every reply 700 ms late") << 700;
    }

    void rssiWindowShowsTheLiveLevel()
    {
        QFETCH(int, lateMs);
        leaveToTheRig();
        FakeRadio::Config config;
        // The simulated radio reports these two levels in turn; the window must show -85 and then
        // -105.
        config.rssiLevels = {-85, -105};
        RIG(rig, config);
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        // Stopping the main window's timer keeps its read-outs out of the reports the RSSI window
        // parses.
        w.Timer1->stop();   // no read-out mixes into the reports
        QVERIFY(rig.settle());
        rig.radio().clearLog();
        rig.radio().setLatency({lateMs});

        // The callback runs when an RSSI window is shown. It waits for both levels, then clicks
        // Command1 to end the reports.
        const auto watch = whenShown<frmRSSI>([&](frmRSSI &r) {
            QCOMPARE(r.windowTitle(), QStringLiteral("RSSI"));
            QVERIFY(Clock::waitFor([&] { return r.Text1->text() == QLatin1String("-85 "); }, 5000));
            QCOMPARE(r.ProgressBar1->value(), 85);
            QVERIFY(Clock::waitFor([&] { return r.Text1->text() == QLatin1String("-105"); }, 5000));
            QCOMPARE(r.ProgressBar1->value(), 65);
            r.grab().save(QStringLiteral("/tmp/diag_rssi.png"));
            r.Command1->click();
        });
        w.ButtonRSSI_Click();
        const QString rxAfter = shared().RxBuffer;
        const QString terminalAfter = w.txtTerm->text();
        QVERIFY(rig.settle());
        // The carriage return sent by Command1 reaches the radio as an empty line after "rssi".
        COMPARE_TEXTS(rig.radio().lines(), (QStringList{"rssi", ""}));
        // The CR ended the reports, and what was on its way then was read by the window: nothing
        // more arrives.
        Clock::pumpFor(2000);
        // Nothing reaches the buffer or the terminal after the window closed.
        QCOMPARE(shared().RxBuffer, rxAfter);
        QVERIFY2(w.txtTerm->text() == terminalAfter, qPrintable(w.txtTerm->text().mid(terminalAfter.size())));
    }

    void zoneWindowsFollowTheRadiosCounters_data()
    {
        QTest::addColumn<FakeRadio::Latency>("latency");
        // inFlight is the most polls allowed without an answer. Only a poll given up after the
        // port time-out makes a second one.
        QTest::addColumn<int>("inFlight");         // the most polls ever without an answer
        QTest::addColumn<QString>("status");       // what the status bar says meanwhile
        QTest::newRow("radio on time") << FakeRadio::Latency{} << 1 << QString();
        QTest::newRow("every reply 100 ms late") << FakeRadio::Latency{100} << 1 << QString();
        QTest::newRow("every reply 700 ms late") << FakeRadio::Latency{700} << 1 << QString();
        // Given up after the port time-out: the next poll goes, and the user reads why.
        QTest::newRow("the first poll answered 2.5 s late")
            << FakeRadio::Latency{2500, false, QStringLiteral("ZONE DATA")} << 2
            << QStringLiteral("Status: The radio did not answer \"ZONE DATA\" in time.");
    }

    // A poll goes out only once the answer to the one before has come: a radio that answers late
    // is asked less often, never twice at once, and the counts shown are the radio's own.
    void zoneWindowsFollowTheRadiosCounters()
    {
        QFETCH(FakeRadio::Latency, latency);
        QFETCH(int, inFlight);
        QFETCH(QString, status);
        leaveToTheRig();
        FakeRadio::Config config;
        config.skip = QStringLiteral("2,7");
        RIG(rig, config);
        frmCorvista &w = rig.openWindow();
        w.ConnectRadio();
        w.Timer1->stop();
        QVERIFY(rig.settle());
        rig.radio().setLatency(latency);

        // At each poll the radio hears, how many polls (this one too) have no answer at the program.
        // An answer comes as late as the radio's latency says, and never before the one in front.
        QList<qint64> answerDueNs;
        int mostInFlight = 0;
        // The direct connection records each poll the moment the radio hears it. A poll's answer
        // is due now plus the latency in nanoseconds, but never before the answer queued in front
        // of it. With 700 ms latency and polls at 0 and 1000 ms, the first answer is due at 700
        // ms, so at 1000 ms only the new poll is in flight.
        onHeard(&rig.radio(), &rig.radio(), "ZONE DATA\r", [&] {
            const qint64 now = worldNowNs();
            const int polls = 1 + int(std::count_if(answerDueNs.cbegin(), answerDueNs.cend(),
                                                    [now](qint64 due) { return due > now; }));
            mostInFlight = std::max(mostInFlight, polls);
            // When the latency names a command, only the first heard poll is delayed and later
            // ones are due at once.
            const bool late = latency.only.isEmpty() || answerDueNs.isEmpty();
            answerDueNs << std::max(now + (late ? qint64(latency.ms) * 1'000'000 : 0),
                                    answerDueNs.isEmpty() ? 0 : answerDueNs.last());
        }, Qt::DirectConnection);
        // The window's three labels per zone must equal the radio's own counters.
        const auto shownAreTheRadios = [&](frmZoneData &z) {
            for (int zone = 0; zone < 8; ++zone) {
                const auto &counts = rig.radio().config().zoneCounts[zone];
                if (z.zoneTXCount[zone]->text().toInt() != counts[0] || z.zoneRXCount[zone]->text().toInt() != counts[1]
                    || z.zoneErrorsCount[zone]->text().toInt() != counts[2])
                    return false;
            }
            return true;
        };

        bool qualityShown = false;
        const auto watch = whenShown<frmZoneData>([&](frmZoneData &z) {
            QCOMPARE(z.windowTitle(), QStringLiteral("Zone Data"));
            // The skip captions appear only after the window's skip reply has been handled, so the
            // wait covers that round trip.
            QVERIFY(Clock::waitFor([&] { return z.frameZone[6]->title() == QLatin1String("Zone 7 (skipped)"); }, 100000));
            QCOMPARE(z.frameZone[1]->title(), QStringLiteral("Zone 2 (skipped)"));
            QCOMPARE(z.frameZone[0]->title(), QStringLiteral("Zone 1"));
            // Ten seconds of polling: an on-time radio is asked every second tick, as always.
            const qsizetype polledBefore = answerDueNs.size();
            if (!status.isEmpty())
                QVERIFY(Clock::waitFor([&] { return w.panelStatus->text() == status; }, 10000));
            Clock::pumpFor(10000);
            // On time, 10 s of polling at one poll per 100 ms gives 100 polls, give or take one
            // for where the window falls.
            if (latency.ms == 0)
                QVERIFY2(qAbs(answerDueNs.size() - polledBefore - 100) <= 1,
                         qPrintable(QString::number(answerDueNs.size() - polledBefore)));
            QVERIFY2(mostInFlight <= inFlight, qPrintable(QStringLiteral("%1 polls in flight").arg(mostInFlight)));
            QVERIFY(Clock::waitFor([&] { return shownAreTheRadios(z); }, 2000));
            // Counts rise with every poll.
            QVERIFY(Clock::waitFor([&] { return z.zoneTXCount[7]->text().toInt() > 200; }, 600000));
            QVERIFY(z.zoneRXCount[7]->text().toInt() > 0);
            QVERIFY(z.labelZone[10]->text().toInt() >= 1000);
            QVERIFY(z.zoneTXBar[7]->heightTwips() > z.zoneTXBar[0]->heightTwips());
            z.grab().save(QStringLiteral("/tmp/diag_zonedata.png"));

            // While the quality window is up, the zone data window's poll timer is stopped. It
            // runs again once the quality window is closed.
            const auto qualityWatch = whenShown<frmZoneQuality>([&](frmZoneQuality &q) {
                qualityShown = true;
                QVERIFY(!z.pollTimer->isActive());
                QVERIFY(Clock::waitFor([&] { return q.percentUsable[1]->text() != QLatin1String("0"); }, 600000));
                QCOMPARE(q.SkippedCount, 2);
                Clock::pumpFor(10000);
                q.grab().save(QStringLiteral("/tmp/diag_zonequality.png"));
                q.mnuExitScreen->trigger();
            });
            z.mnuShowZoneQuality->trigger();
            QVERIFY(qualityShown);
            QVERIFY(z.pollTimer->isActive());

            // The labels clear at once, and the radio hears "zone clear" later, after which its
            // counts are small again.
            z.mnuResetZoneData->trigger();
            QCOMPARE(z.zoneTXCount[7]->text(), QStringLiteral("0"));
            QVERIFY(Clock::waitFor([&] { return rig.radio().lines().contains(QStringLiteral("zone clear")); }, 100000));
            QCOMPARE(rig.radio().config().zoneCounts[0][0] < 1000, true);
            Clock::pumpFor(2000);
            z.mnuExitScreen->trigger();
        });
        // Counting the lines from here checks only what the zone windows sent.
        const int before = int(rig.radio().lines().size());
        w.ButtonZoneData_Click();
        QVERIFY(qualityShown);
        QVERIFY2(mostInFlight <= inFlight, qPrintable(QStringLiteral("%1 polls in flight").arg(mostInFlight)));
        // What the radio still owed the window was read before the main window got the port back.
        const QString rxAfter = shared().RxBuffer;
        const QString terminalAfter = w.txtTerm->text();
        QVERIFY(rig.settle());
        QVERIFY(rig.radio().lines().mid(before).contains(QStringLiteral("ZONE DATA")));
        // Nothing is sent on closing, and nothing more arrives.
        Clock::pumpFor(300);
        QVERIFY(rig.settle());
        const QStringList after = rig.radio().lines();
        Clock::pumpFor(2000);
        QVERIFY(rig.settle());
        QCOMPARE(rig.radio().lines().size(), after.size());
        QCOMPARE(shared().RxBuffer, rxAfter);
        QVERIFY2(w.txtTerm->text() == terminalAfter, qPrintable(w.txtTerm->text().mid(terminalAfter.size())));
    }
};

// QTEST_MAIN makes the application object and runs every test slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
