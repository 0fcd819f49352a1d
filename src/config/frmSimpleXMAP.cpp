/*
 * Runs a modal dialog in two steps over one grid of address boxes. First the user ticks any set of
 * addresses, and the label shows that set as ExtensionMap::radioForm renders it. Set sends it as
 * an XMAP command and turns the same boxes into a single choice among the ticked ones. A second
 * Set sends XPRI with the chosen index and accepts the dialog. XpriStep decides which branch the
 * click and Set handlers take, and InClick keeps the click handler from running while the code
 * ticks boxes itself.
 */
#include "config/frmSimpleXMAP.h"

#include "link/PromptLedger.h"

#include "app/frmCorvista.h"
#include "config/frmSimpleRptrSetup.h"
#include "link/Exchange.h"
#include "platform/Clock.h"
#include "platform/CommControl.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSimpleXmap, "wavecrest.config.xmap", QtWarningMsg)

namespace {
// Box n goes to row n / 8, column n % 8; box 19, for example, sits in row 2, column 3.
constexpr int BoxesPerRow = 8;
// 120 twips between the picture window and this dialog.
constexpr int PictureGap = 8;
} // namespace

frmSimpleXMAP::frmSimpleXMAP(Exchange::PromptLedger &ledger, QWidget *parent) : QDialog(parent), m_ledger(ledger)
{
    setObjectName(QStringLiteral("frmSimpleXMAP"));
    setWindowTitle(QStringLiteral("XMAP Setting"));
    setModal(true);

    lblMain = new QLabel(this);
    lblMain->setWordWrap(true);
    QFont bold = lblMain->font();
    bold.setBold(true);
    lblMain->setFont(bold);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    for (int n = 0; n < ExtensionMap::AddressCount; ++n) {
        chkXADDR[n] = new QCheckBox(QString::number(n), this);
        grid->addWidget(chkXADDR[n], n / BoxesPerRow, n % BoxesPerRow);
        // stateChanged also fires on setChecked from code, so this handler runs for those changes
        // too; InClick is what keeps them from re-entering.
        connect(chkXADDR[n], &QCheckBox::stateChanged, this, [this, n] { chkXADDR_Click(n); });
    }

    lblMaster = new QLabel(QStringLiteral("(Check '0' if you want this remote to try to connect to the master radio in "
                                          "case the repeater fails.)"),
                           this);
    lblMaster->setWordWrap(true);
    lblXMap = new QLabel(QStringLiteral("Calculated XMAP Here"), this);

    cmdSet = new QPushButton(QStringLiteral("Set"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdHelp = new QPushButton(QStringLiteral("Help"), this);
    // Without autoDefault, a button that takes focus does not become the default, so Enter does
    // not press Set by accident.
    for (QPushButton *b : {cmdSet, cmdCancel, cmdHelp})
        b->setAutoDefault(false);
    connect(cmdSet, &QPushButton::clicked, this, &frmSimpleXMAP::cmdSet_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSimpleXMAP::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmSimpleXMAP::cmdHelp_Click);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdHelp);
    buttons->addStretch();
    buttons->addWidget(cmdSet);
    buttons->addWidget(cmdCancel);
    // Tab takes the buttons as they stand in their row.
    setTabOrder(cmdHelp, cmdSet);
    setTabOrder(cmdSet, cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblMain);
    layout->addLayout(grid);
    layout->addWidget(lblMaster);
    layout->addWidget(lblXMap);
    layout->addLayout(buttons);
    setMinimumWidth(520);

    Form_Load();
}

void frmSimpleXMAP::Form_Load()
{
    ShowXmapStep();
    // With every box still unticked, this puts the empty map's text in lblXMap in place of the
    // placeholder and sets SelectedXaddr to 0.
    chkXADDR_Click(0);
}

void frmSimpleXMAP::ShowXmapStep()
{
    XpriStep = false;
    lblMain->setText(QStringLiteral("Select the XADDR's that this remote will be allowed to associate with."));
    for (QCheckBox *box : chkXADDR)
        box->setEnabled(true);
}

void frmSimpleXMAP::chkXADDR_Click(int index)
{
    if (InClick)
        return;
    InClick = true;
    SelectedXaddr = index;
    if (XpriStep) {
        // One choice only; a click on the ticked box leaves it ticked.
        for (int n = 0; n < ExtensionMap::AddressCount; ++n)
            chkXADDR[n]->setChecked(n == index);
    } else {
        // Every box is read, so XmapBits mirrors the whole grid and not just the clicked box; a
        // partly checked box counts as ticked.
        for (int n = 0; n < ExtensionMap::AddressCount; ++n)
            XmapBits[n] = chkXADDR[n]->checkState() != Qt::Unchecked;
        lblXMap->setText(QStringLiteral("Current XMAP selection: ") + ExtensionMap::radioForm(XmapBits));
    }
    InClick = false;
}

void frmSimpleXMAP::ShowXpriStep()
{
    // Without this, each setChecked below would reach chkXADDR_Click in single-choice mode and
    // untick the other boxes in the middle of the loop.
    InClick = true;
    XpriStep = true;
    setWindowTitle(QStringLiteral("XPRI Setting"));
    lblMain->setText(
        QStringLiteral("Select the AP/REPEATER from the XMAP that you want this remote to associate with first."));
    lblMaster->hide();
    // Boxes left out of the map can't be chosen; the boxes in it are cleared so they can be
    // offered as the first choice.
    for (QCheckBox *box : chkXADDR) {
        if (box->checkState() == Qt::Unchecked)
            box->setEnabled(false);
        else
            box->setChecked(false);
    }
    chkXADDR[1]->setChecked(true);
    InClick = false;
}

void frmSimpleXMAP::cmdSet_Click()
{
    // The pauses hold clicks back and the pump lets them through: a second click on Set must not
    // run the next step before this one has shown it.
    cmdSet->setEnabled(false);
    // Only CommError is caught; apart from the two lost-port codes it is just logged, and the
    // dialog stays on its current step.
    try {
        if (XpriStep)
            setXpri();
        else
            setXmap();
    } catch (const CommError &e) {
        qCInfo(lcSimpleXmap) << "set:" << e.text();
        if (e.number() == CommErr::PortAlreadyOpen || e.number() == CommErr::PortNotOpen)
            frmCorvista::showCommErrorBox();
    }
    cmdSet->setEnabled(true);
}

void frmSimpleXMAP::setXmap()
{
    m_ledger.dropWhenIn();
    Exchange::unawaitedCommand(m_ledger, QStringLiteral("XMAP ") + ExtensionMap::radioForm(XmapBits), 500, true);
    Clock::sleepMs(250);
    // Set before the pump, so a box click handled during doEvents takes the single-choice branch
    // and no longer changes XmapBits, which have already been sent.
    XpriStep = true;
    Clock::doEvents();
    ShowXpriStep();
    Clock::sleepMs(500);
}

void frmSimpleXMAP::setXpri()
{
    m_ledger.dropWhenIn();
    // The lowest ticked box wins; with none ticked, SelectedXaddr keeps the value from the last
    // click.
    for (int n = 0; n < ExtensionMap::AddressCount; ++n) {
        if (chkXADDR[n]->isChecked()) {
            SelectedXaddr = n;
            break;
        }
    }
    Exchange::unawaitedCommand(m_ledger, QStringLiteral("XPRI ") + QString::number(SelectedXaddr), 500, true);
    m_ledger.dropWhenIn();
    accept();
}

void frmSimpleXMAP::cmdCancel_Click()
{
    reject();
}

void frmSimpleXMAP::cmdHelp_Click()
{
    frmSimpleRptrSetup *picture = frmSimpleRptrSetup::load(parentWidget());
    // The help picture goes to the left of this dialog and keeps its own y. With the dialog at x
    // 600 and a frame 400 wide, it lands at 600 − 400 − 8 = 192.
    picture->move(x() - picture->frameGeometry().width() - PictureGap, picture->y());
    picture->showModal();
}
