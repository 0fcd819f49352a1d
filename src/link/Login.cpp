// The main window's side of logging in and out, the encryption code and the radio password.
#include "app/frmCorvista.h"

#include "common/SharedState.h"
#include "link/DeviceLoss.h"
#include "link/Exchange.h"
#include "link/TerminalPane.h"
#include "link/frmLogin.h"
#include "link/frmSetPass.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>

// The category name matches the Exchange category, so one logging rule switches both on.
Q_LOGGING_CATEGORY(lcLoginMenu, "wavecrest.link", QtWarningMsg)

namespace {

// Returns true only after showing the help box, so the caller returns before anything is written
// to the port.
bool portClosedNotice(const CommControl &port)
{
    if (port.portOpen())
        return false;
    MsgBox(QStringLiteral("Please Toggle COMM Port open first."), Msg::OKOnly, Msg::NoIcon,
           QStringLiteral("User Help"));
    return true;
}

} // namespace

// The two buttons are always set to opposite states.
void frmCorvista::showLoggedIn(bool loggedIn)
{
    toolButtons[QStringLiteral("Login")]->setEnabled(!loggedIn);
    toolButtons[QStringLiteral("Logout")]->setEnabled(loggedIn);
}

void frmCorvista::mnuAccessCode_Click()
{
    // The ownership object lives until the function returns, so the link stays owned while the
    // modal window runs. Its ticket is passed to execModal.
    const Exchange::LinkOwnership loggingIn;
    if (refusedWhileBusy(loggingIn))
        return;
    if (portClosedNotice(*MSComm1))
        return;
    // LoginMode is set before the window is built; the encryption path sets "code" instead.
    shared().LoginMode = QStringLiteral("pass");
    frmLogin login(*this);
    login.NoneButton->hide();
    login.setWindowTitle(QStringLiteral("Enter Password:"));
    login.Label->setText(QStringLiteral("&Password:"));
    // The password is limited to 4 characters; the code path allows 3, which is enough for 255.
    login.txtPassword->setMaxLength(4);
    login.InfoLabel->setText(QStringLiteral("Please enter a radio password:"));
    dialogs().execModal(login, loggingIn.ticket());
}

void frmCorvista::mnuEncryptCode_Click()
{
    const Exchange::LinkOwnership loggingIn;
    if (refusedWhileBusy(loggingIn))
        return;
    if (portClosedNotice(*MSComm1))
        return;
    try {
        // The probe writes the network address box's current text back to the radio.
        const QString probe = Pages.box(QStringLiteral("NetworkAddress"))->text();
        const Exchange::WriteAccess access =
            Exchange::writeAccessProbe(*MSComm1, probe, Exchange::AnswerSeconds, [this] { txtTerm->clear(); });
        // The link loss check comes after the probe and before any message box, so no box appears
        // for a link that has ended.
        if (DeviceLoss::linkEndedUnder(*MSComm1))
            return;
        if (access == Exchange::WriteAccess::Denied) {
            MsgBox(QStringLiteral("Error! You are not currently logged in, and therefore will not be able to enter in "
                                  "an encryption code."),
                   Msg::OKOnly, Msg::Critical, QStringLiteral("Error!"));
            // The bracket is closed without waiting for its prompt, because no login window
            // follows.
            Exchange::echoOn(*MSComm1);
            return;
        }
        // Whether the user may write is not known: no window opens on a guess.
        if (access == Exchange::WriteAccess::NoAnswer) {
            showNoAnswerBox();
            Exchange::echoOn(*MSComm1);
            return;
        }
        // Not probed, the address is taken as a probe without an answer: the radio judges the code.
        if (access == Exchange::WriteAccess::NotProbed) {
            // No "deco" was sent, so no "eeco" is sent either, and the code window still opens.
            qCDebug(lcLoginMenu) << "write-access probe skipped, the network address box is not one command:" << probe;
        } else {
            // The login window judges answers by their prompts: this one's must not pass for them.
            Exchange::echoOnAwaited(*MSComm1);
        }
    } catch (const CommError &e) {
        // When endsOnCommError returns false, execution falls through and the code window opens
        // anyway.
        if (LoginLink::endsOnCommError(e))
            return;
    }
    shared().LoginMode = QStringLiteral("code");
    frmLogin login(*this);
    login.NoneButton->show();
    login.setWindowTitle(QStringLiteral("Enter Encryption Code:"));
    login.Label->setText(QStringLiteral("&Code:"));
    login.InfoLabel->setText(QStringLiteral("Please enter an encryption code (1-255), or click 'None' not to use an "
                                            "encryption code:"));
    login.txtPassword->setMaxLength(3);
    dialogs().execModal(login, loggingIn.ticket());
}

void frmCorvista::LogoutRadio()
{
    const Exchange::LinkOwnership logout;
    if (refusedWhileBusy(logout))
        return;
    try {
        // There is no pause and no read, so the logged-out display is shown whatever the radio
        // answers.
        Exchange::unawaitedCommand(*MSComm1, QStringLiteral("PASS NONE"));
    } catch (const CommError &e) {
        if (LoginLink::endsOnCommError(e))
            return;
    }
    showLoggedIn(false);
    txtTerm->setText(QStringLiteral("*** LOGGED OUT ***"));
}

void frmCorvista::mnuSetPass_Click()
{
    // One password window at a time: a second click brings the open one forward.
    const Exchange::LinkOwnership opening;
    if (refusedWhileBusy(opening))
        return;
    // A non-null pointer marks an open password window. The ownership object is released when the
    // function returns.
    if (m_setPassWindow) {
        m_setPassWindow->raise();
        m_setPassWindow->activateWindow();
        return;
    }
    // The window is created but not run modally, so the link is not held while it stays open.
    m_setPassWindow = new frmSetPass(*this);
}
