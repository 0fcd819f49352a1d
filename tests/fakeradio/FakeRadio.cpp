/*
 * Simulates a serial radio for tests by answering the bytes a program writes to an attached port.
 * Bytes enter through receive, which echoes typed characters, gathers them into a line and hands
 * each CR-ended line to handleLine. handleLine passes the line to execute, which looks first in a
 * command table (the loader's or the normal one) and then in the row table of settings, where
 * setting() reads or writes a Config field. Every reply goes through send and queue, which apply
 * the configured latency and pacing through the shared Outbox before the attached Line's send
 * function delivers it. attach must come before replies can reach anything; detach disconnects and
 * drops any pieces still scheduled.
 */
#include "fakeradio/FakeRadio.h"
#include "support/MockCommControl.h"
#include "support/PtyPort.h"

#include "platform/Clock.h"
#include "support/VirtualClock.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <set>

// The default threshold is QtWarningMsg, so the qCDebug traces below stay silent unless this
// category is enabled.
Q_LOGGING_CATEGORY(lcFakeRadio, "wavecrest.fakeradio", QtWarningMsg)

namespace {

using Config = FakeRadio::Config;
using Stage = FakeRadio::Stage;

// Control bytes receive treats specially: ESC counts a wake-up burst, and BS and DEL erase the
// last typed character.
constexpr char Esc = 27;
constexpr char Backspace = 8;
constexpr char Delete = 127;

// The program would copy a line holding a setting word, "DENIED", "n/a" or a prompt into its
// files or take it for an answer, so the error line holds none of them.
const QString Unrecognised = QStringLiteral("UNRECOGNISED COMMAND");
const QString ProgrammedOk = QStringLiteral("PROGRAMMED OK");
const QString AccessDenied = QStringLiteral("ACCESS DENIED");
const QString InvalidEntry = QStringLiteral("INVALID ENTRY");

// Turns a value as typed into the form the radio stores, or refuses it.
using Check = std::function<std::optional<QString>(const QString &value, const Config &config, int revision)>;

// One setting of the radio; execute and setting() go through these rows to read and write Config
// fields by member pointer.
struct Row
{
    // Compared exactly with the lowercased first word of the line, so it must be lowercase; "show
    // sync" arrives only through the rewrite in execute.
    QString keyword;
    QString label;                    // in front of the value in the reply line
    QString Config::*field = nullptr; // null: the reply function says everything
    int from = 0;                     // exists from this revision on
    int below = 0;                    // exists only below this revision (0: no limit)
    Check check;                      // null: the setting can only be read
    std::function<QString(const Config &)> reply;      // null: label + value
    std::function<void(Config &, const QString &)> apply; // null: store the checked value
    bool emptyAllowed = false;        // "own " alone sets the empty text
};

// Mode "M" or "m" counts as master; several replies below show "n/a" or a different text depending
// on it.
bool isMaster(const Config &c)
{
    return c.mode.compare(QLatin1String("M"), Qt::CaseInsensitive) == 0;
}

// Accepts a whole number from lo to hi inclusive and stores it renumbered, so "007" becomes "7";
// with noneAllowed, "none" in any case becomes "NONE".
Check number(int lo, int hi, bool noneAllowed = false)
{
    return [=](const QString &v, const Config &, int) -> std::optional<QString> {
        if (noneAllowed && v.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("NONE");
        bool ok = false;
        const int n = v.toInt(&ok);
        if (!ok || n < lo || n > hi)
            return std::nullopt;
        return QString::number(n);
    };
}

// Compares the uppercased input with the list, so the words must be given in upper case; "cts key"
// is stored as "CTS KEY".
Check oneOf(const QStringList &words)
{
    return [=](const QString &v, const Config &, int) -> std::optional<QString> {
        const QString up = v.toUpper();
        if (!words.contains(up))
            return std::nullopt;
        return up;
    };
}

const Check onOff = oneOf({QStringLiteral("ON"), QStringLiteral("OFF")});

// Never refuses: a longer text is cut to maxLength characters.
Check text(int maxLength)
{
    return [=](const QString &v, const Config &, int) -> std::optional<QString> { return v.left(maxLength); };
}

// Eight hex digits, blanks anywhere ("FFFF FFFF", "0000FFFF").
Check hex8(bool grouped)
{
    // For example "ffff ffff" loses its blank, becomes "FFFFFFFF", and with grouped is stored as
    // "FFFF FFFF".
    return [=](const QString &v, const Config &, int) -> std::optional<QString> {
        QString digits = v;
        digits.remove(QLatin1Char(' '));
        digits = digits.toUpper();
        static const QRegularExpression hex(QStringLiteral("^[0-9A-F]{8}$"));
        if (!hex.match(digits).hasMatch())
            return std::nullopt;
        return grouped ? digits.left(4) + QLatin1Char(' ') + digits.mid(4) : digits;
    };
}

// The rates the radio accepts; checkBaud and the DLINK check both look values up here.
const QList<int> &rates()
{
    static const QList<int> r{300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return r;
}

// "9600" keeps the character format the radio has; "9600 8N1" sets both.
std::optional<QString> checkBaud(const QString &v, const Config &c, int)
{
    // A rate that is not a number turns into 0 through toInt and so is refused, as it is not in
    // the list.
    const QStringList parts = v.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2 || !rates().contains(parts[0].toInt()))
        return std::nullopt;
    // The current format is the second blank-separated part of the stored value: with "19200 8N1"
    // stored, "9600" yields "9600 8N1"; with a plain "19200" stored, it yields "9600".
    QString format = c.baud.section(QLatin1Char(' '), 1, 1);
    if (parts.size() == 2) {
        static const QRegularExpression shape(QStringLiteral("^[78][NEO][12]$"));
        format = parts[1].toUpper();
        if (!shape.match(format).hasMatch())
            return std::nullopt;
    }
    return format.isEmpty() ? parts[0] : parts[0] + QLatin1Char(' ') + format;
}

// Takes "25", "25dBm" or "25 dBm" (the blank is trimmed after the unit is chopped) and stores
// "25"; only 20 to 30 is accepted.
std::optional<QString> checkPower(const QString &v, const Config &, int)
{
    QString n = v;
    if (n.endsWith(QLatin1String("dBm"), Qt::CaseInsensitive))
        n.chop(3);
    bool ok = false;
    const int dbm = n.trimmed().toInt(&ok);
    if (!ok || dbm < 20 || dbm > 30)
        return std::nullopt;
    return QString::number(dbm);
}

// Zones 1-8, any order and repeats; the radio lists them ascending.
std::optional<QString> checkSkip(const QString &v, const Config &, int)
{
    if (v.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("NONE");
    std::set<int> zones;
    // A trailing comma gives an empty part that fails toInt and refuses the whole list; "3,1,3" is
    // stored as "1,3".
    for (const QString &part : v.split(QLatin1Char(','))) {
        bool ok = false;
        const int z = part.trimmed().toInt(&ok);
        if (!ok || z < 1 || z > 8)
            return std::nullopt;
        zones.insert(z);
    }
    QStringList out;
    for (int z : zones)
        out << QString::number(z);
    return out.join(QLatin1Char(','));
}

// A tolerance in dBm, always negative; "60" is taken as -60.
std::optional<QString> checkXrssi(const QString &v, const Config &, int)
{
    // Only one minus sign is removed, so "--60" leaves "-60", which fails the lower bound and is
    // refused.
    QString n = v;
    if (n.startsWith(QLatin1Char('-')))
        n.remove(0, 1);
    bool ok = false;
    const int level = n.toInt(&ok);
    if (!ok || level < 0 || level > 130)
        return std::nullopt;
    return QStringLiteral("-%1").arg(level);
}

// Below revision 200 addresses run 0 to 63, from 200 on only 0 to 31.
std::optional<QString> checkXaddr(const QString &v, const Config &c, int revision)
{
    return number(0, revision < 200 ? 63 : 31)(v, c, revision);
}

// Accepts "HI", ": lo" and similar, so the "alarm active : hi" form that execute rewrites also
// passes.
std::optional<QString> checkSense(const QString &v, const Config &c, int revision)
{
    QString s = v;
    if (s.startsWith(QLatin1Char(':')))
        s = s.mid(1).trimmed();
    return oneOf({QStringLiteral("HI"), QStringLiteral("LO")})(s, c, revision);
}

QString onOffSuffix(bool on)
{
    return on ? QStringLiteral(" (ON)") : QStringLiteral(" (OFF)");
}

// DLINK and RTU: a value and an on/off state, set by separate commands and shown as "19200 (ON)".
Row withState(const char *keyword, QString Config::*value, bool Config::*on, const Check &valueCheck)
{
    // These rows exist from revision 200 on; the check tries ON/OFF first, so a state word is
    // never passed to the value check.
    Row row{keyword, QString::fromLatin1(keyword).toUpper() + QLatin1Char(' '), value, 200, 0,
            [valueCheck](const QString &v, const Config &c, int rev) -> std::optional<QString> {
                if (auto state = onOff(v, c, rev))
                    return state;
                return valueCheck(v, c, rev);
            }};
    row.reply = [value, on, label = row.label](const Config &c) { return label + c.*value + onOffSuffix(c.*on); };
    // The check returns ON and OFF in upper case, which is what lets this comparison route them to
    // the flag rather than the value.
    row.apply = [value, on](Config &c, const QString &v) {
        if (v == QLatin1String("ON") || v == QLatin1String("OFF"))
            c.*on = v == QLatin1String("ON");
        else
            c.*value = v;
    };
    return row;
}

// The settings the radio knows, one row each: the query word, the reply, the gate and the check
// of a new value. A new setting is one more row.
const QList<Row> &settingRows()
{
    // Built once on first use; rows with no check (ser, srev, temp, alrm, show sync) answer writes
    // with the unrecognised line.
    static const QList<Row> rows = [] {
        QList<Row> r;
        // With no field, the reply function is the only source of the answer.
        r << Row{"ser", {}, nullptr, 0, 0, nullptr,
                 [](const Config &c) { return QStringLiteral("SN ") + c.serialNumber; }};
        r << Row{"unit", "UNIT ", &Config::unit, 0, 0, number(10000, 65000)};
        r << Row{"srev", {}, nullptr, 0, 0, nullptr, [](const Config &c) {
                     if (!c.srevReply.isEmpty())
                         return c.srevReply;
                     return c.partNumber + QStringLiteral("\r\n") + c.version + QStringLiteral("  ") + c.releaseDate;
                 }};
        // An empty label makes the read reply the bare text.
        Row own{"own", {}, &Config::own, 0, 0, text(30)};
        own.emptyAllowed = true;
        // The copy keeps own's check and emptyAllowed; only the word and the field differ.
        Row owm = own;
        owm.keyword = QStringLiteral("owm");
        owm.field = &Config::owm;
        r << own << owm;
        // Read-only, and with an empty label the reply is the bare stored value.
        r << Row{"temp", {}, &Config::temp};
        r << Row{"alrm", {}, &Config::alrm};
        r << Row{"mode", "MODE ", &Config::mode, 0, 0, oneOf({"M", "R", "X"})};
        r << Row{"pwr", {}, &Config::pwr, 0, 0, checkPower,
                 [](const Config &c) { return QStringLiteral("PWR %1 dBm").arg(c.pwr); }};
        r << Row{"baud", "BAUD ", &Config::baud, 0, 0, checkBaud};
        r << Row{"port", "PORT ", &Config::port, 0, 0, oneOf({"RS232", "RS485"})};
        r << Row{"device", "DEVICE ", &Config::device, 0, 0, oneOf({"DCE", "CTS KEY"})};
        r << Row{"amask", "MASK: ", &Config::amask, 0, 0, hex8(true)};
        r << Row{"asense", "ALARM ACTIVE ", &Config::asense, 0, 0, checkSense};
        r << Row{"cts", "CTS ", &Config::cts, 0, 0, number(0, 255)};
        r << Row{"ctshold", "CTSHOLD ", &Config::ctshold, 0, 0, number(0, 6000), [](const Config &c) {
                     // A DCE device has no CTS line to hold.
                     return QStringLiteral("CTSHOLD ")
                         + (c.device.compare(QLatin1String("DCE"), Qt::CaseInsensitive) == 0 ? QStringLiteral("n/a")
                                                                                                : c.ctshold);
                 }};
        r << Row{"rxtot", "RXTOT ", &Config::rxtot, 0, 0, number(1, 1440, true)};
        // From revision 300 on; with revision 320 parsed from "3.2.0" it exists, with 310 it does
        // not.
        r << Row{"rxd", "RXD ", &Config::rxd, 300, 0, number(0, 255)};
        r << Row{"sleep", "SLEEP ", &Config::sleep, 0, 0, onOff, [](const Config &c) {
                     // A master never sleeps.
                     return QStringLiteral("SLEEP ") + (isMaster(c) ? QStringLiteral("n/a") : c.sleep);
                 }};
        r << Row{"lpmhold", "LPMHOLD ", &Config::lpmhold, 320, 0, number(0, 1000)};
        r << Row{"addr", "ADDR ", &Config::addr, 0, 0, number(1, 65000, true)};
        r << Row{"csaddr", "CSADDR ", &Config::csaddr, 300, 0, number(1, 65000, true), [](const Config &c) {
                     return QStringLiteral("CSADDR ") + (isMaster(c) ? c.csaddr : QStringLiteral("n/a"));
                 }};
        r << Row{"hoptime", "HOPTIME ", &Config::hoptime, 0, 0, oneOf({"7", "28"})};
        r << Row{"skip", "SKIP ", &Config::skip, 0, 0, checkSkip};
        r << Row{"lpm", "LPM ", &Config::lpm, 320, 0, number(0, 7)};
        r << Row{"repeat", "REPEAT ", &Config::repeat, 0, 0, number(0, 10), [](const Config &c) {
                     // Only the master uses the count; elsewhere it can be set but not shown.
                     return QStringLiteral("REPEAT ") + (isMaster(c) ? c.repeat : QStringLiteral("PROGRAMMABLE ONLY"));
                 }};
        r << Row{"retry", "RETRY ", &Config::retry, 0, 0, number(0, 10)};
        r << Row{"fec", "FEC ", &Config::fec, 0, 0, onOff};
        r << Row{"buff", "BUFF ", &Config::buff, 0, 0, onOff};
        r << Row{"saf", "SAF ", &Config::saf, 0, 0, onOff};
        r << Row{"xaddr", "XADDR ", &Config::xaddr, 0, 0, checkXaddr};
        // Exist only below revision 200, where XADDR also allows up to 63.
        r << Row{"xmin", "XMIN ", &Config::xmin, 0, 200, number(0, 63)};
        r << Row{"xmax", "XMAX ", &Config::xmax, 0, 200, number(0, 63)};
        r << Row{"xpri", "XPRI ", &Config::xpri, 200, 0, number(0, 31, true)};
        r << Row{"xrssi", "XRSSI ", &Config::xrssi, 200, 0, checkXrssi};
        r << Row{"xmap", "XMAP ", &Config::xmap, 200, 0, hex8(false)};
        r << Row{"show sync", {}, nullptr, 0, 0, nullptr, [](const Config &c) {
                     return isMaster(c) ? QStringLiteral("NOT AVAILABLE") : c.showSync;
                 }};
        r << Row{"dtype", "DTYPE ", &Config::dtype, 200, 0, oneOf({"NODE", "ROOT"})};
        r << withState("dlink", &Config::dlink, &Config::dlinkOn,
                       [](const QString &v, const Config &, int) -> std::optional<QString> {
                           // A non-number gives 0 and fails the lower bound; of the table rates
                           // only 1200 and above are accepted.
                           const int rate = v.toInt();
                           if (rate < 1200 || !rates().contains(rate))
                               return std::nullopt;
                           return QString::number(rate);
                       });
        r << withState("rtu", &Config::rtu, &Config::rtuOn, number(0, 80));
        return r;
    }();
    return rows;
}

// The first row with the keyword decides: if the revision is outside its window the search stops
// there, so a second row with the same keyword is never reached.
const Row *findRow(const QString &keyword, int revision)
{
    for (const Row &row : settingRows()) {
        if (row.keyword != keyword)
            continue;
        if (revision < row.from || (row.below > 0 && revision >= row.below))
            return nullptr;
        return &row;
    }
    return nullptr;
}

} // namespace

// Delegates with a default-constructed Config.
FakeRadio::FakeRadio(QObject *parent) : FakeRadio(Config{}, parent) {}

// Timing state of outgoing bytes, held through a shared pointer so send, queue and the scheduled
// callbacks all work on the same record.
struct FakeRadio::Outbox
{
    Latency latency;
    bool chosenAnswered = false;   // the one late answer (Latency::only) has come
    // Zero sends each reply as one piece; above zero, replies are split into pieces this size,
    // gapMs apart.
    int pieceBytes = 0;
    int gapMs = 0;
    qint64 lastDueNs = std::numeric_limits<qint64>::min();   // when the last piece queued is due
    int waiting = 0;                                         // pieces queued and not yet sent
    quint64 generation = 0;                                  // pieces of an earlier line never arrive
};

// QHash::insert replaces an earlier entry, so a register call that adds a word already present
// overrides the handler from an earlier call.
FakeRadio::FakeRadio(const Config &config, QObject *parent)
    : QObject(parent), m_config(config), m_outbox(std::make_shared<Outbox>())
{
    registerCommands();
    registerFirmwareCommands();
    registerDiagnosticCommands();
    registerSetupCommands();
}

FakeRadio::~FakeRadio() = default;

// Reads the digits at positions 0, 2 and 4 of the version, so "3.2.0" gives 320; any other shape
// gives 999, which passes every "from" gate and fails the "below 200" gate.
int FakeRadio::revision() const
{
    const QString &v = m_config.version;
    if (v.size() >= 5 && v[0].isDigit() && v[2].isDigit() && v[4].isDigit())
        return QString(v[0]).append(v[2]).append(v[4]).toInt();
    return 999;
}

QString FakeRadio::prompt() const
{
    switch (m_config.stage) {
    case Stage::Setup: return QStringLiteral("SETUP>");
    // While an image is coming in the loader shows no prompt at all.
    case Stage::Loader: return imageReceiving() ? QString() : m_config.loaderPrompt;
    case Stage::Normal: break;
    }
    // A stat report with pages still to show holds the prompt at "MORE>".
    if (m_nextStatPage >= 0)
        return QStringLiteral("MORE>");
    return QStringLiteral(">");
}

// silentBursts below zero means the radio never answers again; zero means always awake; with 2 the
// first two ESC bursts go unanswered and the third wakes it.
bool FakeRadio::awake() const
{
    if (m_config.silentBursts < 0)
        return false;
    return m_bursts > m_config.silentBursts || m_config.silentBursts == 0;
}

// Writes are allowed when logged in or when no password is set.
bool FakeRadio::mayWrite() const
{
    return m_config.loggedIn || m_config.password.isEmpty();
}

// Forgets the recorded lines and bytes only; settings, the partial line and timing stay as they
// are.
void FakeRadio::clearLog()
{
    m_lines.clear();
    m_received.clear();
}

void FakeRadio::registerCommands()
{
    // Used for the loader's quit, which answers with no reply line.
    const Handler none = [](const QString &) -> std::optional<QString> { return std::nullopt; };
    // Commands that only switch a flag and answer with no reply line.
    const auto sets = [](bool &flag, bool value) {
        // The flag is captured by reference; the flags passed in are members of this object, so
        // they live as long as the handlers.
        return Handler([&flag, value](const QString &) -> std::optional<QString> {
            flag = value;
            return std::nullopt;
        });
    };

    m_loaderCommands.insert(QStringLiteral("open"), sets(m_lineOpen, true));
    m_loaderCommands.insert(QStringLiteral("clos"), sets(m_lineOpen, false));
    m_loaderCommands.insert(QStringLiteral("quit"), none);

    m_commands.insert(QStringLiteral("open"), sets(m_lineOpen, true));
    m_commands.insert(QStringLiteral("clos"), sets(m_lineOpen, false));
    m_commands.insert(QStringLiteral("deco"), sets(m_echo, false));
    m_commands.insert(QStringLiteral("eeco"), sets(m_echo, true));
    // Leaves setup; in the normal stage it does nothing.
    m_commands.insert(QStringLiteral("quit"), [this](const QString &) -> std::optional<QString> {
        if (m_config.stage == Stage::Setup)
            m_config.stage = Stage::Normal;
        return std::nullopt;
    });
    m_commands.insert(QStringLiteral("setup"), [this](const QString &) -> std::optional<QString> {
        if (!mayWrite())
            return AccessDenied;
        m_config.stage = Stage::Setup;
        return std::nullopt;
    });
    m_commands.insert(QStringLiteral("pass"), [this](const QString &rest) -> std::optional<QString> {
        // "NONE" in any case logs out but keeps the password.
        if (rest.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0) {
            m_config.loggedIn = false;
            return std::nullopt;
        }
        // With no password set, any non-empty text logs in.
        if (rest.isEmpty() || (!m_config.password.isEmpty() && rest != m_config.password))
            return QStringLiteral("PASSWORD INVALID");
        m_config.loggedIn = true;
        return QStringLiteral("PASSWORD OK");
    });
    // Sets the password, or with nothing after it removes it.
    m_commands.insert(QStringLiteral("k7m2"), [this](const QString &rest) -> std::optional<QString> {
        if (!mayWrite())
            return AccessDenied;
        // Only the first four characters are kept; an empty rest leaves an empty password, after
        // which mayWrite always holds.
        m_config.password = rest.left(4);
        m_config.loggedIn = true;
        return ProgrammedOk;
    });
    m_commands.insert(QStringLiteral("stat"), [this](const QString &) -> std::optional<QString> {
        // Restarts the report at the first page; with no pages configured the answer is empty and
        // the index returns to -1.
        m_nextStatPage = 0;
        return nextStatPage();
    });
    m_commands.insert(QStringLiteral("code"), [this](const QString &rest) -> std::optional<QString> {
        if (!mayWrite())
            return AccessDenied;
        if (rest.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0) {
            m_config.encryptionCode = QStringLiteral("NONE");
            return ProgrammedOk;
        }
        bool ok = false;
        const int code = rest.toInt(&ok);
        // Codes outside 1 to 255 and non-numbers answer INVALID ENTRY and leave the code
        // unchanged.
        if (!ok || code < 1 || code > 255)
            return InvalidEntry;
        m_config.encryptionCode = QString::number(code);
        return ProgrammedOk;
    });
}

// With three pages: stat gives page 0 and leaves 1, so the prompt is "MORE>"; two bare CRs give
// pages 1 and 2, after which the index is -1 and the prompt is ">" again.
std::optional<QString> FakeRadio::nextStatPage()
{
    const QStringList &pages = m_config.statPages;
    if (m_nextStatPage < 0 || m_nextStatPage >= pages.size()) {
        m_nextStatPage = -1;
        return std::nullopt;
    }
    const QString page = pages[m_nextStatPage++];
    if (m_nextStatPage >= pages.size())
        m_nextStatPage = -1;
    return page;
}

void FakeRadio::receive(const QByteArray &bytes)
{
    // Every byte is recorded and reported through heard before any of it is handled, whether or
    // not the radio is awake.
    m_received += bytes;
    emit heard(bytes);
    // The echo of what is typed goes out as it comes; each line's answer after its echo.
    QByteArray echo;
    const auto sendEcho = [&] {
        if (!echo.isEmpty())
            send(echo, Part::Echo);
        echo.clear();
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Once the loader is told to program, the image's bytes are its own.
        if (imageReceiving()) {
            // Flushes the echo so far, so it goes out before the loader's answer.
            sendEcho();
            QByteArray answer;
            // receiveImage takes bytes from index i and returns where it stopped; any bytes left
            // after the image are handled as typed text from that index.
            i = receiveImage(bytes, i, answer);
            send(answer, Part::Answer);
            if (i >= bytes.size())
                break;
        }
        const char c = bytes[i];
        if (loaderDropsByte(c))
            continue;
        if (c == Esc) {
            // Starts a wake-up burst; also drops a partly typed line.
            ++m_bursts;
            // The bytes typed before the ESC never form a line.
            m_partial.clear();
        } else if (c == '\n') {
            // Only ever part of a line end the program adds; answering it would stack prompts.
        } else if (c == '\r') {
            const QString line = QString::fromLatin1(m_partial);
            m_partial.clear();
            sendEcho();
            QByteArray answer;
            handleLine(line, answer);
            // The line goes with the answer so send can pick the one reply that Latency::only
            // names.
            send(answer, Part::Answer, line);
        } else if (c == Backspace || c == Delete) {
            // Backspace on an empty line is ignored and echoes nothing.
            if (!m_partial.isEmpty()) {
                m_partial.chop(1);
                if (awake() && m_echo)
                    echo += "\b \b";
            }
        } else if (static_cast<unsigned char>(c) >= 0x20) {
            m_partial += c;
            if (awake() && m_echo)
                echo += c;
        }
    }
    sendEcho();
}

void FakeRadio::handleLine(const QString &line, QByteArray &out)
{
    // Recorded even while asleep, so tests can see what the program sent.
    m_lines << line;
    stopRssiStream();   // any CR ends the signal-strength reports
    // A match makes the radio deaf from this line on: awake() turns false before the check below,
    // so even this line goes unanswered.
    if (!m_config.hangsAt.isEmpty() && line.compare(m_config.hangsAt, Qt::CaseInsensitive) == 0)
        m_config.silentBursts = -1;
    qCDebug(lcFakeRadio) << "<-" << line << (awake() ? "" : "(asleep)");
    if (!awake())
        return;
    // The line end goes out even with the echo off: answers then start with CR LF.
    out += "\r\n";
    // The reply, if any, sits between two CR LFs; the prompt follows the second.
    if (const std::optional<QString> reply = execute(line))
        out += reply->toLatin1() + "\r\n";
    // While the signal-strength reports stream, no prompt is added.
    if (!rssiStreaming())
        out += prompt().toLatin1();
}

std::optional<QString> FakeRadio::execute(const QString &line)
{
    // At "MORE>" a bare CR shows the next page; anything else leaves the report.
    if (m_nextStatPage >= 0) {
        if (line.isEmpty())
            return nextStatPage();
        m_nextStatPage = -1;
    }
    QString body = line;
    while (body.startsWith(QLatin1Char(' ')))
        body.remove(0, 1);
    // A whitespace-only line gets no reply, only the CR LF and prompt from handleLine.
    if (body.trimmed().isEmpty())
        return std::nullopt;

    const int blank = body.indexOf(QLatin1Char(' '));
    QString word = (blank < 0 ? body : body.left(blank)).toLower();
    QString rest = blank < 0 ? QString() : body.mid(blank + 1).trimmed();
    // True whenever a blank follows the word, even with nothing after it; "own " therefore counts
    // as a write that clears the text.
    bool hasRest = blank >= 0;

    const QHash<QString, Handler> &commands =
        m_config.stage == Stage::Loader ? m_loaderCommands : m_commands;
    // Commands are looked up before setting rows, so a command word hides any row with the same
    // keyword.
    if (const auto it = commands.constFind(word); it != commands.constEnd())
        return (*it)(rest);
    if (m_config.stage == Stage::Loader)
        return Unrecognised;

    // Two-word forms: the sync query, and the alarm sense as configuration files write it.
    if (word == QLatin1String("show") && rest.compare(QLatin1String("sync"), Qt::CaseInsensitive) == 0) {
        word = QStringLiteral("show sync");
        rest.clear();
        hasRest = false;
    } else if (word == QLatin1String("alarm") && rest.startsWith(QLatin1String("active"), Qt::CaseInsensitive)) {
        word = QStringLiteral("asense");
        // "alarm active: hi" leaves ": hi", which checkSense accepts.
        rest = rest.mid(6).trimmed();
    }
    return setting(word, rest, hasRest);
}

std::optional<QString> FakeRadio::setting(const QString &keyword, const QString &rest, bool hasRest)
{
    const Row *row = findRow(keyword, revision());
    if (!row)
        return Unrecognised;

    // Rows that allow an empty value write whenever a blank followed the word; others need some
    // text after it.
    const bool isWrite = row->emptyAllowed ? hasRest : !rest.isEmpty();
    // Configured keywords whose plain query answers with no reply line at all.
    if (!isWrite && m_config.bareQueries.contains(keyword))
        return std::nullopt;
    if (!isWrite) {
        if (row->reply)
            return row->reply(m_config);
        return row->label + m_config.*(row->field);
    }
    // A value on a read-only row is refused as unrecognised, ahead of the permission check, so it
    // does so even when locked.
    if (!row->check)
        return Unrecognised;
    if (!mayWrite())
        return AccessDenied;
    // Other values have their inner blanks collapsed, so "9600   8n1" reaches checkBaud as "9600
    // 8n1"; own and owm keep their spacing.
    const QString typed = row->emptyAllowed ? rest : rest.simplified();
    const std::optional<QString> value = row->check(typed, m_config, revision());
    if (!value)
        return InvalidEntry;
    if (row->apply)
        row->apply(m_config, *value);
    else
        m_config.*(row->field) = *value;
    return ProgrammedOk;
}

void FakeRadio::sendClosed()
{
    // Closes the line and sends the notice as an answer, with the prompt of the current stage.
    m_lineOpen = false;
    send("\r\nCLOSED\r\n" + prompt().toLatin1(), Part::Answer);
}

void FakeRadio::attach(const Line &line)
{
    // Bumping the generation makes every piece still scheduled for the earlier line be dropped;
    // the reset counters let the next piece go out at once.
    ++m_outbox->generation;
    m_outbox->waiting = 0;
    m_outbox->lastDueNs = std::numeric_limits<qint64>::min();
    m_line = line;
}

void FakeRadio::attach(MockCommControl *port)
{
    // Kept in m_links so detach can cut exactly these connections.
    m_links << connect(port, &MockCommControl::dataWritten, this, &FakeRadio::receive);
    attach(Line{[port](const QByteArray &b) { port->feed(b); },
                [port] {
                    int baud = 0;
                    // Only the rate is taken from the port's settings string.
                    CommControl::parseSettings(port->settings(), &baud, nullptr, nullptr, nullptr);
                    return baud;
                },
                [port](qint64 ms) { port->holdLine(ms); }});
}

void FakeRadio::attach(PtyPort *pty)
{
    m_links << connect(pty, &PtyPort::received, this, &FakeRadio::receive);
    attach(Line{[pty](const QByteArray &b) { pty->write(b); }, [pty] { return pty->baudRate(); },
                [pty](qint64 ms) { pty->holdLine(double(ms) / 1000.0); }});
    m_pty = pty;
    // Applies a strict-line choice made before this port was attached.
    m_pty->setLineTiming(m_strictLine);
}

void FakeRadio::setStrictLine(bool on)
{
    // Stored so a later attach applies it; applied now too if a pty is attached.
    m_strictLine = on;
    if (m_pty)
        m_pty->setLineTiming(on);
}

void FakeRadio::setPacedReply(int pieceBytes, int gapMs)
{
    m_outbox->pieceBytes = pieceBytes;
    m_outbox->gapMs = gapMs;
}

void FakeRadio::setLatency(const Latency &latency)
{
    m_outbox->latency = latency;
    // The chosen line may be answered late once more after a new latency is set.
    m_outbox->chosenAnswered = false;
}

const FakeRadio::Latency &FakeRadio::latency() const
{
    return m_outbox->latency;
}

void FakeRadio::send(const QByteArray &bytes, Part part, const QString &line)
{
    if (bytes.isEmpty())
        return;
    qCDebug(lcFakeRadio) << "->" << bytes;
    // Emitted at once, before any delay; only the delivery through the line is late.
    emit transmit(bytes);
    Outbox &o = *m_outbox;
    bool late = false;
    if (o.latency.ms > 0) {
        if (!o.latency.only.isEmpty()) {
            // With a chosen line, only the first answer to it is late, and echoes never are.
            late = part == Part::Answer && !o.chosenAnswered
                   && line.trimmed().compare(o.latency.only, Qt::CaseInsensitive) == 0;
            o.chosenAnswered = o.chosenAnswered || late;
        } else {
            // Otherwise every byte is late, except echoes when echoOnTime is set.
            late = !(part == Part::Echo && o.latency.echoOnTime);
        }
    }
    if (!late) {
        queue(bytes, 0);
    } else if (o.latency.splitAt >= 0) {
        // For example splitAt 2 sends the leading CR LF at once and the rest after latency.ms.
        queue(bytes.left(o.latency.splitAt), 0);
        queue(bytes.mid(o.latency.splitAt), o.latency.ms);
    } else {
        queue(bytes, o.latency.ms);
    }
}

void FakeRadio::queue(const QByteArray &bytes, qint64 delayMs)
{
    Outbox &o = *m_outbox;
    const qint64 now = worldNowNs();
    // At least one byte per piece, so the loop always advances, and an empty input sends nothing.
    const qsizetype pieceSize = o.pieceBytes > 0 ? o.pieceBytes : std::max<qsizetype>(1, bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += pieceSize) {
        const QByteArray piece = bytes.mid(at, pieceSize);
        qint64 due = now + delayMs * 1'000'000;
        if (o.lastDueNs != std::numeric_limits<qint64>::min())
            due = std::max(due, o.lastDueNs + (o.pieceBytes > 0 ? qint64(o.gapMs) * 1'000'000 : 0));
        o.lastDueNs = due;
        // Sent directly only when already due and nothing is waiting, so bytes keep their order.
        // For example with 4-byte pieces and a 10 ms gap, "ABCDEFGH" sends "ABCD" now and
        // schedules "EFGH" for now plus 10 ms.
        if (due <= now && o.waiting == 0) {
            if (m_line.send)
                m_line.send(piece);
            continue;
        }
        ++o.waiting;
        worldAt(this, due, [this, piece, generation = o.generation] {
            Outbox &box = *m_outbox;
            // A re-attach or detach since scheduling means this piece belongs to an earlier line
            // and is dropped.
            if (generation != box.generation)
                return;
            --box.waiting;
            if (m_line.send)
                m_line.send(piece);
        });
    }
}

void FakeRadio::detach()
{
    for (const QMetaObject::Connection &c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    // An empty Line has no send function, so later replies go nowhere and pending pieces are
    // dropped through the generation.
    attach(Line{});
    if (m_pty)
        m_pty->setLineTiming(false);
    m_pty = nullptr;
}

// Calls f each time text has arrived in the bytes the radio receives, even when the text is split
// across several receive calls.
QMetaObject::Connection onHeard(FakeRadio *radio, const QObject *context, const QByteArray &text,
                                std::function<void()> f, Qt::ConnectionType type)
{
    auto tail = std::make_shared<QByteArray>();
    // The text is looked for as the bytes come; only the call of f follows the connection's type.
    return QObject::connect(radio, &FakeRadio::heard, radio, [tail, text, context, type, f = std::move(f)](const QByteArray &bytes) {
        *tail += bytes;
        const qsizetype at = tail->lastIndexOf(text);
        if (at < 0) {
            // Without a match only the last text.size()-1 bytes are kept, enough to complete a
            // text split across chunks: with text "OK\r", "O" then "K\r" still matches.
            if (tail->size() >= text.size())
                tail->remove(0, tail->size() - text.size() + 1);
            return;
        }
        // Everything up to the end of the match is dropped so the same occurrence never fires
        // twice; two occurrences in one chunk call f once.
        tail->remove(0, at + text.size());
        // A direct call runs f inside receive; otherwise f is queued to the context's thread,
        // while the search itself always runs on each heard signal.
        if (type == Qt::DirectConnection)
            f();
        else
            QMetaObject::invokeMethod(const_cast<QObject *>(context), f, Qt::QueuedConnection);
    });
}
