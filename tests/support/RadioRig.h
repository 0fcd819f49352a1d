// A simulated radio on port 1 and the main window: what end-to-end tests drive. Two kinds:
// - RadioRig(config): the radio on in-memory serial controls (every control the program makes,
//   the main window's and the restore window's, reaches it while open on port 1) and the program
//   on the virtual clock. The radio answers in the program's time: what it would have sent by a
//   moment of the program's clock is in the port then, however the machine schedules the test,
//   and its lateness is a parameter (FakeRadio::setLatency). For every row about exchanges.
// - RadioRig(clockScale, config): the radio on a pseudo-terminal and the program on the real
//   serial control and the scaled real clock, for rows whose subject is the line itself (the
//   serial control, a strict line, the UART queue, line status, device loss, the drain). ok() is
//   false when no pty can be had.
#pragma once

#include "fakeradio/FakeRadio.h"
#include "support/PtyPort.h"
#include "support/TestEnv.h"

#include <QList>
#include <QPointer>
#include <memory>

class frmCorvista;
class MockCommControl;
class VirtualClock;

// Empty when got is expected; otherwise where they part and what each holds from there, in full,
// so a byte lost, doubled or late can be told apart.
QByteArray byteDifference(const QByteArray &got, const QByteArray &expected);

// Declares a RadioRig named name (arguments as the constructor's) in a Qt Test function, or skips
// the test when the machine gives no pseudo-terminal.
#define RIG(name, ...)                                                                                                 \
    RadioRig name{__VA_ARGS__};                                                                                        \
    if (!name.ok())                                                                                                    \
        QSKIP("This machine gives no pseudo-terminal.");

class RadioRig
{
public:
    RadioRig() : RadioRig(FakeRadio::Config{}) {}
    explicit RadioRig(const FakeRadio::Config &config);
    explicit RadioRig(double clockScale, const FakeRadio::Config &config = {});
    ~RadioRig();

    bool ok() const { return m_ok; }
    bool onPty() const { return m_pty != nullptr; }
    TestEnv &env() { return *m_env; }
    FakeRadio &radio() { return *m_radio; }
    PtyPort &pty();
    // In memory: the serial control open on the radio's port now (null when none is), and every
    // control the program made, in the order it made them.
    MockCommControl *port() const;
    QList<MockCommControl *> ports() const;
    // In memory: the adapter is pulled out. At once writes go nowhere and nothing more arrives; at
    // the next event round each open control closes and raises one DeviceLost, as the control does
    // when it notices a loss. Opening fails (8005) until plugBack(). setDevicePresent(false) is an
    // adapter that was never there.
    void unplug();
    void plugBack();
    void setDevicePresent(bool present) { m_present = present; }
    frmCorvista &window() { return *m_window; }
    ScriptedDialogs &dialogs() { return m_env->dialogs(); }

    // Every serial control the program makes from here on reports the line's queue as a UART
    // driver does: the bytes not yet through drain at the line rate, where a bare pseudo-terminal
    // reports none. WAVECREST_TEST_UART_QUEUE=1 in the environment does this for every rig.
    void useUartQueue();

    // Creates the main window (shown offscreen) and runs its load.
    frmCorvista &openWindow();
    // Handles events until the radio has heard everything the program wrote: the line takes its
    // time, so the last bytes of an exchange can still be on their way when the program moves on.
    // On a pseudo-terminal false when the line was still busy after two seconds of real time (its
    // thread can be held up however fast the test's clock runs).
    bool settle();

private:
    class Port;
    friend class Port;

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<VirtualClock> m_clock;
    std::unique_ptr<PtyPort> m_pty;
    std::unique_ptr<FakeRadio> m_radio;
    std::unique_ptr<frmCorvista> m_window;
    QList<QPointer<MockCommControl>> m_ports;
    QPointer<MockCommControl> m_open;
    bool m_present = true;
    bool m_unplugged = false;
    bool m_ok = false;
};
