/*
 * A dialog window that turns the radio's password protection on or off: the user picks one of two
 * radio buttons, types a password twice, and OK sends the password command through the main
 * window's serial control. Loading shows the window, mirrors the saved PassEnabled preference and
 * turns the radio's echo off; closing turns echo back on, once, through Form_Unload. setPassword
 * and removePassword follow the same order: clear the shared receive buffer, send the command,
 * wait for the closing prompt, then look for a denial before reporting success and saving the
 * preference. Communication errors from any step go to LoginLink::endsOnCommError.
 */
#include "link/frmSetPass.h"

#include "app/frmCorvista.h"
#include "app/frmPreferences.h"
#include "common/Module1.h"
#include "common/SharedState.h"
#include "link/DeviceLoss.h"
#include "link/Exchange.h"
#include "link/TerminalPane.h"
#include "link/frmLogin.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/LinkGate.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The command that sets a password when followed by a space and the password, and removes
// protection when sent alone.
const QString kPasswordCommand = QStringLiteral("k7m2");
}

// Builds the widgets and layouts, wires the buttons and ends by calling Form_Load, so creating the
// window also shows it and starts the echo-off exchange with the radio.
frmSetPass::frmSetPass(frmCorvista &main) : QWidget(&main, Qt::Dialog), m_main(main)
{
    setObjectName(QStringLiteral("frmSetPass"));
    setWindowTitle(QStringLiteral("Radio Password Setup"));
    // The window frees itself once closed; m_main is its parent and outlives it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1 = new QLabel(QStringLiteral("Enter the password to use for authorized radio configuration. "
                                       "(Enter twice for verification)."),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    PassRadio[0] = new QRadioButton(QStringLiteral("Use a password:"), this);
    PassRadio[1] = new QRadioButton(QStringLiteral("Do not use a radio password."), this);
    Pass1 = new QLineEdit(this);
    Pass2 = new QLineEdit(this);
    // Each radio button passes its own index to PassRadio_Click: 0 enables the password boxes, 1
    // disables them.
    for (int i = 0; i < 2; ++i) {
        PassRadio[i]->setObjectName(QStringLiteral("PassRadio%1").arg(i));
        connect(PassRadio[i], &QRadioButton::clicked, this, [this, i] { PassRadio_Click(i); });
    }
    Pass1->setObjectName(QStringLiteral("Pass1"));
    Pass2->setObjectName(QStringLiteral("Pass2"));
    for (QLineEdit *box : {Pass1, Pass2}) {
        box->setEchoMode(QLineEdit::Password);
        box->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));   // "*"
        // At most four characters reach the radio; OKButton_Click also passes the text through
        // AnswerSendable before sending.
        box->setMaxLength(4);
        box->setMaximumWidth(120);
    }
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto *boxes = new QFormLayout;
    // The left margin indents the two boxes under the first radio button.
    boxes->setContentsMargins(24, 0, 0, 0);
    boxes->addRow(Pass1);
    boxes->addRow(Pass2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(PassRadio[0]);
    layout->addLayout(boxes);
    layout->addWidget(PassRadio[1]);
    layout->addStretch(1);
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(OKButton, &QPushButton::clicked, this, &frmSetPass::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmSetPass::CancelButton_Click);

    Form_Load();
}

// Selects the radio button that matches the saved PassEnabledPref and enables the boxes to match,
// then turns echo off and waits for the ready prompt.
void frmSetPass::Form_Load()
{
    if (!isVisible())
        show();
    const bool usePassword = shared().PassEnabledPref;
    // True selects index 0 (use a password), false selects index 1.
    PassRadio[usePassword ? 0 : 1]->setChecked(true);
    Pass1->setEnabled(usePassword);
    Pass2->setEnabled(usePassword);
    try {
        // Its prompt is awaited: it must not pass for the answer to the window's first command.
        shared().RxBuffer = QStringLiteral(" ");
        Exchange::echoOff(*m_main.MSComm1);
        Exchange::replyWait({Prompt::Ready}, Exchange::EchoPromptSeconds, CompareMode::Exact);
    } catch (const CommError &e) {
        // The window stays open whatever endsOnCommError returns.
        LoginLink::endsOnCommError(e);
    }
}

void frmSetPass::PassRadio_Click(int index)
{
    const bool usePassword = index == 0;
    Pass1->setEnabled(usePassword);
    Pass2->setEnabled(usePassword);
    if (usePassword)
        Pass1->setFocus();
}

// Holds the link through a LinkOwnership for the whole exchange; when the main window refuses
// because another operation is busy, nothing is sent and the dialog stays open. It stays open on a
// mismatch, an unsendable password or a comm error for which endsOnCommError returns true; every
// other path closes it, including failures already reported inside setPassword and removePassword.
void frmSetPass::OKButton_Click()
{
    const Exchange::LinkOwnership change;
    if (m_main.refusedWhileBusy(change))
        return;
    try {
        if (PassRadio[0]->isChecked()) {
            // Example: "ab12" and "ab13" differ, so the error box shows, focus returns to Pass1
            // and nothing is sent.
            if (Pass1->text() != Pass2->text()) {
                MsgBox(QStringLiteral("The two passwords do not match!\rPlease reenter the password."), Msg::OKOnly,
                       Msg::Critical, QStringLiteral("Error!"));
                Pass1->setFocus();
                return;
            }
            if (!AnswerSendable(Pass1->text())) {
                Pass1->setFocus();
                return;
            }
            setPassword();
        } else {
            removePassword();
        }
    } catch (const CommError &e) {
        if (LoginLink::endsOnCommError(e))
            return;
    }
    close();
}

