// The clock seam: scaled deadlines, pauses that handle no events, waits that do.
#include "platform/Clock.h"
#include "support/VirtualClock.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <list>

class TestClock : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { Clock::setScale(1.0); Clock::setRandomSource(nullptr); }

    void scaledWaitRunsTheSameDeadlineFaster()
    {
        Clock::setScale(0.01);
        QElapsedTimer real;
        real.start();
        const double start = Clock::nowSeconds();
        QVERIFY(!Clock::waitFor([] { return false; }, 45000));
        QVERIFY(Clock::nowSeconds() - start >= 45.0);
        // 450 ms of real time; at the real pace it would be 45 s.
        QVERIFY2(real.elapsed() < 4500, qPrintable(QString::number(real.elapsed())));
    }

    void pauseHandlesNoEventsAndWaitDoes()
    {
        bool ran = false;
        QTimer::singleShot(0, this, [&] { ran = true; });
        Clock::sleepMs(50);
        QVERIFY(!ran);
        Clock::doEvents();
        QVERIFY(ran);

        bool fired = false;
        QTimer::singleShot(30, this, [&] { fired = true; });
        QVERIFY(Clock::waitFor([&] { return fired; }, 2000));
    }

    void timersRunOnTheScaledClock()
    {
        Clock::setScale(0.1);
        QTimer t;
        int ticks = 0;
        connect(&t, &QTimer::timeout, this, [&] { ++ticks; });
        Clock::startTimer(t, 1000);   // 100 ms real
        QCOMPARE(t.interval(), 100);
        QVERIFY(Clock::waitFor([&] { return ticks >= 2; }, 5000));
    }

    // The tests' clock: it moves only while the program waits or pauses, straight to what is due.
    void virtualClockRunsOnTheProgramsTime_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("seen");
        // "w<ms>" a world item at +ms, "t<ms>" a single-shot timer, "r<ms>" a repeating timer, "s<ms>"
        // a pause, "e" one event round, "W<ms>" a wait for the first thing seen; each thing seen
        // notes its name and the clock's offset in ms.
        QTest::newRow("a pause lets the world run, not the program's timers")
            << "t10 w20 s50 e" << "w20@20 t10@50";
        QTest::newRow("a repeating timer that missed ticks during a pause fires once")
            << "r10 s45 e W100" << "r10@45 r10@50";
        QTest::newRow("a wait ends at the world's event, not at its deadline") << "w30 W1000" << "w30@30";
        QTest::newRow("timers fire in the order they fall due") << "t20 t10 W100 W100" << "t10@10 t20@20";
        QTest::newRow("a wait with nothing due ends at its deadline") << "W60000" << "";
    }

    void virtualClockRunsOnTheProgramsTime()
    {
        QFETCH(QString, script);
        QFETCH(QString, seen);
        VirtualClock clock;
        const qint64 start = Clock::nowMs();
        QStringList got;
        std::list<QTimer> timers;
        const auto note = [&](const QString &name) {
            got << name + QStringLiteral("@") + QString::number(Clock::nowMs() - start);
        };
        QElapsedTimer real;
        real.start();
        for (const QString &step : script.split(QLatin1Char(' '))) {
            const QString name = step;
            const int ms = step.mid(1).toInt();
            switch (step[0].toLatin1()) {
            case 'w': worldAfter(this, ms, [&, name] { note(name); }); break;
            case 't':
            case 'r': {
                QTimer &t = timers.emplace_back();
                t.setSingleShot(step[0] == QLatin1Char('t'));
                connect(&t, &QTimer::timeout, this, [&, name] { note(name); });
                Clock::startTimer(t, ms);
                break;
            }
            case 's': Clock::sleepMs(ms); break;
            case 'e': Clock::doEvents(); break;
            case 'W': {
                const qsizetype before = got.size();
                const bool ended = Clock::waitFor([&] { return got.size() > before; }, ms);
                if (!ended)
                    QCOMPARE(Clock::nowMs() - start, qint64(ms));
                break;
            }
            }
        }
        QCOMPARE(got.join(QLatin1Char(' ')), seen);
        QVERIFY2(real.elapsed() < 2000, qPrintable(QString::number(real.elapsed())));
    }

    void randomSourceCanBeScripted()
    {
        Clock::setRandomSource([] { return 0.5; });
        QCOMPARE(Clock::random(), 0.5);
        Clock::setRandomSource(nullptr);
        for (int i = 0; i < 100; ++i) {
            const double r = Clock::random();
            QVERIFY(r >= 0.0 && r < 1.0);
        }
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
