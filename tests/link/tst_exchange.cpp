// The exchange conventions: command lines, reply waits and their deadlines, compare modes, the
// write-access probe and the direct-read path with its port time-out.
#include "app/frmCorvista.h"
#include "common/SharedState.h"
#include "fakeradio/FakeRadio.h"
#include "link/Exchange.h"
#include "link/PromptLedger.h"
#include "platform/Clock.h"
#include "support/MockCommControl.h"
#include "support/TestEnv.h"
#include "support/VirtualClock.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

class TestExchange : public QObject
{
    Q_OBJECT

    // The receive path in its simplest form: every chunk appended to RxBuffer.
    static void collectInto(MockCommControl &port)
    {
        QObject::connect(&port, &CommControl::onComm, &port, [&port] {
            // Chunks that arrive while IgnoreCommEvents is set are left in the port and not
            // appended here; the direct-read tests check that DirectReadScope sets this flag, so
            // those reads take the bytes themselves.
            if (!shared().IgnoreCommEvents && port.commEvent() == CommEv::Receive)
                shared().RxBuffer += port.inputText();
        });
    }

    // A main window loaded on a mock port, which is open; port is that port. The window logs
    // nothing out when it goes.
    static std::unique_ptr<frmCorvista> windowOnMockPort(MockCommControl *&port)
    {
        // The lambda captures port by reference and fills it when the window asks the factory for
        // its port; port is used right after Form_Load, so that request must have happened by the
        // time Form_Load returns.
        CommFactory::setFactory([&port](QObject *parent) {
            auto p = std::make_unique<MockCommControl>(parent);
            port = p.get();
            return p;
        });
        auto w = std::make_unique<frmCorvista>();
        w->quitOnUnload = false;
        w->Form_Load();
        shared().LogoutOnQuitPref = false;
        // The port is opened only after Form_Load, so loading itself runs with the port closed and
        // the tests then start from an open port.
        port->setPortOpen(true);
        return w;
    }

private slots:
    void commandLineIsTextAndOneCarriageReturn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");   // empty: refused with 8091
        QTest::newRow("a command") << "mode" << QByteArray("mode\r");
        QTest::newRow("a bare CR") << "" << QByteArray("\r");
        // U+00E9 lies inside Latin-1, so it goes out as the single byte 0xE9 rather than a
        // two-byte UTF-8 form.
        QTest::newRow("a Latin-1 letter goes out as its one byte") << "own Caf\u00e9" << QByteArray("own Caf\xe9\r");
        // The text is refused whole, not cut at the CR: nothing before the CR is written either,
        // and the refusal number is checked below.
        QTest::newRow("a CR inside is never written") << "own A\rSTATUS OK" << QByteArray();
        QTest::newRow("a line feed inside is never written") << "own A\nSTATUS OK" << QByteArray();
        QTest::newRow("a tab is never written") << "own A\tB" << QByteArray();
        // U+1F600 lies outside Latin-1; the row requires a refusal instead of a lossy conversion
        // to '?'.
        QTest::newRow("an emoji is never written as a question mark") << "own Caf\U0001F600" << QByteArray();
        // Keys typed or pasted into the terminal go as typed: the control keys are the radio's own.
        QTest::newRow("keys: Enter, backspace and escape go as typed") << "keys:ab\b\x1b\r" << QByteArray("ab\b\x1b\r");
        QTest::newRow("keys: a Latin-1 key goes out as its one byte") << "keys:\u00e9" << QByteArray("\xe9");
        // The euro sign lies outside Latin-1, and even the 'a' typed before it is not written, so
        // a refusal covers the whole batch of keys.
        QTest::newRow("keys: a euro sign is never written, nor what came with it") << "keys:a\u20acb\r" << QByteArray();
    }

    void commandLineIsTextAndOneCarriageReturn()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        TestEnv env;
        MockCommControl port;
        port.setPortOpen(true);
        int refused = 0;
        try {
            // The "keys:" prefix sends the row to typedKeys, which adds no CR of its own (the é
            // row writes one byte only); mid(5) strips the five-character prefix.
            if (text.startsWith(u"keys:"))
                Exchange::typedKeys(port, text.mid(5));
            else
                Exchange::commandLine(port, text);
        } catch (const CommError &e) {
            // A refusal arrives as a CommError, and its number is kept to compare with
            // UnsendableText.
            refused = e.number();
        }
        QCOMPARE(port.takeWritten(), written);
        // Both outcomes are tied together: an empty expected write means the call must have thrown
        // UnsendableText, and any expected bytes mean it must not have thrown at all.
        QCOMPARE(refused, written.isEmpty() ? CommErr::UnsendableText : 0);
    }

    void compareModes_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("ignoreCase");
        QTest::addColumn<bool>("satisfied");
        QTest::newRow("main window takes lower-case programmed ok") << "programmed ok\r\n>" << true << true;
        QTest::newRow("other windows do not") << "programmed ok\r\n>" << false << false;
        QTest::newRow("exact text satisfies both") << "PROGRAMMED OK\r\n>" << false << true;
        // Without the trailing '>', the Ready prompt in the expected list is never met, so even
        // IgnoreCase waits out its 3-second deadline and returns false.
        QTest::newRow("without the prompt nobody is satisfied") << "PROGRAMMED OK\r\n" << true << false;
    }

    void compareModes()
    {
        QFETCH(QString, reply);
        QFETCH(bool, ignoreCase);
        QFETCH(bool, satisfied);
        TestEnv env;
        VirtualClock clock;
        MockCommControl port;
        port.setPortOpen(true);
        collectInto(port);
        // A zero-time single shot feeds the reply only once sendAndWait is inside its wait and
        // handling events, so the reply follows the written command, as a radio's would.
        QTimer::singleShot(0, &port, [&] { port.feed(reply.toLatin1()); });
        // Both listed strings must be found (the no-prompt row fails on the missing prompt alone);
        // 3 is the deadline in seconds, as the monotonic-clock test measures.
        const bool got = Exchange::sendAndWait(port, QStringLiteral("unit 12345"), {Reply::ProgrammedOk, Prompt::Ready}, 3,
                                               ignoreCase ? CompareMode::IgnoreCase : CompareMode::Exact);
        QCOMPARE(got, satisfied);
    }

    void lateReplyIsNotTakenForTheNextAnswer()
    {
        TestEnv env;
        VirtualClock clock;
        MockCommControl port;
        port.setPortOpen(true);
        collectInto(port);
        // Nothing is fed, so this first wait runs to its 4-second deadline and returns false.
        QVERIFY(!Exchange::sendAndWait(port, QStringLiteral("unit"), {QStringLiteral("unit"), Prompt::Ready}, 4,
                                       CompareMode::IgnoreCase));
        // The answer comes after the deadline, just before the next command goes out.
        port.feed("unit\r\nUNIT 12345\r\n>");
        // doEvents lets the late chunk reach the handler, so it sits in RxBuffer before the next
        // sendAndWait starts; the checks below show that the next wait does not keep it.
        Clock::doEvents();
        QTimer::singleShot(0, &port, [&] { port.feed("mode\r\nMODE M\r\n>"); });
        QVERIFY(Exchange::sendAndWait(port, QStringLiteral("mode"), {QStringLiteral("mode"), Prompt::Ready}, 4,
                                      CompareMode::IgnoreCase));
        QVERIFY(!shared().RxBuffer.contains(QStringLiteral("UNIT")));
        // The whole buffer is compared, so any leftover of the late unit answer fails here even if
        // it were cased differently from "UNIT".
        QCOMPARE(shared().RxBuffer, QStringLiteral(" mode\r\nMODE M\r\n>"));
    }

    void waitEndsAtItsDeadlineOnTheMonotonicClock()
    {
        TestEnv env;
        VirtualClock clock;
        MockCommControl port;
        port.setPortOpen(true);
        // waited is how far Clock::nowSeconds moves across the call; with no reply, the only way
        // out is the 3-second deadline.
        const double t0 = Clock::nowSeconds();
        QVERIFY(!Exchange::sendAndWait(port, QStringLiteral("pwr 30"), {Reply::ProgrammedOk}, 3, CompareMode::IgnoreCase));
        const double waited = Clock::nowSeconds() - t0;
        // Its deadline, never earlier; a hang would pass ten times that.
        QVERIFY2(waited >= 3.0 && waited < 30.0, qPrintable(QString::number(waited)));
    }

    void writeAccessProbeTellsLoggedInFromDenied_data()
    {
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("logged in: the owner name is accepted") << true;
        QTest::newRow("not logged in: access denied") << false;
    }

    void writeAccessProbeTellsLoggedInFromDenied()
    {
        QFETCH(bool, loggedIn);
        TestEnv env;
        VirtualClock clock;
        MockCommControl port;
        port.setPortOpen(true);
        collectInto(port);
        FakeRadio radio;
        radio.config().loggedIn = loggedIn;
        radio.attach(&port);
        bool cleared = false;
        // The own line is the probe, with 0.2 as its wait; the callback must run on both outcomes,
        // since cleared is checked for either row.
        const bool denied = Exchange::writeAccessProbe(port, QStringLiteral("own WAVECREST SS"), 0.2,
                                                       [&] { cleared = true; })
                            == Exchange::WriteAccess::Denied;
        // The expected radio lines hold a single eeco, sent by this call, so the probe itself
        // leaves the echo off after its deco and own line.
        Exchange::echoOn(port);
        Clock::doEvents();
        QCOMPARE(denied, !loggedIn);
        QVERIFY(cleared);
        QCOMPARE(radio.lines(), (QStringList{QStringLiteral("deco"), QStringLiteral("own WAVECREST SS"), QStringLiteral("eeco")}));
        QVERIFY(radio.echoOn());
        // The radio stores the own value in both rows; being logged out shows only in the answer
        // the probe classifies as Denied.
        QCOMPARE(radio.config().own, QStringLiteral("WAVECREST SS"));
    }

    void silentRadioStopsADirectReadSequenceAfterTwoSeconds()
    {
        TestEnv env;
        VirtualClock clock;
        MockCommControl *port = nullptr;
        const std::unique_ptr<frmCorvista> w = windowOnMockPort(port);
        // Cleared first, so the later check proves that this sequence set it.
        shared().PortTimedOut = false;

        const double t0 = Clock::nowSeconds();
        int sent = 0;
        {
            // The scope sets IgnoreCommEvents for its lifetime; the check after the block shows
            // the flag is off again once it ends.
            Exchange::DirectReadScope direct;
            QVERIFY(shared().IgnoreCommEvents);
            Exchange::PromptLedger ledger(*port);
            // Three queries are offered, but nothing is fed, so the first exchange times out,
            // returns false and breaks the loop; sent stays at 1.
            for (const char *query : {"ser", "srev", "unit"}) {
                QString collected;
                ++sent;
                // The deadline comes from the window's portTimeout(), which the check below
                // expects to come to two seconds.
                if (!Exchange::polledPromptExchange(ledger, QString::fromLatin1(query), true, 50, 0, w->portTimeout(),
                                                    collected))
                    break;
            }
        }
        const double waited = Clock::nowSeconds() - t0;
        QCOMPARE(sent, 1);
        // One deadline of two seconds, after which nothing more is asked; a hang would pass 20 s.
        QVERIFY2(waited >= 2.0 && waited < 20.0, qPrintable(QString::number(waited)));
        QVERIFY(shared().PortTimedOut);
        QVERIFY(!shared().IgnoreCommEvents);
        QCOMPARE(env.dialogs().messages().size(), 1);
        QCOMPARE(env.dialogs().messages()[0].title, QStringLiteral("Radio Communications Error"));
        // The sequence also leaves the window's port time-out timer stopped, with exactly one
        // error box shown.
        QVERIFY(!w->tmrPortTO->isActive());
    }

    void anAnswerThatCameWhileTheProgramDidNotRunCounts_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::newRow("reply wait") << "reply";
        QTest::newRow("answer wait") << "answer";
        QTest::newRow("direct read under the port time-out") << "direct";
        QTest::newRow("wake-up handshake, answered at its last attempt") << "handshake";
    }

    // The process is not scheduled across the deadline, and the radio's answer comes meanwhile: it
    // is pending (an event not yet handled, bytes not yet read) when the wait looks at the clock.
    void anAnswerThatCameWhileTheProgramDidNotRunCounts()
    {
        QFETCH(QString, wait);
        TestEnv env;
        VirtualClock clock;
        MockCommControl *port = nullptr;
        const std::unique_ptr<frmCorvista> w = windowOnMockPort(port);
        // The radio answers while the program sleeps (a handler that runs inside the wait and
        // pauses without handling events): past the deadline when it wakes.
        const auto answerWhileAsleep = [&](qint64 atMs, const QByteArray &answer) {
            // Worked through for the reply row: the handler starts at 2.5 s and sleeps without
            // handling events until 4.0 s; the answer arrives during that sleep, while the wait's
            // deadline of 3 s passes.
            timerAfter(port, int(atMs), [=] {
                worldAfter(port, 700, [=] { port->feed(answer); });
                Clock::sleepMs(1500);
            });
        };
        bool got = false;
        if (wait == "reply") {
            // The reply is due within 3 s, and the sleep spans 2.5 s to 4.0 s.
            answerWhileAsleep(2500, "PROGRAMMED OK\r\n>");
            got = Exchange::sendAndWait(*port, QStringLiteral("pwr 30"), {Reply::ProgrammedOk, Prompt::Ready}, 3,
                                        CompareMode::IgnoreCase);
        } else if (wait == "answer") {
            // The answer wait has a 4-second deadline, and the sleep spans 3.5 s to 5.0 s.
            answerWhileAsleep(3500, "unit\r\nUNIT 12345\r\n>");
            got = Exchange::sendAndAwaitAnswer(*port, QStringLiteral("unit"), Prompt::Ready, 4, CompareMode::IgnoreCase);
        } else if (wait == "direct") {
            shared().PortTimedOut = false;
            Exchange::DirectReadScope direct;
            // The direct read runs under the two-second port time-out, and the sleep spans 1.5 s
            // to 3.0 s; the answer must still be collected, with no time-out flag set and no timer
            // running.
            answerWhileAsleep(1500, "\r\nUNIT 12345\r\n>");
            QString collected;
            Exchange::PromptLedger ledger(*port);
            got = Exchange::polledPromptExchange(ledger, QStringLiteral("unit"), false, 50, 0, w->portTimeout(),
                                                 collected);
            QCOMPARE(collected, QStringLiteral("\r\nUNIT 12345\r\n>"));
            QVERIFY(!shared().PortTimedOut);
            QVERIFY(!w->tmrPortTO->isActive());
        } else {
            FakeRadio radio;
            // 29 silent bursts, so the radio answers only the 30th, which this row takes as the
            // handshake's last attempt.
            radio.config().silentBursts = 29;
            radio.attach(port);
            shared().ConnectAborted = false;
            w->WakeRadio();
            // WakeRadio returns nothing, so success is read from ConnectAborted staying false and
            // the port still being open.
            got = !shared().ConnectAborted && port->portOpen();
            QCOMPARE(radio.burstsHeard(), 30);
        }
        QVERIFY(got);
        // No row may raise any box: an answer noticed late must not be reported as a time-out.
        QCOMPARE(env.dialogs().messageTexts(), QStringList());
    }

    // The rule of the direct reads, step by step: "cmd:" a command the radio echoes, "cmd~:" one it
    // does not, "send:" bytes, "feed:" what the radio sends, "answer:" what the ledger takes then
    // (empty: not whole yet), "allin:" whether every prompt owed has come, "drop" a read thrown away.
    void eachAnswerIsTakenForItsOwnQuery_data()
    {
        QTest::addColumn<QStringList>("steps");
        // Each bare CR LF owes a prompt, and their two '>' arrive ahead of the srev echo; the srev
        // answer becomes whole only at its own trailing '>'.
        QTest::newRow("the prompts of the nudges come before the next answer")
            << QStringList{"cmd:ser", "send:\r\n", "send:\r\n", "feed:ser\r\nSN 00123456\r\n>",
                           "answer:ser\r\nSN 00123456\r\n>", "cmd:srev", "feed:\r\n>\r\n>srev\r\n17-2851A01\r\n",
                           "answer:", "feed:>", "answer:srev\r\n17-2851A01\r\n>"};
        // deco goes out raw and owes one prompt; unit is marked as not echoed, so its answer
        // starts at the CR LF after deco's prompt.
        QTest::newRow("echo off: the answer is counted behind the prompt of deco")
            << QStringList{"send:deco\r", "cmd~:unit", "feed:deco\r\n>\r\nUNIT 12345\r\n>", "answer:\r\nUNIT 12345\r\n>"};
        QTest::newRow("an answer split in pieces is whole only at its prompt")
            << QStringList{"cmd~:unit", "feed:\r\nUNIT 1", "answer:", "feed:2345\r\n", "answer:", "feed:>",
                           "answer:\r\nUNIT 12345\r\n>"};
        QTest::newRow("a > inside a reply line is not the prompt")
            << QStringList{"cmd~:OWN", "feed:\r\nA>B\r\n", "answer:", "feed:>", "answer:\r\nA>B\r\n>"};
        // Both commands are queued before any reply; the first prompt closes lpmhold's answer, so
        // takeAnswer stays empty until lpm's own prompt, and the answer starts at the trailing
        // "lpm" echo.
        QTest::newRow("the echo of an earlier command holding this one does not answer it")
            << QStringList{"cmd:lpmhold", "cmd:lpm", "feed:lpmhold\r\nLPMHOLD 0\r\n>lpm", "answer:",
                           "feed:\r\nLPM 0\r\n>", "answer:lpm\r\nLPM 0\r\n>"};
        // The stray prompt is fed before any command, so it owes nothing and is not taken into the
        // unit answer.
        QTest::newRow("a prompt that came for nothing sent stands before the echo")
            << QStringList{"feed:\r\n>", "cmd:unit", "feed:unit\r\nUNIT 12345\r\n>", "answer:unit\r\nUNIT 12345\r\n>"};
        // MODE M and a bare CR each owe a prompt, so after the first '>' one is still owed, and
        // allIn turns true only at the second.
        QTest::newRow("a prompt check waits for an unread answer and its own prompt")
            << QStringList{"cmd:MODE M", "send:\r", "feed:MODE M\r\nPROGRAMMED OK\r\n>", "allin:0", "feed:\r\n>",
                           "allin:1"};
        // Two CRs owe two prompts; drop discards a read holding one of them, yet the second is
        // still counted as owed until its '>' comes.
        QTest::newRow("a read thrown away keeps a prompt still coming")
            << QStringList{"send:\r\r", "feed:\r\n>\r\n", "drop", "allin:0", "feed:>", "allin:1"};
    }

    void eachAnswerIsTakenForItsOwnQuery()
    {
        QFETCH(QStringList, steps);
        MockCommControl port;
        port.setPortOpen(true);
        Exchange::PromptLedger ledger(port);
        // Each step acts first, then read() pulls whatever the port holds into the ledger, and
        // only then are answer, allin and drop applied to that state.
        for (const QString &step : steps) {
            const QString kind = step.section(u':', 0, 0);
            // Everything after the first colon is kept, so a text holding ':' stays whole, and
            // "answer:" gives the empty text that means not whole yet.
            const QString text = step.section(u':', 1);
            if (kind == u"cmd" || kind == u"cmd~")
                ledger.command(text, kind == u"cmd");
            else if (kind == u"send")
                ledger.send(text.toLatin1());
            else if (kind == u"feed")
                port.feed(text.toLatin1());
            ledger.read();
            if (kind == u"answer")
                QVERIFY2(ledger.takeAnswer() == text, qPrintable(step));
            else if (kind == u"allin")
                QVERIFY2(ledger.allIn() == (text == u"1"), qPrintable(step));
            else if (kind == u"drop")
                ledger.drop();
        }
    }
};

QTEST_MAIN(TestExchange)
#include "tst_exchange.moc"
