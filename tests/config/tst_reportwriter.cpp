// The configuration report: the cuts of the radio's answers into file lines, the header lines,
// the print file's name and page layout; and SAVE TO FILE and PRINT against the simulated radio,
// which answers in the program's time: the file on disk, the bytes on the wire, the terminal, the
// dialogs.
// With them every save that replaces a file (the report, the restore window's Save, a preset,
// the settings store), given a file with links, another owner or no room to grow.
#include "app/frmCorvista.h"
#include "app/frmPreferences.h"
#include "common/SharedState.h"
#include "config/ConfigReport.h"
#include "config/ReportPrinter.h"
#include "link/TerminalPane.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/SettingsStore.h"
#include "restore/frmRestore.h"
#include "support/FullDisk.h"
#include "support/LatencyRows.h"
#include "support/RadioRig.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <functional>
#include <optional>

#ifdef Q_OS_LINUX
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

using ConfigChange = std::function<void(FakeRadio::Config &)>;
// Registering the callable type lets the data-driven tests put a lambda that edits a
// FakeRadio::Config into a QTest column and QFETCH it back in the test.
Q_DECLARE_METATYPE(ConfigChange)

// The saves that replace a file, and what is at the name they write to.
enum class Saver { Report, RestoreSave, Preset, PresetSave, SettingsStore };
// Each value names one way the file at the save's name is set up by the switch in
// savesKeepToTheFileTheyReplace. ReadOnlyAsRoot and OtherOwner are skipped unless the test runs as
// root.
enum class Target {
    ReadOnly, ReadOnlyAsRoot, OtherOwner, LinkChain, HardLink, LockedFolder, NewInLockedFolder, FullDiskInPlace,
    FullDiskForCopy
};
// Both enums are registered so that they can serve as QTest column types in
// savesKeepToTheFileTheyReplace_data.
Q_DECLARE_METATYPE(Saver)
Q_DECLARE_METATYPE(Target)

namespace {

// Looks up a report row by a linear search of ConfigReport::rows(), comparing without regard to
// case, so "OWN" and "own" find the same row. A query with no row stops the whole run through
// qFatal instead of returning.
const ConfigReport::Row &row(const QString &query)
{
    for (const ConfigReport::Row &r : ConfigReport::rows())
        if (r.query.compare(query, Qt::CaseInsensitive) == 0)
            return r;
    qFatal("no report row %s", qPrintable(query));
}

// A file that is missing or cannot be opened reads as an empty QByteArray. Tests that must tell
// missing from empty check QFile::exists separately.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opening WriteOnly truncates any file already there, so afterwards the file holds exactly the
// given bytes.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Decodes the file as Latin-1 and splits it at CR LF. The final CR LF leaves an empty last
// element, which is dropped: "A\r\nB\r\n" gives ["A", "B"], and an empty file gives an empty list.
QStringList fileLines(const QString &path)
{
    QStringList lines = QString::fromLatin1(readFile(path)).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The golden file with today's date where the date line stands.
QByteArray golden(const QString &name)
{
    // QFINDTESTDATA resolves golden/<name> against the test's source and build folders.
    const QString path = QFINDTESTDATA(QStringLiteral("golden/") + name);
    QByteArray bytes = readFile(path);
    // The golden files carry %DATE% where the report's date line stands. It is replaced with
    // today's date in the system locale's short format, so the comparison holds on any day and
    // under any locale.
    bytes.replace("%DATE%", QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat).toLatin1());
    return bytes;
}

// What the program sent, as the radio heard it, without the bare line ends.
QStringList commandsHeard(const FakeRadio &radio)
{
    // Empty lines are the bare CR LF nudges the program sends while it waits, so dropping them
    // leaves only the commands.
    QStringList out;
    for (const QString &line : radio.lines())
        if (!line.isEmpty())
            out << line;
    return out;
}

// What the program sent up to the closing "eeco", once the radio has heard it (the radio only
// reads when events run, and the report ends without handling any).
QStringList commandsThroughEeco(FakeRadio &radio)
{
    // Waits up to 2000 ms for "eeco" in the radio's log. On a time-out it only warns, so the
    // caller's comparison is what fails.
    if (!Clock::waitFor([&] { return radio.lines().contains(QStringLiteral("eeco")); }, 2000))
        qWarning("no eeco reached the radio");
    const QStringList heard = commandsHeard(radio);
    // Keeps everything up to and including "eeco". When "eeco" was never heard, indexOf gives -1
    // and mid(0, 0) gives an empty list, which fails any comparison with a non-empty list.
    return heard.mid(0, heard.indexOf(QStringLiteral("eeco")) + 1);
}

// The queries of a master's report, as the radio hears them.
QStringList commandsOnTime()
{
    // The same queries, in the same order, as head + masterRows + tail in
    // savedFileMatchesTheGoldenFile_data, the master case of the golden file.
    return {"ser",   "srev",    "deco",  "unit",    "OWN",  "OWM",  "mode",  "pwr",   "baud",  "port",
            "device", "amask",  "asense", "cts",    "ctshold", "rxtot", "rxd", "sleep", "lpmhold", "addr",
            "csaddr", "hoptime", "skip",  "lpm",    "repeat", "retry", "fec",  "buff",  "saf",   "xaddr",
            "xmap",  "xrssi",   "xpri",  "dtype",   "dlink", "eeco"};
}

// Builds the terminal text a report leaves behind: five CR LF pairs, then the word, then one dot
// for each count. For example ("SAVING.", 31) gives ten line-end characters, "SAVING." and 31
// dots.
QString terminalAfter(const QString &word, int dots)
{
    return QStringLiteral("\r\n").repeated(5) + word + QString(dots, QLatin1Char('.'));
}

// Tests that read a PDF's text skip that part when pdftotext is not on the PATH.
bool pdfTextAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// The PDF's text as poppler's pdftotext reads it, the layout kept.
QString pdfText(const QString &pdf)
{
    // "-layout" keeps the page's columns and "-" sends the text to standard output. The wait is at
    // most 10 s; whatever arrived on standard output by then is returned.
    QProcess extract;
    extract.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    extract.waitForFinished(10000);
    return QString::fromUtf8(extract.readAllStandardOutput());
}

// Connects and lets the first read-out fill the pages now, not inside the report's waits.
frmCorvista &connectAndRead(RadioRig &rig)
{
    // Timer1_Timer is called directly so that the first read-out starts at once instead of on the
    // timer's first tick.
    frmCorvista &w = rig.openWindow();
    w.ConnectRadio();
    w.Timer1_Timer();
    // The read-out's last commands reach the radio before its log starts afresh.
    Clock::pumpFor(200);
    // The order matters. settle lets the read-out finish first, and only then are the radio's log
    // and the dialog record cleared. Each test therefore sees only the bytes and dialogs of the
    // action it performs; clearing first would leave late read-out lines in the log.
    rig.settle();
    rig.radio().clearLog();
    rig.dialogs().clear();
    return w;
}

// The technician's own account, another user and a group they share, for the tests run as root.
constexpr uint Technician = 64010;
constexpr uint OtherUser = 64011;
constexpr uint SharedGroup = 64020;

} // namespace

// Each private slot is a QTest test function. A slot ending in _data fills the rows that the slot
// of the same name runs once per row.
class TestReportWriter : public QObject
{
    Q_OBJECT
private slots:
    // ---- answers cut into lines ----

