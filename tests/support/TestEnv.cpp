/*
 * Gives each test its own environment: the constructor points the program's home variable,
 * documents folder and settings store into a temporary folder, resets shared state and sets the
 * clock scale, and the destructor undoes these settings. Two helpers read CR LF files and format
 * text lists for failing compares.
 */
#include "support/TestEnv.h"

#include "common/SharedState.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/CommControl.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>

TestEnv::TestEnv(double clockScale) : m_dialogs(std::make_unique<ScriptedDialogs>()), m_oldCwd(QDir::currentPath())
{
    qputenv("WAVECREST_HOME", m_dir.path().toLocal8Bit());
    // File dialogs start in a documents folder of the test's own.
    QDir().mkpath(m_dir.filePath(QStringLiteral("Documents")));
    Dialogs::setDocumentsFolder(m_dir.filePath(QStringLiteral("Documents")));
    SettingsStore::setFolder(m_dir.filePath(QStringLiteral("store")));
    resetShared();
    Clock::setScale(clockScale);
    Clock::setRandomSource(nullptr);
}

TestEnv::~TestEnv()
{
    // A test may have changed the current folder; restoring it first keeps the next test from
    // starting there.
    QDir::setCurrent(m_oldCwd);
    AppPaths::releaseTempFolder();   // while the folder is still there
    Clock::setScale(1.0);
    Clock::setRandomSource(nullptr);
    CommFactory::setFactory(nullptr);
    SettingsStore::setFolder(QString());
    qunsetenv("WAVECREST_HOME");
    Dialogs::setDocumentsFolder(QString());
    resetShared();
}

QStringList crLfFileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // "a\r\nb\r\n" splits to "a", "b", "" and the trailing empty line is dropped.
    QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString texts(const QStringList &list)
{
    QStringList quoted;
    // Each text is taken by value so replace() leaves the list untouched; "a\nb" shows as "(1)
    // \"a\\nb\"".
    for (QString text : list)
        quoted << u'"' + text.replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n")) + u'"';
    return QStringLiteral("(%1) ").arg(list.size()) + quoted.join(QStringLiteral(", "));
}
