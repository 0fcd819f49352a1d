// The diagnostics option dialogs and the extension-map editor, opened from their value boxes
// against the simulated radio: what the dialogs preselect, and the exact lines the radio receives
// for each way of closing them.
#include "app/frmCorvista.h"
#include "common/SharedState.h"
#include "platform/Clock.h"
#include "settings/ExtensionMap.h"
#include "settings/frmDLINKOptions.h"
#include "settings/frmDTYPEOptions.h"
#include "settings/frmRTUOptions.h"
#include "settings/frmXMAP.h"
#include "support/QuietConnect.h"
#include "support/RadioRig.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Emits the box's clicked signal instead of sending a mouse click, so the box's handler runs and
// the dialog it opens is driven by the hook installed with whenShown; the pump afterwards gives
// the simulated radio time to read the last bytes written.
void clickBox(frmCorvista &w, const QString &box)
{
    emit w.Pages.box(box)->clicked();
    // The closing CR leaves as the dialog closes; let the radio read it.
    Clock::pumpFor(100);
}

// Addresses as one text, so a compare shows them all.
QString listed(const QList<int> &addresses)
{
    // Joins with single blanks, so {0, 31} gives "0 31" and an empty list gives an empty text; the
    // editor tests compare these texts so a failure prints every address at once.
    QStringList texts;
    for (int a : addresses)
        texts << QString::number(a);
    return texts.join(u' ');
}

// Each line reached the radio with one CR and nothing else.
void verifyWire(RadioRig &rig, const QStringList &sent)
{
    // Settling first means every byte the program wrote has reached the simulated radio before the
    // comparison; a rig that does not settle fails here rather than in a byte compare.
    QVERIFY(rig.settle());
    // An empty list expects no bytes at all; otherwise the lines are joined by CR and one more CR
    // is added, so {"dlink on", ""} becomes "dlink on\r\r", the empty entry being the closing bare
    // CR.
    const QByteArray expected = sent.isEmpty() ? QByteArray() : (sent.join(QLatin1Char('\r')) + u'\r').toLatin1();
    // On a mismatch the failure shows where the bytes differ and every message box the scripted
    // dialogs recorded, so a refused entry shows up next to the missing line.
    QVERIFY2(rig.radio().received() == expected,
             byteDifference(rig.radio().received(), expected) + "\nmessages: "
                 + rig.dialogs().messageTexts().join(u" | ").toUtf8());
    // The same data compared again as lines gives a readable list difference.
    COMPARE_TEXTS(rig.radio().lines(), sent);
}

// Any word other than "ok" or "cancel", such as "closebox", closes the window as its close box
// would; a caller with no OK button passes nullptr for ok and never passes "ok".
void closeBy(QDialog &dialog, QPushButton *ok, QPushButton *cancel, const QString &how)
{
    if (how == QLatin1String("ok"))
        ok->click();
    else if (how == QLatin1String("cancel"))
        cancel->click();
    else
        dialog.close();   // the window's close box
}

using Ticks = ExtensionMap::Ticks;

// Ticks is value-initialized, so every address not listed stays false; the tests only pass
// addresses from 0 to 31.
Ticks ticksOf(const QList<int> &addresses)
{
    Ticks ticks{};
    for (int a : addresses)
        ticks[a] = true;
    return ticks;
}

// Reads the boxes in address order, so the result is ascending and can be compared through
// listed() with lists built by range().
QList<int> tickedIn(const frmXMAP &editor)
{
    QList<int> ticked;
    for (int n = 0; n < ExtensionMap::AddressCount; ++n)
        if (editor.Check1[n]->isChecked())
            ticked << n;
    return ticked;
}

// Inclusive at both ends: range(0, 15) has sixteen entries, and a from greater than to gives an
// empty list.
QList<int> range(int from, int to)
{
    QList<int> r;
    for (int n = from; n <= to; ++n)
        r << n;
    return r;
}

} // namespace