// A lost link returns without a message; no answer shows the no-answer box; a Denied reply tells
// the user to log in first. Only when none of these hold does the terminal show acceptance, the
// main window show logged in and PassEnabled get saved as true, so every early return leaves the
// preference unchanged.
void frmSetPass::setPassword()
{
    SharedState &s = shared();
    CommControl &port = *m_main.MSComm1;
    Exchange::ensureEchoOff(port);
    // Cleared before the command so the Denied search below sees only this command's answer.
    s.RxBuffer.clear();
    // Example: a password of 1234 gives kPasswordCommand, a space, then 1234.
    const QString command = kPasswordCommand + QLatin1Char(' ') + Pass1->text();
    Exchange::commandLine(port, command);
    // A radio that refuses the new password says so; reporting it set would leave the user
    // believing the radio is protected by a password it never took. However late the answer, it
    // is judged only once it has come to its prompt.
    const bool answered = Exchange::closingPromptWait(command, Prompt::Ready, 0, Exchange::AnswerSeconds,
                                                      CompareMode::Exact);
    // When the link ended during the wait, no message is shown and nothing is saved.
    if (DeviceLoss::linkEndedUnder(port))
        return;
    if (!answered) {
        frmCorvista::showNoAnswerBox();
        return;
    }
    if (Exchange::contains(s.RxBuffer, Reply::Denied, CompareMode::Exact)) {
        MsgBox(QStringLiteral("You must be logged in to set a radio password."), Msg::OKOnly, Msg::Critical,
               QStringLiteral("Error!"));
        return;
    }
    m_main.txtTerm->setText(QStringLiteral("*** NEW PASSWORD ACCEPTED ***"));
    m_main.showLoggedIn(true);
    savePassEnabled(true);
}

// Same order as setPassword, with the command sent alone and no ensureEchoOff. On success it also
// sends PASS NONE without waiting for an answer, writes the notice, sends an empty line, shows the
// main window logged out and saves PassEnabled as false.
void frmSetPass::removePassword()
{
    SharedState &s = shared();
    CommControl &port = *m_main.MSComm1;
    s.RxBuffer.clear();
    Exchange::commandLine(port, kPasswordCommand);
    const bool answered = Exchange::closingPromptWait(kPasswordCommand, Prompt::Ready, 0, Exchange::AnswerSeconds,
                                                      CompareMode::Exact);
    if (DeviceLoss::linkEndedUnder(port))
        return;
    if (!answered) {
        frmCorvista::showNoAnswerBox();
        return;
    }
    if (Exchange::contains(s.RxBuffer, Reply::Denied, CompareMode::Exact)) {
        MsgBox(QStringLiteral("You must be logged in to disable password protection."), Msg::OKOnly, Msg::Critical,
               QStringLiteral("Error!"));
        return;
    }
    Exchange::unawaitedCommand(port, QStringLiteral("PASS NONE"), 100);
    m_main.txtTerm->setText(QStringLiteral("*** PASSWORD REMOVED ***"));
    Exchange::commandLine(port, QString());
    m_main.showLoggedIn(false);
    savePassEnabled(false);
}

// The in-memory preference changes first; it is then stored as the text True or False, and
// whatever failure text savePreference gives back goes to showPreferenceFailure.
void frmSetPass::savePassEnabled(bool enabled)
{
    shared().PassEnabledPref = enabled;
    QString failure;
    savePreference(QStringLiteral("PassEnabled"), enabled ? QStringLiteral("True") : QStringLiteral("False"), failure);
    showPreferenceFailure(failure);
}

void frmSetPass::CancelButton_Click()
{
    close();
}

// Echo is turned back on only while the port is still open; the two pauses are nominal and handle
// no events.
void frmSetPass::Form_Unload()
{
    // The pauses keep "eeco" apart from the command before it and from whatever follows.
    Clock::sleepMs(100);
    try {
        if (m_main.MSComm1->portOpen())
            Exchange::echoOn(*m_main.MSComm1);
    } catch (const CommError &e) {
        LoginLink::endsOnCommError(e);
    }
    Clock::sleepMs(100);
}

// While the port is open and the link gate refuses writes, the close is ignored and the main
// window tells the user, so the window stays until the operation ends. Once m_unloaded is set, a
// later close skips the busy check and Form_Unload does not run a second time.
void frmSetPass::closeEvent(QCloseEvent *event)
{
    // Its "eeco" would land in the exchange of the operation that talks to the radio now.
    if (!m_unloaded && m_main.MSComm1->portOpen() && !LinkGate::writePermitted()) {
        // Only the refusal's report is wanted; its result is ignored because the close is refused
        // anyway.
        m_main.refusedWhileBusy(Exchange::LinkOwnership());
        event->ignore();
        return;
    }
    if (!m_unloaded) {
        m_unloaded = true;
        Form_Unload();
    }
    QWidget::closeEvent(event);
}
