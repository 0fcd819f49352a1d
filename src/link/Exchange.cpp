/*
 * Sends commands to the radio as Latin-1 text with one CR, and judges replies by searching the
 * shared RxBuffer while Clock::waitFor handles events. Senders reset RxBuffer to a single blank
 * before they write, so positions returned by instr, answerEnd and lateReplyLength are counted
 * from that blank. The "deco"/"eeco" bracket sets SharedState::EchoOff. radioEchoes reads that
 * flag to decide whether an answer is found behind its echo or by counting prompts. Two scope
 * classes hold a LinkGate ticket and the IgnoreCommEvents flag for as long as they live.
 */
#include "link/Exchange.h"
#include "link/PromptLedger.h"

#include "common/Module1.h"
#include "common/SharedState.h"
#include "platform/Clock.h"
#include "platform/CommControl.h"
#include "platform/LinkGate.h"

#include <QLoggingCategory>

// Shares the category name "wavecrest.link" with the login menu's category. With QtWarningMsg as
// the default level, the qCInfo lines here stay silent unless a logging rule enables them.
Q_LOGGING_CATEGORY(lcExchange, "wavecrest.link", QtWarningMsg)

namespace Exchange {

static Qt::CaseSensitivity cs(CompareMode mode)
{
    return mode == CompareMode::IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

bool contains(const QString &haystack, const QString &needle, CompareMode mode)
{
    return haystack.contains(needle, cs(mode));
}

bool endsWith(const QString &haystack, const QString &needle, CompareMode mode)
{
    return haystack.endsWith(needle, cs(mode));
}

int instr(const QString &haystack, const QString &needle, CompareMode mode)
{
    // indexOf gives -1 when the needle is absent, so adding 1 yields 0. A match at index 0 yields
    // 1; for example, "ver" in " ver\r\n>" is at index 1, so the result is 2.
    return int(haystack.indexOf(needle, 0, cs(mode))) + 1;
}

QByteArray commandBytes(const QString &text)
{
    // The check runs before any conversion, so an untakeable text throws with no byte written.
    if (!RadioCanTake(text)) {
        qCInfo(lcExchange) << "command not written, the radio cannot take it as one line:" << text.left(40);
        throw CommError(CommErr::UnsendableText, QStringLiteral("The command holds a character the radio cannot take"));
    }
    return text.toLatin1() + CR;
}

void commandLine(CommControl &port, const QString &text)
{
    port.output(commandBytes(text));
}

void sendRaw(CommControl &port, const QByteArray &bytes)
{
    port.output(bytes);
}

void typedKeys(CommControl &port, const QString &keys)
{
    // The check covers the whole string first, so a paste with one bad key writes nothing at all.
    // Control keys pass through unchanged, and no CR is added.
    if (HoldsCharacterOutsideLatin1(keys)) {
        qCInfo(lcExchange) << "keys not written, the radio cannot take them:" << keys.left(40);
        throw CommError(CommErr::UnsendableText, QStringLiteral("The keys hold a character the radio cannot take"));
    }
    port.output(keys.toLatin1());
}

bool replyWait(const QStringList &expected, double seconds, CompareMode mode)
{
    auto allThere = [&] {
        for (const QString &text : expected)
            if (!contains(shared().RxBuffer, text, mode))
                return false;
        return true;
    };
    // Seconds are turned into milliseconds and truncated: 2.0 becomes 2000. An empty expected list
    // succeeds at the first look.
    return Clock::waitFor(allThere, qint64(seconds * 1000.0));
}

bool replyWaitAny(const QStringList &anyOf, double seconds, CompareMode mode)
{
    auto oneThere = [&] {
        for (const QString &text : anyOf)
            if (contains(shared().RxBuffer, text, mode))
                return true;
        return false;
    };
    // An empty list never matches, so the call waits out the whole deadline and returns false.
    return Clock::waitFor(oneThere, qint64(seconds * 1000.0));
}

bool sendAndWait(CommControl &port, const QString &command, const QStringList &expected, double seconds,
                 CompareMode mode)
{
    // The reset comes before the write, so text left over from earlier exchanges cannot satisfy
    // this wait.
    shared().RxBuffer = QStringLiteral(" ");
    commandLine(port, command);
    return replyWait(expected, seconds, mode);
}

bool radioEchoes()
{
    return !shared().EchoOff;
}

int answerEnd(const QString &rx, const QString &command, const QString &prompt, CompareMode mode, bool echoed)
{
    const int echo = instr(rx, command, mode);
    if (echo == 0)
        return 0;
    if (!echoed)
        return instr(rx, prompt, mode);
    // The prompt is searched for only past the end of the echo. For rx " ver\r\nV1\r\n>", the echo
    // is at 2, the search starts at index 4, and ">" is found at index 10, so the result is 11.
    return int(rx.indexOf(prompt, echo - 1 + command.size(), cs(mode))) + 1;
}

int lateReplyLength(const QString &rx, const QString &command, CompareMode mode)
{
    const int echo = radioEchoes() ? instr(rx, command, mode) : 0;
    // An echo at position 2 sits directly behind the reset blank, so the result is 0. An echo at
    // position 7 gives 5, the length of the late reply in front of it.
    return echo > 2 ? echo - 2 : 0;
}

bool answerWait(const QString &command, const QString &prompt, double seconds, CompareMode mode)
{
    // The default argument radioEchoes() is evaluated again on each look, so the current bracket
    // state decides how the answer is found.
    return Clock::waitFor([&] { return answerEnd(shared().RxBuffer, command, prompt, mode) > 0; },
                          qint64(seconds * 1000.0));
}

bool sendAndAwaitAnswer(CommControl &port, const QString &command, const QString &prompt, double seconds,
                        CompareMode mode)
{
    shared().RxBuffer = QStringLiteral(" ");
    commandLine(port, command);
    return answerWait(command, prompt, seconds, mode);
}

bool promptsWait(int count, double seconds)
{
    return Clock::waitFor([&] { return promptCount(shared().RxBuffer) >= count; }, qint64(seconds * 1000.0));
}

bool closingPromptWait(const QString &command, const QString &prompt, int owed, double seconds, CompareMode mode)
{
    if (radioEchoes())
        return answerWait(command, prompt, seconds, mode);
    // The buffer holds no echo, so the answer ends at the prompt counted after those owed. With
    // owed 1 (the "deco"), the wait is for two prompts.
    return promptsWait(owed + 1, seconds);
}

void unawaitedCommand(CommControl &port, const QString &command, int pauseMs, bool readAndDrop)
{
    commandLine(port, command);
    if (pauseMs > 0)
        Clock::sleepMs(pauseMs);
    if (readAndDrop)
        port.input();
}

void echoOff(CommControl &port)
{
    commandLine(port, QStringLiteral("deco"));
    // The flag changes as soon as the command is written, not when the radio answers. Callers that
    // need the prompt wait for it themselves.
    shared().EchoOff = true;
}

void echoOn(CommControl &port)
{
    commandLine(port, QStringLiteral("eeco"));
    shared().EchoOff = false;
}

void echoOnAwaited(CommControl &port)
{
    // The reset comes first, so the single prompt counted is the one raised by "eeco".
    shared().RxBuffer = QStringLiteral(" ");
    echoOn(port);
    // The result is ignored: a missing prompt does not stop the caller.
    promptsWait(1, EchoPromptSeconds);
}

void ensureEchoOff(CommControl &port)
{
    // The decision rests only on the flag, so an "eeco" sent without echoOn would not be noticed
    // here.
    if (shared().EchoOff)
        return;
    shared().RxBuffer = QStringLiteral(" ");
    echoOff(port);
    replyWait({Prompt::Ready}, EchoPromptSeconds, CompareMode::IgnoreCase);
}

WriteAccess writeAccessProbe(CommControl &port, const QString &settingText, double seconds,
                             const std::function<void()> &clearTerminal)
{
    // Nothing is sent, not even "deco", so EchoOff keeps its value.
    if (!RadioCanTake(settingText))
        return WriteAccess::NotProbed;
    shared().RxBuffer = QStringLiteral(" ");
    echoOff(port);
    commandLine(port, settingText);
    // Inside the bracket nothing is echoed: "deco" raises the first prompt, the probe's answer ends
    // at the second, however late it comes.
    const bool answered = closingPromptWait(settingText, Prompt::Ready, 1, seconds, CompareMode::IgnoreCase);
    // The terminal is cleared after the wait whether or not the answer came.
    if (clearTerminal)
        clearTerminal();
    if (!answered)
        return WriteAccess::NoAnswer;
    // The search ignores case. "ACCESS DENIED" also contains "DENIED", so either reply counts as a
    // refusal.
    return contains(shared().RxBuffer, Reply::Denied, CompareMode::IgnoreCase) ? WriteAccess::Denied
                                                                                : WriteAccess::Granted;
}

LinkOwnership::LinkOwnership() : m_ticket(LinkGate::acquire())
{
}

LinkOwnership::~LinkOwnership()
{
    // release is called with the ticket in every case, including a refused ticket of 0.
    LinkGate::release(m_ticket);
}

bool linkOwned()
{
    return LinkGate::owned();
}

DirectReadScope::DirectReadScope()
{
    // This is a plain flag, not a count, so the destructor clears it when any scope ends.
    shared().IgnoreCommEvents = true;
}

DirectReadScope::~DirectReadScope()
{
    shared().IgnoreCommEvents = false;
}

} // namespace Exchange