    void answerBecomesLines_data()
    {
        // "query" picks the report row, "collected" is the raw text gathered for it with echoes
        // and prompts included, and "lines" is what the report writes.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("collected");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("standard line runs from the keyword to the prompt")
            << "unit" << "\r\nUNIT 12345\r\n>" << QStringList{"UNIT 12345"};
        // Text gathered after "deco" can begin with that command's echo and prompt; the cut starts
        // at the keyword, so the earlier prompt does not end the line.
        QTest::newRow("the deco prompt in front of the first answer is passed over")
            << "unit" << "deco\r\n>\r\nUNIT 12345\r\n>" << QStringList{"UNIT 12345"};
        QTest::newRow("keyword found whatever its case") << "rxtot" << "\r\nrxtot 10\r\n>" << QStringList{"rxtot 10"};
        QTest::newRow("an answer without the keyword gives no line")
            << "rxd" << "\r\nUNRECOGNISED COMMAND\r\n>" << QStringList{};
        // The OWN and OWM answers carry no keyword of their own. The line is built as the row's
        // keyword, a blank, then the answer: "WAVECREST SS" becomes "OWN WAVECREST SS".
        QTest::newRow("owner name") << "OWN" << "\r\nWAVECREST SS\r\n>" << QStringList{"OWN WAVECREST SS"};
        QTest::newRow("owner message") << "OWM" << "\r\nKARVEL\r\n>" << QStringList{"OWM KARVEL"};
        QTest::newRow("empty owner name gives no OWN line") << "OWN" << "\r\n\r\n>" << QStringList{};
        QTest::newRow("one-letter owner name still gives a line") << "OWN" << "\r\nX\r\n>" << QStringList{"OWN X"};
        // "MODE M  " with two trailing blanks is cut to its first six characters, "MODE M".
        QTest::newRow("mode line is six characters") << "mode" << "\r\nMODE M  \r\n>" << QStringList{"MODE M"};
        QTest::newRow("power line is ten characters") << "pwr" << "\r\nPWR 30 dBm\r\n>" << QStringList{"PWR 30 dBm"};
        // "MASK: FFFF FFFF" becomes "AMASK FFFF FFFF": the colon goes and an A is put in front, so
        // the line starts with the query's own name.
        QTest::newRow("alarm mask loses its colon and gains an A")
            << "amask" << "\r\nMASK: FFFF FFFF\r\n>" << QStringList{"AMASK FFFF FFFF"};
        QTest::newRow("alarm sense loses its colon") << "asense" << "\r\nALARM ACTIVE: LO\r\n>"
                                                     << QStringList{"ALARM ACTIVE LO"};
        // "n/a" is matched without regard to case (the SLEEP N/A row is in capitals), and such an
        // answer gives no line at all rather than an "n/a" line.
        QTest::newRow("CTSHOLD n/a gives no line") << "ctshold" << "\r\nCTSHOLD n/a\r\n>" << QStringList{};
        QTest::newRow("SLEEP N/A in capitals gives no line") << "sleep" << "\r\nSLEEP N/A\r\n>" << QStringList{};
        QTest::newRow("SLEEP with a value") << "sleep" << "\r\nSLEEP ON\r\n>" << QStringList{"SLEEP ON"};
        // CSADDR is the only row here where an unrecognised command still writes a line, "CSADDR
        // NONE"; for RXD and DLINK the same answer gives nothing.
        QTest::newRow("CSADDR unknown to the radio") << "csaddr" << "\r\nUNRECOGNISED COMMAND\r\n>"
                                                     << QStringList{"CSADDR NONE"};
        QTest::newRow("CSADDR with an address") << "csaddr" << "\r\nCSADDR 1001\r\n>" << QStringList{"CSADDR 1001"};
        // One DLINK answer gives two lines, the rate and then the state. "(ON)" or "(on)" gives
        // ON, and every other word in the brackets, even "WAIT", gives OFF.
        QTest::newRow("DLINK (ON)") << "dlink" << "\r\nDLINK 19200 (ON)\r\n>"
                                    << QStringList{"DLINK 19200", "DLINK ON"};
        QTest::newRow("DLINK (on) in lower case") << "dlink" << "\r\nDLINK 9600 (on)\r\n>"
                                                  << QStringList{"DLINK 9600", "DLINK ON"};
        QTest::newRow("DLINK (OFF)") << "dlink" << "\r\nDLINK 19200 (OFF)\r\n>"
                                     << QStringList{"DLINK 19200", "DLINK OFF"};
        QTest::newRow("DLINK in any other state is off") << "dlink" << "\r\nDLINK 19200 (WAIT)\r\n>"
                                                         << QStringList{"DLINK 19200", "DLINK OFF"};
        QTest::newRow("DLINK unknown to the radio gives neither line")
            << "dlink" << "\r\nUNRECOGNISED COMMAND\r\n>" << QStringList{};
    }

    // Cuts the collected text with the row found by its query and compares the whole list, so both
    // extra lines and missing lines fail.
    void answerBecomesLines()
    {
        QFETCH(QString, query);
        QFETCH(QString, collected);
        QFETCH(QStringList, lines);
        COMPARE_TEXTS(ConfigReport::rowLines(row(query), collected), lines);
    }

    // An answer that has the keyword but nothing after it to cut, such as a bare "DLINK", throws
    // ConfigReport::CutError instead of giving an empty or short line. The same holds for an srev
    // answer that ends right at the prompt.
    void answerTooShortToCutIsAFailure()
    {
        QVERIFY_THROWS_EXCEPTION(ConfigReport::CutError,
                                 ConfigReport::rowLines(row(QStringLiteral("dlink")), QStringLiteral("\r\nDLINK\r\n>")));
        QVERIFY_THROWS_EXCEPTION(ConfigReport::CutError, ConfigReport::firmwareLine(QStringLiteral("srev>")));
    }

    // The MODE line is cut first, modeLetter takes its letter, and isMasterLetter decides whether
    // the master-only rows are queried. Only M, in either case, counts as master; R, X or no MODE
    // line at all counts as not master.
    void modeLetterDecidesTheMasterRows_data()
    {
        QTest::addColumn<QString>("modeAnswer");
        QTest::addColumn<bool>("master");
        QTest::newRow("MODE M") << "\r\nMODE M\r\n>" << true;
        QTest::newRow("mode m in lower case") << "\r\nmode m\r\n>" << true;
        QTest::newRow("MODE R") << "\r\nMODE R\r\n>" << false;
        QTest::newRow("MODE X") << "\r\nMODE X\r\n>" << false;
        QTest::newRow("no MODE in the answer") << "\r\nUNRECOGNISED COMMAND\r\n>" << false;
    }

    void modeLetterDecidesTheMasterRows()
    {
        QFETCH(QString, modeAnswer);
        QFETCH(bool, master);
        const QStringList lines = ConfigReport::rowLines(row(QStringLiteral("mode")), modeAnswer);
        // The same cut that writes the MODE line also gives the letter, so the file's MODE line
        // and the choice of rows never disagree.
        QCOMPARE(ConfigReport::isMasterLetter(ConfigReport::modeLetter(lines)), master);
    }

