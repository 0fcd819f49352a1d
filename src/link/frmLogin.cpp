/*
 * Logs in to the radio over the main window's port, inside an echo-off bracket so the typed secret
 * is never echoed back into the terminal. Building the window resets RxBuffer and turns echo off.
 * OK sends the LoginMode word with the text and waits for an accepting or refusing reply. Use None
 * first waits out the prompts still owed, then sends "code none". Cancel, the close box and Escape
 * turn echo back on. m_echoOff and m_promptsOwed carry state between handlers, and a handler that
 * finishes the exchange closes the window through unload.
 */
#include "link/frmLogin.h"

#include "app/frmCorvista.h"
#include "common/Module1.h"
#include "common/SharedState.h"
#include "link/DeviceLoss.h"
#include "link/Exchange.h"
#include "link/TerminalPane.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

// Same category name as the receive path's, so one logging rule covers both; at the default level
// the qCDebug lines here print nothing.
Q_LOGGING_CATEGORY(lcLogin, "wavecrest.link", QtWarningMsg)

namespace {

// The reply texts that end a wait: the first is acceptance, the second refusal.
struct Verdict
{
    QString accepted;
    QString refused;
    QString acceptedText;   // the terminal pane's text afterwards
    // Shown whenever the accepting reply is not in RxBuffer, whether the refusing reply came or
    // neither did.
    QString refusedMessage;
};

// Nominal time of the 1000 event rounds after "eeco": the radio's answer gets the chance to reach
// the terminal before the window goes; nothing is awaited.
constexpr qint64 kEventRoundsMs = 100;


} // namespace

bool LoginLink::endsOnCommError(const CommError &e)
{
    qCDebug(lcLogin) << "serial control error" << e.number();
    // Only these two numbers end the handler; any other is logged and the caller goes on.
    if (e.number() != CommErr::PortAlreadyOpen && e.number() != CommErr::PortNotOpen)
        return false;
    frmCorvista::showCommErrorBox();
    return true;
}

// Without a parent the dialog belongs to the main window, whose port and terminal it uses.
frmLogin::frmLogin(frmCorvista &main, QWidget *parent) : QDialog(parent ? parent : &main), m_main(main)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    InfoLabel = new QLabel(this);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setWordWrap(true);
    Label = new QLabel(QStringLiteral("&Password:"), this);
    Label->setObjectName(QStringLiteral("Label"));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));   // "*"
    Label->setBuddy(txtPassword);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    NoneButton = new QPushButton(QStringLiteral("Use None"), this);
    NoneButton->setObjectName(QStringLiteral("NoneButton"));
    NoneButton->setAutoDefault(false);

    auto *entry = new QHBoxLayout;
    entry->addWidget(Label);
    entry->addWidget(txtPassword, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(NoneButton);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    // Tab takes the buttons as they stand in their row.
    setTabOrder(NoneButton, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(InfoLabel);
    layout->addLayout(entry);
    layout->addLayout(buttons);
    setMinimumWidth(380);

    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);
    connect(NoneButton, &QPushButton::clicked, this, &frmLogin::NoneButton_Click);

    // Runs last, so the echo-off command goes out as the window is built, before it is shown.
    Form_Load();
}

bool frmLogin::portOpen() const
{
    return m_main.MSComm1->portOpen();
}

void frmLogin::Form_Load()
{
    // With the port closed no bracket opens; m_echoOff stays false and closeBracket later sends
    // nothing.
    if (!portOpen())
        return;
    try {
        shared().RxBuffer = QStringLiteral(" ");
        Exchange::echoOff(*m_main.MSComm1);
        // Set only after echoOff returns; if it throws, the error is only logged and no echo-on is
        // owed.
        m_echoOff = true;
        // The echo-off command raises one prompt that has not been waited for yet.
        m_promptsOwed = 1;
    } catch (const CommError &e) {
        qCDebug(lcLogin) << "login window load:" << e.number();
    }
}

void frmLogin::closeBracket()
{
    // Idempotent: after the first echo-on m_echoOff is false, so Cancel followed by the close
    // event sends it once.
    if (!m_echoOff || !portOpen())
        return;
    Exchange::echoOn(*m_main.MSComm1);
    m_echoOff = false;
}

void frmLogin::unload()
{
    // Accepted on every way out, success or not.
    done(QDialog::Accepted);
}

