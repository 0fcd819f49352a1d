// The progress window: Cancel raises DownloadCancelled and closes it, every activation clears the
// flag, and while nobody has cancelled it comes straight back when it loses activation or is
// closed.
#include "common/SharedState.h"
#include "common/frmProgram.h"
#include "platform/Clock.h"
#include "support/TestEnv.h"
#include "support/VirtualClock.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {
// Waits up to 500 ms of Clock time for the window to be both visible and active. It returns false
// instead of blocking, so the QVERIFY around it fails cleanly when the window never comes up or
// never takes activation.
bool activeAndShown(QWidget &w)
{
    return Clock::waitFor([&] { return w.isVisible() && w.isActiveWindow(); }, 500);
}

// Gives queued re-shows and activation changes their turn.
void settle()
{
    // 100 ms of Clock time is the margin the tests allow for a queued re-show to run before they
    // look at visibility.
    Clock::pumpFor(100);
}

// What a window manager does when a window closes: another one becomes active. (The offscreen
// platform keeps a hidden window as its focus window, so a later show would not activate.)
void activate(QWidget &w)
{
    w.activateWindow();
    // The settle runs whatever the progress window does on losing activation, so the caller's next
    // check sees the outcome and not the moment before it.
    settle();
}
} // namespace

// Each test gets its own environment, clock and second window from init. The frmProgram instance
// is shared by every test, so cleanup must leave it truly closed for the next test to start clean.
class TestProgressWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Made after the environment and destroyed before it in cleanup, in reverse order of creation.
    std::unique_ptr<VirtualClock> clock;
    // Shown and made active in init, so the progress window always starts from a state where
    // another window holds activation.
    std::unique_ptr<QWidget> other;   // another window of the program, e.g. the main window

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        clock = std::make_unique<VirtualClock>();
        other = std::make_unique<QWidget>();
        other->resize(300, 200);
        other->show();
        QVERIFY(activeAndShown(*other));
    }

    void cleanup()
    {
        // The flag is raised before unload because an unload without it leaves the window showing,
        // as closingItWhileNobodyCancelledLeavesItThere checks. Without it the window would stay
        // open into the next test.
        shared().DownloadCancelled = true;
        frmProgram::instance().unload();
        settle();
        other.reset();
        clock.reset();
        env.reset();
    }

    void cancelClosesItAndRaisesTheFlag()
    {
        frmProgram &p = frmProgram::instance();
        // Cleared first so that the later check proves the click itself raised the flag.
        shared().DownloadCancelled = false;
        p.showModeless();
        QVERIFY(activeAndShown(p));
        QTest::mouseClick(p.Command1, Qt::LeftButton);
        QVERIFY(shared().DownloadCancelled);
        QVERIFY(!p.isVisible());
        // The second check after a settle catches a queued re-show that would only appear after
        // the first check.
        settle();
        QVERIFY(!p.isVisible());
    }

    void everyActivationClearsTheFlag_data()
    {
        QTest::addColumn<bool>("cancelFirst");
        QTest::newRow("first show") << false;
        QTest::newRow("show again after a cancel") << true;
    }

    void everyActivationClearsTheFlag()
    {
        QFETCH(bool, cancelFirst);
        frmProgram &p = frmProgram::instance();
        if (cancelFirst) {
            p.showModeless();
            QVERIFY(activeAndShown(p));
            p.Command1->click();
            QVERIFY(shared().DownloadCancelled);
            // Hands activation to the other window so the next showModeless can make the hidden
            // progress window active again.
            activate(*other);
        }
        // Raised just before the show, so only the show's own activation can clear it in either
        // row.
        shared().DownloadCancelled = true;
        p.showModeless();
        QVERIFY(activeAndShown(p));
        QVERIFY(!shared().DownloadCancelled);
    }

    void clickingAnotherWindowBringsItStraightBack()
    {
        frmProgram &p = frmProgram::instance();
        p.showModeless();
        QVERIFY(activeAndShown(p));
        // Losing activation while the flag is down must bring the window back as the active one,
        // and the flag must stay down.
        activate(*other);
        QVERIFY(activeAndShown(p));
        QVERIFY(!shared().DownloadCancelled);
    }

    void closingItWhileNobodyCancelledLeavesItThere_data()
    {
        QTest::addColumn<bool>("byCloseButton");
        QTest::newRow("the window's close button") << true;
        QTest::newRow("an unload without the flag") << false;
    }

    void closingItWhileNobodyCancelledLeavesItThere()
    {
        QFETCH(bool, byCloseButton);
        frmProgram &p = frmProgram::instance();
        p.showModeless();
        QVERIFY(activeAndShown(p));
        if (byCloseButton)
            p.close();
        else
            p.unload();
        // The settle gives a queued re-show its turn before checking that the window is still
        // there.
        settle();
        QVERIFY(p.isVisible());
        QVERIFY(!shared().DownloadCancelled);
    }

    void flagThenUnloadClosesItForGood()
    {
        frmProgram &p = frmProgram::instance();
        p.showModeless();
        QVERIFY(activeAndShown(p));
        // Flag first, then unload: this is the order that closes the window for good. The
        // activation afterwards gives any re-show the chance to happen, and none may.
        shared().DownloadCancelled = true;
        p.unload();
        activate(*other);
        QVERIFY(!p.isVisible());
        QVERIFY(shared().DownloadCancelled);
    }

    void unloadPutsBackTheDesignTexts()
    {
        frmProgram &p = frmProgram::instance();
        // The title, label and bar are changed before showing. Unload must put back the title
        // "Downloading Software to the radio...", an empty label and a value of 0.
        p.setWindowTitle(QStringLiteral("Erasing..."));
        p.Label1->setText(QStringLiteral("Erasing current firmware..."));
        p.ProgressBar1->setValue(70);
        p.showModeless();
        QVERIFY(activeAndShown(p));
        shared().DownloadCancelled = true;
        p.unload();
        QCOMPARE(p.windowTitle(), QStringLiteral("Downloading Software to the radio..."));
        QCOMPARE(p.Label1->text(), QString());
        QCOMPARE(p.ProgressBar1->value(), 0);
    }

    void anOwnerThatClosesTakesItAlong()
    {
        auto owner = std::make_unique<QWidget>();
        owner->show();
        frmProgram *first = &frmProgram::instance();
        first->showModeless(owner.get());
        QVERIFY(activeAndShown(*first));
        QVERIFY(first->isWindow());
        // With the flag up, whatever closing comes with the owner's destruction is a real close
        // and not a re-show.
        shared().DownloadCancelled = true;
        owner.reset();
        // The test reads the instance afresh here instead of using first, and the new instance
        // must still show and activate without an owner.
        frmProgram &next = frmProgram::instance();
        next.showModeless();
        QVERIFY(activeAndShown(next));
    }
};

QTEST_MAIN(TestProgressWindow)
#include "tst_progresswindow.moc"