// Each case builds its own rig and window and drives the dialog from a callback registered with
// whenShown; the box is then clicked, and the results are checked once the dialog has closed.
class TestOptionDialogs : public QObject
{
    Q_OBJECT
private slots:
    // ---- diagnostic link ----
    void diagnosticLink_data()
    {
        // Each row gives the box text the dialog parses, the options it must preselect, optional
        // clicks, the way it is closed, and the exact lines the radio must receive, where an empty
        // string is the closing bare CR.
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<int>("shownOn");      // OnOption index selected at load
        QTest::addColumn<int>("shownRate");    // BaudRate index selected at load, -1: none
        QTest::addColumn<int>("chooseOn");     // -1: left as shown
        QTest::addColumn<int>("chooseRate");
        QTest::addColumn<QString>("close");
        QTest::addColumn<QStringList>("sent");

        // The rows show OnOption 0 is on and 1 is off, and BaudRate index 4 is 19200; with OK the
        // dialog sends the on/off line, then the rate line, then the bare CR.
        QTest::newRow("link on at 19200 is shown and sent back unchanged")
            << "DLINK 19200 (ON)" << 0 << 4 << -1 << -1 << "ok" << QStringList{"dlink on", "dlink 19200", ""};
        // When the text holds no rate, no BaudRate button is checked (-1) and OK sends no rate
        // line, only the off command and the CR.
        QTest::newRow("neither ON nor a rate: disabled, no rate, only the off command")
            << "n/a" << 1 << -1 << -1 << -1 << "ok" << QStringList{"dlink off", ""};
        // The ON match is case-sensitive: "(on)" preselects off, so OK turns the link off while
        // keeping 9600, index 3.
        QTest::newRow("on in lower case does not count as ON")
            << "DLINK 9600 (on)" << 1 << 3 << -1 << -1 << "ok" << QStringList{"dlink off", "dlink 9600", ""};
        QTest::newRow("switched on at 115200")
            << "DLINK 19200 (OFF)" << 1 << 4 << 0 << 7 << "ok" << QStringList{"dlink on", "dlink 115200", ""};
        // With two rates in the text, the one preselected is the first in the dialog's own list,
        // 1200 at index 0, even though 38400 comes first in the text.
        QTest::newRow("the first rate in the list order wins")
            << "DLINK 38400 1200 (OFF)" << 1 << 0 << -1 << -1 << "ok" << QStringList{"dlink off", "dlink 1200", ""};
        // Cancel sends only the bare CR, even after the user has changed both options to off and
        // 1200.
        QTest::newRow("cancel sends one CR") << "DLINK 19200 (ON)" << 0 << 4 << 1 << 0 << "cancel" << QStringList{""};
        QTest::newRow("close box sends one CR") << "DLINK 19200 (ON)" << 0 << 4 << -1 << -1 << "closebox"
                                                << QStringList{""};
    }

    void diagnosticLink()
    {
        QFETCH(QString, boxText);
        QFETCH(int, shownOn);
        QFETCH(int, shownRate);
        QFETCH(int, chooseOn);
        QFETCH(int, chooseRate);
        QFETCH(QString, close);
        QFETCH(QStringList, sent);
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        // The dialog takes its starting state from this box text, so each row's text is set before
        // the click.
        w.Pages.box(QStringLiteral("DLINK"))->setText(boxText);

        int seenOn = -1, seenRate = -1;
        // The preselection is recorded before any click changes it; the returned hook is held in
        // watch for the length of the test.
        const auto watch = whenShown<frmDLINKOptions>([&](frmDLINKOptions &d) {
            // -1 means neither On nor Off is checked, which no row expects.
            seenOn = d.OnOption[0]->isChecked() ? 0 : d.OnOption[1]->isChecked() ? 1 : -1;
            // Keeps the highest checked index, or -1 when no rate is checked.
            for (int i = 0; i < frmDLINKOptions::RateCount; ++i)
                if (d.BaudRate[i]->isChecked())
                    seenRate = i;
            if (chooseOn >= 0)
                d.OnOption[chooseOn]->click();
            if (chooseRate >= 0)
                d.BaudRate[chooseRate]->click();
            closeBy(d, d.OKButton, d.CancelButton, close);
        });
        clickBox(w, QStringLiteral("DLINK"));

        QCOMPARE(seenOn, shownOn);
        QCOMPARE(seenRate, shownRate);
        verifyWire(rig, sent);
        // Every way of closing, Cancel and the close box included, asks for a read-out of the
        // settings.
        QVERIFY(shared().RefreshRequested);
    }

