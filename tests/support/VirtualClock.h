// The program's time in a test: a clock that stands still while the program runs and moves on only
// when the program pauses or waits with nothing left to handle, straight to the next thing that
// happens (a timer of the program, bytes from the simulated radio, the wait's deadline). What the
// radio would have sent by a moment of the program's clock is in the port at that moment, however
// the machine schedules the test, and a wait of minutes takes no real time.
// While one lives it is the program's clock (Clock::setSource); there is at most one at a time.
#pragma once

#include "platform/Clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

class QTimer;

class VirtualClock : public QObject, public Clock::Source
{
public:
    VirtualClock();
    ~VirtualClock() override;
    VirtualClock(const VirtualClock &) = delete;
    VirtualClock &operator=(const VirtualClock &) = delete;

    static VirtualClock *active();

    qint64 nowNs() const override { return m_nowNs; }
    void sleepMs(qint64 nominalMs) override;
    void doEvents() override;
    bool waitFor(const std::function<bool()> &done, qint64 timeoutMs) override;
    void startTimer(QTimer &timer, int nominalMs) override;
    void setInterval(QTimer &timer, int nominalMs) override;

    // A modal window's own event loop (QDialog::exec, QMenu::exec, a message box read for a while)
    // on this clock: like waitFor, but the events are handled at the depth of the code that opened
    // the window, as the window's loop does, not one event round deeper.
    bool runWindowLoop(const std::function<bool()> &done, qint64 timeoutMs);

    // The world outside the program (the radio, the line): f runs when the clock reaches dueNs,
    // also during the program's pauses, before the program looks again. Things due at one moment
    // happen in the order they were set. Nothing runs once context is gone.
    void at(qint64 dueNs, QObject *context, std::function<void()> f);

private:
    struct WorldItem
    {
        QPointer<QObject> context;
        std::function<void()> f;
    };
    struct TimerEntry
    {
        QPointer<QTimer> timer;
        int id = 0;
        qint64 dueNs = 0;
        qint64 intervalNs = 0;
        quint64 order = 0;
    };

    bool eventFilter(QObject *watched, QEvent *event) override;
    // One pass over the program's events: the timers that are due, then everything pending.
    // Returns how many events were handled.
    int pass(bool windowLoop = false);
    bool wait(const std::function<bool()> &done, qint64 timeoutMs, bool windowLoop);
    // Runs what the world does up to dueNs, each thing at its own moment, and leaves the clock there.
    void runWorldUntil(qint64 dueNs);
    // The next moment something is due (a world item or a live timer); INT64_MAX when none.
    qint64 nextDue();
    bool timerLive(const TimerEntry &entry) const;

    qint64 m_nowNs = 0;
    quint64 m_order = 0;
    std::map<std::pair<qint64, quint64>, WorldItem> m_world;
    QHash<QTimer *, TimerEntry> m_timers;
    int m_eventsSeen = 0;
    qint64 m_passesSinceMove = 0;
    qint64 m_movedAtNs = -1;
};

// The current time of the program's clock in nominal nanoseconds (the virtual clock's when one
// runs).
qint64 worldNowNs();
// Runs f nominalMs from now as the outside world does: on the virtual clock when one runs (also
// during the program's pauses), otherwise on a precise timer of the scaled clock.
void worldAfter(QObject *context, qint64 nominalMs, std::function<void()> f);
// The same at an absolute moment of the program's clock (nominal nanoseconds).
void worldAt(QObject *context, qint64 dueNs, std::function<void()> f);

// Runs f once, nominalMs from now, as a timer of the program would: at the first event round once
// the program's clock has got there (a test acting as the user or the window system does).
void timerAfter(QObject *context, int nominalMs, std::function<void()> f);
