// The lateness every exchange that reads the port itself is tried against: on time, every reply
// 100 ms to 1.5 s late, one reply 2.5 s late (past the port time-out), the echo on time with the
// answer late, and one answer split after each of its bytes. A table adds these rows after its own
// columns and judges each cell against its own run on time: the same result, or (where giveUp is
// set) one clear message and nothing saved.
#pragma once

#include "fakeradio/FakeRadio.h"

#include <QString>
#include <QTest>
#include <functional>

Q_DECLARE_METATYPE(FakeRadio::Latency)

namespace LatencyRows {

inline void addColumns()
{
    QTest::addColumn<FakeRadio::Latency>("latency");
    QTest::addColumn<bool>("giveUp");   // the radio is later than the port time-out allows
}

// row(name) starts a row and streams the table's own columns; late is the command whose answer
// alone comes late (2.5 s, or split), answerBytes the length of that answer. brief: only on time,
// 300 ms late and the one reply 2.5 s late, for a use that differs from another only around the
// exchanges.
inline void add(const std::function<QTestData &(const QString &name)> &row, const QString &late, int answerBytes,
                bool brief = false)
{
    row(QStringLiteral("on time")) << FakeRadio::Latency{} << false;
    for (int ms : {100, 300, 700, 1500})
        if (!brief || ms == 300)
            row(QStringLiteral("every reply %1 ms late").arg(ms)) << FakeRadio::Latency{ms} << false;
    row(QStringLiteral("the %1 reply 2.5 s late").arg(late)) << FakeRadio::Latency{2500, false, late} << true;
    if (brief)
        return;
    row(QStringLiteral("echo on time, every answer 700 ms late")) << FakeRadio::Latency{700, true} << false;
    for (int k = 1; k < answerBytes; ++k)
        row(QStringLiteral("the %1 answer split after byte %2").arg(late).arg(k))
            << FakeRadio::Latency{700, false, late, k} << false;
}

} // namespace LatencyRows
