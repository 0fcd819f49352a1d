#include "support/MockCommControl.h"

#include "platform/Clock.h"
#include "support/VirtualClock.h"

#include <algorithm>
#include <cmath>

void MockCommControl::setPortOpen(bool open)
{
    if (!open) {
        // Received bytes nobody read are gone; writes a stalled device never took are dropped.
        const bool wasOpen = m_open;
        m_open = false;
        m_in.clear();
        m_stalledOut.clear();
        if (wasOpen && m_lineTimed) {
            m_closing = true;
            drainLine();
            m_closing = false;
        }
        m_line.clear();
        m_pieceBytes = 0;
        ++m_lineGeneration;
        return;
    }
    if (m_open)
        throw CommError(CommErr::PortAlreadyOpen, QStringLiteral("Port already open"));
    if (m_openFails)
        throw CommError(CommErr::PortAlreadyOpen, QStringLiteral("Port %1 cannot be opened").arg(deviceName()));
    m_open = true;
    m_lineSettings = m_settings;
}

void MockCommControl::writeOut(const QByteArray &bytes)
{
    if (!m_open)
        throw CommError(CommErr::PortNotOpen, QStringLiteral("Operation valid only when the port is open"));
    if (m_stalled) {
        m_stalledOut += bytes;
        return;
    }
    if (m_lineTimed) {
        m_line += bytes;
        if (m_pieceBytes == 0)
            startPiece();
        return;
    }
    send(bytes);
}

int MockCommControl::outBufferCount() const
{
    return m_open ? int(m_stalledOut.size() + m_line.size() + m_pieceBytes) : 0;
}

void MockCommControl::discardOutput()
{
    m_stalledOut.clear();
    m_line.clear();
}

qint64 MockCommControl::byteNs() const
{
    // The line's own speed, which may differ from the settings while they change.
    return qint64(std::ceil(lineSeconds(m_lineSettings, 1) * 1e9));
}

// The line takes a few bytes at a time, so a long write is heard as it goes, not all at its end.
void MockCommControl::startPiece()
{
    constexpr qsizetype PieceBytes = 16;
    if (m_line.isEmpty() || (!m_open && !m_closing)) {
        m_pieceBytes = 0;
        return;
    }
    const QByteArray piece = m_line.left(PieceBytes);
    m_line.remove(0, piece.size());
    m_pieceBytes = int(piece.size());
    const qint64 start = std::max(worldNowNs(), m_heldUntilNs);
    m_pieceEndNs = start + byteNs() * piece.size();
    const quint64 generation = m_lineGeneration;
    worldAt(this, m_pieceEndNs, [this, piece, generation] {
        if (generation != m_lineGeneration)
            return;
        m_pieceBytes = 0;
        send(piece);
        startPiece();
    });
}

void MockCommControl::holdLine(qint64 nominalMs)
{
    m_heldUntilNs = std::max(m_heldUntilNs, worldNowNs() + nominalMs * 1'000'000);
}

double MockCommControl::secondsUntilSent() const
{
    if (!m_open || (m_line.isEmpty() && m_pieceBytes == 0))
        return m_open && !m_stalledOut.isEmpty() ? lineSeconds(m_stalledOut.size()) : 0;
    const qint64 now = worldNowNs();
    qint64 left = m_pieceBytes > 0 ? std::max<qint64>(0, m_pieceEndNs - now) : 0;
    if (!m_line.isEmpty()) {
        const qint64 from = std::max({now, m_pieceBytes > 0 ? m_pieceEndNs : now, m_heldUntilNs});
        left = from - now + byteNs() * m_line.size();
    }
    return double(left) / 1e9 + lineSeconds(m_stalledOut.size());
}

// What is on the line leaves before the port closes or the settings change, handling events.
void MockCommControl::drainLine()
{
    Clock::waitFor([this] { return m_line.isEmpty() && m_pieceBytes == 0; }, 10000);
}

void MockCommControl::applySettings()
{
    if (m_lineTimed && m_open)
        drainLine();
    m_lineSettings = m_settings;
}

void MockCommControl::send(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    m_written += bytes;
    emit dataWritten(bytes);
    if (m_loopback)
        feed(bytes);
}

QByteArray MockCommControl::input()
{
    if (!m_open)
        throw CommError(CommErr::PortNotOpen, QStringLiteral("Operation valid only when the port is open"));
    QByteArray all;
    all.swap(m_in);
    return all;
}

void MockCommControl::feed(const QByteArray &bytes)
{
    if (!m_open || bytes.isEmpty())
        return;
    m_in += bytes;
    // The data sits in the buffer at once (a direct read after a pause sees it), but the event
    // comes only when the program next handles events, and one event covers every chunk so far.
    if (m_receivePending)
        return;
    m_receivePending = true;
    QMetaObject::invokeMethod(this, &MockCommControl::deliverReceive, Qt::QueuedConnection);
}

void MockCommControl::deliverReceive()
{
    m_receivePending = false;
    // A direct read may have taken the data meanwhile; the real port raises nothing then either.
    if (m_open && !m_in.isEmpty())
        raiseEvent(CommEv::Receive);
}

QByteArray MockCommControl::takeWritten()
{
    QByteArray all;
    all.swap(m_written);
    return all;
}

void MockCommControl::setWriteStalled(bool stalled)
{
    m_stalled = stalled;
    if (!stalled && m_open) {
        QByteArray waiting;
        waiting.swap(m_stalledOut);
        send(waiting);
    }
}

void MockCommControl::raiseError(int event)
{
    QMetaObject::invokeMethod(this, [this, event] {
        if (m_open)
            raiseEvent(event);
    }, Qt::QueuedConnection);
}

void MockCommControl::loseDevice()
{
    if (!m_open)
        return;
    setPortOpen(false);
    QMetaObject::invokeMethod(this, [this] { raiseEvent(CommEv::DeviceLost); }, Qt::QueuedConnection);
}

void MockCommControl::noticeLoss()
{
    if (!m_open)
        return;
    setPortOpen(false);
    raiseEvent(CommEv::DeviceLost);
}