void frmLogin::cmdOK_Click()
{
    if (!portOpen())
        return;
    SharedState &s = shared();
    Verdict verdict;
    if (s.LoginMode == QLatin1String("pass")) {
        verdict = {Reply::PasswordOk, Reply::PasswordInvalid, QStringLiteral("*** PASSWORD ACCEPTED ***"),
                   QStringLiteral("Invalid Password, try again!")};
    } else if (s.LoginMode == QLatin1String("code")) {
        verdict = {Reply::ProgrammedOk, Reply::InvalidEntry, QStringLiteral("*** ENCRYPTION CODE ACCEPTED ***"),
                   QStringLiteral("Invalid Encryption Code.")};
    } else {
        // Any other LoginMode leaves OK doing nothing.
        return;
    }
    if (!AnswerSendable(txtPassword->text())) {
        // A text the radio cannot take is refused before anything is sent; the field is selected
        // for retyping.
        txtPassword->setFocus();
        txtPassword->selectAll();
        return;
    }
    try {
        CommControl &port = *m_main.MSComm1;
        Exchange::ensureEchoOff(port);
        // Marked again so a later Cancel or close restores echo, even after a refused try.
        m_echoOff = true;
        s.RxBuffer = QStringLiteral(" ");
        // For example LoginMode "code" and text "abc" send "code abc".
        Exchange::commandLine(port, s.LoginMode + QLatin1Char(' ') + txtPassword->text());
        m_promptsOwed = 1;
        // Either answer ends the wait; the two never stand in one reply.
        Exchange::replyWaitAny({verdict.accepted, verdict.refused}, 3, CompareMode::Exact);
        // The device went away under the wait: the window closes without sending echo-on to a port
        // that is gone.
        if (DeviceLoss::linkEndedUnder(port)) {
            unload();
            return;
        }
        if (Exchange::contains(s.RxBuffer, verdict.accepted, CompareMode::Exact)) {
            m_main.txtTerm->setText(verdict.acceptedText);
            Exchange::commandLine(port, QString());
            closeBracket();
            // Only a password login changes the main window's logged-in state; an accepted code
            // does not.
            if (s.LoginMode == QLatin1String("pass"))
                m_main.showLoggedIn(true);
            unload();
            return;
        }
        // The window stays open for another try, with echo still off.
        MsgBox(verdict.refusedMessage, Msg::OKOnly, Msg::NoIcon, QStringLiteral("Login"));
        txtPassword->setFocus();
        txtPassword->selectAll();
    } catch (const CommError &e) {
        LoginLink::endsOnCommError(e);
    }
}

void frmLogin::cmdCancel_Click()
{
    if (!portOpen())
        return;
    try {
        shared().RxBuffer = QStringLiteral(" ");
        closeBracket();
        // Lets the radio's answer to echo-on reach the terminal before the window goes.
        Clock::pumpFor(kEventRoundsMs);
    } catch (const CommError &e) {
        // Other port errors still close the window.
        if (LoginLink::endsOnCommError(e))
            return;
    }
    unload();
}

void frmLogin::NoneButton_Click()
{
    if (!portOpen())
        return;
    try {
        CommControl &port = *m_main.MSComm1;
        // The prompts still owed to the window's earlier commands come first: one of them must not
        // pass for the answer to "code none".
        Exchange::promptsWait(m_promptsOwed, Exchange::AnswerSeconds);
        shared().RxBuffer = QStringLiteral(" ");
        const QString command = QStringLiteral("code none");
        Exchange::commandLine(port, command);
        m_promptsOwed = 1;
        // Reported accepted only when the radio's answer has come and does not refuse it.
        const bool answered = Exchange::closingPromptWait(command, Prompt::Ready, 0, Exchange::AnswerSeconds,
                                                          CompareMode::Exact);
        if (DeviceLoss::linkEndedUnder(port)) {
            unload();
            return;
        }
        const QString &rx = shared().RxBuffer;
        // No answer gives the no-answer box; an answer with Denied or InvalidEntry gives the
        // refusal box; either way the window stays open.
        if (!answered || Exchange::contains(rx, Reply::Denied, CompareMode::Exact)
            || Exchange::contains(rx, Reply::InvalidEntry, CompareMode::Exact)) {
            if (answered)
                MsgBox(QStringLiteral("Invalid Encryption Code."), Msg::OKOnly, Msg::NoIcon, QStringLiteral("Login"));
            else
                frmCorvista::showNoAnswerBox();
            txtPassword->setFocus();
            txtPassword->selectAll();
            return;
        }
        m_main.txtTerm->setText(QStringLiteral("*** ENCRYPTION CODE ACCEPTED ***"));
        Exchange::commandLine(port, QString());
        closeBracket();
    } catch (const CommError &e) {
        if (LoginLink::endsOnCommError(e))
            return;
    }
    unload();
}

void frmLogin::closeEvent(QCloseEvent *event)
{
    // The close box is a way out too: the radio must not be left with its echo off.
    try {
        // Errors here are only logged so that the window still closes.
        closeBracket();
    } catch (const CommError &e) {
        qCDebug(lcLogin) << "close:" << e.number();
    }
    QDialog::closeEvent(event);
}

void frmLogin::keyPressEvent(QKeyEvent *event)
{
    // Plain Escape goes through Cancel, so echo is restored; QDialog's own Escape would only
    // reject. With modifiers the default handling applies.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}
