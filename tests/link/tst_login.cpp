// Logging in and out, the encryption code and the radio password, against the simulated radio
// on the in-memory line: the lines the radio receives (the secret always inside "deco" ...
// "eeco"), the terminal text, the messages shown, the toolbar's login state and the stored
// preference.
#include "app/frmCorvista.h"
#include "common/Module1.h"
#include "common/SharedState.h"
#include "link/TerminalPane.h"
#include "link/frmLogin.h"
#include "link/frmSetPass.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/SettingsStore.h"
#include "support/FullDisk.h"
#include "support/LatencyRows.h"
#include "support/QuietConnect.h"
#include "support/RadioRig.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>



namespace {

// The text put in the NetworkAddress box; the encryption-code tests expect it to be the probe line
// sent between deco and eeco.
const QString kNetworkAddress = QStringLiteral("ADDR 1000");

FakeRadio::Config radioLoggedIn(bool loggedIn)
{
    FakeRadio::Config c;
    c.loggedIn = loggedIn;
    return c;
}

// Connects and leaves the wire quiet: no read-out or keep-alive meets the exchange, the network
// address box shows what a read-out would, the radio's log and the dialogs are empty.
frmCorvista &connectForLogin(RadioRig &rig)
{
    frmCorvista &w = connectQuietly(rig);
    // Filled by hand because no read-out runs on the quiet connection, and the code menu's probe
    // is expected to send exactly this text.
    w.Pages.box(QStringLiteral("NetworkAddress"))->setText(kNetworkAddress);
    return w;
}

// The radio has received everything written so far, and the last line of it is the expected one
// (the "eeco" of a window's own bracket, not the one of a probe before it).
bool radioGot(RadioRig &rig, const QString &lastLine)
{
    // settle must succeed first, and an empty log fails rather than calling last() on an empty
    // list.
    return rig.settle() && !rig.radio().lines().isEmpty() && rig.radio().lines().last() == lastLine;
}

// How late the radio answers from here on, on the program's clock; ms -1: it stops answering.
void answerLate(RadioRig &rig, const FakeRadio::Latency &latency)
{
    // ms -1 turns into silentBursts -1, which the tests treat as a radio that never answers; any
    // other value becomes its latency.
    if (latency.ms < 0)
        rig.radio().config().silentBursts = -1;
    else
        rig.radio().setLatency(latency);
}

// The expected text for every row that sets giveUp, whatever message its data column held.
const QString kNoAnswer = QStringLiteral("The radio did not answer.\rCheck the connection to the radio and try again.");

template<typename Window>
Window *openWindow()
{
    // Returns the first visible top-level window of that type, or null; hidden instances are
    // passed over.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<Window *>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// The login window is modal: what the user does in it runs once it shows, inside its own loop; a
// window the action leaves open is closed then. The script lives as long as the test function that
// declares it.
struct LoginScript
{
    // The watcher from whenShown is owned here, so it lives exactly as long as the script; shown
    // is declared before watch, so it is already false when its address is handed over.
    explicit LoginScript(std::function<void(frmLogin &)> action)
        : watch(whenShown<frmLogin>(std::move(action), &shown))
    {
    }
    bool shown = false;
    std::unique_ptr<QObject> watch;
};

void type(frmLogin &login, const QString &text)
{
    login.txtPassword->setText(text);
}

QString stored(const QString &fallback = QStringLiteral("missing"))
{
    // The default "missing" lets a setting that was never written be told apart from a stored
    // "False".
    return GetSetting(Dialogs::applicationTitle(), QStringLiteral("Preferences"), QStringLiteral("PassEnabled"),
                      fallback);
}

bool loginEnabled(frmCorvista &w)
{
    return w.toolButtons["Login"]->isEnabled();
}

bool logoutEnabled(frmCorvista &w)
{
    return w.toolButtons["Logout"]->isEnabled();
}

// Opens the password window as a person does: by the time they have typed a password, the radio
// has heard the window's echo-off and its answer is in.
frmSetPass *openSetPass(RadioRig &rig, frmCorvista &w)
{
    w.mnuSetPass_Click();
    rig.settle();
    Clock::pumpFor(200);
    // Null when no password window is visible after the click.
    return openWindow<frmSetPass>();
}

} // namespace

// A modal login window is driven by a LoginScript declared before the click that opens it; each
// test connects quietly, so the radio's log and the dialogs start empty.
class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void radioPassword_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password logs in") << "1234" << true;
        QTest::newRow("wrong password asks again with the text selected") << "9999" << false;
        // The rig's radio password is 1234 (the unchanged value the set-password rows expect), so
        // abCD is refused: the letters are sent as typed and not case-folded.
        QTest::newRow("password is sent as typed, case and all") << "abCD" << false;
    }

    void radioPassword()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        RIG(rig, radioLoggedIn(false));
        frmCorvista &w = connectForLogin(rig);
        QString caption, info, selected;
        int maxLength = 0;
        bool noneVisible = true;
        bool stayedOpen = false;
        // The script runs inside the modal loop that the toolbar click starts, so everything it
        // records is read only after that click returns.
        LoginScript script([&](frmLogin &login) {
            caption = login.windowTitle();
            info = login.InfoLabel->text();
            maxLength = login.txtPassword->maxLength();
            noneVisible = login.NoneButton->isVisible();
            type(login, typed);
            login.cmdOK->click();
            // Read right after OK: the window is still visible only when the password was refused.
            stayedOpen = login.isVisible();
            selected = login.txtPassword->selectedText();
            if (stayedOpen)
                login.cmdCancel->click();
        });

        w.tbrToolBar_ButtonClick(QStringLiteral("Login"));

        QCOMPARE(caption, QStringLiteral("Enter Password:"));
        QCOMPARE(info, QStringLiteral("Please enter a radio password:"));
        QCOMPARE(maxLength, 4);
        QVERIFY(!noneVisible);
        QVERIFY(radioGot(rig, QStringLiteral("eeco")));
        // The first two lines are echo off, then the password line exactly as typed.
        COMPARE_TEXTS(rig.radio().lines().mid(0, 2), (QStringList{"deco", "pass " + typed}));
        QVERIFY(rig.radio().echoOn());
        QCOMPARE(stayedOpen, !accepted);
        QCOMPARE(rig.radio().config().loggedIn, accepted);
        QCOMPARE(!loginEnabled(w), accepted);
        QCOMPARE(logoutEnabled(w), accepted);
        if (accepted) {
            QVERIFY(rig.dialogs().messages().isEmpty());
            // After an accepted password a blank line goes out before eeco.
            COMPARE_TEXTS(rig.radio().lines(), (QStringList{"deco", "pass " + typed, "", "eeco"}));
            QVERIFY(w.txtTerm->text().startsWith(QStringLiteral("*** PASSWORD ACCEPTED ***")));
        } else {
            COMPARE_TEXTS(rig.dialogs().messageTexts(), (QStringList{"Invalid Password, try again!"}));
            QCOMPARE(rig.dialogs().messages()[0].title, QStringLiteral("Login"));
            QCOMPARE(selected, typed);
            // The secret never came back: the echo was off.
            QVERIFY(!w.txtTerm->text().contains(typed));
        }
    }

    void silentRadioRefusesThePasswordAfterThreeSeconds()
    {
        RIG(rig, radioLoggedIn(false));
        frmCorvista &w = connectForLogin(rig);
        double waited = 0;
        QString selected;
        LoginScript script([&](frmLogin &login) {
            type(login, QStringLiteral("1234"));
            // silentBursts -1 just before OK keeps the radio from answering the password; it is
            // set back to 0 before Cancel, so the closing eeco is heard.
            rig.radio().config().silentBursts = -1;
            const double t0 = Clock::nowSeconds();
            login.cmdOK->click();
            waited = Clock::nowSeconds() - t0;
            selected = login.txtPassword->selectedText();
            rig.radio().config().silentBursts = 0;
            login.cmdCancel->click();
        });
        w.mnuAccessCode_Click();
        // Three seconds of the program's clock, give or take the rounding of its seconds.
        QVERIFY2(qAbs(waited - 3.0) < 1e-3, qPrintable(QString::number(waited, 'f', 6)));
        COMPARE_TEXTS(rig.dialogs().messageTexts(), (QStringList{"Invalid Password, try again!"}));
        QCOMPARE(selected, QStringLiteral("1234"));
        QVERIFY(loginEnabled(w));
        QVERIFY(radioGot(rig, QStringLiteral("eeco")));
    }

    void encryptionCode_data()
    {
        QTest::addColumn<QString>("typed");       // empty: "Use None"
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("codeAfter");
        QTest::addColumn<int>("lateMs");            // every answer this late
        QTest::addColumn<bool>("loggedOutMeanwhile"); // the radio forgets the login once the window shows
        QTest::newRow("code in range accepted") << "7" << "code 7" << true << "7" << 0 << false;
        // 300 is above the 1-255 range the window states, so the radio refuses it and the code
        // stays NONE.
        QTest::newRow("code above 255 refused") << "300" << "code 300" << false << "NONE" << 0 << false;
        QTest::newRow("code that is no number refused") << "ab" << "code ab" << false << "NONE" << 0 << false;
        QTest::newRow("Use None sends code none") << "" << "code none" << true << "NONE" << 0 << false;
        QTest::newRow("code in range accepted 700 ms late") << "7" << "code 7" << true << "7" << 700 << false;
        QTest::newRow("Use None accepted 1500 ms late") << "" << "code none" << true << "NONE" << 1500 << false;
        // These rows start the radio at code 42 and log it out once the window shows, so a refused
        // "code none" leaves 42; the report must say refused even when every answer is 700 ms
        // late.
        for (const int late : {0, 700})
            QTest::addRow("Use None refused %d ms late is not reported accepted", late)
                << "" << "code none" << false << "42" << late << true;
    }

    void encryptionCode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(bool, accepted);
        QFETCH(QString, codeAfter);
        QFETCH(int, lateMs);
        QFETCH(bool, loggedOutMeanwhile);
        FakeRadio::Config config = radioLoggedIn(true);
        // Use None rows start at 42, so "code none" makes a visible change to NONE; typed rows
        // start at NONE.
        config.encryptionCode = typed.isEmpty() ? QStringLiteral("42") : QStringLiteral("NONE");
        RIG(rig, config);
        frmCorvista &w = connectForLogin(rig);
        // The toolbar is put into the logged-in state to match the radio's config.
        w.showLoggedIn(true);
        // Applied after connecting, so only the answers from here on are late.
        answerLate(rig, FakeRadio::Latency{lateMs});
        QString caption, label, info;
        int maxLength = 0;
        bool noneVisible = false;
        bool stayedOpen = false;
        LoginScript script([&](frmLogin &login) {
            caption = login.windowTitle();
            label = login.Label->text();
            info = login.InfoLabel->text();
            maxLength = login.txtPassword->maxLength();
            noneVisible = login.NoneButton->isVisible();
            // The probe has already passed by the time the window shows (a refused probe never
            // opens it), so this makes the radio, not the probe, refuse the code.
            if (loggedOutMeanwhile)
                rig.radio().config().loggedIn = false;
            if (typed.isEmpty()) {
                login.NoneButton->click();
            } else {
                type(login, typed);
                login.cmdOK->click();
            }
            stayedOpen = login.isVisible();
            if (stayedOpen)
                login.cmdCancel->click();
        });

        w.mnuEncryptCode_Click();

        QCOMPARE(caption, QStringLiteral("Enter Encryption Code:"));
        QCOMPARE(label, QStringLiteral("&Code:"));
        QCOMPARE(info, QStringLiteral("Please enter an encryption code (1-255), or click 'None' not to use an "
                                      "encryption code:"));
        QCOMPARE(maxLength, 3);
        QVERIFY(noneVisible);
        QVERIFY(radioGot(rig, QStringLiteral("eeco")));
        // The write-access probe, then the code inside its own bracket.
        COMPARE_TEXTS(rig.radio().lines().mid(0, 5), (QStringList{"deco", kNetworkAddress, "eeco", "deco", sent}));
        QCOMPARE(rig.radio().config().encryptionCode, codeAfter);
        QVERIFY(rig.radio().echoOn());
        QCOMPARE(stayedOpen, !accepted);
        if (accepted) {
            // On acceptance a blank line and eeco follow the code line.
            COMPARE_TEXTS(rig.radio().lines().mid(5), (QStringList{"", "eeco"}));
            QVERIFY(w.txtTerm->text().startsWith(QStringLiteral("*** ENCRYPTION CODE ACCEPTED ***")));
            QVERIFY(rig.dialogs().messages().isEmpty());
        } else {
            COMPARE_TEXTS(rig.dialogs().messageTexts(), QStringList{"Invalid Encryption Code."});
            QCOMPARE(rig.dialogs().messages()[0].title, QStringLiteral("Login"));
        }
        // A code changes nothing about the login.
        QVERIFY(logoutEnabled(w));
        QVERIFY(!loginEnabled(w));
    }

    void lineEndInALoginAnswerSendsNothing_data()
    {
        QTest::addColumn<bool>("code");
        QTest::addColumn<QString>("typed");
        QTest::newRow("password with a CR") << false << "12\r3";
        QTest::newRow("password with a line feed") << false << "1\n34";
        QTest::newRow("encryption code with a CR") << true << "7\r8";
    }

    void lineEndInALoginAnswerSendsNothing()
    {
        QFETCH(bool, code);
        QFETCH(QString, typed);
        // Only the code row starts logged in, because the code menu probes write access before it
        // opens the window; the password row starts logged out.
        RIG(rig, radioLoggedIn(code));
        frmCorvista &w = connectForLogin(rig);
        w.showLoggedIn(code);
        bool stayedOpen = false;
        LoginScript script([&](frmLogin &login) {
            type(login, typed);
            login.cmdOK->click();
            stayedOpen = login.isVisible();
            if (stayedOpen)
                login.cmdCancel->click();
        });

        if (code)
            w.mnuEncryptCode_Click();
        else
            w.tbrToolBar_ButtonClick(QStringLiteral("Login"));

        QVERIFY(radioGot(rig, QStringLiteral("eeco")));
        QVERIFY(stayedOpen);
        // The window stays open for another try, and the only box shown is the control-character
        // message.
        COMPARE_TEXTS(rig.dialogs().messageTexts(), QStringList{ControlCharacterMessage()});
        QCOMPARE(rig.dialogs().messages()[0].title, QStringLiteral("Error!"));
        QVERIFY(rig.settle());
        // No line starting with pass or code reached the radio at all, not even the part before
        // the line end.
        for (const QString &line : rig.radio().lines())
            QVERIFY2(!line.startsWith(QLatin1String("pass")) && !line.startsWith(QLatin1String("code")),
                     qPrintable(line));
        QCOMPARE(rig.radio().config().encryptionCode, QStringLiteral("NONE"));
        QVERIFY(rig.radio().echoOn());
    }

    void codeMenuWhenNotLoggedInShowsTheErrorOnly_data()
    {
        QTest::addColumn<QString>("message");
        LatencyRows::addColumns();   // latency ms -1: the radio does not answer
        // The helper makes one row per latency, each named and begun by this lambda, which appends
        // the refusal text; the helper adds the latency and giveUp columns.
        LatencyRows::add(
            [](const QString &name) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("the probe refused, ") + name))
                       << QStringLiteral("Error! You are not currently logged in, and therefore will not be able to "
                                         "enter in an encryption code.");
            },
            kNetworkAddress, 18);
        // For the unanswered probe the message is the no-answer text, which the test also forces
        // on any row the helper marks giveUp.
        QTest::newRow("the probe not answered") << kNoAnswer << FakeRadio::Latency{-1} << true;
    }

    void codeMenuWhenNotLoggedInShowsTheErrorOnly()
    {
        QFETCH(QString, message);
        QFETCH(FakeRadio::Latency, latency);
        QFETCH(bool, giveUp);
        if (giveUp)
            message = kNoAnswer;
        RIG(rig, radioLoggedIn(false));
        frmCorvista &w = connectForLogin(rig);
        // Pre-filled, so the emptiness check after the click shows that the operation cleared the
        // terminal.
        w.txtTerm->setText(QStringLiteral("earlier text"));
        // The script would cancel, but the window must not open at all: shown is checked false
        // below.
        LoginScript script([](frmLogin &login) { login.cmdCancel->click(); });
        answerLate(rig, latency);

        w.mnuEncryptCode_Click();
        // What the operation left in the terminal, before the radio's answer to the last command
        // (still on its way) can come in.
        QVERIFY2(w.txtTerm->text().isEmpty(), qPrintable(w.txtTerm->text()));

        QVERIFY(radioGot(rig, QStringLiteral("eeco")));
        // Only the probe's own bracket; no code line is sent.
        COMPARE_TEXTS(rig.radio().lines(), (QStringList{"deco", kNetworkAddress, "eeco"}));
        QVERIFY(!script.shown);
        const auto boxes = rig.dialogs().messages();
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].text, message);
        QCOMPARE(boxes[0].title, QStringLiteral("Error!"));
        QCOMPARE(boxes[0].icon, int(Msg::Critical));
        // A silent radio answers nothing, so its echo state is checked only when it answers.
        if (latency.ms >= 0)
            QVERIFY(rig.radio().echoOn());
    }

    void everyWayOutOfTheLoginWindowTurnsTheEchoOn_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Esc key") << "esc";
        QTest::newRow("close box") << "close";
        QTest::newRow("accepted password") << "ok";
    }

    void everyWayOutOfTheLoginWindowTurnsTheEchoOn()
    {
        QFETCH(QString, way);
        RIG(rig, radioLoggedIn(false));
        frmCorvista &w = connectForLogin(rig);
        bool closed = false;
        LoginScript script([&](frmLogin &login) {
            if (way == QLatin1String("cancel")) {
                login.cmdCancel->click();
            } else if (way == QLatin1String("esc")) {
                QTest::keyClick(&login, Qt::Key_Escape);
            } else if (way == QLatin1String("close")) {
                login.close();
            } else {
                type(login, QStringLiteral("1234"));
                login.cmdOK->click();
            }
            closed = !login.isVisible();
        });
        w.mnuAccessCode_Click();
        QVERIFY(closed);
        QVERIFY(radioGot(rig, QStringLiteral("eeco")));
        // Exactly one eeco whichever way the window closes, so no way out sends it twice.
        QCOMPARE(rig.radio().lines().count(QStringLiteral("eeco")), 1);
        QCOMPARE(rig.radio().lines().first(), QStringLiteral("deco"));
        QVERIFY(rig.radio().echoOn());
    }

    void loginWindowButtonsDoNothingWithThePortClosed()
    {
        RIG(rig, radioLoggedIn(false));
        // The window is opened without connecting, so the port stays closed.
        frmCorvista &w = rig.openWindow();
        // Set by hand because the login window is built directly, not through a menu.
        shared().LoginMode = QStringLiteral("pass");
        frmLogin login(w);
        login.show();
        type(login, QStringLiteral("1234"));
        for (QPushButton *b : {login.cmdOK, login.cmdCancel, login.NoneButton})
            b->click();
        // Escape leaves it open with the port closed as well; only close() shuts it.
        QTest::keyClick(&login, Qt::Key_Escape);
        QVERIFY(login.isVisible());
        QVERIFY(rig.dialogs().messages().isEmpty());
        login.close();
        QVERIFY(!login.isVisible());
        // The pump and settle give any write the chance to land, so an empty received log means
        // nothing was sent.
        Clock::pumpFor(50);
        QVERIFY(rig.settle());
        QVERIFY(rig.radio().received().isEmpty());
    }

    void menusWithThePortClosedAskToOpenItFirst_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::newRow("Enter Radio Password") << "pass";
        QTest::newRow("Enter Encryption Code") << "code";
    }

    void menusWithThePortClosedAskToOpenItFirst()
    {
        QFETCH(QString, menu);
        RIG(rig);
        frmCorvista &w = rig.openWindow();
        LoginScript script([](frmLogin &login) { login.close(); });
        if (menu == QLatin1String("pass"))
            w.mnuAccessCode_Click();
        else
            w.mnuEncryptCode_Click();
        const auto boxes = rig.dialogs().messages();
        QCOMPARE(boxes.size(), 1);
        // With the port closed, the menus show only this box and never open the login window.
        QCOMPARE(boxes[0].text, QStringLiteral("Please Toggle COMM Port open first."));
        QCOMPARE(boxes[0].title, QStringLiteral("User Help"));
        QVERIFY(!script.shown);
    }

    void logoutSendsPassNoneAndShowsLoggedOut()
    {
        RIG(rig, radioLoggedIn(true));
        frmCorvista &w = connectForLogin(rig);
        w.showLoggedIn(true);
        w.tbrToolBar_ButtonClick(QStringLiteral("Logout"));
        // PASS NONE goes out with no deco/eeco bracket and is the only line the radio gets.
        QVERIFY(radioGot(rig, QStringLiteral("PASS NONE")));
        COMPARE_TEXTS(rig.radio().lines(), QStringList{"PASS NONE"});
        QVERIFY(!rig.radio().config().loggedIn);
        QVERIFY(w.txtTerm->text().startsWith(QStringLiteral("*** LOGGED OUT ***")));
        QVERIFY(loginEnabled(w));
        QVERIFY(!logoutEnabled(w));
    }

    void menuItemsRunTheirHandlers()
    {
        RIG(rig, radioLoggedIn(true));
        frmCorvista &w = connectForLogin(rig);
        LoginScript script([](frmLogin &login) { login.cmdCancel->click(); });
        // trigger goes through the menu action, so the action's connection to the handler is
        // tested, not just the handler itself.
        w.mnuAccessCode->trigger();
        QVERIFY(script.shown);
        w.mnuSetPass->trigger();
        frmSetPass *setPass = openWindow<frmSetPass>();
        QVERIFY(setPass);
        setPass->CancelButton->click();
        QVERIFY(!openWindow<frmSetPass>());
    }

    void passwordWindowOpensOnTheStoredChoice_data()
    {
        QTest::addColumn<bool>("passEnabled");
        QTest::newRow("no password in use: boxes off") << false;
        QTest::newRow("password in use: boxes on") << true;
    }

    void passwordWindowOpensOnTheStoredChoice()
    {
        QFETCH(bool, passEnabled);
        RIG(rig, radioLoggedIn(true));
        frmCorvista &w = connectForLogin(rig);
        // Set before the menu click, so the window opens on this stored choice.
        shared().PassEnabledPref = passEnabled;
        frmSetPass *window = openSetPass(rig, w);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Radio Password Setup"));
        QCOMPARE(window->PassRadio[0]->isChecked(), passEnabled);
        QCOMPARE(window->PassRadio[1]->isChecked(), !passEnabled);
        QCOMPARE(window->Pass1->isEnabled(), passEnabled);
        QCOMPARE(window->Pass2->isEnabled(), passEnabled);
        QCOMPARE(window->Pass1->maxLength(), 4);
        // The window's deco has reached the radio while it is open.
        QVERIFY(radioGot(rig, QStringLiteral("deco")));
        // The main window stays usable: the password window is not modal.
        QVERIFY(!window->isModal());
        // Clicking the other radio button flips both boxes' enabled state.
        window->PassRadio[passEnabled ? 1 : 0]->click();
        QCOMPARE(window->Pass1->isEnabled(), !passEnabled);
        QCOMPARE(window->Pass2->isEnabled(), !passEnabled);
        // A second click on the menu does not open a second window or a second bracket.
        w.mnuSetPass_Click();
        window->CancelButton->click();
        QVERIFY(!openWindow<frmSetPass>());
        QVERIFY(radioGot(rig, QStringLiteral("eeco")));
        // A single deco and a single eeco, despite the second menu click.
        COMPARE_TEXTS(rig.radio().lines(), (QStringList{"deco", "eeco"}));
        // Cancel stores nothing.
        QCOMPARE(stored(), QStringLiteral("missing"));
    }

    void settingAPassword_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("pass1");
        QTest::addColumn<QString>("pass2");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("message");   // empty: none
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<bool>("windowStays");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<QString>("radioPassword");
        LatencyRows::addColumns();   // latency ms -1: the radio does not answer

        // The lines expected when the radio takes the password: the window's deco, the set line
        // with the new password, then the eeco of closing.
        const QStringList sent = {"deco", "k7m2 ab12", "eeco"};
        QTest::newRow("matching passwords are set") << true << "ab12" << "ab12" << sent << ""
                                                   << "*** NEW PASSWORD ACCEPTED ***" << false << "True" << "ab12"
                                                   << FakeRadio::Latency{} << false;
        // Empty boxes still send the command word, a space and nothing after it.
        QTest::newRow("two empty boxes send the word and a blank")
            << true << "" << "" << QStringList{"deco", "k7m2 ", "eeco"} << ""
            << "*** NEW PASSWORD ACCEPTED ***" << false << "True" << "" << FakeRadio::Latency{} << false;
        // A mismatch is caught before sending: only the window's deco went out, and the radio
        // keeps 1234.
        QTest::newRow("different texts keep the window and send nothing")
            << true << "ab12" << "ab13" << QStringList{"deco"}
            << "The two passwords do not match!\rPlease reenter the password." << "" << true << "missing" << "1234"
            << FakeRadio::Latency{} << false;
        QTest::newRow("a line end in the password keeps the window and sends nothing")
            << true << "a\rb" << "a\rb" << QStringList{"deco"} << ControlCharacterMessage() << "" << true
            << "missing" << "1234" << FakeRadio::Latency{} << false;
        // However late the refusal, it is shown and nothing is taken for set.
        LatencyRows::add(
            [&sent](const QString &name) -> QTestData & {
                // The radio starts logged out here, so it refuses the set line whatever its
                // latency; the window closes and nothing is stored.
                return QTest::newRow(qPrintable(QStringLiteral("a refused new password, ") + name))
                       << false << "ab12" << "ab12" << sent << "You must be logged in to set a radio password." << ""
                       << false << "missing" << "1234";
            },
            QStringLiteral("k7m2 ab12"), 18);
        QTest::newRow("a new password accepted 1500 ms late is set")
            << true << "ab12" << "ab12" << sent << "" << "*** NEW PASSWORD ACCEPTED ***" << false << "True" << "ab12"
            << FakeRadio::Latency{1500} << false;
        // A silent radio: the window closes, nothing is stored, the password stays 1234 and the
        // no-answer box is shown.
        QTest::newRow("a radio that does not answer is not reported as protected")
            << true << "ab12" << "ab12" << sent << kNoAnswer << "" << false << "missing" << "1234"
            << FakeRadio::Latency{-1} << true;
    }

    void settingAPassword()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QString, pass1);
        QFETCH(QString, pass2);
        QFETCH(QStringList, sent);
        QFETCH(QString, message);
        QFETCH(QString, terminal);
        QFETCH(bool, windowStays);
        QFETCH(QString, storedAfter);
        QFETCH(QString, radioPassword);
        QFETCH(FakeRadio::Latency, latency);
        QFETCH(bool, giveUp);
        if (giveUp)
            message = kNoAnswer;
        RIG(rig, radioLoggedIn(loggedIn));
        frmCorvista &w = connectForLogin(rig);
        // The toolbar starts logged out, so it shows afterwards whether an accepted password
        // logged the user in.
        w.showLoggedIn(false);
        // Emptied, so any "***" text can only come from this operation.
        w.txtTerm->setText(QString());
        // Starts with no password in use; the click on the first button below turns one on.
        shared().PassEnabledPref = false;
        answerLate(rig, latency);
        frmSetPass *window = openSetPass(rig, w);
        window->PassRadio[0]->click();
        window->Pass1->setText(pass1);
        window->Pass2->setText(pass2);

        window->OKButton->click();

        // Waits for the last expected line; for rows that send nothing, that is the window's deco.
        QVERIFY(radioGot(rig, sent.last()));
        COMPARE_TEXTS(rig.radio().lines(), sent);
        QCOMPARE(bool(openWindow<frmSetPass>()), windowStays);
        COMPARE_TEXTS(rig.dialogs().messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(rig.dialogs().messages()[0].title, QStringLiteral("Error!"));
            QCOMPARE(rig.dialogs().messages()[0].icon, int(Msg::Critical));
        }
        if (terminal.isEmpty())
            QVERIFY(!w.txtTerm->text().contains(QStringLiteral("***")));
        else
            QVERIFY(w.txtTerm->text().startsWith(terminal));
        // A terminal banner is expected only on acceptance, and acceptance must also show the user
        // as logged in on the toolbar.
        const bool nowLoggedIn = !terminal.isEmpty();
        QCOMPARE(logoutEnabled(w), nowLoggedIn);
        QCOMPARE(loginEnabled(w), !nowLoggedIn);
        // The in-memory preference and the stored setting both become True only on acceptance;
        // every other row leaves the setting unwritten.
        QCOMPARE(shared().PassEnabledPref, storedAfter == QLatin1String("True"));
        QCOMPARE(stored(), storedAfter);
        QCOMPARE(rig.radio().config().password, radioPassword);
        if (windowStays) {
            // A window left open is cancelled, so it sends its closing eeco.
            window->CancelButton->click();
            QVERIFY(radioGot(rig, QStringLiteral("eeco")));
        }
        if (latency.ms >= 0)
            QVERIFY(rig.radio().echoOn());
    }

    // The radio took the change; only the stored choice is lost, and the user reads why.
    void passEnabledNotSavedOnAFullDiskSaysSo_data()
    {
        QTest::addColumn<bool>("usePassword");
        QTest::newRow("a new password set") << true;
        QTest::newRow("the password removed") << false;
    }

    void passEnabledNotSavedOnAFullDiskSaysSo()
    {
        QFETCH(bool, usePassword);
        RIG(rig, radioLoggedIn(true));
        frmCorvista &w = connectForLogin(rig);
        // The stored value starts opposite to the choice being made, so a save that fails shows up
        // as an unchanged value.
        const QString before = usePassword ? QStringLiteral("False") : QStringLiteral("True");
        QVERIFY(SaveSetting(Dialogs::applicationTitle(), QStringLiteral("Preferences"), QStringLiteral("PassEnabled"),
                            before));
        shared().PassEnabledPref = !usePassword;
        frmSetPass *window = openSetPass(rig, w);
        window->PassRadio[usePassword ? 0 : 1]->click();
        window->Pass1->setText(QStringLiteral("ab12"));
        window->Pass2->setText(QStringLiteral("ab12"));
        {
            // The limit holds only while disk is in scope, and the test is skipped where it cannot
            // be put in place.
            FullDisk disk(10);
            if (!disk.active())
                QSKIP("no file-size limit on this system");
            window->OKButton->click();
        }

        QVERIFY(radioGot(rig, QStringLiteral("eeco")));
        // The radio took the change anyway: ab12 when a password is set, empty after removal.
        QCOMPARE(rig.radio().config().password, usePassword ? QStringLiteral("ab12") : QString());
        const auto shown = rig.dialogs().messages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].title, QStringLiteral("File I/O Error"));
        // The message must name the settings file with native separators and carry the system's
        // "File too large" text.
        QVERIFY2(shown[0].text.contains(QDir::toNativeSeparators(SettingsStore::fileName(Dialogs::applicationTitle())))
                     && shown[0].text.contains(QStringLiteral("File too large")),
                 qPrintable(shown[0].text));
        // The file keeps its old value while the in-memory preference follows the user's choice.
        QCOMPARE(stored(), before);
        QCOMPARE(shared().PassEnabledPref, usePassword);
    }

    void removingThePassword_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QString>("message");   // empty: removed
        LatencyRows::addColumns();             // latency ms -1: the radio does not answer
        QTest::newRow("logged in: removed and logged out") << true << QString() << FakeRadio::Latency{} << false;
        // However late the refusal, it is shown and nothing changes.
        LatencyRows::add(
            [](const QString &name) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("not logged in, refused, ") + name))
                       << false << QStringLiteral("You must be logged in to disable password protection.");
            },
            QStringLiteral("k7m2"), 18);
        QTest::newRow("logged in, the answer 1500 ms late: removed")
            << true << QString() << FakeRadio::Latency{1500} << false;
        QTest::newRow("a radio that does not answer: nothing changes")
            << true << kNoAnswer << FakeRadio::Latency{-1} << true;
    }

    void removingThePassword()
    {
        QFETCH(bool, loggedIn);
        QFETCH(QString, message);
        QFETCH(FakeRadio::Latency, latency);
        QFETCH(bool, giveUp);
        if (giveUp)
            message = kNoAnswer;
        RIG(rig, radioLoggedIn(loggedIn));
        frmCorvista &w = connectForLogin(rig);
        // The toolbar matches the radio's logged-in state at the start.
        w.showLoggedIn(loggedIn);
        // A password in use, both stored and in memory, so a removal has something to change.
        SaveSetting(Dialogs::applicationTitle(), QStringLiteral("Preferences"), QStringLiteral("PassEnabled"),
                    QStringLiteral("True"));
        shared().PassEnabledPref = true;
        answerLate(rig, latency);
        frmSetPass *window = openSetPass(rig, w);
        // The second button means no password.
        window->PassRadio[1]->click();

        window->OKButton->click();

        QVERIFY(radioGot(rig, QStringLiteral("eeco")));
        QVERIFY(!openWindow<frmSetPass>());
        if (latency.ms >= 0)
            QVERIFY(rig.radio().echoOn());
        if (message.isEmpty()) {
            // The removal sends the set line with nothing after it, then PASS NONE, which logs the
            // radio out, then a blank line and eeco.
            COMPARE_TEXTS(rig.radio().lines(), (QStringList{"deco", "k7m2", "PASS NONE", "", "eeco"}));
            QVERIFY(rig.dialogs().messages().isEmpty());
            QVERIFY(w.txtTerm->text().startsWith(QStringLiteral("*** PASSWORD REMOVED ***")));
            QVERIFY(loginEnabled(w));
            QVERIFY(!logoutEnabled(w));
            QVERIFY(!shared().PassEnabledPref);
            QCOMPARE(stored(), QStringLiteral("False"));
            QVERIFY(rig.radio().config().password.isEmpty());
            QVERIFY(!rig.radio().config().loggedIn);
        } else {
            // Refused or unanswered: only the set line goes out, with no PASS NONE.
            COMPARE_TEXTS(rig.radio().lines(), (QStringList{"deco", "k7m2", "eeco"}));
            const auto boxes = rig.dialogs().messages();
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0].text, message);
            QCOMPARE(boxes[0].title, QStringLiteral("Error!"));
            QVERIFY(!w.txtTerm->text().contains(QStringLiteral("***")));
            QCOMPARE(loginEnabled(w), !loggedIn);
            QCOMPARE(logoutEnabled(w), loggedIn);
            QVERIFY(shared().PassEnabledPref);
            QCOMPARE(stored(), QStringLiteral("True"));
            // The radio keeps its password 1234.
            QCOMPARE(rig.radio().config().password, QStringLiteral("1234"));
        }
    }

    void passwordWindowAfterTheLinkWentDown()
    {
        RIG(rig, radioLoggedIn(true));
        frmCorvista &w = connectForLogin(rig);
        frmSetPass *window = openSetPass(rig, w);
        // The window stays open across the disconnect; dialogs are cleared so only what OK shows
        // is counted.
        w.DisconnectRadio();
        rig.dialogs().clear();
        window->PassRadio[0]->click();
        window->Pass1->setText(QStringLiteral("ab12"));
        window->Pass2->setText(QStringLiteral("ab12"));
        window->OKButton->click();
        // OK with the link down shows the window's comm error text and changes no preference,
        // stored or in memory.
        COMPARE_TEXTS(rig.dialogs().messageTexts(), QStringList{frmCorvista::commErrorText()});
        QVERIFY(!shared().PassEnabledPref);
        QCOMPARE(stored(), QStringLiteral("missing"));
        // Closing it with the port closed sends nothing and raises nothing.
        rig.dialogs().clear();
        window->CancelButton->click();
        QVERIFY(!openWindow<frmSetPass>());
        QVERIFY(rig.dialogs().messages().isEmpty());
    }

    // Pictures of the windows for a look by eye: set WAVECREST_GRAB_DIR to a folder.
    void windowsRender()
    {
        const QString folder = qEnvironmentVariable("WAVECREST_GRAB_DIR");
        if (folder.isEmpty())
            QSKIP("WAVECREST_GRAB_DIR is not set.");
        RIG(rig, radioLoggedIn(true));
        frmCorvista &w = connectForLogin(rig);
        LoginScript script([&](frmLogin &login) {
            type(login, QStringLiteral("12"));
            // A failed QVERIFY here returns from the lambda only, though Qt Test still records the
            // failure.
            QVERIFY(login.grab().save(folder + QStringLiteral("/frmLogin_password.png")));
            login.cmdCancel->click();
        });
        w.mnuAccessCode_Click();
        LoginScript codeScript([&](frmLogin &login) {
            QVERIFY(login.grab().save(folder + QStringLiteral("/frmLogin_code.png")));
            login.cmdCancel->click();
        });
        w.mnuEncryptCode_Click();
        // Password in use, so the boxes are enabled in the picture.
        shared().PassEnabledPref = true;
        frmSetPass *window = openSetPass(rig, w);
        window->Pass1->setText(QStringLiteral("ab"));
        QVERIFY(window->grab().save(folder + QStringLiteral("/frmSetPass.png")));
        window->CancelButton->click();
    }

    // While the password window's echo-off bracket is open, another window's "eeco" may close
    // it (here the login window's Cancel): the new password still goes out with the echo off,
    // and neither the terminal nor the log ever shows it.
    void newPasswordAfterAnotherWindowsEecoIsNotEchoed()
    {
        RIG(rig, radioLoggedIn(true));
        frmCorvista &w = connectForLogin(rig);
        const QString log = rig.env().path(QStringLiteral("comms.log"));
        // The save dialog is made to answer with this path, so mnuOpenLog_Click logs to comms.log.
        rig.dialogs().answerSave(log);
        w.mnuOpenLog_Click();
        QString terminal;
        // Every change to the terminal appends the whole text, so even a password shown and then
        // cleared would be caught.
        const QMetaObject::Connection watch = QObject::connect(w.txtTerm, &QPlainTextEdit::textChanged, [&] {
            terminal += w.txtTerm->toPlainText();
        });
        frmSetPass *window = openSetPass(rig, w);
        QVERIFY(window);
        // The login window's Cancel sends its eeco while the password window's bracket is still
        // open.
        LoginScript script([](frmLogin &login) { login.cmdCancel->click(); });
        w.mnuAccessCode_Click();
        QVERIFY(script.shown);
        window->PassRadio[0]->click();
        window->Pass1->setText(QStringLiteral("k9x4"));
        window->Pass2->setText(QStringLiteral("k9x4"));
        window->OKButton->click();
        QVERIFY(radioGot(rig, QStringLiteral("eeco")));
        Clock::pumpFor(300);
        QObject::disconnect(watch);
        w.mnuCloseLog_Click();

        const QStringList lines = rig.radio().lines();
        // The password line must sit between a deco and an eeco of its own, so a fresh deco went
        // out after the other window's eeco.
        const qsizetype secret = lines.indexOf(QStringLiteral("k7m2 k9x4"));
        QVERIFY2(secret > 0, qPrintable(lines.join(u'|')));
        COMPARE_TEXTS(lines.mid(secret - 1, 3), (QStringList{"deco", "k7m2 k9x4", "eeco"}));
        QCOMPARE(rig.radio().config().password, QStringLiteral("k9x4"));
        // Neither any terminal state nor the log file may hold the new password.
        QVERIFY(!terminal.contains(QStringLiteral("k9x4")));
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray logged = file.readAll();
        QVERIFY(logged.contains(">"));   // the log was written meanwhile
        QVERIFY(!logged.contains("k9x4"));
    }

    void readOutWithThePasswordWindowOpen_data()
    {
        QTest::addColumn<int>("lateMs");   // every answer this late
        for (const int late : {0, 700, 1500})
            QTest::addRow("answers %d ms late", late) << late;
    }

    // A read-out while the password window is open cuts every value right: the radio's echo,
    // which the cut needs, is on for the read-out and off again after it; and the prompt that
    // closes the bracket again is not taken for the answer to the window's next command.
    void readOutWithThePasswordWindowOpen()
    {
        QFETCH(int, lateMs);
        RIG(rig, radioLoggedIn(false));
        frmCorvista &w = connectForLogin(rig);
        answerLate(rig, FakeRadio::Latency{lateMs});
        // Clears every value box, requests a refresh and runs one Timer1 tick, then returns a
        // sorted key=value list, so two read-outs can be compared whole.
        const auto readOut = [&] {
            for (ValueBox *box : std::as_const(w.Pages.boxes))
                box->setText(QString());
            shared().RefreshRequested = true;
            w.Timer1_Timer();
            QStringList texts;
            for (auto it = w.Pages.boxes.cbegin(); it != w.Pages.boxes.cend(); ++it)
                texts << it.key() + QLatin1Char('=') + it.value()->text();
            texts.sort();
            return texts;
        };
        const QStringList alone = readOut();
        // Mode=MODE M shows the values are cut from the radio's answers and not left empty.
        QVERIFY(alone.contains(QStringLiteral("Mode=MODE M")));
        frmSetPass *window = openSetPass(rig, w);
        QVERIFY(window);
        // With the password window open, the same values come out.
        COMPARE_TEXTS(readOut(), alone);
        // The echo is off again after the read-out, as the open window needs.
        QVERIFY(shared().EchoOff);
        // Cleared, so the eeco checked below is the one from this OK.
        rig.radio().clearLog();
        window->PassRadio[0]->click();
        window->Pass1->setText(QStringLiteral("ab12"));
        window->Pass2->setText(QStringLiteral("ab12"));
        window->OKButton->click();
        QVERIFY(radioGot(rig, QStringLiteral("eeco")));
        // The radio is logged out in this test, so the new password is refused and nothing is
        // stored.
        COMPARE_TEXTS(rig.dialogs().messageTexts(), QStringList{"You must be logged in to set a radio password."});
        QCOMPARE(stored(), QStringLiteral("missing"));
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
