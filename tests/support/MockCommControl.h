// A serial control in memory, for tests. feed() makes bytes arrive as if from the wire; onComm
// (CommEv::Receive) follows through the event loop. written() is everything the program sent;
// setLoopback(true) sends each write back. Failures: setOpenFails (8005), setWriteStalled (bytes
// wait, outBufferCount() > 0), raiseError(event), loseDevice() (port closed, one DeviceLost).
// setLineTimed(true) makes it a UART on the program's clock: written bytes leave at the line speed
// of the settings, dataWritten() follows as they leave, and holdLine() stops the line a while.
#pragma once

#include "platform/CommControl.h"

class MockCommControl : public CommControl
{
    Q_OBJECT
public:
    explicit MockCommControl(QObject *parent = nullptr) : CommControl(parent) {}

    bool portOpen() const override { return m_open; }
    void setPortOpen(bool open) override;
    QByteArray input() override;
    int inBufferCount() const override { return m_open ? int(m_in.size()) : 0; }
    int outBufferCount() const override;
    void discardOutput() override;
    QString deviceName() const override { return QStringLiteral("mock:COM%1").arg(m_commPort); }

    // Bytes from the wire. A closed port hears nothing, so they are dropped then.
    void feed(const QByteArray &bytes);

    QByteArray written() const { return m_written; }
    QByteArray takeWritten();

    void setLoopback(bool on) { m_loopback = on; }
    // The device is missing or in use: every open raises 8005 until cleared.
    void setOpenFails(bool fail) { m_openFails = fail; }
    // While stalled, writes wait in the output buffer; clearing the stall sends them.
    void setWriteStalled(bool stalled);
    // An error event (CommEv::Frame, CommEv::Overrun, ...) delivered through the event loop.
    void raiseError(int event);
    // The device went away: the port closes now and one DeviceLost event follows.
    void loseDevice();
    // The control notices the loss in an event of its own: the port closes and DeviceLost is
    // raised at once.
    void noticeLoss();

    // The line keeps its time (off by default: a write leaves at once). Closing the port or
    // changing its settings first lets what is on the line leave, handling events, as the real
    // control does (at most 10 s); what is still on it then is lost.
    void setLineTimed(bool on) { m_lineTimed = on; }
    bool lineTimed() const { return m_lineTimed; }
    // The far end holds the line for this many nominal milliseconds: the bytes not yet through wait.
    void holdLine(qint64 nominalMs);
    // Nothing written is still on its way.
    bool lineIdle() const { return m_line.isEmpty() && m_pieceBytes == 0 && m_stalledOut.isEmpty(); }

signals:
    // Bytes that left the output buffer for the wire (what a radio on the other end hears).
    void dataWritten(const QByteArray &bytes);

protected:
    void writeOut(const QByteArray &bytes) override;
    void applySettings() override;
    double secondsUntilSent() const override;

private:
    void send(const QByteArray &bytes);
    void deliverReceive();
    // Puts the next piece of the line's queue on its way.
    void startPiece();
    void drainLine();
    qint64 byteNs() const;

    bool m_open = false;
    bool m_loopback = false;
    bool m_openFails = false;
    bool m_stalled = false;
    bool m_receivePending = false;
    QByteArray m_in;
    QByteArray m_stalledOut;
    QByteArray m_written;

    bool m_lineTimed = false;
    bool m_closing = false;       // the port is closed to the program; the line still empties
    QByteArray m_line;            // written, not yet on its way
    int m_pieceBytes = 0;         // the piece on its way
    qint64 m_pieceEndNs = 0;      // when it is through
    qint64 m_heldUntilNs = 0;
    quint64 m_lineGeneration = 0; // a closed port's pieces never arrive
    QString m_lineSettings;       // the settings the line runs at
};
