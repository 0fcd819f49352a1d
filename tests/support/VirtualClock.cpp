#include "support/VirtualClock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
VirtualClock *g_active = nullptr;

// A timer of the program runs on this clock; the real timer behind it only holds its identity and
// its active state, and is never due in real time.
constexpr int HeldRealMs = 24 * 3600 * 1000;
// A program that keeps posting events at one moment still lets the clock move after this many
// passes: what it posts is not something a wait could be waiting for.
constexpr int BusyPasses = 200;
// The same moment handled this often means the program waits without letting time pass.
constexpr qint64 StillPasses = 2'000'000;
// A wait that nothing can end sooner than this is a wait for ever.
constexpr qint64 ForeverNs = qint64(400) * 24 * 3600 * 1'000'000'000;

qint64 msToNs(qint64 ms)
{
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1'000'000;
    return ms >= limit ? std::numeric_limits<qint64>::max() : ms * 1'000'000;
}

qint64 addNs(qint64 a, qint64 b)
{
    return b > std::numeric_limits<qint64>::max() - a ? std::numeric_limits<qint64>::max() : a + b;
}
} // namespace

VirtualClock::VirtualClock()
{
    if (g_active)
        qFatal("only one virtual clock can run at a time");
    // Time goes on from where the real clock stands, so nothing the program noted before jumps back,
    // from the next whole second, so that the program's differences of seconds come out whole.
    m_nowNs = qint64(std::ceil(Clock::nowSeconds())) * 1'000'000'000;
    g_active = this;
    Clock::setSource(this);
    QCoreApplication::instance()->installEventFilter(this);
}

VirtualClock::~VirtualClock()
{
    QCoreApplication::instance()->removeEventFilter(this);
    // The timers that ran on this clock go back to real time, stopped: a test's leftovers must not
    // fire a day later in another test.
    for (const TimerEntry &e : std::as_const(m_timers))
        if (e.timer)
            e.timer->stop();
    Clock::setSource(nullptr);
    g_active = nullptr;
}

VirtualClock *VirtualClock::active()
{
    return g_active;
}

bool VirtualClock::eventFilter(QObject *, QEvent *)
{
    ++m_eventsSeen;
    return false;
}

void VirtualClock::at(qint64 dueNs, QObject *context, std::function<void()> f)
{
    m_world.emplace(std::make_pair(std::max(dueNs, m_nowNs), m_order++), WorldItem{context, std::move(f)});
}

void VirtualClock::runWorldUntil(qint64 dueNs)
{
    while (!m_world.empty() && m_world.begin()->first.first <= dueNs) {
        auto first = m_world.begin();
        m_nowNs = std::max(m_nowNs, first->first.first);
        WorldItem item = std::move(first->second);
        m_world.erase(first);
        if (item.context)
            item.f();
    }
    m_nowNs = std::max(m_nowNs, dueNs);
}

bool VirtualClock::timerLive(const TimerEntry &entry) const
{
    return entry.timer && entry.timer->isActive() && entry.timer->timerId() == entry.id;
}

qint64 VirtualClock::nextDue()
{
    qint64 next = m_world.empty() ? std::numeric_limits<qint64>::max() : m_world.begin()->first.first;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (!timerLive(*it)) {
            it = m_timers.erase(it);
            continue;
        }
        next = std::min(next, it->dueNs);
        ++it;
    }
    return next;
}

