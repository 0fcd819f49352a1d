// The simulated radio as the program meets it: bytes written to a serial control, the answer read
// back from it, judged with the same cuts the program makes.
#include "fakeradio/FakeRadio.h"
#include "platform/Clock.h"
#include "platform/SerialCommControl.h"
#include "support/MockCommControl.h"
#include "support/PtyPort.h"
#include "support/VirtualClock.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Lets Stage and Latency serve as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(FakeRadio::Stage)
Q_DECLARE_METATYPE(FakeRadio::Latency)

namespace {

// The reply line to any line the radio does not take; many rows expect it.
const QString Unknown = QStringLiteral("UNRECOGNISED COMMAND");

// The radio on an open in-memory port. send() writes like the program and returns the answer,
// which is already in the port's buffer when the write returns.
struct Bench
{
    // Declared before radio, so the port is built first and destroyed last. The radio holds a
    // pointer to it from attach() on.
    MockCommControl port;
    FakeRadio radio;

    // attach() runs before the port opens. The default Config is logged out with password "1234",
    // so a Bench built without radioAt() refuses writes.
    explicit Bench(const FakeRadio::Config &config = {}) : radio(config)
    {
        radio.attach(&port);
        port.setPortOpen(true);
    }
    // Returns all that the port holds right after the write. This holds the whole answer only
    // while the radio answers at once; with a latency set, the late parts are missing from it.
    QByteArray send(const QByteArray &bytes)
    {
        port.output(bytes);
        return port.input();
    }
    // Ends the line with CR alone, no LF, and reads the answer back as Latin-1.
    QString ask(const QString &line) { return QString::fromLatin1(send(line.toLatin1() + '\r')); }
};

// Defaults to logged in, unlike Config, so writes in tests built with it are accepted.
FakeRadio::Config radioAt(const QString &version, const QString &mode = QStringLiteral("M"), bool loggedIn = true)
{
    FakeRadio::Config c;
    c.version = version;
    c.mode = mode;
    c.loggedIn = loggedIn;
    return c;
}

// The full shape of an echoed answer. For example, answer("unit", "UNIT 12345") is "unit\r\nUNIT
// 12345\r\n>".
QByteArray answer(const QString &echo, const QString &line, const QString &prompt = QStringLiteral(">"))
{
    return (echo + QStringLiteral("\r\n") + line + QStringLiteral("\r\n") + prompt).toLatin1();
}

// The read-out's cut: from two characters after the echoed keyword to the CR LF before the prompt.
QString cutValue(const QString &rx, const QString &keyword, const QString &prompt = QStringLiteral(">"))
{
    // The keyword is found without regard to case, so the first match is normally the echo.
    // Example: for " mode\r\nMODE M\r\n>", p is 1 and e is 15, so length is 15-1-4-4 = 6 and the
    // cut from 7 gives "MODE M".
    const int p = rx.indexOf(keyword, 0, Qt::CaseInsensitive);
    const int e = rx.indexOf(prompt, 0, Qt::CaseInsensitive);
    // The two characters skipped after the keyword are the echo's CR LF, and the two before the
    // prompt are the reply's CR LF; hence the 4.
    const int length = e - p - int(keyword.size()) - 4;
    // The length is checked only after it is computed. A missing keyword, a missing prompt or a
    // prompt before the value all give the marker text.
    if (p < 0 || e < 0 || length < 0)
        return QStringLiteral("<no value>");
    return rx.mid(p + keyword.size() + 2, length);
}

// The configuration lines the report writer makes from the radio's echo-off answers.
QStringList reportLines(Bench &b)
{
    // Sent with CR LF. The LF makes no second prompt, and the deco answer returned here is
    // dropped. Every answer below then starts with CR LF instead of an echo.
    b.send("deco\r\n");
    const auto standard = [](QString t, const QString &keyword) {
        const int p = t.indexOf(keyword, 0, Qt::CaseInsensitive);
        // Cuts from the keyword to the end, less the three characters of CR LF and ">". Example:
        // "\r\nUNIT 23456\r\n>" (15 characters) gives p 2 and the cut mid(2, 10), "UNIT 23456". An
        // answer without the keyword gives an empty string.
        return p < 0 ? QString() : t.mid(p, t.size() - 3 - p);
    };
    QStringList lines;
    // Empty cuts are dropped, so a query the radio does not know, whose reply line lacks the
    // keyword, adds no line.
    const auto add = [&](const QString &line) {
        if (!line.isEmpty())
            lines << line;
    };
    // With skipNa set, an answer holding "n/a" in any case adds no line. A master's "SLEEP n/a" is
    // left out this way.
    const auto row = [&](const char *query, const char *keyword, bool skipNa = false) {
        const QString t = b.ask(QString::fromLatin1(query));
        if (!(skipNa && t.contains(QLatin1String("n/a"), Qt::CaseInsensitive)))
            add(standard(t, QString::fromLatin1(keyword)));
    };
    row("unit", "UNIT");
    // The owner name and message come bare, with no keyword to find. The first two and last three
    // characters are cut, and the word goes in front. Example: "\r\nPump Station 4\r\n>" becomes
    // "OWN Pump Station 4". An answer shorter than six characters, such as the five of an empty
    // name, adds nothing.
    for (const char *q : {"OWN", "OWM"}) {
        const QString t = b.ask(QString::fromLatin1(q));
        if (t.size() >= 6)
            lines << QString::fromLatin1(q) + QLatin1Char(' ') + t.mid(2, t.size() - 5);
    }
    const QString mode = b.ask(QStringLiteral("mode"));
    // m is kept for the mode letter checked further down: "MODE R" has its letter at m+5.
    const int m = mode.indexOf(QLatin1String("MODE"), 0, Qt::CaseInsensitive);
    add(mode.mid(m, 6));
    const QString pwr = b.ask(QStringLiteral("pwr"));
    // Ten characters from "PWR", as in "PWR 25 dBm".
    add(pwr.mid(pwr.indexOf(QLatin1String("PWR"), 0, Qt::CaseInsensitive), 10));
    row("baud", "BAUD");
    row("port", "PORT");
    row("device", "DEVICE");
    // The colon is removed so "MASK: 0F0F 00FF" is cut as "MASK 0F0F 00FF". The added "A" turns it
    // into the AMASK line the radio accepts.
    const QString mask = standard(b.ask(QStringLiteral("amask")).remove(QLatin1Char(':')), QStringLiteral("MASK"));
    if (!mask.isEmpty())
        lines << QLatin1Char('A') + mask;
    // Colons are removed as for the mask. The line kept, such as "ALARM ACTIVE LO", is one the
    // radio takes as setting the sense.
    add(standard(b.ask(QStringLiteral("asense")).remove(QLatin1Char(':')), QStringLiteral("ALARM")));
    row("cts", "CTS");
    row("ctshold", "CTSHOLD", true);
    row("rxtot", "RXTOT");
    row("rxd", "RXD");
    row("sleep", "SLEEP", true);
    row("lpmhold", "LPMHOLD");
    row("addr", "ADDR");
    // Only a master's report holds CSADDR and the eight settings after it. An empty CSADDR cut is
    // still written, as "CSADDR NONE", so the line is always present.
    if (mode.mid(m + 5, 1).compare(QLatin1String("M"), Qt::CaseInsensitive) == 0) {
        const QString cs = standard(b.ask(QStringLiteral("csaddr")), QStringLiteral("CSADDR"));
        lines << (cs.isEmpty() ? QStringLiteral("CSADDR NONE") : cs);
        for (const char *q : {"hoptime", "skip", "lpm", "repeat", "retry", "fec", "buff", "saf"})
            row(q, QByteArray(q).toUpper().constData());
    }
    for (const char *q : {"xaddr", "xmap", "xrssi", "xpri", "dtype"})
        row(q, QByteArray(q).toUpper().constData());
    // "DLINK 38400 (ON)" gives two lines. The first runs from DLINK to the last blank of the
    // answer ("DLINK 38400"). The second is the state in brackets, as the ON/OFF command.
    const QString dlink = b.ask(QStringLiteral("dlink"));
    const int d = dlink.indexOf(QLatin1String("DLINK"), 0, Qt::CaseInsensitive);
    if (d >= 0) {
        lines << dlink.mid(d, dlink.lastIndexOf(QLatin1Char(' ')) - d);
        lines << (dlink.contains(QLatin1String("(ON)"), Qt::CaseInsensitive) ? QStringLiteral("DLINK ON")
                                                                               : QStringLiteral("DLINK OFF"));
    }
    // Turns the echo back on. eeco is typed while the echo is off, so it is not echoed.
    b.send("eeco\r");
    return lines;
}

// ESC CR LF, then four writes of CR CR: nine CRs in all, which is why an answered burst is nine
// line ends and prompts. An empty result means the burst went unanswered.
QByteArray wakeBurst(Bench &b)
{
    QByteArray heard = b.send("\x1b\r\n");
    for (int j = 0; j < 4; ++j)
        heard += b.send("\r\r");
    return heard;
}

} // namespace