    // Checks the settings the simulated radio ends up holding rather than the bytes: on, with
    // index 3, leaves dlinkOn set and the rate stored as "9600".
    void diagnosticLinkReachesTheRadio()
    {
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        w.Pages.box(QStringLiteral("DLINK"))->setText(QStringLiteral("DLINK 19200 (OFF)"));
        const auto watch = whenShown<frmDLINKOptions>([](frmDLINKOptions &d) {
            d.OnOption[0]->click();
            d.BaudRate[3]->click();
            d.OKButton->click();
        });
        clickBox(w, QStringLiteral("DLINK"));
        QVERIFY(rig.settle());
        QVERIFY(rig.radio().config().dlinkOn);
        QCOMPARE(rig.radio().config().dlink, QStringLiteral("9600"));
    }

    // ---- diagnostic type ----
    void diagnosticType_data()
    {
        // The DTYPE dialog has no OK button: Node and Root each send their command and close it,
        // so closeBy is given nullptr for OK and is reached only for cancel and the close box.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("radioHolds");

        QTest::newRow("node") << "node" << QStringList{"dtype node", ""} << "NODE";
        QTest::newRow("root") << "root" << QStringList{"dtype root", ""} << "ROOT";
        // The radio still holds NODE after a cancel because only a bare CR was sent.
        QTest::newRow("cancel sends one CR") << "cancel" << QStringList{""} << "NODE";
        QTest::newRow("close box sends one CR") << "closebox" << QStringList{""} << "NODE";
    }

