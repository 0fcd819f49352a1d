#include "link/PromptLedger.h"

#include "common/SharedState.h"
#include "platform/Clock.h"
#include "platform/CommControl.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLedger, "wavecrest.link.prompts", QtWarningMsg)

namespace Exchange {

qsizetype promptEnd(const QString &text, qsizetype from)
{
    static const QString prompts[] = {Prompt::Ready, Prompt::Setup, Prompt::More, Prompt::Loader};
    for (qsizetype gt = text.indexOf(QLatin1Char('>'), from); gt >= 0; gt = text.indexOf(QLatin1Char('>'), gt + 1)) {
        const qsizetype lineEnd = text.lastIndexOf(QLatin1String("\r\n"), gt);
        if (lineEnd < 0)
            continue;
        const QStringView line = QStringView(text).mid(lineEnd + 2, gt + 1 - (lineEnd + 2));
        for (const QString &prompt : prompts)
            if (line == prompt)
                return gt + 1;
    }
    return -1;
}

int promptCount(const QString &text)
{
    int count = 0;
    for (qsizetype at = promptEnd(text, 0); at >= 0; at = promptEnd(text, at))
        ++count;
    return count;
}

PromptLedger::PromptLedger(CommControl &port, CompareMode mode) : m_port(port), m_mode(mode)
{
}

void PromptLedger::send(const QByteArray &bytes)
{
    sendRaw(m_port, bytes);
    m_owed += int(bytes.count('\r'));
}

void PromptLedger::command(const QString &text, bool echoed)
{
    const QByteArray bytes = commandBytes(text);
    sendRaw(m_port, bytes);
    m_ahead = m_owed;
    m_owed += 1;
    m_command = text;
    m_awaiting = true;
    m_echoed = echoed;
}

QString PromptLedger::read()
{
    const QString came = m_port.inputText();
    m_pending += came;
    return came;
}

bool PromptLedger::allIn() const
{
    return m_owed == 0 || promptCount(m_pending) >= m_owed;
}

bool PromptLedger::findAnswer(qsizetype &start, qsizetype &end) const
{
    if (!m_awaiting)
        return false;
    qsizetype at = 0;
    for (int i = 0; i < m_ahead; ++i) {
        at = promptEnd(m_pending, at);
        if (at < 0)
            return false;
    }
    start = at;
    if (m_echoed) {
        // Whatever stands before the echo came for something sent earlier.
        const qsizetype echo = m_pending.indexOf(m_command, at, m_mode == CompareMode::Exact ? Qt::CaseSensitive
                                                                                            : Qt::CaseInsensitive);
        if (echo < 0)
            return false;
        start = echo;
        at = echo + m_command.size();
    }
    end = promptEnd(m_pending, at);
    return end >= 0;
}

bool PromptLedger::answered() const
{
    qsizetype start = 0, end = 0;
    return findAnswer(start, end);
}

QString PromptLedger::takeAnswer()
{
    qsizetype start = 0, end = 0;
    if (!findAnswer(start, end))
        return {};
    const QString answer = m_pending.mid(start, end - start);
    qCDebug(lcLedger) << "answer to" << m_command << (start > 0 ? "behind" : "") << m_pending.left(start) << ":"
                      << answer;
    m_pending.remove(0, end);
    // The prompts in front of it were those owed before the command (and any that came for
    // something the ledger never sent); the CRs written after it are still owed.
    m_owed = qMax(0, m_owed - m_ahead - 1);
    m_ahead = 0;
    m_awaiting = false;
    return answer;
}

void PromptLedger::took(int prompts)
{
    m_owed = qMax(0, m_owed - prompts);
    m_ahead -= prompts;
    if (m_ahead < 0) {
        // The awaited answer went with them.
        m_ahead = 0;
        m_awaiting = false;
    }
}

QString PromptLedger::drop()
{
    int whole = 0;
    qsizetype last = 0;
    for (qsizetype at = promptEnd(m_pending, 0); at >= 0; at = promptEnd(m_pending, at)) {
        ++whole;
        last = at;
    }
    QString dropped;
    if (whole < m_owed) {
        dropped = m_pending.left(last);
        m_pending.remove(0, last);
    } else {
        // Nothing more is owed: what follows the last prompt came for nothing the ledger sent.
        dropped = std::exchange(m_pending, QString());
    }
    took(whole);
    return dropped;
}

void PromptLedger::writeOff()
{
    if (m_owed > 0)
        qCInfo(lcLedger) << m_owed << "prompts did not come";
    m_owed = 0;
    m_ahead = 0;
    m_awaiting = false;
    m_pending.clear();
}

QString PromptLedger::dropWhenIn(qint64 ms)
{
    const bool in = waitAllIn(ms);
    const QString dropped = drop();
    if (!in)
        writeOff();
    return dropped;
}

bool PromptLedger::readUntil(bool (PromptLedger::*done)() const, qint64 ms)
{
    const auto readAndLook = [this, done] {
        read();
        return (this->*done)();
    };
    // What is already whole is not waited for: the wait handles events, a fixed pause does not.
    return readAndLook() || Clock::waitFor(readAndLook, ms);
}

bool PromptLedger::waitAllIn(qint64 ms)
{
    return readUntil(&PromptLedger::allIn, ms);
}

bool PromptLedger::waitAnswered(qint64 ms)
{
    return readUntil(&PromptLedger::answered, ms);
}

void unawaitedCommand(PromptLedger &ledger, const QString &command, int pauseMs, bool readAndDrop)
{
    ledger.send(commandBytes(command));
    if (pauseMs > 0)
        Clock::sleepMs(pauseMs);
    if (readAndDrop)
        ledger.dropWhenIn();
}

void echoOff(PromptLedger &ledger)
{
    ledger.send(commandBytes(QStringLiteral("deco")));
    shared().EchoOff = true;
}

void echoOn(PromptLedger &ledger)
{
    ledger.send(commandBytes(QStringLiteral("eeco")));
    shared().EchoOff = false;
}

bool polledPromptExchange(PromptLedger &ledger, const QString &command, bool echoed, int pauseMs, int pollPauseMs,
                          const PortTimeout &timeout, QString &answer)
{
    ledger.command(command, echoed);
    if (pauseMs > 0)
        Clock::sleepMs(pauseMs);
    const ArmedPortTimeout armed(timeout, [&ledger] {
        ledger.read();
        return ledger.answered();
    });
    for (;;) {
        if (pollPauseMs > 0)
            Clock::sleepMs(pollPauseMs);
        // The window's events are handled on every round, also when the answer is already in.
        Clock::doEvents();
        ledger.read();
        // A time-out that fired while events ran has already told the user; the answer is lost.
        if (timeout.timedOut())
            return false;
        if (ledger.answered()) {
            answer = ledger.takeAnswer();
            return true;
        }
        // Wait in the event loop for more input or the time-out, rather than spinning.
        CommControl &port = ledger.port();
        Clock::waitFor([&] { return port.inBufferCount() > 0 || timeout.timedOut(); }, 100);
    }
}

} // namespace Exchange