class TestFakeRadio : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the stage the radio starts in, the bytes written in one go, and every byte
    // the port must then hold.
    void replyShape_data()
    {
        QTest::addColumn<FakeRadio::Stage>("stage");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("expected");
        const auto N = FakeRadio::Stage::Normal;
        const auto S = FakeRadio::Stage::Setup;
        const auto L = FakeRadio::Stage::Loader;
        QTest::newRow("query: echo, line end, reply line, line end, prompt") << N << QByteArray("unit\r")
                                                                              << QByteArray("unit\r\nUNIT 12345\r\n>");
        QTest::newRow("echo keeps the case as sent") << N << QByteArray("UNIT\r") << QByteArray("UNIT\r\nUNIT 12345\r\n>");
        QTest::newRow("blanks around a query are echoed and tolerated")
            << N << QByteArray("  unit \r") << QByteArray("  unit \r\nUNIT 12345\r\n>");
        QTest::newRow("bare CR gives the line end and the prompt") << N << QByteArray("\r") << QByteArray("\r\n>");
        QTest::newRow("OPEN has no reply line") << N << QByteArray("OPEN\r") << QByteArray("OPEN\r\n>");
        QTest::newRow("open in lower case") << N << QByteArray("open\r") << QByteArray("open\r\n>");
        QTest::newRow("CLOS has no reply line") << N << QByteArray("CLOS\r") << QByteArray("CLOS\r\n>");
        QTest::newRow("QUIT outside setup mode changes nothing") << N << QByteArray("QUIT\r") << QByteArray("QUIT\r\n>");
        // Only the CR makes output, the line end and the prompt. The LF and the ESC are not
        // echoed.
        QTest::newRow("LF and ESC echo nothing") << N << QByteArray("\x1b\r\n") << QByteArray("\r\n>");
        // Every typed character is echoed, but the ESC is not. The ESC throws away "uni", so the
        // radio runs only "t" and gives the unknown-command line.
        QTest::newRow("ESC drops a partly typed line")
            << N << QByteArray("uni\x1bt\r") << QByteArray("unit\r\n" + Unknown.toLatin1() + "\r\n>");
        QTest::newRow("setup mode: every answer ends SETUP>") << S << QByteArray("unit\r")
                                                             << QByteArray("unit\r\nUNIT 12345\r\nSETUP>");
        QTest::newRow("setup mode: bare CR") << S << QByteArray("\r") << QByteArray("\r\nSETUP>");
        QTest::newRow("QUIT leaves setup mode") << S << QByteArray("QUIT\r") << QByteArray("QUIT\r\n>");
        QTest::newRow("quit in lower case leaves setup mode") << S << QByteArray("quit\r") << QByteArray("quit\r\n>");
        // Entering setup mode needs write access (see the login rows). Here radioAt() has the
        // radio logged in, and the only change is the prompt.
        QTest::newRow("setup enters bench-test mode") << N << QByteArray("setup\r") << QByteArray("setup\r\nSETUP>");
        QTest::newRow("loader: bare CR") << L << QByteArray("\r") << QByteArray("\r\nLOADER>");
        // The loader answers OPEN as the application does, but with its own prompt.
        QTest::newRow("loader: OPEN answered with its prompt") << L << QByteArray("OPEN\r") << QByteArray("OPEN\r\nLOADER>");
        QTest::newRow("loader knows no settings")
            << L << QByteArray("unit\r") << QByteArray("unit\r\n" + Unknown.toLatin1() + "\r\nLOADER>");
    }

    void replyShape()
    {
        QFETCH(FakeRadio::Stage, stage);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, expected);
        // radioAt() makes the radio logged in, which the "setup" row needs.
        FakeRadio::Config c = radioAt(QStringLiteral("3.2.0"));
        c.stage = stage;
        Bench b(c);
        QCOMPARE(b.send(sent), expected);
    }

    // Versions are picked on both sides of a revision bound. "3.0.0" reads as 300 and "2.9.9" as
    // 299, so RXD is known at the first and unknown at the second. XMIN and XMAX go the other way:
    // they exist only below 200.
    void readOut_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("line");
        const QString v = QStringLiteral("3.2.0");
        const QString M = QStringLiteral("M"), R = QStringLiteral("R");
        QTest::newRow("ser holds SN and nine more") << v << M << "ser" << "SN 00123456";
        QTest::newRow("unit") << v << M << "unit" << "UNIT 12345";
        QTest::newRow("own is the bare owner name") << v << M << "own" << "WAVECREST SS";
        QTest::newRow("owm is the bare message") << v << M << "owm" << "KARVEL";
        QTest::newRow("temp") << v << M << "temp" << "TEMP 25C";
        QTest::newRow("alrm") << v << M << "alrm" << "NO ALARMS";
        QTest::newRow("mode of a master") << v << M << "mode" << "MODE M";
        QTest::newRow("mode of a remote") << v << R << "mode" << "MODE R";
        QTest::newRow("pwr is ten characters") << v << M << "pwr" << "PWR 30 dBm";
        QTest::newRow("baud") << v << M << "baud" << "BAUD 9600 8N1";
        QTest::newRow("port") << v << M << "port" << "PORT RS232";
        QTest::newRow("device") << v << M << "device" << "DEVICE CTS KEY";
        QTest::newRow("amask") << v << M << "amask" << "MASK: FFFF FFFF";
        QTest::newRow("asense") << v << M << "asense" << "ALARM ACTIVE HI";
        QTest::newRow("cts") << v << M << "cts" << "CTS 0";
        QTest::newRow("ctshold") << v << M << "ctshold" << "CTSHOLD 0";
        QTest::newRow("rxtot") << v << M << "rxtot" << "RXTOT NONE";
        QTest::newRow("rxd at exactly 300") << "3.0.0" << M << "rxd" << "RXD 0";
        QTest::newRow("rxd below 300 is unknown") << "2.9.9" << M << "rxd" << Unknown;
        QTest::newRow("sleep of a remote") << v << R << "sleep" << "SLEEP OFF";
        QTest::newRow("sleep of a master is n/a") << v << M << "sleep" << "SLEEP n/a";
        QTest::newRow("lpmhold at exactly 320") << v << M << "lpmhold" << "LPMHOLD 0";
        QTest::newRow("lpmhold below 320 is unknown") << "3.1.9" << M << "lpmhold" << Unknown;
        QTest::newRow("addr") << v << M << "addr" << "ADDR 1000";
        QTest::newRow("csaddr of a master") << v << M << "csaddr" << "CSADDR NONE";
        QTest::newRow("csaddr of a remote is n/a") << v << R << "csaddr" << "CSADDR n/a";
        QTest::newRow("csaddr below 300 is unknown") << "2.1.0" << M << "csaddr" << Unknown;
        QTest::newRow("hoptime") << v << M << "hoptime" << "HOPTIME 28";
        QTest::newRow("skip") << v << M << "skip" << "SKIP NONE";
        QTest::newRow("lpm") << v << M << "lpm" << "LPM 0";
        QTest::newRow("lpm below 320 is unknown") << "3.0.0" << M << "lpm" << Unknown;
        QTest::newRow("repeat of a master") << v << M << "repeat" << "REPEAT 3";
        QTest::newRow("repeat of a remote is programmable only") << v << R << "repeat" << "REPEAT PROGRAMMABLE ONLY";
        QTest::newRow("retry") << v << M << "retry" << "RETRY 3";
        QTest::newRow("fec") << v << M << "fec" << "FEC ON";
        QTest::newRow("buff") << v << M << "buff" << "BUFF OFF";
        QTest::newRow("saf") << v << M << "saf" << "SAF OFF";
        QTest::newRow("xaddr") << v << M << "xaddr" << "XADDR 0";
        QTest::newRow("xmin below 200") << "1.9.0" << M << "xmin" << "XMIN 0";
        QTest::newRow("xmax below 200") << "1.9.0" << M << "xmax" << "XMAX 31";
        QTest::newRow("xmin at 200 is unknown") << "2.0.0" << M << "xmin" << Unknown;
        QTest::newRow("xpri at exactly 200") << "2.0.0" << M << "xpri" << "XPRI NONE";
        QTest::newRow("xpri below 200 is unknown") << "1.9.0" << M << "xpri" << Unknown;
        QTest::newRow("xrssi") << v << M << "xrssi" << "XRSSI -90";
        QTest::newRow("xmap is eight hex digits") << v << M << "xmap" << "XMAP 00000001";
        QTest::newRow("show sync of a master") << v << M << "show sync" << "NOT AVAILABLE";
        QTest::newRow("show sync of a remote") << v << R << "show sync" << "DEPTH 1 UNIT 10001 XADDR 0";
        QTest::newRow("dtype") << v << M << "dtype" << "DTYPE NODE";
        QTest::newRow("dlink with its state in brackets") << v << M << "dlink" << "DLINK 19200 (OFF)";
        QTest::newRow("rtu with its id at characters 5-6") << v << M << "rtu" << "RTU 0 (OFF)";
        QTest::newRow("dlink below 200 is unknown") << "1.2.0" << M << "dlink" << Unknown;
    }

    void readOut()
    {
        QFETCH(QString, version);
        QFETCH(QString, mode);
        QFETCH(QString, query);
        QFETCH(QString, line);
        Bench b(radioAt(version, mode));
        // The query is written as the program writes it; the answer must be echo, reply line and
        // prompt with nothing else.
        const QByteArray heard = b.send(query.toLatin1() + '\r');
        QCOMPARE(heard, answer(query, line));
        // What the read-out puts into the value box: the reply line, whole.
        QCOMPARE(cutValue(QLatin1Char(' ') + QString::fromLatin1(heard), query), line);
    }

    void readOutInSetupModeCutsAtSetupPrompt()
    {
        FakeRadio::Config c;
        c.stage = FakeRadio::Stage::Setup;
        Bench b(c);
        // The prompt given to cutValue must be SETUP>. With ">" the prompt match lands inside
        // "SETUP>", and the cut becomes "MODE M\r\nSET".
        const QString rx = QLatin1Char(' ') + b.ask(QStringLiteral("mode"));
        QCOMPARE(cutValue(rx, QStringLiteral("mode"), QStringLiteral("SETUP>")), QStringLiteral("MODE M"));
    }

    void srev_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("3.2.0") << "3.2.0";
        QTest::newRow("2.1.0") << "2.1.0";
        QTest::newRow("1.2.0") << "1.2.0";
    }

    void srev()
    {
        QFETCH(QString, version);
        Bench b(radioAt(version));
        // srev answers with two lines, the part number, then the version and the date two blanks
        // apart. In " " + the answer the version starts at index 19: 1 blank, 4 echo letters, CR
        // LF, the 10-character part number and CR LF come before it. The five-character cut fits
        // versions like "3.2.0".
        const QByteArray heard = b.send("srev\r");
        QCOMPARE(heard, answer(QStringLiteral("srev"), QStringLiteral("17-2851A01\r\n") + version + "  01Jan2024"));
        // The program takes the revision from positions 20-24 of " " + the answer.
        QCOMPARE((QLatin1Char(' ') + QString::fromLatin1(heard)).mid(19, 5), version);
    }

    // "before" is written first and its answer dropped, so each row starts from the echo state
    // that "before" leaves.
    void echoBracket_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("echo is on at first") << QByteArray() << QByteArray("mode\r") << QByteArray("mode\r\nMODE M\r\n>");
        QTest::newRow("deco itself is echoed") << QByteArray() << QByteArray("deco\r") << QByteArray("deco\r\n>");
        // The LF after the CR starts no line, so only one prompt comes.
        QTest::newRow("deco with CR LF gives one prompt") << QByteArray() << QByteArray("deco\r\n")
                                                          << QByteArray("deco\r\n>");
        QTest::newRow("echo off: the answer starts with the line end")
            << QByteArray("deco\r") << QByteArray("mode\r") << QByteArray("\r\nMODE M\r\n>");
        QTest::newRow("echo off hides the password") << QByteArray("deco\r") << QByteArray("pass 1234\r")
                                                     << QByteArray("\r\nPASSWORD OK\r\n>");
        QTest::newRow("echo off: bare CR") << QByteArray("deco\r") << QByteArray("\r") << QByteArray("\r\n>");
        // eeco is not echoed because the echo is still off while it is typed; it takes effect only
        // after its own answer.
        QTest::newRow("eeco is not echoed") << QByteArray("deco\r") << QByteArray("eeco\r") << QByteArray("\r\n>");
        QTest::newRow("eeco turns the echo back on")
            << QByteArray("deco\reeco\r") << QByteArray("mode\r") << QByteArray("mode\r\nMODE M\r\n>");
    }

    void echoBracket()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, expected);
        Bench b;
        b.send(before);
        QCOMPARE(b.send(sent), expected);
    }

    void ownerCutWithEchoOff()
    {
        // The report writer drops the first two and the last three characters of the answer.
        Bench b;
        // Written with CR LF, as the report writer does. Its answer is dropped so heard holds only
        // the OWN answer: "\r\nWAVECREST SS\r\n>", 17 characters, of which 12 remain after the
        // cut.
        b.send("deco\r\n");
        const QByteArray heard = b.send("OWN\r");
        QCOMPARE(heard.mid(2, heard.size() - 5), QByteArray("WAVECREST SS"));
    }

    // writes are handed to the port one by one and the port is read once at the end. expected is
    // therefore everything answered, and lines is what the radio logged, a bare CR as "".
    void typeAhead_data()
    {
        QTest::addColumn<QByteArrayList>("writes");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("connect sequence in one write")
            << QByteArrayList{"\rOPEN\r\r"} << QByteArray("\r\n>OPEN\r\n>\r\n>") << QStringList{"", "OPEN", ""};
        QTest::newRow("a line split across writes")
            << QByteArrayList{"un", "it\r"} << answer("unit", "UNIT 12345") << QStringList{"unit"};
        QTest::newRow("keys typed one at a time") << QByteArrayList{"m", "o", "d", "e", "\r"}
                                                  << answer("mode", "MODE M") << QStringList{"mode"};
        // The backspace is echoed as backspace, blank, backspace, which wipes the x on a terminal.
        // The line the radio runs, and logs, is the corrected "unit".
        QTest::newRow("backspace corrects a typed line")
            << QByteArrayList{"unx", "\b", "it\r"} << QByteArray("unx\b \bit\r\nUNIT 12345\r\n>") << QStringList{"unit"};
        // Four writes in one buffer are answered in order, each in full, before the next is taken.
        QTest::newRow("quick setup commands back to back")
            << QByteArrayList{"MODE R\rADDR 5\rPWR 25\rBAUD 9600\r"}
            << answer("MODE R", "PROGRAMMED OK") + answer("ADDR 5", "PROGRAMMED OK") + answer("PWR 25", "PROGRAMMED OK")
                   + answer("BAUD 9600", "PROGRAMMED OK")
            << QStringList{"MODE R", "ADDR 5", "PWR 25", "BAUD 9600"};
        QTest::newRow("dialog pair then a bare CR")
            << QByteArrayList{"dlink on\r", "dlink 9600\r", "\r"}
            << answer("dlink on", "PROGRAMMED OK") + answer("dlink 9600", "PROGRAMMED OK") + "\r\n>"
            << QStringList{"dlink on", "dlink 9600", ""};
    }

    void typeAhead()
    {
        QFETCH(QByteArrayList, writes);
        QFETCH(QByteArray, expected);
        QFETCH(QStringList, lines);
        Bench b(radioAt(QStringLiteral("3.2.0")));
        // Goes through the port directly rather than Bench::send(), so nothing is read until every
        // write is made.
        for (const QByteArray &w : writes)
            b.port.output(w);
        QCOMPARE(b.port.input(), expected);
        QCOMPARE(b.radio.lines(), lines);
    }

    void wakeUp_data()
    {
        QTest::addColumn<int>("silentBursts");
        QTest::addColumn<FakeRadio::Stage>("stage");
        // With silentBursts N the bursts 1 to N go unanswered and burst N+1 is the first answered;
        // -1 leaves all 30 unanswered.
        QTest::addColumn<int>("firstAnswered");  // 0: none of 30
        QTest::addColumn<QByteArray>("prompt");
        QTest::newRow("an awake radio answers the first burst") << 0 << FakeRadio::Stage::Normal << 1 << QByteArray(">");
        QTest::newRow("one burst unanswered") << 1 << FakeRadio::Stage::Normal << 2 << QByteArray(">");
        QTest::newRow("three bursts unanswered") << 3 << FakeRadio::Stage::Normal << 4 << QByteArray(">");
        QTest::newRow("never answers") << -1 << FakeRadio::Stage::Normal << 0 << QByteArray(">");
        QTest::newRow("in setup mode the burst ends SETUP>") << 2 << FakeRadio::Stage::Setup << 3
                                                              << QByteArray("SETUP>");
        QTest::newRow("in the loader the burst ends LOADER>") << 0 << FakeRadio::Stage::Loader << 1
                                                               << QByteArray("LOADER>");
    }

    void wakeUp()
    {
        QFETCH(int, silentBursts);
        QFETCH(FakeRadio::Stage, stage);
        QFETCH(int, firstAnswered);
        QFETCH(QByteArray, prompt);
        FakeRadio::Config c;
        c.silentBursts = silentBursts;
        c.stage = stage;
        // The same silence that ignores bursts also ignores a command, checked first when the
        // radio starts asleep.
        Bench b(c);
        if (silentBursts != 0)
            QCOMPARE(b.send("unit\r"), QByteArray());  // asleep: not even an echo
        int answered = 0;
        QByteArray heard;
        // Stops at the first answered burst, so heard holds that burst's answer alone.
        for (int attempt = 1; attempt <= 30 && answered == 0; ++attempt) {
            heard = wakeBurst(b);
            if (!heard.isEmpty())
                answered = attempt;
        }
        QCOMPARE(answered, firstAnswered);
        if (answered) {
            // Each CR of the burst gets the line end and the prompt, and nothing else comes.
            QCOMPARE(heard, QByteArray("\r\n" + prompt).repeated(9));
            // Once awake, the radio answers OPEN with its echo and prompt, and no reply line.
            QCOMPARE(b.send("OPEN\r"), "OPEN\r\n" + prompt);
        }
    }

    // Each row writes sent, expects reply, then reads query back and expects readBack as cutValue
    // gives it.
    void programming_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("readBack");
        const QString v = QStringLiteral("3.2.0");
        const QString M = QStringLiteral("M"), R = QStringLiteral("R");
        const QString ok = QStringLiteral("PROGRAMMED OK");
        const QString denied = QStringLiteral("ACCESS DENIED");
        const QString invalid = QStringLiteral("INVALID ENTRY");
        QTest::newRow("edit accepted when logged in") << true << v << M << "unit 23456" << ok << "unit" << "UNIT 23456";
        QTest::newRow("edit refused when not logged in")
            << false << v << M << "unit 23456" << denied << "unit" << "UNIT 12345";
        // 99 is out of range, yet the answer is ACCESS DENIED, not INVALID ENTRY: the write access
        // is checked before the value.
        QTest::newRow("refused before the value is judged") << false << v << M << "pwr 99" << denied << "pwr"
                                                            << "PWR 30 dBm";
        QTest::newRow("file line UNIT") << true << v << M << "UNIT 23456" << ok << "unit" << "UNIT 23456";
        QTest::newRow("file line OWN keeps the case")
            << true << v << M << "OWN Pump Station 4" << ok << "own" << "Pump Station 4";
        QTest::newRow("file line OWM") << true << v << M << "OWM Call 555" << ok << "owm" << "Call 555";
        // The name becomes empty. The read-back " own\r\n\r\n>" gives p 1 and e 8, so length
        // 8-1-3-4 = 0 and the cut is "".
        QTest::newRow("own with only a blank empties it") << true << v << M << "own " << ok << "own" << "";
        QTest::newRow("file line MODE") << true << v << M << "MODE R" << ok << "mode" << "MODE R";
        QTest::newRow("file line PWR with its unit") << true << v << M << "PWR 25 dBm" << ok << "pwr" << "PWR 25 dBm";
        QTest::newRow("pwr without the unit") << true << v << M << "pwr 22" << ok << "pwr" << "PWR 22 dBm";
        // A rate given alone keeps the format the radio had (8N1).
        QTest::newRow("BAUD rate alone keeps the format")
            << true << v << M << "BAUD 19200" << ok << "baud" << "BAUD 19200 8N1";
        QTest::newRow("BAUD with a format") << true << v << M << "BAUD 4800 7E1" << ok << "baud" << "BAUD 4800 7E1";
        QTest::newRow("file line PORT") << true << v << M << "PORT RS485" << ok << "port" << "PORT RS485";
        QTest::newRow("file line DEVICE") << true << v << M << "DEVICE DCE" << ok << "device" << "DEVICE DCE";
        QTest::newRow("device CTS KEY") << true << v << M << "device CTS KEY" << ok << "device" << "DEVICE CTS KEY";
        QTest::newRow("file line AMASK") << true << v << M << "AMASK 0000 FFFF" << ok << "amask" << "MASK: 0000 FFFF";
        QTest::newRow("amask with two blanks") << true << v << M << "amask  1234 ABCD" << ok << "amask"
                                               << "MASK: 1234 ABCD";
        // Extra blanks and a missing inner blank are taken; the radio stores the mask as two
        // groups of four upper-case digits.
        QTest::newRow("amask with three blanks and no inner blank")
            << true << v << M << "amask   0000ffff" << ok << "amask" << "MASK: 0000 FFFF";
        QTest::newRow("file line ALARM ACTIVE sets the sense")
            << true << v << M << "ALARM ACTIVE LO" << ok << "asense" << "ALARM ACTIVE LO";
        QTest::newRow("asense with two blanks") << true << v << M << "asense  LO" << ok << "asense" << "ALARM ACTIVE LO";
        QTest::newRow("file line CTS") << true << v << M << "CTS 10" << ok << "cts" << "CTS 10";
        QTest::newRow("file line CTSHOLD") << true << v << M << "CTSHOLD 100" << ok << "ctshold" << "CTSHOLD 100";
        QTest::newRow("file line RXTOT") << true << v << M << "RXTOT 1440" << ok << "rxtot" << "RXTOT 1440";
        QTest::newRow("file line RXD") << true << v << M << "RXD 5" << ok << "rxd" << "RXD 5";
        QTest::newRow("file line SLEEP") << true << v << R << "SLEEP ON" << ok << "sleep" << "SLEEP ON";
        QTest::newRow("file line LPMHOLD") << true << v << M << "LPMHOLD 100" << ok << "lpmhold" << "LPMHOLD 100";
        QTest::newRow("file line ADDR") << true << v << M << "ADDR 65000" << ok << "addr" << "ADDR 65000";
        QTest::newRow("file line CSADDR") << true << v << M << "CSADDR 5" << ok << "csaddr" << "CSADDR 5";
        QTest::newRow("file line HOPTIME") << true << v << M << "HOPTIME 7" << ok << "hoptime" << "HOPTIME 7";
        // The radio stores the skip list sorted, whatever order it is typed in.
        QTest::newRow("SKIP in any order is listed ascending")
            << true << v << M << "SKIP 5,1,2" << ok << "skip" << "SKIP 1,2,5";
        QTest::newRow("file line LPM") << true << v << M << "LPM 3" << ok << "lpm" << "LPM 3";
        QTest::newRow("file line REPEAT") << true << v << M << "REPEAT 5" << ok << "repeat" << "REPEAT 5";
        QTest::newRow("file line RETRY") << true << v << M << "RETRY 4" << ok << "retry" << "RETRY 4";
        QTest::newRow("file line FEC") << true << v << M << "FEC OFF" << ok << "fec" << "FEC OFF";
        QTest::newRow("file line BUFF") << true << v << M << "BUFF ON" << ok << "buff" << "BUFF ON";
        QTest::newRow("file line SAF") << true << v << M << "SAF ON" << ok << "saf" << "SAF ON";
        QTest::newRow("file line XADDR") << true << v << M << "XADDR 7" << ok << "xaddr" << "XADDR 7";
        QTest::newRow("XADDR with a typed leading blank") << true << v << M << "XADDR  5" << ok << "xaddr" << "XADDR 5";
        QTest::newRow("file line XMAP") << true << v << M << "XMAP 8000000F" << ok << "xmap" << "XMAP 8000000F";
        QTest::newRow("xmap in lower-case hex") << true << v << M << "xmap 0000abcd" << ok << "xmap" << "XMAP 0000ABCD";
        QTest::newRow("file line XPRI") << true << v << M << "XPRI 3" << ok << "xpri" << "XPRI 3";
        QTest::newRow("file line XRSSI") << true << v << M << "XRSSI -60" << ok << "xrssi" << "XRSSI -60";
        // A level typed without its sign is stored as negative.
        QTest::newRow("xrssi without the minus") << true << v << M << "xrssi 60" << ok << "xrssi" << "XRSSI -60";
        QTest::newRow("file line DTYPE") << true << v << M << "DTYPE ROOT" << ok << "dtype" << "DTYPE ROOT";
        QTest::newRow("DLINK rate") << true << v << M << "DLINK 9600" << ok << "dlink" << "DLINK 9600 (OFF)";
        QTest::newRow("DLINK ON") << true << v << M << "DLINK ON" << ok << "dlink" << "DLINK 19200 (ON)";
        QTest::newRow("RTU id") << true << v << M << "RTU 5" << ok << "rtu" << "RTU 5 (OFF)";
        QTest::newRow("RTU ON") << true << v << M << "RTU ON" << ok << "rtu" << "RTU 0 (ON)";
        QTest::newRow("XMIN below 200") << true << "1.9.0" << M << "XMIN 3" << ok << "xmin" << "XMIN 3";
        QTest::newRow("value out of range") << true << v << M << "pwr 99" << invalid << "pwr" << "PWR 30 dBm";
        QTest::newRow("unknown mode letter") << true << v << M << "mode Q" << invalid << "mode" << "MODE M";
        // At 2.1.0 RXD is unknown both ways. The write gets the unknown-command line, and so does
        // the read-back, which cutValue returns whole.
        QTest::newRow("setting above the revision is unknown")
            << true << "2.1.0" << M << "rxd 5" << Unknown << "rxd" << Unknown;
        // A read-only word with a value is unknown, while the bare query still reads the serial
        // number.
        QTest::newRow("read-only word with a value is unknown")
            << true << v << M << "ser 123" << Unknown << "ser" << "SN 00123456";
    }

    void programming()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QString, version);
        QFETCH(QString, mode);
        QFETCH(QString, sent);
        QFETCH(QString, reply);
        QFETCH(QString, query);
        QFETCH(QString, readBack);
        Bench b(radioAt(version, mode, loggedIn));
        QCOMPARE(b.ask(sent), QString::fromLatin1(answer(sent, reply)));
        // Reads back with the same cut the read-out uses, so readBack is what the value box would
        // show.
        QCOMPARE(cutValue(QLatin1Char(' ') + b.ask(query), query), readBack);
    }

    // lineCount follows from reportLines(). A 3.2.0 master has 16 lines before the master block
    // (its SLEEP n/a is skipped), then 9 in the block, 5 X settings and 2 DLINK lines, 32 in all.
    // A remote has 17 + 5 + 2 = 24.
    void reportProgramsAnotherRadio_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("lineCount");
        QTest::newRow("master at 3.2.0") << "3.2.0" << "M" << 32;
        QTest::newRow("remote at 3.2.0") << "3.2.0" << "R" << 24;
        QTest::newRow("repeater at 2.1.0") << "2.1.0" << "X" << 22;
    }

    void reportProgramsAnotherRadio()
    {
        QFETCH(QString, version);
        QFETCH(QString, mode);
        QFETCH(int, lineCount);
        // Every field the report reads is moved off its default, so a second report matching the
        // first shows that each line was written, not just left as it was.
        FakeRadio::Config c = radioAt(version, mode);
        c.unit = "23456";
        c.own = "Pump Station 4";
        c.owm = "Call 555";
        c.pwr = "25";
        c.baud = "19200 7E1";
        c.port = "RS485";
        c.amask = "0F0F 00FF";
        c.asense = "LO";
        c.cts = "12";
        c.ctshold = "40";
        c.rxtot = "60";
        c.rxd = "3";
        c.sleep = "ON";
        c.lpmhold = "50";
        c.addr = "4321";
        c.csaddr = "77";
        c.hoptime = "7";
        c.skip = "2,4";
        c.lpm = "2";
        c.repeat = "5";
        c.retry = "6";
        c.fec = "OFF";
        c.buff = "ON";
        c.saf = "ON";
        c.xaddr = "9";
        c.xmap = "0000FF00";
        c.xrssi = "-75";
        c.xpri = "4";
        c.dtype = "ROOT";
        c.dlink = "38400";
        c.dlinkOn = true;
        Bench source(c);
        const QStringList lines = reportLines(source);
        QCOMPARE(lines.size(), lineCount);

        // Every line the report holds goes back to a radio as a command it accepts.
        Bench target(radioAt(version, QStringLiteral("M")));
        for (const QString &line : lines)
            QCOMPARE(target.ask(line), QString::fromLatin1(answer(line, QStringLiteral("PROGRAMMED OK"))));
        QCOMPARE(reportLines(target), lines);
    }

    void unknownLines_data()
    {
        QTest::addColumn<QString>("sent");
        // Lines from a restore file, and words this radio does not know. Each must get one plain
        // reply line that the program cannot mistake for a setting.
        QTest::newRow("restore file header: created by")
            << "Created by Karvel Wavecrest Configuration Software Version 3.0.1";
        QTest::newRow("restore file header: date") << "On 01/02/2024";
        QTest::newRow("restore file header: serial number") << "From Radio, serial number: SN 00123456";
        QTest::newRow("restore file header: firmware") << "With Firmware Version: ";
        QTest::newRow("part number line") << "17-2851A01";
        QTest::newRow("version line") << "1.2.0  01Jan2024";
        QTest::newRow("n/a from the restore window") << "n/a";
        // At 3.2.0 XMIN is unknown; it exists only below revision 200.
        QTest::newRow("word of an older radio") << "xmin";
        QTest::newRow("setting word with a stray letter") << "unitx 5";
        QTest::newRow("nonsense") << "%$#@!";
    }

    void unknownLines()
    {
        QFETCH(QString, sent);
        Bench b(radioAt(QStringLiteral("3.2.0")));
        const QString heard = b.ask(sent);
        // Each unknown line must be answered as one reply line framed by the echo and the prompt.
        QVERIFY2(heard.startsWith(sent + "\r\n") && heard.endsWith("\r\n>"), qPrintable(heard));
        // heard is sent, CR LF, the line, CR LF and ">", so the line is the size less the sent
        // text and five characters.
        const QString line = heard.mid(sent.size() + 2, heard.size() - sent.size() - 5);
        QVERIFY(!line.isEmpty());
        QVERIFY(!line.contains('\r') && !line.contains('\n'));
        // Nothing the program could take for an answer or copy into a file as a setting.
        const QStringList banned{"DENIED", "CLOSED", "n/a", "PROGRAMMED OK", ">", "SETUP", "MORE>", "SN",
                                 "UNIT", "OWN", "OWM", "MODE", "PWR", "BAUD", "PORT", "DEVICE", "MASK", "ALARM",
                                 "CTS", "RXTOT", "RXD", "SLEEP", "ADDR", "HOPTIME", "SKIP", "LPM", "REPEAT",
                                 "RETRY", "FEC", "BUFF", "SAF", "XMIN", "XMAX", "XMAP", "XPRI", "XRSSI",
                                 "DTYPE", "DLINK", "RTU", "SREV", "SER"};
        for (const QString &word : banned)
            QVERIFY2(!line.contains(word, Qt::CaseInsensitive), qPrintable(word));
    }

    // Each row starts the radio with a password and login state, writes sent, then checks the
    // answer and whether a write is allowed afterwards.
    void login_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("reply");  // empty: no reply line
        QTest::addColumn<QString>("probe");  // the answer to writing the owner name back
        const QString ok = QStringLiteral("PROGRAMMED OK");
        const QString denied = QStringLiteral("ACCESS DENIED");
        QTest::newRow("right password logs in") << "1234" << false << "pass 1234" << "PASSWORD OK" << ok;
        QTest::newRow("wrong password") << "1234" << false << "pass 9999" << "PASSWORD INVALID" << denied;
        QTest::newRow("password compared case for case") << "AbCd" << false << "pass abcd" << "PASSWORD INVALID"
                                                         << denied;
        // Logging out answers with the echo and the prompt only; the empty reply marks that.
        QTest::newRow("PASS NONE logs out") << "1234" << true << "PASS NONE" << "" << denied;
        QTest::newRow("pass none in lower case logs out") << "1234" << true << "pass none" << "" << denied;
        // With no password the radio takes writes without a login: the probe is PROGRAMMED OK
        // though loggedIn is false.
        QTest::newRow("a radio without a password takes writes") << "" << false << "unit" << "UNIT 12345" << ok;
        QTest::newRow("new password refused when logged out") << "1234" << false << "k7m2 abcd" << denied << denied;
        QTest::newRow("new password set when logged in") << "1234" << true << "k7m2 abcd" << ok << ok;
        QTest::newRow("encryption code accepted") << "1234" << true << "code 12" << ok << ok;
        // The code is refused as out of range, but the radio stays logged in, so the probe still
        // succeeds.
        QTest::newRow("encryption code out of range") << "1234" << true << "code 300" << "INVALID ENTRY" << ok;
        QTest::newRow("no encryption code") << "1234" << true << "code none" << ok << ok;
        QTest::newRow("encryption code refused when logged out") << "1234" << false << "code 12" << denied << denied;
        QTest::newRow("setup mode refused when logged out") << "1234" << false << "setup" << denied << denied;
    }

    void login()
    {
        QFETCH(QString, password);
        QFETCH(bool, loggedIn);
        QFETCH(QString, sent);
        QFETCH(QString, reply);
        QFETCH(QString, probe);
        FakeRadio::Config c;
        c.password = password;
        c.loggedIn = loggedIn;
        Bench b(c);
        // Builds the expected answer from sent and reply, or just echo and prompt when reply is
        // empty.
        const QString expected = reply.isEmpty() ? sent + QStringLiteral("\r\n>") : QString::fromLatin1(answer(sent, reply));
        QCOMPARE(b.ask(sent), expected);
        // The write-access probe: the owner name written back inside the echo-off bracket.
        b.send("deco\r");
        QCOMPARE(b.ask(QStringLiteral("own WAVECREST SS")), QStringLiteral("\r\n") + probe + QStringLiteral("\r\n>"));
    }

    // What a late radio has put in the port by each moment of the program's clock.
    void latencyDelaysWhatThePortHolds_data()
    {
        QTest::addColumn<FakeRadio::Latency>("latency");
        QTest::addColumn<QByteArray>("sent");
        // Each moment is counted from the write, not from the moment before.
        QTest::addColumn<QList<int>>("at");            // ms after the write
        QTest::addColumn<QList<QByteArray>>("holds");  // all the port holds by then
        const QByteArray mode = answer("mode", "MODE M");
        const QByteArray pwr = answer("pwr", "PWR 30 dBm");
        QTest::newRow("every answer 100 ms late, echo and all")
            << FakeRadio::Latency{100} << QByteArray("mode\r") << QList<int>{0, 99, 100}
            << QList<QByteArray>{"", "", mode};
        QTest::newRow("the echo on time, the answer late")
            << FakeRadio::Latency{300, true} << QByteArray("mode\r") << QList<int>{0, 299, 300}
            << QList<QByteArray>{"mode", "mode", mode};
        // unit is answered at once. mode's echo also comes at once, since only its answer is late.
        // pwr's whole answer, echo included, waits behind mode's answer until 2500 ms.
        QTest::newRow("one answer late holds back what follows it")
            << FakeRadio::Latency{2500, false, QStringLiteral("mode")} << QByteArray("unit\rmode\rpwr\r")
            << QList<int>{0, 2500} << QList<QByteArray>{answer("unit", "UNIT 12345") + "mode", answer("unit", "UNIT 12345") + mode + pwr};
        // The late answer "\r\nMODE M\r\n>" has its first four bytes, "\r\nMO", delivered at once,
        // after the echo; the rest comes at 700 ms.
        QTest::newRow("a late answer split at its fourth byte")
            << FakeRadio::Latency{700, false, QStringLiteral("mode"), 4} << QByteArray("mode\r")
            << QList<int>{0, 700} << QList<QByteArray>{"mode\r\nMO", mode};
    }

    void latencyDelaysWhatThePortHolds()
    {
        QFETCH(FakeRadio::Latency, latency);
        QFETCH(QByteArray, sent);
        QFETCH(QList<int>, at);
        QFETCH(QList<QByteArray>, holds);
        // Latency is measured on the program's clock, so the waits below use Clock with the
        // VirtualClock in scope.
        VirtualClock clock;
        Bench b;
        b.radio.setLatency(latency);
        const qint64 start = Clock::nowMs();
        b.port.output(sent);
        QByteArray got;
        for (qsizetype i = 0; i < at.size(); ++i) {
            // Waits until start + at[i]. got gathers every read, so holds[i] is all the port has
            // held by that moment.
            Clock::sleepMs(start + at[i] - Clock::nowMs());
            got += b.port.input();
            QCOMPARE(got, holds[i]);
        }
    }

    void closedOnDemandArrivesAsReceiveEvent()
    {
        Bench b;
        QSignalSpy events(&b.port, &CommControl::onComm);
        b.radio.sendClosed();
        // The closed report does not reach the port as an event within sendClosed(); it comes as a
        // Receive event later, through the event loop.
        QCOMPARE(events.count(), 0);
        QVERIFY(Clock::waitFor([&] { return events.count() > 0; }, 1000));
        QCOMPARE(b.port.commEvent(), CommEv::Receive);
        const QByteArray heard = b.port.input();
        QVERIFY(heard.contains("CLOSED"));
        QVERIFY(heard.endsWith('>'));
        // Reporting the close also marks the radio's command line as closed.
        QVERIFY(!b.radio.commandLineOpen());
    }

    void mockDeliversChunksThroughTheEventLoop()
    {
        MockCommControl port;
        port.setPortOpen(true);
        QSignalSpy events(&port, &CommControl::onComm);
        port.feed("ab");
        port.feed("c");
        // Two feeds before the loop runs make one event: no event yet, but a direct read already
        // counts 3 bytes.
        QCOMPARE(events.count(), 0);
        QCOMPARE(port.inBufferCount(), 3);  // a direct read sees the bytes before any event
        Clock::pumpFor(20);
        QCOMPARE(events.count(), 1);
        QCOMPARE(port.commEvent(), CommEv::Receive);
        QCOMPARE(port.input(), QByteArray("abc"));
        QCOMPARE(port.inBufferCount(), 0);
    }

    void mockDirectReadLeavesNoEmptyEvent()
    {
        MockCommControl port;
        port.setPortOpen(true);
        QSignalSpy events(&port, &CommControl::onComm);
        port.feed(">");
        // Reading the bytes before the event fires empties the buffer, and then no event comes at
        // all.
        QCOMPARE(port.input(), QByteArray(">"));
        Clock::pumpFor(20);
        QCOMPARE(events.count(), 0);
    }

    // action is the case number in mockErrors(); error is the CommErr number its CommError must
    // carry.
    void mockErrors_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("error");
        QTest::newRow("output while closed") << 0 << CommErr::PortNotOpen;
        QTest::newRow("input while closed") << 1 << CommErr::PortNotOpen;
        QTest::newRow("opening an open port") << 2 << CommErr::PortAlreadyOpen;
        QTest::newRow("opening a missing device") << 3 << CommErr::PortAlreadyOpen;
        QTest::newRow("changing the port number while open") << 4 << CommErr::PortAlreadyOpen;
    }

    void mockErrors()
    {
        QFETCH(int, action);
        QFETCH(int, error);
        MockCommControl port;
        // Stays 0 when no CommError is thrown, so a case that throws nothing fails the comparison.
        int raised = 0;
        try {
            switch (action) {
            case 0: port.output(QByteArray("x")); break;
            case 1: port.input(); break;
            case 2: port.setPortOpen(true); port.setPortOpen(true); break;
            case 3: port.setOpenFails(true); port.setPortOpen(true); break;
            case 4: port.setPortOpen(true); port.setCommPort(2); break;
            }
        } catch (const CommError &e) {
            raised = e.number();
            QVERIFY(!e.text().isEmpty());
        }
        QCOMPARE(raised, error);
    }

    void mockStalledWriteWaitsInTheBuffer()
    {
        Bench b;
        // While the write is stalled, the five bytes wait in the output buffer and the radio hears
        // nothing. Releasing the stall delivers them, and the answer follows.
        b.port.setWriteStalled(true);
        b.port.output(QByteArray("unit\r"));
        QCOMPARE(b.port.outBufferCount(), 5);
        QVERIFY(b.radio.lines().isEmpty());
        QCOMPARE(b.port.inBufferCount(), 0);
        b.port.setWriteStalled(false);
        QCOMPARE(b.port.outBufferCount(), 0);
        QCOMPARE(b.port.input(), answer("unit", "UNIT 12345"));
        QCOMPARE(b.port.written(), QByteArray("unit\r"));
    }

    void mockErrorEventAndLostDevice()
    {
        MockCommControl port;
        port.setPortOpen(true);
        QList<int> seen;
        connect(&port, &CommControl::onComm, this, [&] { seen << port.commEvent(); });
        // An error comes as a comm event through the event loop, not during raiseError().
        port.raiseError(CommEv::Frame);
        Clock::pumpFor(20);
        QCOMPARE(seen, QList<int>{CommEv::Frame});

        port.feed("late");
        // Losing the device closes the port, raises DeviceLost and throws away the "late" bytes
        // fed before it. Output then throws until the port is opened again.
        port.loseDevice();
        QVERIFY(!port.portOpen());
        Clock::pumpFor(50);
        QCOMPARE(seen, (QList<int>{CommEv::Frame, CommEv::DeviceLost}));
        QVERIFY_THROWS_EXCEPTION(CommError, port.output(QByteArray("x")));
        port.setPortOpen(true);
        QCOMPARE(port.inBufferCount(), 0);  // what came before the loss is gone
    }

    void mockLoopback()
    {
        MockCommControl port;
        port.setPortOpen(true);
        // With loopback on, the written bytes come back as input. takeWritten() returns the log of
        // written bytes and empties it.
        port.setLoopback(true);
        port.output(QByteArray("ATZ\r"));
        QCOMPARE(port.input(), QByteArray("ATZ\r"));
        QCOMPARE(port.takeWritten(), QByteArray("ATZ\r"));
        QCOMPARE(port.written(), QByteArray());
    }

    void answersOverAPseudoTerminal()
    {
        PtyPort pty;
        if (!pty.open())
            QSKIP("This machine gives no pseudo-terminal.");
        FakeRadio radio;
        radio.attach(&pty);
        // SerialCommControl opens port 1 as the device named in WAVECREST_COM1; the variable is
        // removed again at the end.
        qputenv("WAVECREST_COM1", pty.slavePath().toLocal8Bit());
        // The strict line is on by default here, so the radio hears the bytes at the 19200 baud
        // set below.
        SerialCommControl port;
        port.setCommPort(1);
        port.setSettings(QStringLiteral("19200,N,8,1"));
        port.setPortOpen(true);
        QByteArray heard;
        connect(&port, &CommControl::onComm, this, [&] {
            if (port.commEvent() == CommEv::Receive)
                heard += port.input();
        });
        port.output(QByteArray("\rOPEN\r\r"));
        // Waits up to 2000 ms for the last two prompts, since answers over the pseudo-terminal
        // arrive through the event loop.
        QVERIFY(Clock::waitFor([&] { return heard.endsWith("\r\n>\r\n>"); }, 2000));
        QCOMPARE(heard, QByteArray("\r\n>OPEN\r\n>\r\n>"));
        QCOMPARE(radio.lines(), (QStringList{"", "OPEN", ""}));
        port.setPortOpen(false);
        qunsetenv("WAVECREST_COM1");
    }

    void programOnItsLinkUntilTerminated()
    {
        // Runs the built fakeradio program with a link and mode R. It reads the device from its
        // first line on stdout and talks to it through the link.
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/fakeradio");
        if (!QFileInfo(program).isExecutable())
            QSKIP("The fakeradio program is not built beside the tests.");
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("radio"));
        QProcess process;
        process.start(program, {QStringLiteral("--link"), link, QStringLiteral("--mode"), QStringLiteral("R")});
        QVERIFY(process.waitForStarted());
        QVERIFY(process.waitForReadyRead(5000));
        const QString device = QString::fromLocal8Bit(process.readLine()).trimmed();
        QVERIFY(device.startsWith(QLatin1String("/dev/")));
        QCOMPARE(QFileInfo(link).symLinkTarget(), device);

        qputenv("WAVECREST_COM1", link.toLocal8Bit());
        SerialCommControl port;
        port.setSettings(QStringLiteral("19200,N,8,1"));
        port.setPortOpen(true);
        QByteArray heard;
        connect(&port, &CommControl::onComm, this, [&] { heard += port.input(); });
        port.output(QByteArray("mode\r"));
        QVERIFY(Clock::waitFor([&] { return heard.endsWith('>'); }, 2000));
        QCOMPARE(heard, answer("mode", "MODE R"));
        port.setPortOpen(false);
        qunsetenv("WAVECREST_COM1");

        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFakeRadio)
#include "tst_fakeradio.moc"