    void diagnosticType()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, sent);
        QFETCH(QString, radioHolds);
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        const auto watch = whenShown<frmDTYPEOptions>([&](frmDTYPEOptions &d) {
            if (button == QLatin1String("node"))
                d.NodeButton->click();
            else if (button == QLatin1String("root"))
                d.RootButton->click();
            else
                closeBy(d, nullptr, d.CancelButton, button);
        });
        clickBox(w, QStringLiteral("DTYPE"));

        verifyWire(rig, sent);
        QCOMPARE(rig.radio().config().dtype, radioHolds);
        QVERIFY(shared().RefreshRequested);
    }

    // ---- software RTU ----
    void softwareRtu_data()
    {
        // shownId is the id the dialog cuts from the box text; typedId, when not null, replaces it
        // before closing; refused says whether exactly one error box must appear.
        QTest::addColumn<QString>("boxText");
        QTest::addColumn<int>("shownOn");
        QTest::addColumn<QString>("shownId");
        QTest::addColumn<QString>("typedId");   // null: the id is left as shown
        QTest::addColumn<QString>("close");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<bool>("refused");

        // The id is taken from after "RTU " up to the next blank and at most two characters long:
        // "5 " gives "5" and "123" gives "12".
        QTest::newRow("one-digit id stops at its blank")
            << "RTU 5 (OFF)" << 1 << "5" << QString() << "ok" << QStringList{"rtu off", "rtu 5", ""} << false;
        QTest::newRow("two-digit id") << "RTU 12 (ON)" << 0 << "12" << QString() << "ok"
                                      << QStringList{"rtu on", "rtu 12", ""} << false;
        QTest::newRow("three-digit id is cut to two") << "RTU 123 (ON)" << 0 << "12" << QString() << "cancel"
                                                      << QStringList{""} << false;
        QTest::newRow("on in lower case does not count as ON") << "RTU 7 (on)" << 1 << "7" << QString() << "cancel"
                                                               << QStringList{""} << false;
        // Validation happens after the on/off line has gone out, so a refused id still leaves "rtu
        // on" and the closing CR on the wire, just no id line.
        QTest::newRow("81 is refused after the on/off command")
            << "RTU 5 (ON)" << 0 << "5" << "81" << "ok" << QStringList{"rtu on", ""} << true;
        QTest::newRow("0 is accepted") << "RTU 5 (ON)" << 0 << "5" << "0" << "ok"
                                       << QStringList{"rtu on", "rtu 0", ""} << false;
        QTest::newRow("80 is accepted") << "RTU 5 (ON)" << 0 << "5" << "80" << "ok"
                                        << QStringList{"rtu on", "rtu 80", ""} << false;
        // A valid id goes out exactly as typed, not reformatted: "07" stays "07".
        QTest::newRow("07 is sent as typed") << "RTU 5 (ON)" << 0 << "5" << "07" << "ok"
                                             << QStringList{"rtu on", "rtu 07", ""} << false;
        // The range check uses the id rounded to a whole number while the line keeps the typed
        // text: 80.4 rounds to 80 and passes, 80.5 rounds half to even, to 80, and passes, and
        // 80.6 rounds to 81 and is refused.
        QTest::newRow("80.4 rounds into range and is sent as typed")
            << "RTU 5 (ON)" << 0 << "5" << "80.4" << "ok" << QStringList{"rtu on", "rtu 80.4", ""} << false;
        QTest::newRow("80.5 rounds to the even 80") << "RTU 5 (ON)" << 0 << "5" << "80.5" << "ok"
                                                    << QStringList{"rtu on", "rtu 80.5", ""} << false;
        QTest::newRow("80.6 rounds to 81 and is refused") << "RTU 5 (ON)" << 0 << "5" << "80.6" << "ok"
                                                          << QStringList{"rtu on", ""} << true;
        QTest::newRow("-1 is refused") << "RTU 5 (ON)" << 0 << "5" << "-1" << "ok" << QStringList{"rtu on", ""}
                                       << true;
        // This row relies on "" arriving in the typedId column as an empty text that is not null,
        // so the field is cleared instead of left showing "5".
        QTest::newRow("empty id is not a number") << "RTU 5 (ON)" << 0 << "5" << "" << "ok"
                                                  << QStringList{"rtu on", ""} << true;
        QTest::newRow("letters are not a number") << "RTU 5 (ON)" << 0 << "5" << "five" << "ok"
                                                  << QStringList{"rtu on", ""} << true;
        // A number too large to convert is refused with the same message as one out of range.
        QTest::newRow("too many digits for a number are refused") << "RTU 5 (ON)" << 0 << "5" << "99999999999"
                                                                  << "ok" << QStringList{"rtu on", ""} << true;
        // An id holding a CR is refused whole, so the text after the CR never reaches the radio as
        // a command of its own.
        QTest::newRow("a line end in the id is refused, not sent as a second command")
            << "RTU 5 (ON)" << 0 << "5" << "5\rmode R" << "ok" << QStringList{"rtu on", ""} << true;
        // Cancel drops the typed id: "9" is never sent.
        QTest::newRow("cancel sends one CR") << "RTU 5 (ON)" << 0 << "5" << "9" << "cancel" << QStringList{""}
                                             << false;
        QTest::newRow("close box sends one CR") << "RTU 5 (ON)" << 0 << "5" << QString() << "closebox"
                                                << QStringList{""} << false;
    }

    void softwareRtu()
    {
        QFETCH(QString, boxText);
        QFETCH(int, shownOn);
        QFETCH(QString, shownId);
        QFETCH(QString, typedId);
        QFETCH(QString, close);
        QFETCH(QStringList, sent);
        QFETCH(bool, refused);
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        w.Pages.box(QStringLiteral("SoftRTU"))->setText(boxText);

        int seenOn = -1;
        QString seenId;
        const auto watch = whenShown<frmRTUOptions>([&](frmRTUOptions &d) {
            seenOn = d.OnOption[0]->isChecked() ? 0 : d.OnOption[1]->isChecked() ? 1 : -1;
            seenId = d.RTUID->text();
            // A null typedId leaves the field as loaded, while any other text, the empty one
            // included, replaces it.
            if (!typedId.isNull())
                d.RTUID->setText(typedId);
            closeBy(d, d.OKButton, d.CancelButton, close);
        });
        clickBox(w, QStringLiteral("SoftRTU"));

        QCOMPARE(seenOn, shownOn);
        QCOMPARE(seenId, shownId);
        verifyWire(rig, sent);
        const QList<ScriptedDialogs::Shown> messages = rig.dialogs().messages();
        // A refusal shows exactly one box, an information box titled Error with only an OK button;
        // an accepted id or a cancel shows none.
        QCOMPARE(messages.size(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(messages[0].text, QStringLiteral("The RTU ID must be a number between 0 and 80, inclusive."));
            QCOMPARE(messages[0].title, QStringLiteral("Error"));
            QCOMPARE(messages[0].icon, int(Msg::Information));
            QCOMPARE(messages[0].buttons, int(Msg::OKOnly));
        }
        // The refused rows also leave RefreshRequested set.
        QVERIFY(shared().RefreshRequested);
    }

    // ---- a closed port ----
    void closedPortSendsNothing_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("diagnostic link") << "DLINK";
        QTest::newRow("diagnostic type") << "DTYPE";
        QTest::newRow("software RTU") << "SoftRTU";
    }

    // Each dialog still opens with the port closed, but closing it with its sending button writes
    // nothing, not even the closing CR, and raises no message box.
    void closedPortSendsNothing()
    {
        QFETCH(QString, box);
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        // Both texts parse to a full setting, so OK would have something to send if the port were
        // open.
        w.Pages.box(QStringLiteral("DLINK"))->setText(QStringLiteral("DLINK 19200 (ON)"));
        w.Pages.box(QStringLiteral("SoftRTU"))->setText(QStringLiteral("RTU 5 (ON)"));
        w.MSComm1->setPortOpen(false);

        bool shown = false;
        // Declared outside the branches so whichever hook is installed stays alive through the
        // click; the shown flag proves the dialog opened, so an empty wire is not a dialog that
        // never appeared.
        std::unique_ptr<QObject> watch;
        if (box == QLatin1String("DLINK"))
            watch = whenShown<frmDLINKOptions>([](frmDLINKOptions &d) { d.OKButton->click(); }, &shown);
        else if (box == QLatin1String("DTYPE"))
            watch = whenShown<frmDTYPEOptions>([](frmDTYPEOptions &d) { d.RootButton->click(); }, &shown);
        else
            watch = whenShown<frmRTUOptions>([](frmRTUOptions &d) { d.OKButton->click(); }, &shown);
        clickBox(w, box);

        QVERIFY(shown);
        verifyWire(rig, {});
        QVERIFY(rig.dialogs().messages().isEmpty());
    }

    // ---- extension map ----
    void extensionMapForms_data()
    {
        QTest::addColumn<QList<int>>("addresses");
        QTest::addColumn<QString>("digits");
        // Address n is bit n of a 32-bit mask written as eight upper-case hex digits, most
        // significant first: address 0 gives 00000001, address 4 the second digit from the right,
        // 00000010, and address 31 gives 80000000.
        QTest::newRow("address 0 alone") << QList<int>{0} << "00000001";
        QTest::newRow("address 31 alone") << QList<int>{31} << "80000000";
        QTest::newRow("addresses 0 to 15") << range(0, 15) << "0000FFFF";
        QTest::newRow("address 4 is the second digit's lowest bit") << QList<int>{4} << "00000010";
        QTest::newRow("all 32") << range(0, 31) << "FFFFFFFF";
        QTest::newRow("none") << QList<int>{} << "00000000";
    }

    void extensionMapForms()
    {
        QFETCH(QList<int>, addresses);
        QFETCH(QString, digits);
        QCOMPARE(ExtensionMap::radioForm(ticksOf(addresses)), digits);
        // Starting from every address ticked, the lower-case form must give exactly the listed
        // addresses back, so a full eight-digit form replaces every tick and lower-case digits are
        // read like upper-case ones.
        QCOMPARE(ExtensionMap::applyRadioForm(digits.toLower(), ticksOf(range(0, 31))), ticksOf(addresses));
    }

    void extensionMapCut_data()
    {
        QTest::addColumn<QString>("RxBuffer");
        QTest::addColumn<QString>("map");
        // The map is the text after "XMAP " on the line that follows the "xmap" echo, and it is
        // returned only when a prompt follows; every failing row gives an empty text.
        QTest::newRow("echo, label, digits, prompt") << "xmap\r\nXMAP 0000ffff\r\n>" << "0000ffff";
        // The search starts at the echo, so a prompt and other text before it are passed over.
        QTest::newRow("a late reply before the echo is passed over") << "\r\n>junk xmap\r\nXMAP 00000001\r\n>"
                                                                     << "00000001";
        QTest::newRow("no prompt") << "xmap\r\nXMAP 00000001\r\n" << "";
        QTest::newRow("no echo") << "\r\nmap 00000001\r\n>" << "";
        QTest::newRow("nothing") << "" << "";
        QTest::newRow("prompt right after the echo") << "xmap\r\n>" << "";
    }

    void extensionMapCut()
    {
        QFETCH(QString, RxBuffer);
        QFETCH(QString, map);
        QCOMPARE(ExtensionMap::cutFromReply(RxBuffer), map);
    }

    void extensionMapEditorLoads_data()
    {
        QTest::addColumn<QString>("radioMap");
        // Check All and then Current must restore the ticks from the map as read, not leave every
        // box ticked.
        QTest::addColumn<bool>("checkAllFirst");   // tick every box, then press Current
        QTest::addColumn<QList<int>>("ticked");

        QTest::newRow("00000001 ticks only 0") << "00000001" << false << QList<int>{0};
        QTest::newRow("80000000 ticks only 31") << "80000000" << false << QList<int>{31};
        QTest::newRow("0000FFFF ticks 0 to 15") << "0000FFFF" << false << range(0, 15);
        QTest::newRow("lower-case digits load the same boxes") << "0000ffff" << false << range(0, 15);
        QTest::newRow("Current goes back to the map as read") << "00000001" << true << QList<int>{0};
        // A six-digit map fills the positions from the left, so its last digit F covers addresses
        // 8 to 11 and addresses 0 to 7, which no digit reaches, keep the ticks Check All gave
        // them.
        QTest::newRow("six digits reach down to address 8 only")
            << "00000F" << true << (range(0, 7) + range(8, 11));
    }

    void extensionMapEditorLoads()
    {
        QFETCH(QString, radioMap);
        QFETCH(bool, checkAllFirst);
        QFETCH(QList<int>, ticked);
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        // Set on the simulated radio before the click so the editor's opening "xmap" query reads
        // it.
        rig.radio().config().xmap = radioMap;

        QList<int> seen;
        const auto watch = whenShown<frmXMAP>([&](frmXMAP &editor) {
            if (checkAllFirst) {
                editor.CheckAllButton->click();
                editor.CurrentButton->click();
            }
            seen = tickedIn(editor);
            editor.CloseButton->click();
        });
        clickBox(w, QStringLiteral("XMAP"));

        QCOMPARE(listed(seen), listed(ticked));
        // CurrentXmap keeps the map exactly as the radio gave it, lower case included.
        QCOMPARE(shared().CurrentXmap, radioMap);
        // Close sends nothing: the radio heard the read only.
        verifyWire(rig, {"xmap"});
        // Closing without Program leaves RefreshRequested clear, unlike every option dialog above.
        QVERIFY(!shared().RefreshRequested);
        QVERIFY(rig.dialogs().messages().isEmpty());
        // After the editor closes, the box shows a fixed prompt rather than the map.
        QCOMPARE(w.Pages.box(QStringLiteral("XMAP"))->text(), QStringLiteral("Click to view/change"));
    }

    void extensionMapEditorPrograms_data()
    {
        QTest::addColumn<QString>("radioMap");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("sent");

        // Program sends "xmap " and eight upper-case hex digits, and the radio then holds exactly
        // what follows that five-character prefix, as sent.mid(5) takes it.
        QTest::newRow("Check All sends eight F") << "00000001" << "checkall" << "xmap FFFFFFFF";
        QTest::newRow("Uncheck All sends eight 0") << "00000001" << "uncheckall" << "xmap 00000000";
        QTest::newRow("address 31 ticked as well") << "00000001" << "tick31" << "xmap 80000001";
        // Program without a change still writes the map, in capitals.
        QTest::newRow("the map as read goes back in capitals") << "0000ffff" << "none" << "xmap 0000FFFF";
    }

    void extensionMapEditorPrograms()
    {
        QFETCH(QString, radioMap);
        QFETCH(QString, action);
        QFETCH(QString, sent);
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);
        rig.radio().config().xmap = radioMap;

        const auto watch = whenShown<frmXMAP>([&](frmXMAP &editor) {
            if (action == QLatin1String("checkall"))
                editor.CheckAllButton->click();
            else if (action == QLatin1String("uncheckall"))
                editor.UnCheckAllButton->click();
            else if (action == QLatin1String("tick31"))
                editor.Check1[31]->click();
            editor.ProgramButton->click();
        });
        clickBox(w, QStringLiteral("XMAP"));

        verifyWire(rig, {"xmap", sent});
        QCOMPARE(rig.radio().config().xmap, sent.mid(5));
        QVERIFY(shared().RefreshRequested);
    }

    void extensionMapWithoutReply()
    {
        FakeRadio::Config config = writableRadio();
        // With no reply to "xmap", the editor opens with nothing ticked, CurrentXmap stays empty
        // and one Warning box is shown.
        config.hangsAt = QStringLiteral("xmap");
        RIG(rig, config);
        frmCorvista &w = connectQuietly(rig);

        // Starts as {-1}, so an empty result proves the callback ran and found nothing ticked.
        QList<int> seen{-1};
        const auto watch = whenShown<frmXMAP>([&](frmXMAP &editor) {
            seen = tickedIn(editor);
            editor.CloseButton->click();
        });
        clickBox(w, QStringLiteral("XMAP"));

        QVERIFY(shared().CurrentXmap.isEmpty());
        QCOMPARE(listed(seen), QString());
        const QList<ScriptedDialogs::Shown> messages = rig.dialogs().messages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QStringLiteral("Warning"));
        verifyWire(rig, {"xmap"});
    }

    void extensionMapWithPortClosed()
    {
        RIG(rig, writableRadio());
        frmCorvista &w = connectQuietly(rig);

        // Closed before the click: nothing is read and no editor opens.
        w.MSComm1->setPortOpen(false);
        bool shown = false;
        {
            // The braces end this hook before the second one is installed; shown stays false
            // because no editor opens on a closed port.
            const auto watch = whenShown<frmXMAP>([](frmXMAP &editor) { editor.CloseButton->click(); }, &shown);
            clickBox(w, QStringLiteral("XMAP"));
        }
        QVERIFY(!shown);
        verifyWire(rig, {});

        // Closed while the editor is open: Program Settings sends nothing and still closes it.
        w.MSComm1->setPortOpen(true);
        // Reopening, settling and clearing the log make sure the second half compares only its own
        // bytes.
        Clock::pumpFor(100);
        QVERIFY(rig.settle());
        rig.radio().clearLog();
        const auto watch = whenShown<frmXMAP>([&](frmXMAP &editor) {
            // The port closes after the editor has read the map, so the wire holds only the "xmap"
            // query even though Check All and Program were pressed.
            w.MSComm1->setPortOpen(false);
            editor.CheckAllButton->click();
            editor.ProgramButton->click();
        }, &shown);
        clickBox(w, QStringLiteral("XMAP"));
        QVERIFY(shown);
        verifyWire(rig, {"xmap"});
        QVERIFY(rig.dialogs().messages().isEmpty());
    }
};

QTEST_MAIN(TestOptionDialogs)
#include "tst_optiondialogs.moc"