    void headerLines_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("collected");
        QTest::addColumn<QString>("line");
        // The two lines of the srev answer after its echo are joined by one blank under the "#With
        // Firmware Version:  " prefix, which has two blanks. Without the echo there is no firmware
        // line.
        QTest::newRow("two-line srev answer joined by one blank")
            << "srev" << "\r\n>srev\r\n17-2851A01\r\n1.2.0  ddMmmyyyy\r\n>"
            << "#With Firmware Version:  17-2851A01 1.2.0  ddMmmyyyy";
        QTest::newRow("no srev echo gives no firmware line") << "srev" << "\r\n>" << QString();
        // The serial number line takes 11 characters starting at "SN": "SN 00123456" is S, N, a
        // blank and eight digits, 11 in all.
        QTest::newRow("serial number is the 11 characters from SN")
            << "ser" << "\r\n>\r\n>ser\r\nSN 00123456\r\n>" << "#From Radio, serial number: SN 00123456";
        QTest::newRow("sn found whatever its case") << "ser" << "ser\r\nsn 00000042\r\n>"
                                                    << "#From Radio, serial number: sn 00000042";
        QTest::newRow("no SN gives no serial number line") << "ser" << "ser\r\n\r\n>" << QString();
    }

    // firmwareLine and serialNumberLine return std::optional. value_or(QString()) turns "no line"
    // into an empty string, which the rows give as QString().
    void headerLines()
    {
        QFETCH(QString, which);
        QFETCH(QString, collected);
        QFETCH(QString, line);
        const std::optional<QString> got = which == QLatin1String("srev") ? ConfigReport::firmwareLine(collected)
                                                                          : ConfigReport::serialNumberLine(collected);
        QCOMPARE(got.value_or(QString()), line);
    }

    // printFileName drops the first three characters of the serial number box and puts the rest
    // under the folder's Temp with ".txt". "SN 00123456" in /opt/wc gives
    // /opt/wc/Temp/00123456.txt; when nothing usable is left, the name is config.txt.
    void printFileName_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("serialBox");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("serial number drops its first three characters") << "/opt/wc" << "SN 00123456"
                                                                         << "/opt/wc/Temp/00123456.txt";
        QTest::newRow("four characters leave one") << "/opt/wc" << "SN 1" << "/opt/wc/Temp/1.txt";
        QTest::newRow("three characters give config.txt") << "/opt/wc" << "SN " << "/opt/wc/Temp/config.txt";
        QTest::newRow("one character gives config.txt") << "/opt/wc" << "n" << "/opt/wc/Temp/config.txt";
        QTest::newRow("empty box gives config.txt") << "/opt/wc" << "" << "/opt/wc/Temp/config.txt";
        QTest::newRow("folder taken without its trailing separator") << "/opt/wc/" << "SN 7" << "/opt/wc/Temp/7.txt";
        // "SN ../../etc/passwd" loses "SN ", then every slash and dot, which leaves "etcpasswd".
        // The name therefore always stays inside Temp.
        QTest::newRow("a slash cannot leave Temp") << "/opt/wc" << "SN ../../etc/passwd"
                                                   << "/opt/wc/Temp/etcpasswd.txt";
        QTest::newRow("dots alone give config.txt") << "/opt/wc" << "SN .." << "/opt/wc/Temp/config.txt";
        // "SN 12\\34 5\r\n6" becomes "12\\34 5\r\n6" once "SN " is dropped. Removing the
        // backslash, the blank, the CR and the LF leaves "123456". Dashes and underscores are
        // kept, as the next row shows.
        QTest::newRow("backslashes, blanks and line ends are dropped")
            << "/opt/wc" << "SN 12\\34 5\r\n6" << "/opt/wc/Temp/123456.txt";
        QTest::newRow("dashes and underscores stay") << "/opt/wc" << "SN A-1_b" << "/opt/wc/Temp/A-1_b.txt";
    }

    void printFileName()
    {
        QFETCH(QString, folder);
        QFETCH(QString, serialBox);
        QFETCH(QString, fileName);
        QCOMPARE(ConfigReport::printFileName(folder, serialBox), fileName);
    }

    // printPages breaks the report into pages of at most linesPerPage lines and wraps lines longer
    // than columns. "pageSizes" counts the printed lines on each page after wrapping.
    void printPagesBreakAndWrap_data()
    {
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<int>("lineLength");
        QTest::addColumn<int>("linesPerPage");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<int>>("pageSizes");
        QTest::newRow("a report fits one page") << 40 << 20 << 60 << 80 << QList<int>{40};
        // 130 lines at 60 a page give 60, 60, and the 10 left over.
        QTest::newRow("a full page and the rest") << 130 << 20 << 60 << 80 << QList<int>{60, 60, 10};
        QTest::newRow("exactly one page") << 60 << 20 << 60 << 80 << QList<int>{60};
        // Ten lines of 100 characters at 40 columns each wrap into 40 + 40 + 20, three printed
        // lines each, so one page of 30.
        QTest::newRow("long lines are carried on, not cut off") << 10 << 100 << 60 << 40 << QList<int>{30};
        QTest::newRow("empty lines keep their place") << 5 << 0 << 60 << 80 << QList<int>{5};
    }

    void printPagesBreakAndWrap()
    {
        QFETCH(int, lineCount);
        QFETCH(int, lineLength);
        QFETCH(int, linesPerPage);
        QFETCH(int, columns);
        QFETCH(QList<int>, pageSizes);
        // Each line repeats one letter, cycling a to z, so a line lost or moved during the break
        // would change the joined text checked below.
        QStringList lines;
        for (int i = 0; i < lineCount; ++i)
            lines << QString(lineLength, QLatin1Char('a' + i % 26));
        const QList<QStringList> pages = ConfigReport::printPages(lines, linesPerPage, columns);
        QList<int> sizes;
        for (const QStringList &page : pages)
            sizes << int(page.size());
        QCOMPARE(sizes, pageSizes);
        // Nothing is lost: the pages read back as the text.
        QString printed;
        // Joining with no separator compares characters only, so a wrapped line's pieces rejoin
        // into the original line.
        for (const QStringList &page : pages)
            printed += page.join(QString());
        QCOMPARE(printed, lines.join(QString()));
    }

    // ---- SAVE TO FILE against the simulated radio ----

    void savedFileMatchesTheGoldenFile_data()
    {
        // "dots" is the number of dots the terminal shows after "SAVING." once the report is done.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("goldenName");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("dots");
        const QStringList head{"ser", "srev", "deco", "unit", "OWN", "OWM", "mode", "pwr", "baud", "port", "device",
                               "amask", "asense", "cts", "ctshold", "rxtot", "rxd", "sleep", "lpmhold", "addr"};
        const QStringList masterRows{"csaddr", "hoptime", "skip", "lpm", "repeat", "retry", "fec", "buff", "saf"};
        const QStringList tail{"xaddr", "xmap", "xrssi", "xpri", "dtype", "dlink", "eeco"};
        // The master case queries every row and shows 31 dots. The remote case below leaves out
        // the nine master-only rows and shows 22.
        QTest::newRow("master: every row, 34 queries") << "M" << "master320.txt" << head + masterRows + tail << 31;
        QTest::newRow("remote: no master-only rows, 25 queries") << "R" << "remote320.txt" << head + tail << 22;
    }

    void savedFileMatchesTheGoldenFile()
    {
        QFETCH(QString, mode);
        QFETCH(QString, goldenName);
        QFETCH(QStringList, commands);
        QFETCH(int, dots);
        // The mode is set before the rig is built, so both the read-out and the report see it.
        FakeRadio::Config config;
        config.mode = mode;
        RIG(rig, config);
        frmCorvista &w = connectAndRead(rig);
        const QString path = rig.env().path(QStringLiteral("radio.txt"));
        // Queues the path as the answer to the next Save dialog. The radio.txt file is new here,
        // so no "File Exists" question follows.
        rig.dialogs().answerSave(path);

        // The click returns only once the report is finished, which is why the file and the
        // window's state are checked right after it.
        w.cmdSaveToFile->click();

        // A byte-for-byte comparison, so the CR LF line ends and the date line must match the
        // golden file exactly.
        QCOMPARE(readFile(path), golden(goldenName));
        // After a save, the terminal shows the saving dots, the status panel reads "DLINK", Timer2
        // runs, comm events are handled again, a refresh is requested, and the quick panel is
        // enabled.
        QCOMPARE(w.txtTerm->text(), terminalAfter(QStringLiteral("SAVING."), dots));
        QCOMPARE(w.panelStatus->text(), QStringLiteral("DLINK"));
        QVERIFY(w.Timer2->isActive());
        QVERIFY(shared().ReportWritten);
        QVERIFY(!shared().IgnoreCommEvents);
        QVERIFY(shared().RefreshRequested);
        QVERIFY(w.frQuick->isEnabled());
        // The queries must arrive in exactly this order, with nothing between them apart from the
        // nudges that commandsHeard drops.
        COMPARE_TEXTS(commandsThroughEeco(rig.radio()), commands);
        // The report's own line ends: two CR LF pairs first, "deco" with CR LF.
        QVERIFY(rig.settle());
        // The raw bytes start with two CR LF pairs, and each query ends with a lone CR. "deco"
        // alone is followed by CR LF.
        QVERIFY(rig.radio().received().startsWith("\r\n\r\nser\r"));
        QVERIFY(rig.radio().received().contains("deco\r\nunit\r"));
        QVERIFY(rig.radio().echoOn());
        // Exactly one dialog appears, the Save dialog. Its filter is the pipe-separated pairs of
        // description and pattern shown here.
        QCOMPARE(rig.dialogs().shown.size(), 1);
        QCOMPARE(rig.dialogs().shown[0].title, QStringLiteral("Radio Configuration Save"));
        QCOMPARE(rig.dialogs().shown[0].defaultText, QStringLiteral("TEXT Files (*.txt)|*.txt|All Files (*.*)|*.*"));
        // The status panel clears 2 s after the report.
        QVERIFY(Clock::waitFor([&] { return w.panelStatus->text() == QLatin1String("Status: "); }, 4000));
    }

    // A row changes the radio's configuration. "present" lines must appear exactly as given, while
    // "absent" entries are prefixes that no line may start with.
    void radioSettingsShapeTheFile_data()
    {
        QTest::addColumn<ConfigChange>("change");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");   // no line starts with these
        QTest::newRow("empty owner name gives no OWN line")
            << ConfigChange([](FakeRadio::Config &c) { c.own.clear(); }) << QStringList{"OWM KARVEL"}
            << QStringList{"OWN"};
        QTest::newRow("empty owner message gives no OWM line")
            << ConfigChange([](FakeRadio::Config &c) { c.owm.clear(); }) << QStringList{"OWN WAVECREST SS"}
            << QStringList{"OWM"};
        // A master with firmware 2.1.0 gets "CSADDR NONE" even though an address is set, and the
        // file has no RXD or LPMHOLD lines. "LPM " carries a blank so the prefix cannot match
        // LPMHOLD.
        QTest::newRow("master that does not know CSADDR gets CSADDR NONE")
            << ConfigChange([](FakeRadio::Config &c) {
                   c.version = QStringLiteral("2.1.0");
                   c.csaddr = QStringLiteral("2000");
               })
            << QStringList{"CSADDR NONE", "HOPTIME 28", "#With Firmware Version:  17-2851A01 2.1.0  01Jan2024"}
            << QStringList{"RXD", "LPMHOLD", "LPM "};
        QTest::newRow("master's clock sync address is copied")
            << ConfigChange([](FakeRadio::Config &c) { c.csaddr = QStringLiteral("2000"); })
            << QStringList{"CSADDR 2000"} << QStringList{"CSADDR NONE"};
        // On a DCE device the CTSHOLD answer is n/a, so that line is missing while DEVICE and
        // RXTOT are still written.
        QTest::newRow("CTSHOLD n/a on a DCE device gives no line")
            << ConfigChange([](FakeRadio::Config &c) { c.device = QStringLiteral("DCE"); })
            << QStringList{"DEVICE DCE", "RXTOT NONE"} << QStringList{"CTSHOLD"};
        // A master with SLEEP ON still writes no SLEEP line, though LPMHOLD 0 is there. The next
        // row shows that mode X writes SLEEP and skips the master-only CSADDR and SAF.
        QTest::newRow("SLEEP n/a on a master gives no line")
            << ConfigChange([](FakeRadio::Config &c) { c.sleep = QStringLiteral("ON"); }) << QStringList{"LPMHOLD 0"}
            << QStringList{"SLEEP"};
        QTest::newRow("SLEEP on a repeater is written")
            << ConfigChange([](FakeRadio::Config &c) {
                   c.mode = QStringLiteral("X");
                   c.sleep = QStringLiteral("ON");
               })
            << QStringList{"MODE X", "SLEEP ON"} << QStringList{"CSADDR", "SAF"};
        QTest::newRow("DLINK (ON) gives DLINK ON")
            << ConfigChange([](FakeRadio::Config &c) {
                   c.dlinkOn = true;
                   c.dlink = QStringLiteral("9600");
               })
            << QStringList{"DLINK 9600", "DLINK ON"} << QStringList{"DLINK OFF"};
        // A firmware answer of two lines becomes one header line. The absent prefixes DLINK and
        // XMAP show that this radio's file has neither row.
        QTest::newRow("two-line srev answer is one header line")
            << ConfigChange([](FakeRadio::Config &c) {
                   c.srevReply = QStringLiteral("17-2851A01\r\n1.2.0  ddMmmyyyy");
                   c.version = QStringLiteral("1.2.0");
               })
            << QStringList{"#With Firmware Version:  17-2851A01 1.2.0  ddMmmyyyy"} << QStringList{"DLINK", "XMAP"};
    }

    void radioSettingsShapeTheFile()
    {
        // The change is applied before RIG builds the radio, so the read-out and the report both
        // see the changed settings.
        QFETCH(ConfigChange, change);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        FakeRadio::Config config;
        change(config);
        RIG(rig, config);
        frmCorvista &w = connectAndRead(rig);
        const QString path = rig.env().path(QStringLiteral("radio.txt"));
        rig.dialogs().answerSave(path);
        w.cmdSaveToFile->click();

        QVERIFY(shared().ReportWritten);
        const QStringList lines = fileLines(path);
        // On failure, the message lists the whole file under the missing line.
        for (const QString &line : present)
            QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral(" missing from\n") + lines.join('\n')));
        for (const QString &start : absent)
            for (const QString &line : lines)
                QVERIFY2(!line.startsWith(start), qPrintable(line));
    }

    // An answer that came but holds no value where the report needs one: nothing is saved, the
    // file there stays, and one message names what is missing.
    void aValueNotReadSavesNothing_data()
    {
        QTest::addColumn<ConfigChange>("change");
        QTest::addColumn<QStringList>("missing");
        // bareQueries names queries the fake radio answers without a value. "missing" lists what
        // the one message must name.
        QTest::newRow("ser answered without a number")
            << ConfigChange([](FakeRadio::Config &c) { c.bareQueries = {"ser"}; }) << QStringList{"the serial number"};
        QTest::newRow("srev answered without a version")
            << ConfigChange([](FakeRadio::Config &c) { c.bareQueries = {"srev"}; })
            << QStringList{"the firmware version"};
        // A value that is blank and a value that spans two lines (the owner name) both count as
        // not read, and both are named in the same single message.
        QTest::newRow("mode answered without a mode, and an owner name of two lines")
            << ConfigChange([](FakeRadio::Config &c) {
                   c.bareQueries = {"mode"};
                   c.own = QStringLiteral("NORTH\r\nSOUTH");
               })
            << QStringList{"OWN", "MODE"};
    }

    void aValueNotReadSavesNothing()
    {
        QFETCH(ConfigChange, change);
        QFETCH(QStringList, missing);
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        // The change is made after connectAndRead, so the read-out saw a normal radio and only the
        // report's queries get the bare answers.
        change(rig.radio().config());
        const QString path = rig.env().path(QStringLiteral("radio.txt"));
        // An earlier report sits at the chosen name, and the queued Yes answers the "File Exists"
        // question. The test then proves the earlier file survives a report that fails.
        writeFile(path, "#An earlier report\r\n");
        rig.dialogs().answerSave(path);
        rig.dialogs().answerMsgBox(Msg::Yes);
        w.cmdSaveToFile->click();

        QCOMPARE(readFile(path), QByteArray("#An earlier report\r\n"));
        // mid(1) skips the "File Exists" question. Exactly one more message follows, and its text
        // must be what notReadMessage builds from the path and the missing names.
        COMPARE_TEXTS(rig.dialogs().messageTexts().mid(1), QStringList{ConfigReport::notReadMessage(path, missing)});
        QVERIFY(!shared().ReportWritten);
        QVERIFY(!shared().IgnoreCommEvents);
        QVERIFY(w.frQuick->isEnabled());
        // The report still ends with "eeco" when nothing is saved.
        QVERIFY(commandsThroughEeco(rig.radio()).endsWith(QStringLiteral("eeco")));
    }

    void portTimeOutKeepsTheChosenFile_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("an existing file keeps its content") << true;
        QTest::newRow("no file is left where there was none") << false;
    }

    void portTimeOutKeepsTheChosenFile()
    {
        QFETCH(bool, existed);
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        // The radio stops answering at ctshold, so the report's wait for that answer runs into the
        // port time-out.
        rig.radio().config().hangsAt = QStringLiteral("ctshold");
        QDir folder(rig.env().path(QStringLiteral("reports")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString path = folder.filePath(QStringLiteral("radio.txt"));
        const QByteArray before("#Created by an earlier report\r\nUNIT 10001\r\n");
        if (existed)
            writeFile(path, before);
        rig.dialogs().answerSave(path);
        rig.dialogs().answerMsgBox(Msg::Yes);

        w.cmdSaveToFile->click();

        // Whether the file exists after the time-out matches whether it existed before: a new file
        // is removed and an old one keeps its bytes.
        QCOMPARE(QFile::exists(path), existed);
        if (existed)
            QCOMPARE(readFile(path), before);
        // The count includes hidden and system entries, so a temporary file left in the folder
        // would also fail the test.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden | QDir::System).size(), existed ? 1 : 0);
        QVERIFY(rig.dialogs().messageTexts().contains(
            QStringLiteral("Radio Communication Error.\r\n\r\nPlease Reconnect.\r\n\r\n"
                           "If there is still a problem, please check all cabling and the power supply.")));
        QVERIFY(!shared().ReportWritten);
        QVERIFY(!shared().IgnoreCommEvents);
        // After the time-out, the port time-out flag is cleared, its timer is stopped and the
        // status panel is empty.
        QVERIFY(!shared().PortTimedOut);
        QVERIFY(!w.tmrPortTO->isActive());
        QCOMPARE(w.panelStatus->text(), QString());
        QVERIFY(w.frQuick->isEnabled());
        QVERIFY(shared().RefreshRequested);
        // Unlike the other failures, the time-out leaves SAVE TO FILE disabled.
        QVERIFY(!w.cmdSaveToFile->isEnabled());
        // The terminal shows the dots of the rows that were answered: the header and rows 1 to 11.
        QCOMPARE(w.txtTerm->text(), terminalAfter(QStringLiteral("SAVING."), 2 + 11));
        const QStringList heard = commandsThroughEeco(rig.radio());
        // After ctshold the program sends only "eeco", with no other query between them.
        COMPARE_TEXTS(heard.mid(heard.indexOf(QStringLiteral("ctshold"))), (QStringList{"ctshold", "eeco"}));
    }

    void serWaitNudgesWithoutFlooding()
    {
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        // With this setting, the test expects ser to go unanswered for the whole wait, with no
        // file written.
        rig.radio().config().silentBursts = -1;
        rig.dialogs().answerSave(rig.env().path(QStringLiteral("radio.txt")));
        w.cmdSaveToFile->click();

        QVERIFY(!shared().IgnoreCommEvents);
        QVERIFY(Clock::waitFor([&] { return rig.radio().lines().contains(QStringLiteral("eeco")); }, 2000));
        // Between "ser" and the closing "eeco" only nudges: CR LF, heard as empty lines, at most one
        // per 100 ms of the 2000 ms time-out.
        QVERIFY(rig.settle());
        const QStringList lines = rig.radio().lines();
        // Positions in the full log, empty lines included, so the lines counted between them are
        // the nudges.
        const int ser = int(lines.indexOf(QStringLiteral("ser")));
        const int eeco = int(lines.indexOf(QStringLiteral("eeco")));
        QVERIFY(ser >= 0 && eeco > ser);
        const int nudges = eeco - ser - 1;
        // At most one nudge per 100 ms of the 2000 ms time-out gives 20; one more is allowed for
        // the timing at the edges.
        QVERIFY2(nudges >= 1 && nudges <= 21, qPrintable(QString::number(nudges)));
        // Joined together, the nudges must be empty, which means nothing but line ends was sent
        // between ser and eeco.
        QVERIFY(lines.mid(ser + 1, nudges).join(QString()).isEmpty());
        QVERIFY(rig.settle());
        // In the raw bytes, "ser" ends with its own CR and the nudges follow as CR LF pairs.
        QVERIFY(rig.radio().received().contains("ser\r\r\n\r\n"));
        QVERIFY(!QFile::exists(rig.env().path(QStringLiteral("radio.txt"))));
    }

    // With 300 ms added to every answer, the file must still match the golden file and no message
    // may appear.
    void slowRadioStillGivesTheWholeFile()
    {
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        // From now on every answer comes 300 ms late: the "ser" wait nudges, and the prompts the
        // nudges raise come late as well.
        rig.radio().setLatency(FakeRadio::Latency{300});
        const QString path = rig.env().path(QStringLiteral("radio.txt"));
        rig.dialogs().answerSave(path);

        w.cmdSaveToFile->click();

        // byteDifference gives an empty array when the two are equal, and otherwise a description
        // that the failure prints.
        const QByteArray difference = byteDifference(readFile(path), golden(QStringLiteral("master320.txt")));
        QVERIFY2(difference.isEmpty(), difference.constData());
        QVERIFY(rig.settle());
        const QStringList lines = rig.radio().lines();
        const qsizetype ser = lines.indexOf(QStringLiteral("ser"));
        QVERIFY(ser >= 0);
        // The line right after "ser" is empty, which shows a nudge went out before the late answer
        // came back.
        QCOMPARE(lines.value(ser + 1), QString());
        QVERIFY(rig.dialogs().messages().isEmpty());
    }

    // SAVE TO FILE, PRINT and SAVE TO PRESET against a radio that answers late: the file and the
    // commands of the run on time, or (past the port time-out) one clear message and no file.
    void everyAnswerStaysWithItsQuery_data()
    {
        QTest::addColumn<QString>("via");
        // LatencyRows::add is given a row maker that names each row after the route and adds the
        // "via" column. Its last argument is true for print and preset, which are the only routes
        // whose rows may give up.
        LatencyRows::addColumns();
        // Each latency row runs three times: through SAVE TO FILE, PRINT and SAVE TO PRESET.
        for (const QString &via : {u"save"_s, u"print"_s, u"preset"_s})
            LatencyRows::add([&via](const QString &name) -> QTestData & {
                return QTest::newRow(qPrintable(via + u": "_s + name)) << via;
            }, u"mode"_s, 11, via != u"save"_s);
    }

    void everyAnswerStaysWithItsQuery()
    {
        QFETCH(QString, via);
        QFETCH(FakeRadio::Latency, latency);
        QFETCH(bool, giveUp);
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        rig.radio().setLatency(latency);
        QString path = rig.env().path(QStringLiteral("radio.txt"));
        QByteArray expected = golden(QStringLiteral("master320.txt"));
        // Save writes the golden file to the chosen path.
        if (via == u"save"_s) {
            rig.dialogs().answerSave(path);
            w.cmdSaveToFile->click();
        } else if (via == u"print"_s) {
            // Print writes the print file named from the serial number into the program folder's
            // Temp, with two extra CR LF at its start. Cancelling the printer dialog still leaves
            // that file in place.
            path = AppPaths::inProgramFolder(QStringLiteral("Temp/00123456.txt"));
            expected.prepend("\r\n\r\n");
            rig.dialogs().cancelPrinter();
            w.cmdPrint->click();
        } else {
            path = rig.env().path(QStringLiteral("Presets/Preset1.txt"));
            // The preset file starts with three header lines. The queued answers fill the caption
            // first ("Tower") and then the name ("North tower"), which is the order of the two
            // input boxes.
            expected.prepend("#PresetFile1\r\n#Name:North tower\r\n#PresetCaption:Tower\r\n");
            rig.dialogs().answerInput(QStringLiteral("Tower"));
            rig.dialogs().answerInput(QStringLiteral("North tower"));
            w.cmdSaveToPreset_Click();
        }
        const QStringList messages = rig.dialogs().messageTexts();
        // A run that gives up must show exactly one message, leave no file and not count as
        // written.
        if (giveUp && !messages.isEmpty()) {
            QVERIFY2(messages.size() == 1, qPrintable(messages.join(u'\n')));
            QVERIFY(!QFile::exists(path));
            QVERIFY(!shared().ReportWritten);
            return;
        }
        // Otherwise there must be no message at all, and the file must equal the expected bytes.
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join(u'\n')));
        const QByteArray difference = byteDifference(readFile(path), expected);
        QVERIFY2(difference.isEmpty(), difference.constData());
        // The same queries in the same order; only the nudges of the "ser" wait may come between.
        COMPARE_TEXTS(commandsThroughEeco(rig.radio()), commandsOnTime());
    }

    // A radio that answers at once still leaves the window its events: the timers tick (and the
    // window paints) between the queries, and the file is the same.
    void windowEventsRunDuringTheReport()
    {
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        // Timer1 is stopped so its own ticks do not start radio traffic; the separate counter
        // measures whether events run at all.
        w.Timer1->stop();
        const QString path = rig.env().path(QStringLiteral("radio.txt"));
        rig.dialogs().answerSave(path);
        int ticks = 0;
        QTimer counter;
        connect(&counter, &QTimer::timeout, this, [&ticks] { ++ticks; });
        // The counter ticks every 2 ms through Clock for as long as the report runs.
        Clock::startTimer(counter, 2);
        w.cmdSaveToFile->click();
        counter.stop();
        // At least 30 ticks during the click shows that the report let events run between queries,
        // instead of blocking until the end.
        QVERIFY2(ticks >= 30, qPrintable(QStringLiteral("%1 ticks").arg(ticks)));
        QCOMPARE(readFile(path), golden(QStringLiteral("master320.txt")));
    }

    // A keep-alive that falls due during a report goes out after it, not between its queries.
    void keepAliveDueDuringTheReportWaits()
    {
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        const QString path = rig.env().path(QStringLiteral("radio.txt"));
        rig.dialogs().answerSave(path);
        SharedState &s = shared();
        // KeepAliveDue set to now makes a keep-alive due at once, before the report starts.
        s.KeepAlivePref = true;
        s.KeepAliveCount = 0;
        s.KeepAliveDue = Clock::nowSeconds();
        int ticks = 0;
        connect(w.Timer1, &QTimer::timeout, this, [&ticks] { ++ticks; });

        w.cmdSaveToFile->click();

        // Timer1 ticked during the report, but KeepAliveCount is still 0, so no keep-alive went
        // out between the queries; within 3 s after the report it reaches 1.
        QVERIFY(ticks > 0);
        QCOMPARE(s.KeepAliveCount, qint16(0));
        QCOMPARE(readFile(path), golden(QStringLiteral("master320.txt")));
        QVERIFY(Clock::waitFor([&] { return s.KeepAliveCount == 1; }, 3000));
    }

    void overwriteQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("name");
        QTest::newRow("Yes overwrites the file") << int(Msg::Yes) << "old.txt";
        // 246 x's plus ".txt" make a 250-character name.
        QTest::newRow("Yes overwrites a file with a 250-byte name") << int(Msg::Yes) << QString(246, u'x') + ".txt";
        QTest::newRow("No shows the Save dialog again") << int(Msg::No) << "old.txt";
        QTest::newRow("Cancel sends nothing") << int(Msg::Cancel) << "old.txt";
    }

    void overwriteQuestion()
    {
        QFETCH(int, answer);
        QFETCH(QString, name);
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        const QString existing = rig.env().path(name);
        const QString other = rig.env().path(QStringLiteral("new.txt"));
        writeFile(existing, "OLD\r\n");
        rig.dialogs().answerSave(existing);
        // The second Save answer is used only when No sends the user back to the Save dialog; with
        // Yes or Cancel it stays queued.
        rig.dialogs().answerMsgBox(answer);
        rig.dialogs().answerSave(other);

        w.cmdSaveToFile->click();
        QVERIFY(shared().RefreshRequested);
        // The read-out the click asks for would talk to the radio; only the report's bytes count.
        shared().RefreshRequested = false;
        // The pump lets any late bytes of the report reach the radio before the log is read.
        Clock::pumpFor(300);

        QStringList kinds;
        for (const auto &shown : rig.dialogs().shown)
            kinds << shown.kind;
        // The first message shown is always the overwrite question, whatever the answer to it.
        const auto question = rig.dialogs().messages().value(0);
        QCOMPARE(question.text, QStringLiteral("File Exists !!\r\n\r\nOverwrite ? "));
        QCOMPARE(question.title, QStringLiteral("File I/O Error"));
        QCOMPARE(question.buttons, int(Msg::YesNoCancel));
        QVERIFY(!shared().IgnoreCommEvents);
        QVERIFY(w.frQuick->isEnabled());
        switch (answer) {
        case Msg::Yes:
            COMPARE_TEXTS(kinds, (QStringList{"save", "msgbox"}));
            QVERIFY(fileLines(existing).contains(QStringLiteral("UNIT 12345")));
            QVERIFY(!QFile::exists(other));
            // Only the overwritten name is among the home folder's .txt files, so no temporary or
            // backup copy was left beside it.
            COMPARE_TEXTS(QDir(rig.env().home()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".txt")),
                     QStringList{name});
            break;
        case Msg::No:
            COMPARE_TEXTS(kinds, (QStringList{"save", "msgbox", "save"}));
            QCOMPARE(readFile(existing), QByteArray("OLD\r\n"));
            QVERIFY(fileLines(other).contains(QStringLiteral("UNIT 12345")));
            break;
        default:
            COMPARE_TEXTS(kinds, (QStringList{"save", "msgbox"}));
            QCOMPARE(readFile(existing), QByteArray("OLD\r\n"));
            QVERIFY(!QFile::exists(other));
            // Cancel stops the report before a single byte goes to the radio.
            QVERIFY(rig.radio().received().isEmpty());
            QVERIFY(!shared().ReportWritten);
            break;
        }
    }

    void cancelledSaveDialogSendsNothing()
    {
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        // The terminal text is kept so the test can show the click left it unchanged.
        const QString terminal = w.txtTerm->text();

        // No Save answer is queued, and the test expects the same outcome as a cancelled dialog:
        // no bytes, no file, and the window back to normal.
        w.cmdSaveToFile->click();
        QVERIFY(shared().RefreshRequested);
        shared().RefreshRequested = false;
        Clock::pumpFor(300);

        QVERIFY(rig.settle());
        QVERIFY(rig.radio().received().isEmpty());
        QCOMPARE(w.txtTerm->text(), terminal);
        QVERIFY(!shared().IgnoreCommEvents);
        QVERIFY(!shared().ReportWritten);
        QVERIFY(w.frQuick->isEnabled());
        QVERIFY(QDir(rig.env().home()).entryList({QStringLiteral("*.txt")}, QDir::Files).isEmpty());
    }

    void saveWithThePortClosedDoesNothing()
    {
        RIG(rig);
        frmCorvista &w = rig.openWindow();
        // With the port closed, the click handler shows no dialog and leaves the port closed.
        w.cmdSaveToFile_Click();
        QVERIFY(rig.dialogs().shown.isEmpty());
        QVERIFY(!w.MSComm1->portOpen());
    }

    // ---- file errors ----

    // The disk fills up while the report is written: the file the user had stays as it was,
    // nothing new is left behind, the system's words are shown and no report counts as written.
    void fullDiskKeepsTheChosenFile_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("an existing report keeps its content") << true;
        QTest::newRow("no file is left where there was none") << false;
    }

    void fullDiskKeepsTheChosenFile()
    {
        QFETCH(bool, existed);
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        QDir folder(rig.env().path(QStringLiteral("reports")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        const QString path = folder.filePath(QStringLiteral("radio.txt"));
        const QByteArray before("#Created by an earlier report\r\nUNIT 10001\r\n");
        if (existed)
            writeFile(path, before);
        rig.dialogs().answerSave(path);
        rig.dialogs().answerMsgBox(Msg::Yes);
        {
            // FullDisk limits file size while it is in scope and is lifted again before the
            // checks. On a system with no such limit the test is skipped.
            FullDisk disk(100);
            if (!disk.active())
                QSKIP("no file-size limit on this system");
            w.cmdSaveToFile->click();
        }

        QCOMPARE(QFile::exists(path), existed);
        if (existed)
            QCOMPARE(readFile(path), before);
        // The entry count includes hidden and system files, so any temporary file left by the
        // failed write would fail the test.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden | QDir::System).size(), existed ? 1 : 0);
        const auto shown = rig.dialogs().messages();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last().title, QStringLiteral("File I/O Error"));
        // The last message carries the system's own words for the error and the path in native
        // separators.
        QVERIFY2(shown.last().text.contains(QStringLiteral("File too large")), qPrintable(shown.last().text));
        QVERIFY(shown.last().text.contains(QDir::toNativeSeparators(path)));
        QVERIFY(!shared().ReportWritten);
        QVERIFY(!shared().IgnoreCommEvents);
        QVERIFY(w.frQuick->isEnabled());
        // The radio still gets "eeco" after the failed write.
        QVERIFY(Clock::waitFor([&] { return rig.radio().lines().contains(QStringLiteral("eeco")); }, 2000));
    }

    // A folder the report cannot go to, or the open log: nothing is asked of the radio beyond the
    // closing "eeco", and the user reads why.
    void unwritableFolderSaysSo_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("a folder the user may not write") << "locked";
        QTest::newRow("a file where the folder should be") << "file";
        QTest::newRow("the open communications log goes on logging") << "log";
    }

    void unwritableFolderSaysSo()
    {
        QFETCH(QString, target);
        const bool readOnlyFolder = target == QLatin1String("locked");
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        QString path;
        QString reason;
        // The communications log is opened at the very path the report will be asked to save to.
        // LogFileNum 1 shows the log is open, and the queued Yes answers the report's "File
        // Exists" question.
        if (target == QLatin1String("log")) {
            path = rig.env().path(QStringLiteral("radio.log"));
            reason = QStringLiteral("communications log");
            rig.dialogs().answerSave(path);
            w.mnuOpenLog_Click();
            QCOMPARE(shared().LogFileNum, qint16(1));
            rig.dialogs().answerMsgBox(Msg::Yes);   // "File Exists !!"
        } else if (readOnlyFolder) {
            QDir folder(rig.env().path(QStringLiteral("locked")));
            QVERIFY(folder.mkpath(QStringLiteral(".")));
            // The folder is left readable and enterable by its owner but not writable.
            QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
            QFile probe(folder.filePath(QStringLiteral("probe")));
            // If the probe file can still be created, this user ignores permissions, so the row is
            // skipped.
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QSKIP("This user may write anywhere (root): a read-only folder stops nothing.");
            }
            path = folder.filePath(QStringLiteral("radio.txt"));
            reason = QStringLiteral("Permission denied");
        } else {
            writeFile(rig.env().path(QStringLiteral("notafolder")), "x");
            path = rig.env().path(QStringLiteral("notafolder/radio.txt"));
            reason = QStringLiteral("Not a directory");
        }
        rig.dialogs().answerSave(path);

        w.cmdSaveToFile->click();
        // Write permission is given back so the environment's folder can be removed afterwards.
        if (readOnlyFolder)
            QFile::setPermissions(QFileInfo(path).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        if (target == QLatin1String("log")) {
            // The open log holds none of the report's lines and is still open; it is closed here
            // so the test leaves no open log behind.
            QVERIFY(!fileLines(path).contains(QStringLiteral("UNIT 12345")));
            QCOMPARE(shared().LogFileNum, qint16(1));
            w.mnuCloseLog_Click();
        } else {
            QVERIFY(!QFile::exists(path));
        }
        auto shown = rig.dialogs().messages();
        if (target == QLatin1String("log"))
            shown.removeFirst();   // "File Exists !!"
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("File I/O Error"));
        QVERIFY2(shown[0].text.contains(reason), qPrintable(shown[0].text));
        QVERIFY(!shared().ReportWritten);
        QVERIFY(!shared().IgnoreCommEvents);
        // No "ser" reached the radio, so the failure is found before the report's queries start.
        QVERIFY(!commandsHeard(rig.radio()).contains(QStringLiteral("ser")));
    }

    // Every save over a file the user has: it writes to the file the name leads to, keeps that
    // file's owner, group, permissions and other names, writes it in place where a new file could
    // not take its name, and refuses what the user may not write with the system's reason. As root,
    // rows "as the technician" take up an ordinary account's file access; root writes what the
    // system lets it write.
    void savesKeepToTheFileTheyReplace_data()
    {
        QTest::addColumn<Saver>("saver");
        QTest::addColumn<Target>("target");
        QTest::addColumn<QStringList>("reason");   // in the one message, "%1" the folder; none: written
        const QStringList denied{"Permission denied"};
        // Each of the four savers gets the same rows. PresetSave is not in this list and only gets
        // the read-only row added after the loop.
        for (const auto &[saver, name] : {std::pair{Saver::Report, "report"}, {Saver::RestoreSave, "restore Save"},
                                          {Saver::Preset, "preset description"}, {Saver::SettingsStore, "store"}}) {
            QTest::addRow("%s: a read-only file is refused, as the technician", name)
                << saver << Target::ReadOnly << denied;
            QTest::addRow("%s: a read-only file stays so, written as root", name)
                << saver << Target::ReadOnlyAsRoot << QStringList();
            QTest::addRow("%s: another user's group-writable file keeps its owner, as the technician", name)
                << saver << Target::OtherOwner << QStringList();
            QTest::addRow("%s: a chain of links leads to the file", name)
                << saver << Target::LinkChain << QStringList();
            QTest::addRow("%s: a second hard link shows the new text", name)
                << saver << Target::HardLink << QStringList();
            QTest::addRow("%s: a link into a folder without write access, as the technician", name)
                << saver << Target::LockedFolder << QStringList();
            if (saver != Saver::Preset)   // a description goes only to a preset file that is there
                QTest::addRow("%s: a new file in a folder without write access names the folder, as the technician",
                              name)
                    << saver << Target::NewInLockedFolder << (QStringList{"folder %1"} + denied);
            QTest::addRow("%s: a full disk in the in-place write puts the old bytes back", name)
                << saver << Target::FullDiskInPlace << QStringList{"File too large", "put back"};
            QTest::addRow("%s: a full disk before the old bytes are kept refuses the save in place", name)
                << saver << Target::FullDiskForCopy << QStringList{"File too large", "could not be kept"};
        }
        QTest::newRow("preset save: a read-only file in a free slot is refused, as the technician")
            << Saver::PresetSave << Target::ReadOnly << denied;
    }

    void savesKeepToTheFileTheyReplace()
    {
        QFETCH(Saver, saver);
        QFETCH(Target, target);
        QFETCH(QStringList, reason);
#ifdef Q_OS_LINUX
        // Only the root rows need the effective user to be root; the other rows run for any user.
        const bool root = ::geteuid() == 0;
        if ((target == Target::ReadOnlyAsRoot || target == Target::OtherOwner) && !root)
            QSKIP("Only root can give a file to another user, or write a read-only one.");
        const bool restore = saver == Saver::RestoreSave;
        FakeRadio::Config config;
        config.password.clear();   // the restore window warns of a radio it may not write
        RIG(rig, config);
        // The restore window needs a connected radio, but not the main window's read-out, so it
        // opens the window plainly. The other savers read out first.
        frmCorvista *w = restore ? &rig.openWindow() : &connectAndRead(rig);
        if (restore) {
            // The restore window is opened from the menu after Timer1 is stopped, and the test
            // waits up to 60 s until its exchange is idle and it is no longer reading out.
            frmRestore::resetFlags();
            w->ConnectRadio();
            w->Timer1->stop();
            w->mnuConfigRestore_Click();
            frmRestore *r = frmRestore::openWindow();
            QVERIFY(r && Clock::waitFor([r] { return frmRestore::flags().ExchangeIdle && !r->readingOut(); }, 60000));
        }
        const QDir home(rig.env().home());
        QString path = home.filePath(QStringLiteral("files/radio.txt"));
        QByteArray before = "#Created by an earlier report\r\nUNIT 10001\r\n";
        QByteArray newText = "UNIT 12345";
        // Presets write to slot 1's file. Preset replaces a description, and PresetSave starts
        // from a file that gives the button no preset.
        if (saver == Saver::Preset || saver == Saver::PresetSave) {
            path = frmCorvista::presetPath(1);
            before = saver == Saver::Preset ? "#PresetFile1\r\n#Name:Tower\r\nADDR 1001\r\n" : "#PresetFile9\r\n";
            newText = "#Name:Pump station by the river";
        } else if (saver == Saver::SettingsStore) {
            path = SettingsStore::fileName(Dialogs::applicationTitle());
            before = "[Preferences]\r\nKeepAlive=True\r\n";
            newText = "KeepAlive=False";
        }
        // Room for the copy of the old bytes, kept while they are written over, and for its record:
        // the disk fills during the write itself.
        if (target == Target::FullDiskInPlace)
            before += (saver == Saver::SettingsStore ? ";" : "#") + QByteArray(400, 'x') + "\r\n";
        const QString folder = QFileInfo(path).path();
        // 0x7777 sets every one of Qt's permission flags.
        const auto open = QFile::Permissions(0x7777);   // everyone may do everything
        // The locked folder can be read and entered by its owner and by others, but not written.
        const auto locked = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
        // For LinkChain and LockedFolder, the real file lives elsewhere and the path becomes a
        // link to it; for the other targets the two are the same.
        QString real = target == Target::LinkChain ? home.filePath(QStringLiteral("real/radio.txt"))
                     : target == Target::LockedFolder ? home.filePath(QStringLiteral("locked/radio.txt"))
                                                      : path;
        const QString second = home.filePath(target == Target::LinkChain ? QStringLiteral("deep/links/second.txt")
                                                                         : QStringLiteral("also.txt"));
        // Each of the three folders is made before any file or link is created in it.
        for (const QString &file : {path, real, second})
            QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        QFile::remove(path);
        // Only the owner may write the home folder; everyone else may only read and enter it.
        QVERIFY(QFile::setPermissions(home.path(), locked | QFile::WriteOwner));   // the technician passes through
        // The guard runs even when the test fails or skips, so the real file's folder is always
        // opened again for cleanup.
        auto unlock = qScopeGuard([&] { QFile::setPermissions(QFileInfo(real).path(), open); });
        const QByteArray realName = QFile::encodeName(real);
        // NewInLockedFolder starts with no file, so its save would have to create one.
        if (target != Target::NewInLockedFolder)
            writeFile(real, before);
        switch (target) {
        case Target::ReadOnly:
        case Target::ReadOnlyAsRoot:
        case Target::OtherOwner:
            // As root, ReadOnly goes to the technician and OtherOwner to the other user, both in
            // the shared group, while ReadOnlyAsRoot stays root's. Non-root runs skip chown; their
            // root-only rows were skipped earlier.
            QVERIFY(!root || target == Target::ReadOnlyAsRoot
                    || ::chown(realName, target == Target::ReadOnly ? Technician : OtherUser, SharedGroup) == 0);
            // rw-rw-r-- or r--r--r--
            QVERIFY(QFile::setPermissions(real, QFile::Permissions(target == Target::OtherOwner ? 0x6664 : 0x4444)));
            QVERIFY(QFile::setPermissions(folder, open));   // a new file could take its name
            break;
        case Target::LinkChain:
            // Relative, and reached through a link to its folder: it starts from where the folder is.
            QVERIFY(QFile::link(QStringLiteral("../../real/radio.txt"), second)
                    && QFile::link(QFileInfo(second).path(), home.filePath(QStringLiteral("links")))
                    && QFile::link(home.filePath(QStringLiteral("links/second.txt")), path));
            break;
        case Target::HardLink:
        case Target::FullDiskInPlace:
        case Target::FullDiskForCopy:
            // A second hard link shares the file's contents. The check at the end expects the new
            // text under both names, so the save has to change that one file rather than put
            // another file at the name.
            QVERIFY(::link(realName, QFile::encodeName(second)) == 0);
            break;
        case Target::LockedFolder:
            // The file is the technician's own, but it stands in a folder locked after the link is
            // made, so no new file can be put beside it.
            QVERIFY(!root || ::chown(realName, Technician, SharedGroup) == 0);
            QVERIFY(QFile::link(real, path) && QFile::setPermissions(QFileInfo(real).path(), locked));
            break;
        case Target::NewInLockedFolder:
            // The folder is locked with no file in it, so the save must fail and name the folder.
            QVERIFY(QFile::setPermissions(folder, locked));
            break;
        }
        // The technician may write the program's folder, where the old bytes of a file written in
        // place are kept meanwhile.
        const QString kept = AppPaths::inProgramFolder(QStringLiteral("Kept"));
        // 01777 lets every user write the folder, and its sticky bit lets users remove only their
        // own files.
        QVERIFY(QDir().mkpath(kept) && ::chmod(QFile::encodeName(kept), 01777) == 0);
        const QFileInfo was(real);
        // The file's existence, owner, group and permissions are kept here and must match after
        // the save.
        const auto owned = std::tuple(was.exists(), was.ownerId(), was.groupId(), was.permissions());
        rig.dialogs().clear();
        {
            // Only root rows that stand for an ordinary user switch accounts; the link and
            // full-disk rows run as the current user.
            const bool asTechnician = root && target != Target::ReadOnlyAsRoot && target != Target::LinkChain
                && target != Target::HardLink && target != Target::FullDiskInPlace
                && target != Target::FullDiskForCopy;
            // The guard sets the file-system IDs back to 0 when the block ends, even on an early
            // return from QVERIFY or QSKIP.
            const auto technician = qScopeGuard([asTechnician] {
                if (asTechnician) {
                    ::setfsuid(0);
                    ::setfsgid(0);
                }
            });
            // On this thread only: file access as the technician's own account.
            if (asTechnician)
                QVERIFY(::setfsgid(SharedGroup) == 0 && ::setfsuid(Technician) == 0
                        && ::setfsuid(uid_t(-1)) == int(Technician));
            // The full disk is only limited for the save itself; it is lifted when the block ends,
            // before the checks.
            std::optional<FullDisk> disk;
            if ((target == Target::FullDiskInPlace || target == Target::FullDiskForCopy)
                && !disk.emplace(before.size()).active())
                QSKIP("no file-size limit on this system");
            if (saver == Saver::Report) {
                rig.dialogs().answerSave(path);
                // The queued Yes is used only where a "File Exists" question appears.
                rig.dialogs().answerMsgBox(Msg::Yes);   // "File Exists !!" where there is one
                w->cmdSaveToFile->click();
            } else if (restore) {
                rig.dialogs().answerSave(path);
                // The restore window's SaveConfig button answers to the queued Save path.
                frmRestore::openWindow()->Toolbar1_ButtonClick(QStringLiteral("SaveConfig"));
            } else if (saver == Saver::SettingsStore) {
                // OK in the preferences writes the store with KeepAlive now unchecked.
                frmPreferences preferences(w->txtTerm);
                preferences.KeepAliveCheck->setChecked(false);
                preferences.OKButton_Click();
            } else {
                if (saver == Saver::PresetSave)
                    rig.dialogs().answerInput(QStringLiteral("Pump"));
                rig.dialogs().answerInput(QStringLiteral("Pump station by the river"));
                // The queued Yes lets the save replace a preset file that gives the button no
                // preset.
                rig.dialogs().answerMsgBox(Msg::Yes);   // replace a file that gives the button no preset
                shared().PresetMenuIndex = 0;
                saver == Saver::PresetSave ? w->cmdSaveToPreset_Click() : w->mnuPresetEditDesc_Click();
            }
        }
        // The restore window is unloaded so it does not outlive the test.
        if (restore && frmRestore::openWindow())
            frmRestore::openWindow()->unload();

        const QByteArray after = readFile(real);
        // Without a reason the save must have written the new text. With one, the file is
        // unchanged; for NewInLockedFolder it is still missing, which reads as empty.
        if (reason.isEmpty())
            QVERIFY2(after.contains(newText), after.constData());
        else
            QCOMPARE(after, target == Target::NewInLockedFolder ? QByteArray() : before);
        const QFileInfo is(real);
        // Owner, group, permissions and existence are the same as before, whether the save wrote
        // or refused.
        QCOMPARE(std::tuple(is.exists(), is.ownerId(), is.groupId(), is.permissions()), owned);
        if (target == Target::LinkChain)
            QVERIFY(QFileInfo(path).isSymLink() && QFileInfo(second).isSymLink());
        else if (target == Target::HardLink || target == Target::FullDiskInPlace || target == Target::FullDiskForCopy)
            QCOMPARE(readFile(second), after);
        // The real file's folder holds no hidden save files matching this pattern afterwards.
        COMPARE_TEXTS(QDir(QFileInfo(real).path()).entryList({".wavecrest-save-*"}, QDir::Files | QDir::Hidden),
                 QStringList());
        // The Kept folder holding the old bytes of an in-place write is empty again once the save
        // is done.
        QCOMPARE(QDir(kept).entryList(QDir::Files | QDir::Hidden), QStringList());
        auto shown = rig.dialogs().messages();
        // "File Exists" questions come before the save and are not its result, so they are not
        // counted.
        shown.removeIf([](const auto &box) { return box.text.startsWith(QLatin1String("File Exists !!")); });
        QCOMPARE(shown.size(), reason.isEmpty() ? 0 : 1);
        if (!reason.isEmpty())
            reason << QDir::toNativeSeparators(path);
        for (QString piece : reason)
            QVERIFY2(shown[0].text.contains(piece.replace("%1", QDir::toNativeSeparators(folder))),
                     qPrintable(shown[0].text));
#else
        QSKIP("Needs links, owners and another user's file access.");
#endif
    }

    void printOnAFullDiskPrintsNothing()
    {
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        const QString pdf = rig.env().path(QStringLiteral("report.pdf"));
        // The printer answer sends output to a PDF, so a printed page would show up as that file.
        rig.dialogs().answerPrinter([&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
        });
        {
            FullDisk disk(100);
            if (!disk.active())
                QSKIP("no file-size limit on this system");
            w.cmdPrint->click();
        }
        // Under a full disk the print file cannot be written, so the printer dialog never opens
        // and no PDF appears.
        for (const auto &s : rig.dialogs().shown)
            QVERIFY(s.kind != QLatin1String("print"));
        QVERIFY(!QFile::exists(pdf));
        const auto shown = rig.dialogs().messages();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last().title, QStringLiteral("File I/O Error"));
        QVERIFY(shown.last().text.contains(QStringLiteral("File too large")));
        QVERIFY(!shared().ReportWritten);
        QVERIFY(w.frQuick->isEnabled());
    }

    // ---- PRINT ----

    void printFileIsNamedFromTheSerialNumber_data()
    {
        QTest::addColumn<QString>("serialBox");   // empty: as the read-out left it
        QTest::addColumn<QString>("fileName");
        QTest::newRow("serial number from the radio") << QString() << "Temp/00123456.txt";
        QTest::newRow("short serial number box gives config.txt") << "SN" << "Temp/config.txt";
    }

    void printFileIsNamedFromTheSerialNumber()
    {
        QFETCH(QString, serialBox);
        QFETCH(QString, fileName);
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        // The read-out filled the serial number box; a row with a non-empty value puts its own
        // text over it.
        QCOMPARE(w.Pages.box(QStringLiteral("SerialNumber"))->text(), QStringLiteral("SN 00123456"));
        if (!serialBox.isEmpty())
            w.Pages.box(QStringLiteral("SerialNumber"))->setText(serialBox);
        // Temp is removed so the print file is made fresh, with no file left by an earlier run.
        QDir(AppPaths::inProgramFolder(QStringLiteral("Temp"))).removeRecursively();
        rig.dialogs().cancelPrinter();
        // "Preparing Report" stays the whole report long, however long the radio takes.
        QStringList panel;
        // Every 1 ms the watch records the status panel's text whenever it differs from the last
        // entry, giving the sequence of texts it showed.
        QTimer watch;
        connect(&watch, &QTimer::timeout, &w, [&] {
            if (panel.isEmpty() || panel.last() != w.panelStatus->text())
                panel << w.panelStatus->text();
        });
        Clock::startTimer(watch, 1);

        w.cmdPrint->click();
        watch.stop();
        if (panel.last() != w.panelStatus->text())
            panel << w.panelStatus->text();
        // From the first "Preparing Report" on, the panel shows only that text and then
        // "Printing", so nothing replaced it during the report's waits.
        COMPARE_TEXTS(panel.mid(panel.indexOf(QStringLiteral("Preparing Report"))),
                 (QStringList{"Preparing Report", "Printing"}));

        const QString printFile = AppPaths::inProgramFolder(fileName);
        // The print file is the golden report with two CR LF in front.
        QCOMPARE(readFile(printFile), QByteArray("\r\n\r\n") + golden(QStringLiteral("master320.txt")));
        QVERIFY(shared().ReportWritten);
    }

    void printGoesToThePrinterChosen()
    {
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        const QString pdf = rig.env().path(QStringLiteral("report.pdf"));
        QString docName;
        rig.dialogs().answerPrinter([&](QPrinter &printer) {
            // The document name is read before the test redirects output, so it is the one the
            // program set.
            docName = printer.docName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
        });
        // An old print file of the same radio is replaced, not asked about.
        QDir().mkpath(AppPaths::inProgramFolder(QStringLiteral("Temp")));
        writeFile(AppPaths::inProgramFolder(QStringLiteral("Temp/00123456.txt")), "OLD\r\n");

        w.cmdPrint->click();

        QVERIFY(rig.dialogs().messages().isEmpty());
        // The document name is the print file's own name, without its folder.
        QCOMPARE(docName, QStringLiteral("00123456.txt"));
        // Printing shows the same 31 dots as a master save does.
        QCOMPARE(w.txtTerm->text(), terminalAfter(QStringLiteral("PRINTING."), 31));
        QCOMPARE(w.panelStatus->text(), QStringLiteral("Printing"));
        QVERIFY(w.Timer2->isActive());
        QVERIFY(w.frQuick->isEnabled());
        QVERIFY(shared().RefreshRequested);
        const QByteArray bytes = readFile(pdf);
        QVERIFY(bytes.startsWith("%PDF"));

        if (!pdfTextAvailable())
            QSKIP("pdftotext is not installed: the PDF's text is not checked.");
        const QString text = pdfText(pdf).simplified();
        const QStringList report = fileLines(AppPaths::inProgramFolder(QStringLiteral("Temp/00123456.txt")));
        // 40 lines, counting the two empty lines at the start of the print file.
        QCOMPARE(report.size(), 40);
        for (const QString &line : report)
            QVERIFY2(text.contains(line.simplified()), qPrintable(line));
    }

    // The working folder is Temp, emptied at every start: a PDF printed there would be lost. The
    // dialog proposes the folder the file dialogs start in, under the report's name.
    void printerProposesAFileOutsideTemp()
    {
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        // The current folder is Temp, and the proposed PDF name must still not be placed there.
        QVERIFY(QDir::setCurrent(AppPaths::inProgramFolder(QStringLiteral("Temp"))));
        QString proposed;
        rig.dialogs().answerPrinter([&](QPrinter &printer) { proposed = printer.outputFileName(); });

        w.cmdPrint->click();

        // The proposal is the Documents folder, named after the serial number with ".pdf".
        QCOMPARE(proposed, QDir(rig.env().path(QStringLiteral("Documents"))).filePath(QStringLiteral("00123456.pdf")));
        QVERIFY(!QFileInfo(proposed).absolutePath().startsWith(AppPaths::inProgramFolder(QStringLiteral("Temp"))));
        // Accepted as proposed, the dialog prints there.
        QVERIFY(readFile(proposed).startsWith("%PDF"));
    }

    // A folder in the print file's place cannot be written: one message says so and names it,
    // and the radio is not asked for a report.
    void folderInPlaceOfThePrintFileSaysSo()
    {
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        const QString printFile = AppPaths::inProgramFolder(QStringLiteral("Temp/00123456.txt"));
        // mkpath makes a folder at the print file's own name.
        QVERIFY(QDir().mkpath(printFile));

        w.cmdPrint->click();

        const auto shown = rig.dialogs().shown;
        // Exactly one dialog appears, the error message, and the printer dialog never opens.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("File I/O Error"));
        QCOMPARE(shown[0].text, QStringLiteral("The file could not be saved:\r\n") + QDir::toNativeSeparators(printFile)
                                    + QStringLiteral("\r\n\r\nIt is a folder, not a file."));
        QVERIFY(rig.settle());
        QVERIFY(!commandsHeard(rig.radio()).contains(QStringLiteral("ser")));
        QVERIFY(!shared().ReportWritten);
        QVERIFY(!shared().IgnoreCommEvents);
        QVERIFY(w.frQuick->isEnabled());
    }

    void longTextIsPrintedOnSeveralPages()
    {
        // Uses a plain TestEnv without the rig, because only ReportPrinter is being tested here.
        TestEnv env;
        const QString pdf = env.path(QStringLiteral("long.pdf"));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QStringList lines;
        for (int i = 1; i <= 200; ++i)
            lines << QStringLiteral("LINE %1").arg(i);
        // printText returns whether the text was printed; 200 CR LF-terminated lines are passed as
        // one string.
        QVERIFY(ReportPrinter::printText(printer, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        // "[^s]" skips the "/Type /Pages" tree object, so only single page objects are counted.
        static const QRegularExpression pageObject(QStringLiteral("/Type\\s*/Page[^s]"));
        const int pages = int(QString::fromLatin1(readFile(pdf)).count(pageObject));
        // 200 short lines should fill between three and five pages at the printer's default size.
        QVERIFY2(pages >= 3 && pages <= 5, qPrintable(QString::number(pages)));

        if (!pdfTextAvailable())
            QSKIP("pdftotext is not installed: the PDF's text is not checked.");
        // Each page but the first starts with a form feed.
        QStringList text = pdfText(pdf).split(QLatin1Char('\n'));
        // Lines are trimmed so the margins and form feeds pdftotext puts in do not hide a match.
        for (QString &line : text)
            line = line.trimmed();
        for (const QString &line : lines)
            QVERIFY2(text.contains(line), qPrintable(line));
    }

    void printCancelledOrAbortedPrintsNothing_data()
    {
        // "hangsAt" names the query the radio stops answering at, "dialogShown" tells whether the
        // printer dialog is cancelled, and "message" is the text that must appear beside the print
        // file's name.
        QTest::addColumn<QString>("hangsAt");
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<QString>("message");   // beyond the print file's name
        QTest::newRow("Cancel in the printer dialog") << QString() << true << QString();
        QTest::newRow("port time-out during the report: no printer dialog") << "sleep" << false << QString();
        QTest::newRow("print file gone while the dialog is open: a message names it")
            << QString() << false << "No such file or directory";
    }

    void printCancelledOrAbortedPrintsNothing()
    {
        QFETCH(QString, hangsAt);
        QFETCH(bool, dialogShown);
        QFETCH(QString, message);
        RIG(rig);
        frmCorvista &w = connectAndRead(rig);
        // An empty hangsAt leaves the radio answering every query.
        rig.radio().config().hangsAt = hangsAt;
        const QString pdf = rig.env().path(QStringLiteral("report.pdf"));
        const QString printFile = AppPaths::inProgramFolder(QStringLiteral("Temp/00123456.txt"));
        if (dialogShown)
            rig.dialogs().cancelPrinter();
        else
            rig.dialogs().answerPrinter([&](QPrinter &printer) {
                // Removing the print file from inside the printer callback takes it away while the
                // dialog is open, which makes printing fail with the system's reason.
                if (!message.isEmpty())
                    QFile::remove(printFile);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(pdf);
            });

        w.cmdPrint->click();

        const QStringList texts = rig.dialogs().messageTexts();
        if (!message.isEmpty())
            QVERIFY2(texts.size() == 1 && texts[0].contains(QDir::toNativeSeparators(printFile))
                         && texts[0].contains(message), qPrintable(texts.join(" | ")));
        bool shown = false;
        for (const auto &s : rig.dialogs().shown)
            shown |= s.kind == QLatin1String("print");
        // The printer dialog appears when it is cancelled and when the file is removed; after a
        // port time-out it never opens.
        QCOMPARE(shown, dialogShown || !message.isEmpty());
        QVERIFY(!QFile::exists(pdf));
        // The report counts as written in those same two cases, because the file was complete
        // before the dialog opened.
        QCOMPARE(shared().ReportWritten, dialogShown || !message.isEmpty());
        QVERIFY(w.frQuick->isEnabled());
        QVERIFY(!shared().IgnoreCommEvents);
        QVERIFY(shared().RefreshRequested);
    }
};

// QTEST_MAIN creates the application object and runs every test slot of TestReportWriter.
QTEST_MAIN(TestReportWriter)
#include "tst_reportwriter.moc"
