// The rule of every exchange that reads the port itself (the report writer, the line sender, the
// quick setup, the restore window): every CR the program sends raises one prompt, in the order
// sent. The ledger writes the program's bytes, keeps count of the prompts still owed, and takes an
// answer out of what has come only once it is whole: behind the prompts owed by earlier CRs
// (nudges, wake-up CRs, commands whose answers nobody reads), from the command's echo where the
// radio echoes, up to the prompt that closes it. A late radio moves an answer in time, never onto
// another query.
#pragma once

#include "link/Exchange.h"

#include <QString>

class CommControl;

namespace Exchange {

// Where the first whole prompt at or after from ends (the index past it), -1 while none has come:
// a prompt of the prompt set standing alone at the start of a line, behind CR LF. A ">" inside a
// reply line ("OWN A>B") is text, not a prompt.
qsizetype promptEnd(const QString &text, qsizetype from = 0);
// How many whole prompts text holds.
int promptCount(const QString &text);

class PromptLedger
{
public:
    explicit PromptLedger(CommControl &port, CompareMode mode = CompareMode::Exact);
    PromptLedger(const PromptLedger &) = delete;
    PromptLedger &operator=(const PromptLedger &) = delete;

    CommControl &port() const { return m_port; }

    // Writes bytes as they are (a wake-up burst, a bare CR, a nudge); each CR in them owes a prompt.
    void send(const QByteArray &bytes);
    // Writes a command (commandBytes: its text and one CR, or CommError 8091 with nothing written)
    // whose answer is taken next. echoed: the radio echoes it, so its answer starts at the echo.
    void command(const QString &text, bool echoed);

    // Appends what has come to the text not yet taken, and returns what came now.
    QString read();

    int owed() const { return m_owed; }
    // Text has come that is not taken yet.
    bool holdsText() const { return !m_pending.isEmpty(); }
    // Every prompt owed has come.
    bool allIn() const;
    // The answer to the last command has come whole.
    bool answered() const;
    // The answer to the last command, from its echo (or the end of the prompt before it) up to and
    // including its closing prompt; what came in front of it goes with it. Empty unless answered().
    QString takeAnswer();
    // A read that is thrown away: takes what has come with the prompts in it; an answer still
    // coming for a CR owed stays, so that its prompt is not lost half-way.
    QString drop();
    // The prompts owed will not come (the radio did not take those CRs): nothing is owed any more,
    // and what came of them is dropped.
    void writeOff();

    // A read thrown away after a fixed pause: what the CRs written so far owe is waited for first
    // (handling events, at most ms); prompts that did not come by then are not counted on.
    QString dropWhenIn(qint64 ms = PortTimeoutMs);

    // Reads; while not everything owed has come, or the last command's answer is not whole, waits
    // on, handling events, for at most ms. True when it came.
    bool waitAllIn(qint64 ms = PortTimeoutMs);
    bool waitAnswered(qint64 ms = PortTimeoutMs);

private:
    bool findAnswer(qsizetype &start, qsizetype &end) const;
    // Reads until done holds, waiting on for at most ms when it does not at once.
    bool readUntil(bool (PromptLedger::*done)() const, qint64 ms);
    void took(int prompts);

    CommControl &m_port;
    CompareMode m_mode;
    QString m_pending;    // read, not yet taken
    int m_owed = 0;       // prompts owed by the CRs written, not yet taken
    int m_ahead = 0;      // of those, the ones owed by CRs written before the last command
    QString m_command;    // the last command
    bool m_awaiting = false;  // its answer is still to be taken
    bool m_echoed = false;
};

// A command nobody judges, written through the ledger: at most a fixed pause, then a read that is
// thrown away (dropWhenIn).
void unawaitedCommand(PromptLedger &ledger, const QString &command, int pauseMs = 0, bool readAndDrop = false);

// The opening and closing halves of the echo-off bracket written through the ledger (their
// prompts are owed like any other); SharedState::EchoOff follows them.
void echoOff(PromptLedger &ledger);
void echoOn(PromptLedger &ledger);

// The direct-read path's polled exchange: writes the command (CR added), pauses, then reads,
// handling events on every round, until the ledger has the command's whole answer (behind the
// prompts owed before it) or the port time-out fires. pollPauseMs: a pause before every round.
// Returns false when the time-out ended the wait.
bool polledPromptExchange(PromptLedger &ledger, const QString &command, bool echoed, int pauseMs, int pollPauseMs,
                          const PortTimeout &timeout, QString &answer);

} // namespace Exchange
