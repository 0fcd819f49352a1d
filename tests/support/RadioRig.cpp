/*
 * Connects a FakeRadio either to in-memory serial controls on the virtual clock or to a
 * pseudo-terminal on the scaled real clock, and owns the window the test drives. In memory, the
 * installed CommFactory makes every control the program asks for a Port, which is recorded in
 * m_ports. While a Port is open, m_open points at it, and the radio's Line callbacks feed bytes
 * into it, read its baud and hold its line. The destructor tears down in a fixed order: window,
 * radio link, pty, the ports' link to the rig, then the radio and clock.
 */
#include "support/RadioRig.h"

#include "app/frmCorvista.h"
#include "common/SharedState.h"
#include "platform/Clock.h"
#include "platform/SerialCommControl.h"
#include "support/MockCommControl.h"
#include "support/VirtualClock.h"

#include <algorithm>

// A control of the program on the in-memory line: port 1 reaches the radio, any other port
// number has no device behind it.
class RadioRig::Port : public MockCommControl
{
public:
    Port(RadioRig &rig, QObject *parent) : MockCommControl(parent), m_rig(&rig)
    {
        // The line is timed, and whatever leaves it is handed to the radio as heard.
        setLineTimed(true);
        connect(this, &MockCommControl::dataWritten, &rig.radio(), &FakeRadio::receive);
    }
    void setPortOpen(bool open) override
    {
        // Checked only when a closed control opens, so closing always goes through. After
        // leaveRig() every open fails.
        if (open && !portOpen() && (commPort() != 1 || !m_rig || !m_rig->m_present || m_rig->m_unplugged))
            throw CommError(CommErr::PortAlreadyOpen, QStringLiteral("Port Com%1 is not present").arg(commPort()));
        MockCommControl::setPortOpen(open);
        if (!m_rig)
            return;
        // Once the base call returns, portOpen() holds the outcome. Closing a control that is not
        // the rig's current one leaves m_open alone.
        if (portOpen())
            m_rig->m_open = this;
        else if (m_rig->m_open == this)
            m_rig->m_open = nullptr;
    }
    void writeOut(const QByteArray &bytes) override
    {
        // Unplugged: the write vanishes before the line, so it is neither heard nor counted in
        // written().
        if (m_rig && m_rig->m_unplugged && portOpen())
            return;
        MockCommControl::writeOut(bytes);
    }
    void leaveRig()
    {
        // m_rig is cleared first, so the close below skips the rig's bookkeeping and the unplug
        // test.
        m_rig = nullptr;
        setPortOpen(false);
    }

private:
    RadioRig *m_rig;
};

RadioRig::RadioRig(const FakeRadio::Config &config)
    : m_env(std::make_unique<TestEnv>(1.0)), m_clock(std::make_unique<VirtualClock>()),
      m_radio(std::make_unique<FakeRadio>(config))
{
    m_ok = true;
    m_radio->attach(FakeRadio::Line{
        [this](const QByteArray &bytes) {
            // Nothing open or the adapter pulled out: the radio's bytes are lost, as on a dead
            // line.
            if (m_open && !m_unplugged)
                m_open->feed(bytes);
        },
        [this] {
            // The baud comes from the open control's settings string; it is 0 while no control is
            // open.
            int baud = 0;
            if (m_open)
                CommControl::parseSettings(m_open->settings(), &baud, nullptr, nullptr, nullptr);
            return baud;
        },
        [this](qint64 ms) {
            if (m_open)
                m_open->holdLine(ms);
        }});
    CommFactory::setFactory([this](QObject *parent) {
        // Each control made from here on is a Port bound to this rig.
        auto control = std::make_unique<Port>(*this, parent);
        m_ports << control.get();
        return control;
    });
}

void RadioRig::unplug()
{
    m_unplugged = true;
    // Queued on the radio's object, so the controls close at the next event round. noticeLoss()
    // then raises DeviceLost at once.
    QMetaObject::invokeMethod(m_radio.get(), [this] {
        for (MockCommControl *p : ports())
            p->noticeLoss();
    }, Qt::QueuedConnection);
}

void RadioRig::plugBack()
{
    // Only the flag: controls already closed stay closed until the program opens them again.
    m_unplugged = false;
}

