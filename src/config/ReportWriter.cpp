// The configuration report writer of the main window and the SAVE TO FILE and PRINT buttons
// that use it. Replies are read straight from the port while the receive event stands aside.
#include "app/frmCorvista.h"

#include "common/Module1.h"
#include "common/SharedState.h"
#include "config/ConfigFiles.h"
#include "config/ConfigReport.h"
#include "config/ReportPrinter.h"
#include "link/PromptLedger.h"
#include "link/TerminalPane.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/RegularFile.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLoggingCategory>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <optional>

Q_LOGGING_CATEGORY(lcReportWriter, "wavecrest.config", QtWarningMsg)

namespace {

using ConfigReport::Row;

// Any way out of a report that is not its completion.
struct ReportAborted
{
    QString why;
    bool fileFailed = false;   // why is the system's text for a file that could not be written
    bool notRead = false;      // values did not come from the radio
};

// While the "ser" answer is awaited the radio is nudged with CR LF, but no oftener than this,
// so that a slow radio is not flooded with line ends.
constexpr qint64 NudgeIntervalMs = 100;

QString chooseReportFile(QString name)
{
    for (;;) {
        if (name.isEmpty()) {
            name = dialogs().saveFile(QStringLiteral("Radio Configuration Save"),
                                      QStringLiteral("TEXT Files (*.txt)|*.txt|All Files (*.*)|*.*"), QString());
            if (name.isEmpty())
                return {};
        }
        if (!FileExists(name))
            return name;
        // A folder (or a device) of that name is not a file to overwrite: it cannot be written.
        if (const QString why = RegularFile::notAFile(name); !why.isEmpty()) {
            ConfigFiles::showWriteFailure(name, why);
            return {};
        }
        switch (MsgBox(QStringLiteral("File Exists !!\r\n\r\nOverwrite ? "), Msg::YesNoCancel, Msg::NoIcon,
                       QStringLiteral("File I/O Error"))) {
        case Msg::Yes:
            return name;
        case Msg::No:
            name.clear();
            break;
        default:
            return {};
        }
    }
}

// Waits for the whole "ser" answer, nudging the radio meanwhile; false when the port time-out
// ended it. Each nudge owes a prompt of its own, which the ledger takes before the next answer.
bool awaitSerialNumber(Exchange::PromptLedger &ledger, const Exchange::PortTimeout &timeout, QString &answer)
{
    CommControl &port = ledger.port();
    const auto whole = [&ledger] {
        ledger.read();
        return ledger.answered();
    };
    if (!whole()) {
        const Exchange::ArmedPortTimeout armed(timeout, whole);
        qint64 nudgeDue = Clock::nowMs() + NudgeIntervalMs;
        while (!whole()) {
            Clock::waitFor([&] { return port.inBufferCount() > 0 || timeout.timedOut(); },
                           qMax<qint64>(1, nudgeDue - Clock::nowMs()));
            if (timeout.timedOut())
                return false;
            if (Clock::nowMs() >= nudgeDue) {
                ledger.send(QByteArrayLiteral("\r\n"));
                nudgeDue = Clock::nowMs() + NudgeIntervalMs;
            }
        }
    }
    answer = ledger.takeAnswer();
    return true;
}

// The name a row's value goes by when it could not be read.
QString valueName(const Row &row)
{
    return row.keyword.isEmpty() ? row.query.toUpper() : row.keyword;
}

} // namespace

void frmCorvista::connectReportButtons()
{
    connect(cmdSaveToFile, &QPushButton::clicked, this, &frmCorvista::cmdSaveToFile_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmCorvista::cmdPrint_Click);
}

