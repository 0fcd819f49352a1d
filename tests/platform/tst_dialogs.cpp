// The real message and input boxes: what their labels show of a prompt written with CR line ends,
// and what the seam does with a box nobody is there to answer.
#include "platform/Dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

const QString UnitPrompt = QStringLiteral("Enter the Unit Address:\r\r    10000 to 65000");
const QString UnitShown = QStringLiteral("Enter the Unit Address:\n\n    10000 to 65000");

// Runs show() while a timer reads the text of every label of the modal box it opens, then closes
// the box. Returns the label texts.
QStringList labelsOfModalBox(const std::function<void()> &show)
{
    QStringList texts;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        for (const QLabel *label : box->findChildren<QLabel *>())
            texts << label->text();
        box->reject();
    });
    poll.start();
    show();
    return texts;
}

QStringList g_warnings;

void keepWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("wavecrest.dialogs"))
        g_warnings << text;
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setDialogs(nullptr); }

    void promptLineEndsShowAsLines_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("input box") << "input";
        QTest::newRow("message box") << "msgbox";
    }

    void promptLineEndsShowAsLines()
    {
        QFETCH(QString, kind);
        QString answer = QStringLiteral("unchanged");
        const QStringList labels = labelsOfModalBox([&] {
            if (kind == QLatin1String("input"))
                answer = dialogs().inputBox(UnitPrompt, QStringLiteral("Program Unit Address"),
                                            QStringLiteral("UNIT 1"));
            else
                MsgBox(UnitPrompt);
        });
        QVERIFY2(labels.contains(UnitShown), qPrintable(labels.join(QLatin1Char('|'))));
        if (kind == QLatin1String("input"))
            QVERIFY(answer.isEmpty());
    }

    void crLfPairsGiveOneLineEndEach()
    {
        const QStringList labels = labelsOfModalBox([] {
            dialogs().inputBox(QStringLiteral("Select the UNIT number.\r\n\r\nValid numbers"), QString(), QString());
        });
        QVERIFY2(labels.contains(QStringLiteral("Select the UNIT number.\n\nValid numbers")),
                 qPrintable(labels.join(QLatin1Char('|'))));
    }

    // Code that asks again on a refused answer, as a caption loop did once the program had ended,
    // is a fault the seam reports once for each pass of the event loop it holds up, not at every
    // refusal.
    void aQuestionRefusedAgainAndAgainIsReportedOnce()
    {
        Dialogs::setProgramEnded([] { return true; });
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
        int answered = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < 1000; ++i) {
                answered += !dialogs().inputBox(QStringLiteral("Caption"), QString(), QStringLiteral("x")).isEmpty();
                QVERIFY(Dialogs::lastRefused());
                answered += MsgBox(QStringLiteral("Cancel?"), Msg::YesNo, Msg::NoIcon, QStringLiteral("Cancel"))
                            != Msg::No;
                QVERIFY(Dialogs::lastRefused());
            }
            QCoreApplication::processEvents();
        }
        qInstallMessageHandler(previous);
        Dialogs::setProgramEnded(nullptr);
        QCOMPARE(answered, 0);
        QCOMPARE(g_warnings.size(), 2);
        QVERIFY2(g_warnings.first().contains(QLatin1String("asks again on a refused answer")),
                 qPrintable(g_warnings.first()));
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