PtyPort &RadioRig::pty()
{
    if (!m_pty)
        qFatal("this rig's radio is on an in-memory line, not on a pseudo-terminal");
    return *m_pty;
}

MockCommControl *RadioRig::port() const
{
    return m_open;
}

QList<MockCommControl *> RadioRig::ports() const
{
    QList<MockCommControl *> out;
    for (const QPointer<MockCommControl> &p : m_ports)
        if (p)
            out << p;
    return out;
}

RadioRig::RadioRig(double clockScale, const FakeRadio::Config &config)
    : m_env(std::make_unique<TestEnv>(clockScale)), m_pty(std::make_unique<PtyPort>()),
      m_radio(std::make_unique<FakeRadio>(config))
{
    // m_clock stays null here, so the program keeps the real clock scaled by TestEnv.
    m_ok = m_pty->open();
    if (m_ok) {
        qputenv("WAVECREST_COM1", m_pty->slavePath().toLocal8Bit());
        m_radio->attach(m_pty.get());
        if (qEnvironmentVariableIntValue("WAVECREST_TEST_UART_QUEUE") != 0)
            useUartQueue();
    }
}

void RadioRig::useUartQueue()
{
    PtyPort *pty = &this->pty();
    // The factory replaces any earlier one; each control it makes reads the queue of this pty.
    CommFactory::setFactory([pty](QObject *parent) {
        auto control = std::make_unique<SerialCommControl>(parent);
        control->setOutputQueueSource(pty->queueSource());
        return control;
    });
}

RadioRig::~RadioRig()
{
    if (m_window) {
        // Both are cleared before close(), so the window's unload takes neither step.
        m_window->quitOnUnload = false;
        shared().LogoutOnQuitPref = false;
        m_window->close();
    }
    m_window.reset();
    // The radio is cut from its line before the pty goes, so it never writes to a freed terminal.
    m_radio->detach();
    m_pty.reset();
    // A control some window still holds reaches nothing from here on.
    for (MockCommControl *p : ports())
        static_cast<Port *>(p)->leaveRig();
    m_radio.reset();
    m_clock.reset();
    qunsetenv("WAVECREST_COM1");
}

frmCorvista &RadioRig::openWindow()
{
    m_window = std::make_unique<frmCorvista>();
    m_window->quitOnUnload = false;
    m_window->show();
    return *m_window;
}

bool RadioRig::settle()
{
    if (!m_pty) {
        // In memory: wait up to 60 s of the program's clock for every control's line to be idle,
        // then deliver what that queued.
        const bool quiet = Clock::waitFor([this] {
            for (MockCommControl *p : ports())
                if (!p->lineIdle())
                    return false;
            return true;
        }, 60000);
        Clock::doEvents();
        return quiet;
    }
    // 2000 ms divided by the clock scale, never below 2000. Scale 0.1 gives 20000, scale 10 gives
    // 200, raised to 2000. The 1e-6 floor keeps a zero scale from dividing by zero.
    const qint64 limitMs = std::max<qint64>(2000, qint64(2000 / std::max(Clock::scale(), 1e-6)));
    const bool quiet = Clock::waitFor([this] { return m_pty->lineQuiet(); }, limitMs);
    Clock::doEvents();
    // Where a helper cannot fail the test itself, the log still says why what follows differs.
    if (!quiet)
        qWarning("the line was still busy after %lld ms: %d bytes on it", limitMs, m_pty->queuedBytes());
    return quiet;
}

QByteArray byteDifference(const QByteArray &got, const QByteArray &expected)
{
    if (got == expected)
        return {};
    // same is the length of the common prefix. Got "ABCD" against "ABXD" gives 2, and the tails
    // shown are "CD" and "XD".
    qsizetype same = 0;
    while (same < got.size() && same < expected.size() && got[same] == expected[same])
        ++same;
    return "got " + QByteArray::number(got.size()) + " bytes, expected " + QByteArray::number(expected.size())
           + "; they part at byte " + QByteArray::number(same) + ".\ngot from there:      "
           + got.mid(same).toPercentEncoding(" >") + "\nexpected from there: " + expected.mid(same).toPercentEncoding(" >");
}