void frmCorvista::SaveConfigurationReport(const QString &fileName, bool printing)
{
    SharedState &s = shared();
    Exchange::LinkOwnership reportOwnsLink;
    std::optional<Exchange::DirectReadScope> directRead;
    directRead.emplace();

    const QString path = chooseReportFile(fileName);
    if (path.isEmpty())
        return;

    // The report goes to a sibling temporary file that takes the chosen name only once it is
    // complete, so a report that breaks off, or meets a full disk, leaves the file the user had
    // untouched.
    SafeFileWriter file(path);
    CommControl &port = *MSComm1;
    // Every byte of the report goes through the ledger, so each answer is the radio's answer to
    // its own query however late it comes.
    Exchange::PromptLedger ledger(port, CompareMode::IgnoreCase);
    const Exchange::PortTimeout timeout = portTimeout();
    auto write = [&file](const QString &line) {
        if (!file.write(ConfigReport::fileLine(line)))
            throw ReportAborted{file.errorString(), true};
    };
    auto exchange = [&](const QString &query) {
        QString answer;
        if (!Exchange::polledPromptExchange(ledger, query, Exchange::radioEchoes(), 50, 0, timeout, answer))
            throw ReportAborted{QStringLiteral("no answer to ") + query};
        return answer;
    };
    // What did not come from the radio: the report is not saved, and the user is told once.
    QStringList missing;

    QString fileError;
    bool notRead = false;
    try {
        if (!file.open())
            throw ReportAborted{file.errorString(), true};
        if (printing)
            keepStatusText(QStringLiteral("Preparing Report"));
        if (printing) {
            write(QString());
            write(QString());
        }
        write(ConfigReport::createdLine());
        write(ConfigReport::dateLine(QDate::currentDate()));

        // Whatever the radio had pending goes, with the prompts these line ends raise; those still
        // coming are taken before the first answer.
        ledger.send(QByteArrayLiteral("\r\n\r\n"));
        Clock::sleepMs(250);
        ledger.read();
        ledger.drop();

        ledger.command(QStringLiteral("ser"), Exchange::radioEchoes());
        Clock::sleepMs(150);
        txtTerm->setText(QStringLiteral("\r\n").repeated(5)
                         + (printing ? QStringLiteral("PRINTING.") : QStringLiteral("SAVING.")));
        QString answer;
        if (!awaitSerialNumber(ledger, timeout, answer))
            throw ReportAborted{QStringLiteral("no answer to ser")};
        if (const auto line = ConfigReport::serialNumberLine(answer))
            write(*line);
        else
            missing << QStringLiteral("the serial number");
        txtTerm->writeAtEnd(QStringLiteral("."));
        Clock::doEvents();

        answer = exchange(QStringLiteral("srev"));
        txtTerm->writeAtEnd(QStringLiteral("."));
        try {
            if (const auto line = ConfigReport::firmwareLine(answer))
                write(*line);
            else
                missing << QStringLiteral("the firmware version");
        } catch (const ConfigReport::CutError &) {
            missing << QStringLiteral("the firmware version");
        }

        write(QString());
        write(QString());
        // With the echo off every answer starts with its keyword. This bracket's opening half
        // ends in CR LF; its prompt is taken before the first row's answer.
        Exchange::echoOff(ledger);
        Exchange::sendRaw(port, QByteArray(1, Exchange::LF));

        QString modeLetter;
        for (const Row &row : ConfigReport::rows()) {
            if (ConfigReport::masterOnly(row) && !ConfigReport::isMasterLetter(modeLetter))
                continue;
            if (!printing && !row.status.isEmpty())
                setStatusText(row.status);
            answer = exchange(row.query);
            QStringList lines;
            try {
                lines = ConfigReport::rowLines(row, answer);
            } catch (const ConfigReport::CutError &) {
                missing << valueName(row);
            }
            if (!std::all_of(lines.cbegin(), lines.cend(), ConfigReport::isValueLine)) {
                missing << valueName(row);
                lines.clear();
            }
            if (row.cut == ConfigReport::Cut::FirstSix) {
                // The mode decides which rows follow: a report without it is not the radio's.
                modeLetter = ConfigReport::modeLetter(lines);
                if (modeLetter.isEmpty() && !missing.contains(valueName(row)))
                    missing << valueName(row);
            }
            for (const QString &line : lines)
                write(line);
            if (ConfigReport::dotAfter(row))
                txtTerm->writeAtEnd(QStringLiteral("."));
        }
        if (!missing.isEmpty())
            throw ReportAborted{QStringLiteral("not read: ") + missing.join(QStringLiteral(", ")), false, true};

        if (!file.commit())
            throw ReportAborted{file.errorString(), true};
        Clock::startTimer(*Timer2, 2000);
        Exchange::echoOn(ledger);
        Clock::sleepMs(250);
        ledger.waitAllIn();
        ledger.drop();
        directRead.reset();
        s.ReportWritten = true;
        return;
    } catch (const ReportAborted &e) {
        qCInfo(lcReportWriter) << "report aborted:" << e.why;
        if (e.fileFailed)
            fileError = e.why;
        notRead = e.notRead;
    } catch (const std::exception &e) {
        qCInfo(lcReportWriter) << "report aborted:" << e.what();
    }
    file.cancel();

    // A failure inside a wait leaves no time-out armed behind it to fire on a later report.
    StopPortTimeout();
    try {
        Exchange::echoOn(ledger);
        Clock::sleepMs(250);
        // A radio that answers is given the time to; one that stopped is not waited for again.
        if (!s.PortTimedOut)
            ledger.waitAllIn();
        ledger.read();
        ledger.drop();
    } catch (const CommError &e) {
        qCInfo(lcReportWriter) << "no eeco after the abort:" << e.text();
    }
    Clock::sleepMs(100);
    directRead.reset();
    s.PortTimedOut = false;
    setStatusText(QString());
    if (!fileError.isEmpty())
        ConfigFiles::showWriteFailure(path, fileError);
    else if (notRead)
        MsgBox(ConfigReport::notReadMessage(fileName.isEmpty() ? path : QString(), missing), Msg::OKOnly,
               Msg::Exclamation, QStringLiteral("Radio Configuration Save"));
    refreshAfterTask();
}