int VirtualClock::pass(bool windowLoop)
{
    if (m_nowNs != m_movedAtNs) {
        m_movedAtNs = m_nowNs;
        m_passesSinceMove = 0;
    } else if (++m_passesSinceMove > StillPasses) {
        qFatal("the program handles events again and again while its clock stands still: a wait that "
               "does not let time pass");
    }
    // The timers due by now fire in the order they fell due, as events the program handles in
    // this pass; one that missed several intervals fires once, as a real one does.
    QList<TimerEntry *> due;
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (!timerLive(*it)) {
            it = m_timers.erase(it);
            continue;
        }
        if (it->dueNs <= m_nowNs)
            due << &*it;
        ++it;
    }
    std::sort(due.begin(), due.end(), [](const TimerEntry *a, const TimerEntry *b) {
        return a->dueNs != b->dueNs ? a->dueNs < b->dueNs : a->order < b->order;
    });
    QList<QTimer *> singleShots;
    for (TimerEntry *e : std::as_const(due)) {
        QCoreApplication::postEvent(e->timer, new QTimerEvent(e->id));
        if (e->timer->isSingleShot()) {
            singleShots << e->timer;
        } else {
            const qint64 missed = (m_nowNs - e->dueNs) / e->intervalNs + 1;
            e->dueNs += missed * e->intervalNs;
            e->order = m_order++;
        }
    }
    for (QTimer *t : std::as_const(singleShots))
        m_timers.remove(t);
    m_eventsSeen = 0;
    if (windowLoop) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } else {
        Clock::handlePendingEvents();
    }
    return m_eventsSeen;
}

void VirtualClock::sleepMs(qint64 nominalMs)
{
    runWorldUntil(addNs(m_nowNs, msToNs(std::max<qint64>(0, nominalMs))));
}

void VirtualClock::doEvents()
{
    pass(false);
}

bool VirtualClock::waitFor(const std::function<bool()> &done, qint64 timeoutMs)
{
    return wait(done, timeoutMs, false);
}

bool VirtualClock::runWindowLoop(const std::function<bool()> &done, qint64 timeoutMs)
{
    return wait(done, timeoutMs, true);
}

bool VirtualClock::wait(const std::function<bool()> &done, qint64 timeoutMs, bool windowLoop)
{
    const qint64 deadline = addNs(m_nowNs, msToNs(std::max<qint64>(0, timeoutMs)));
    pass(windowLoop);
    if (done())
        return true;
    int busy = 0;
    for (;;) {
        const int handled = pass(windowLoop);
        if (done())
            return true;
        if (handled > 0 && ++busy < BusyPasses)
            continue;
        busy = 0;
        if (m_nowNs >= deadline)
            return done();
        const qint64 next = std::min(deadline, nextDue());
        if (next - m_nowNs > ForeverNs)
            qFatal("a wait of the program that nothing can end: no timer runs and nothing is on its way");
        runWorldUntil(next);
    }
}

void VirtualClock::startTimer(QTimer &timer, int nominalMs)
{
    timer.start(HeldRealMs);
    const qint64 interval = msToNs(std::max(1, nominalMs));
    m_timers.insert(&timer, TimerEntry{&timer, timer.timerId(), m_nowNs + interval, interval, m_order++});
}

void VirtualClock::setInterval(QTimer &timer, int nominalMs)
{
    if (timer.isActive()) {
        startTimer(timer, nominalMs);
        return;
    }
    // A timer started later without this clock would wait a real day: start it through Clock.
    timer.setInterval(HeldRealMs);
}

qint64 worldNowNs()
{
    if (VirtualClock *clock = VirtualClock::active())
        return clock->nowNs();
    return qint64(Clock::nowSeconds() * 1e9);
}

void worldAt(QObject *context, qint64 dueNs, std::function<void()> f)
{
    if (VirtualClock *clock = VirtualClock::active()) {
        clock->at(dueNs, context, std::move(f));
        return;
    }
    const qint64 leftNs = std::max<qint64>(0, dueNs - worldNowNs());
    const int ms = leftNs == 0 ? 0 : Clock::realMs(qint64(std::ceil(double(leftNs) / 1e6)));
    QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(f));
}

void worldAfter(QObject *context, qint64 nominalMs, std::function<void()> f)
{
    worldAt(context, addNs(worldNowNs(), msToNs(std::max<qint64>(0, nominalMs))), std::move(f));
}

void timerAfter(QObject *context, int nominalMs, std::function<void()> f)
{
    auto *timer = new QTimer(context);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, context, [timer, f = std::move(f)] {
        timer->deleteLater();
        f();
    });
    Clock::startTimer(*timer, nominalMs);
}