void frmCorvista::cmdSaveToFile_Click()
{
    const Exchange::LinkOwnership operation;
    if (refusedWhileBusy(operation))
        return;
    if (!MSComm1->portOpen())
        return;
    frQuick->setEnabled(false);
    SaveConfigurationReport(QString(), false);
    frQuick->setEnabled(true);
    refreshAfterTask();
}

void frmCorvista::cmdPrint_Click()
{
    const Exchange::LinkOwnership operation;
    if (refusedWhileBusy(operation))
        return;
    SharedState &s = shared();
    s.ReportWritten = false;
    bool finished = false;
    try {
        const QString temp = AppPaths::inProgramFolder(QStringLiteral("Temp"));
        if (!DirExists(temp))
            QDir().mkpath(temp);
        const ValueBox *serial = Pages.box(QStringLiteral("SerialNumber"));
        const QString printFile =
            ConfigReport::printFileName(AppPaths::programFolder(), serial ? serial->text() : QString());
        if (FileExists(printFile))
            QFile::remove(printFile);
        frQuick->setEnabled(false);
        SaveConfigurationReport(printFile, true);
        if (s.ReportWritten) {
            setStatusText(QStringLiteral("Printing"));
            QPrinter printer;
            printer.setDocName(QFileInfo(printFile).fileName());
            ReportPrinter::proposeOutputFile(printer, printFile);
            if (!dialogs().printerDialog(printer))
                throw ReportAborted{QStringLiteral("printer dialog cancelled")};
            QString why;
            if (!ReportPrinter::printFile(printer, printFile, &why)) {
                qCWarning(lcReportWriter) << "the report was not printed" << why;
                MsgBox(QStringLiteral("The report could not be printed:\r\n") + QDir::toNativeSeparators(printFile)
                           + QStringLiteral("\r\n\r\n") + why,
                       Msg::OKOnly, Msg::Exclamation, QStringLiteral("Print Error"));
            }
        }
        finished = true;
    } catch (const ReportAborted &e) {
        qCInfo(lcReportWriter) << "print:" << e.why;
    } catch (const std::exception &e) {
        qCInfo(lcReportWriter) << "print:" << e.what();
    }
    if (finished)
        Clock::startTimer(*Timer2, 2000);
    frQuick->setEnabled(true);
    refreshAfterTask();
}
