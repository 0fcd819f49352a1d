#include "platform/SafeFile.h"

#include "platform/AppPaths.h"
#include "platform/FileIdentity.h"
#include "platform/RegularFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QLoggingCategory>
#include <QPair>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <functional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcSafeFile, "wavecrest.files", QtInfoMsg)

namespace {

// A short write the system gave no reason for.
const QString IncompleteWrite = QStringLiteral("The file could not be written completely.");

// More links in a row than this make a loop, as the system counts them.
constexpr int MaxLinks = 40;

// A file written in place has its old contents kept in memory and in a copy meanwhile; the files
// saved here are a few kilobytes.
constexpr qint64 InPlaceLimit = 16 << 20;

// The file a name leads to, every link of a chain followed, as an open of the name would; empty,
// with the reason, when the chain loops.
QString linkedFile(const QString &path, QString *why)
{
    QString file = QFileInfo(path).absoluteFilePath();
    for (int links = 0;; ++links) {
        // A relative link starts from the folder the system finds, which a link to a folder moves.
        const QFileInfo info(file);
        if (const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath(); !folder.isEmpty())
            file = folder + QLatin1Char('/') + info.fileName();
        if (!QFileInfo(file).isSymbolicLink())
            return file;
        if (links == MaxLinks) {
            *why = QStringLiteral("It is a link in a chain of links that never reaches a file.");
            return {};
        }
        file = QFileInfo(file).symLinkTarget();
    }
}

// The system's reason a file cannot be written, naming the file a link led to.
QString fileReason(const QString &path, const QString &target, const QString &why)
{
    if (!QFileInfo(path).isSymbolicLink())
        return why;
    return QStringLiteral("The file it leads to, %1, cannot be written: %2").arg(QDir::toNativeSeparators(target), why);
}

QString folderReason(const QString &folder, const QString &why)
{
    return QStringLiteral("No new file can be made in the folder %1: %2").arg(QDir::toNativeSeparators(folder), why);
}

// The temporary file's name: short, so that it fits beside a target whose own name is as long as
// the file system allows (the target's name with a suffix would not), and hidden while it lasts.
const QString TemporaryPrefix = QStringLiteral(".wavecrest-save-");
constexpr int TemporaryRandomLength = 6;

// A file closed without release() (its window destroyed) drops out by itself.
QList<QPair<QPointer<QFileDevice>, QString>> &keptOff()
{
    static QList<QPair<QPointer<QFileDevice>, QString>> files;
    return files;
}

QString randomTemporaryName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = TemporaryPrefix;
    for (int i = 0; i < TemporaryRandomLength; ++i)
        name += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return name;
}

// The reason a save to path is refused for a file the program holds open; empty when none is.
QString keptOffReason(const QString &path)
{
    for (const auto &[file, why] : keptOff())
        if (file && file->isOpen() && FileIdentity::sameFile(*file, path))
            return why;
    return {};
}

void (*stepHook)(SafeFile::Step) = nullptr;

void reached(SafeFile::Step step)
{
    if (stepHook)
        stepHook(step);
}

#ifdef Q_OS_UNIX
bool isTemporaryName(const QString &name)
{
    static const QRegularExpression own(QStringLiteral("^\\.wavecrest-save-[a-z0-9]{%1}$").arg(TemporaryRandomLength));
    return own.match(name).hasMatch();
}

// A save killed between its temporary file and the rename leaves a whole copy behind. A save
// still under way (another window, another running copy) holds a lock on its file and keeps it.
void removeLeftovers(const QString &folder)
{
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({TemporaryPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!isTemporaryName(name))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            qCDebug(lcSafeFile) << "removing the leftover of a save" << dir.filePath(name);
            ::unlink(path.constData());
        }
        ::close(fd);
    }
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The renames and removals in folder reach the disk.
void syncFolder(const QString &folder, QString *why = nullptr)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if ((fd < 0 || ::fsync(fd) != 0) && why)
        *why = qt_error_string(errno);
    if (fd >= 0)
        ::close(fd);
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name still leads to the file fd holds open.
bool stillNamed(int fd, const QString &name)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(encoded(name).constData(), &named) == 0 && sameFile(opened, named);
}

// Creates and locks a new file in folder, under a fresh name() at each try; -1 with errno set when
// the folder will not take one. A clean-up may take the file between its creation and the lock:
// another name is tried then.
int createLocked(const QString &folder, const std::function<QString()> &name, int flags, mode_t mode, QString *path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = QDir(folder).filePath(name());
        const int fd = ::open(encoded(*path).constData(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, *path))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Creates and locks a new temporary file in folder; -1 with errno set when the folder will not take one.
int createTemporary(const QString &folder, QString *path)
{
    return createLocked(folder, randomTemporaryName, O_WRONLY, 0666, path);
}

// Opens the file as the in-place write would, which says whether the user may write it: -1 with
// errno set when not, or when there is no file (ENOENT).
int openExisting(const QString &file, int flags)
{
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(file).constData(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes bytes at the file's start; the system's reason when not all of them were written.
QString writeAtStart(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? qt_error_string(errno) : IncompleteWrite;
        done += n;
    }
    return {};
}

// The file's whole contents become bytes, on the disk; the system's reason when they did not.
QString replaceContents(int fd, const QByteArray &bytes, bool steps = false)
{
    QString why = writeAtStart(fd, bytes);
    if (why.isEmpty() && steps)
        reached(SafeFile::Step::NewWritten);
    if (why.isEmpty() && ::ftruncate(fd, off_t(bytes.size())) != 0)
        why = qt_error_string(errno);
    if (why.isEmpty() && steps)
        reached(SafeFile::Step::Truncated);
    if (why.isEmpty() && ::fsync(fd) != 0)
        why = qt_error_string(errno);
    if (why.isEmpty() && steps)
        reached(SafeFile::Step::Synced);
    return why;
}

// Whether the new file fd, given the old file's owner, group and permissions where the user may
// give them, would be the old file under its name. A file with other hard links would not: they
// would keep the old contents.
bool takesItsPlace(int fd, const struct stat &old)
{
    if (old.st_nlink != 1)
        return false;
    // Root may give the new file the old one's owner; anyone may give it a group of their own.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), old.st_gid);
    // After the owner: a change of owner clears the set-user and set-group bits.
    ::fchmod(fd, old.st_mode & 07777);
    struct stat made {};
    return ::fstat(fd, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid
        && (made.st_mode & 07777) == (old.st_mode & 07777);
}

// A file written in place has its old contents kept on the disk meanwhile, in a folder of the
// program's own beside Temp (which every start empties), so that the next start can put them back
// should the process die half-way. Each write has a record, ".save-<id>", naming the file and the
// checksums of its old and new contents, and a copy of the old ones, ".save-<id>.old"; each is
// made under its name with ".part" added and takes its own name once it is whole and on the disk.
// The save holds a lock on its record while it runs.
QString keptFolder()
{
    return AppPaths::inProgramFolder(QStringLiteral("Kept"));
}

const QString RecordPrefix = QStringLiteral(".save-");
const QString PartSuffix = QStringLiteral(".part");
const QString OldSuffix = QStringLiteral(".old");

// The id in the name of a record or its copy, whole or in the making; empty for any other file.
QString recordId(const QString &name)
{
    static const QRegularExpression own(
        QStringLiteral("^\\.save-([a-z0-9]{%1})(\\.old)?(\\.part)?$").arg(TemporaryRandomLength));
    return own.match(name).captured(1);
}

QByteArray checksum(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Reads the rest of fd; the system's reason when it could not.
QString readRest(int fd, QByteArray *bytes)
{
    bytes->clear();
    for (;;) {
        char chunk[64 * 1024];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return qt_error_string(errno);
        if (n == 0)
            return {};
        bytes->append(chunk, qsizetype(n));
    }
}

// A new file at path holding bytes, on the disk; only its owner may read it, as the copy of a
// file that may not be everyone's to read.
QString writeNewFile(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(encoded(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return qt_error_string(errno);
    QString why = writeAtStart(fd, bytes);
    if (why.isEmpty() && ::fsync(fd) != 0)
        why = qt_error_string(errno);
    ::close(fd);
    return why;
}

// The record of one write in place, locked from before the copy is made until it is dropped.
struct KeptRecord
{
    QString base;   // the record's path; its copy's is base + OldSuffix
    int lock = -1;

    KeptRecord() = default;
    KeptRecord(const KeptRecord &) = delete;
    KeptRecord &operator=(const KeptRecord &) = delete;
    ~KeptRecord()
    {
        if (lock >= 0)
            ::close(lock);
    }

    QString copy() const { return base + OldSuffix; }

    // The record goes first: a copy without one is what a write that had ended left behind.
    void drop()
    {
        for (const QString &file : {base, base + PartSuffix, copy(), copy() + PartSuffix})
            ::unlink(encoded(file).constData());
        syncFolder(QFileInfo(base).path());
    }
};

// Keeps the old contents of target (open as fd) on the disk, with the record of the write that is
// to replace them by the new ones; the reason when they could not be kept.
QString keepOldContents(const QString &target, int fd, const QByteArray &old, const QByteArray &now,
                        KeptRecord *record)
{
    const QString folder = keptFolder();
    if (::mkdir(encoded(folder).constData(), 0777) != 0 && errno != EEXIST)
        return folderReason(folder, qt_error_string(errno));
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return qt_error_string(errno);
    QString part;
    record->lock = createLocked(
        folder, [] { return randomTemporaryName().replace(TemporaryPrefix, RecordPrefix) + PartSuffix; },
        O_RDWR | O_NOFOLLOW, 0600, &part);
    if (record->lock < 0)
        return folderReason(folder, qt_error_string(errno));
    record->base = part.chopped(PartSuffix.size());
    // A copy under this id is a leftover of a write that had ended.
    for (const QString &leftover : {record->copy(), record->copy() + PartSuffix})
        ::unlink(encoded(leftover).constData());

    const QByteArray text = "file " + encoded(target).toPercentEncoding("/") + "\ndevice "
        + QByteArray::number(quint64(file.st_dev)) + "\ninode " + QByteArray::number(quint64(file.st_ino)) + "\nold "
        + QByteArray::number(old.size()) + ' ' + checksum(old) + "\nnew " + QByteArray::number(now.size()) + ' '
        + checksum(now) + '\n';
    QString why = writeNewFile(record->copy() + PartSuffix, old);
    if (why.isEmpty())
        reached(SafeFile::Step::OldWritten);
    if (why.isEmpty())
        why = writeAtStart(record->lock, text);
    if (why.isEmpty() && ::fsync(record->lock) != 0)
        why = qt_error_string(errno);
    // The copy takes its name first: a record under its own name has its copy whole.
    if (why.isEmpty()
        && (::rename(encoded(record->copy() + PartSuffix).constData(), encoded(record->copy()).constData()) != 0
            || ::rename(encoded(record->base + PartSuffix).constData(), encoded(record->base).constData()) != 0))
        why = qt_error_string(errno);
    if (why.isEmpty())
        syncFolder(folder, &why);
    if (!why.isEmpty())
        record->drop();
    return why;
}

// Gives a record's copy a name of its own, the file's name where that is free, for the user to
// find; the new path, or empty when there is no copy or it could not be named.
QString bringToSight(const KeptRecord &record, const QString &target)
{
    const QByteArray copy = encoded(record.copy());
    struct stat kept {};
    if (::lstat(copy.constData(), &kept) != 0)
        return {};
    const QFileInfo named(target);
    const QDir folder(QFileInfo(record.base).path());
    QString stem = named.completeBaseName();
    QString suffix = QLatin1Char('.') + named.suffix();
    if (stem.isEmpty() || named.suffix().isEmpty()) {
        stem = named.fileName();
        suffix.clear();
    }
    for (int n = 1; n < 1000; ++n) {
        const QString path =
            folder.filePath(n == 1 ? stem + suffix : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
        // A link never takes the place of a file already there, as a rename would.
        if (::link(copy.constData(), encoded(path).constData()) == 0) {
            ::unlink(copy.constData());
            return path;
        }
        if (errno == EEXIST)
            continue;
        struct stat there {};
        if (::lstat(encoded(path).constData(), &there) != 0 && errno == ENOENT
            && ::rename(copy.constData(), encoded(path).constData()) == 0)
            return path;
        return {};
    }
    return {};
}

// What the record of a write in place holds.
struct InPlaceWrite
{
    QString target;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 oldLength = -1;
    QByteArray oldSum;
    qint64 newLength = -1;
    QByteArray newSum;

    bool read(const QByteArray &text)
    {
        for (const QByteArray &line : text.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            bool ok = true;
            if (parts.size() == 2 && parts[0] == "file") {
                target = QFile::decodeName(QByteArray::fromPercentEncoding(parts[1]));
            } else if (parts.size() == 2 && parts[0] == "device") {
                device = parts[1].toULongLong(&ok);
            } else if (parts.size() == 2 && parts[0] == "inode") {
                inode = parts[1].toULongLong(&ok);
            } else if (parts.size() == 3 && parts[0] == "old") {
                oldLength = parts[1].toLongLong(&ok);
                oldSum = parts[2];
            } else if (parts.size() == 3 && parts[0] == "new") {
                newLength = parts[1].toLongLong(&ok);
                newSum = parts[2];
            }
            if (!ok)
                return false;
        }
        return !target.isEmpty() && oldLength >= 0 && newLength >= 0 && !oldSum.isEmpty() && !newSum.isEmpty();
    }

    bool isOld(const QByteArray &bytes) const { return bytes.size() == oldLength && checksum(bytes) == oldSum; }
    bool isNew(const QByteArray &bytes) const { return bytes.size() == newLength && checksum(bytes) == newSum; }
};

// Finishes a write in place that its process left undone: a file that holds its old or its new
// contents whole stays so, a mixed one gets its old contents back; where neither can be, the copy
// takes a name of its own for the user. The text to tell the user; empty when there is none.
QString finishRecord(KeptRecord &record)
{
    QByteArray text;
    InPlaceWrite save;
    if (!readRest(record.lock, &text).isEmpty() || !save.read(text)) {
        qCWarning(lcSafeFile) << "the record of a save in place cannot be read; it stays:" << record.base;
        return {};
    }
    QByteArray old;
    bool copyWhole = false;
    if (const int fd = ::open(encoded(record.copy()).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); fd >= 0) {
        copyWhole = readRest(fd, &old).isEmpty() && save.isOld(old);
        ::close(fd);
    }

    const QString replaced = QStringLiteral("It has been replaced by another file since.");
    QString why;
    struct stat was {};
    const int reader = openExisting(save.target, O_RDONLY);
    if (reader < 0 || ::fstat(reader, &was) != 0) {
        why = qt_error_string(errno);
    } else if (!S_ISREG(was.st_mode) || quint64(was.st_dev) != save.device || quint64(was.st_ino) != save.inode) {
        why = replaced;
    } else if (was.st_size == save.oldLength || was.st_size == save.newLength) {
        // Killed before the first byte went, or once the last one had gone: nothing to mend.
        QByteArray now;
        if (readRest(reader, &now).isEmpty() && (save.isOld(now) || save.isNew(now))) {
            ::close(reader);
            qCInfo(lcSafeFile) << "a save cut short left" << save.target << "whole";
            record.drop();
            return {};
        }
    }
    if (reader >= 0)
        ::close(reader);

    if (why.isEmpty() && copyWhole) {
        const int writer = openExisting(save.target, O_WRONLY);
        struct stat opened {};
        if (writer < 0)
            why = qt_error_string(errno);
        else if (::fstat(writer, &opened) != 0 || !sameFile(opened, was))
            why = replaced;
        else
            why = replaceContents(writer, old);
        if (writer >= 0)
            ::close(writer);
        if (why.isEmpty()) {
            qCInfo(lcSafeFile) << "the old contents of" << save.target << "put back after a save cut short";
            record.drop();
            return {};
        }
    }

    // A copy that cannot take a name of its own stays with its record, to be named at the next start.
    QString kept = bringToSight(record, save.target);
    const bool keepRecord = kept.isEmpty() && QFileInfo::exists(record.copy());
    if (keepRecord)
        kept = record.copy();
    qCInfo(lcSafeFile) << "a save cut short cannot be undone:" << save.target << why << "its old contents:" << kept;
    QString message = copyWhole
        ? QStringLiteral("A save to %1 was cut short, and its old text could not be put back: %2")
              .arg(QDir::toNativeSeparators(save.target), why)
        : QStringLiteral("A save to %1 was cut short, and the copy of its old text made beforehand is not whole, so "
                         "it was not put back: the file may hold part of the new text followed by part of the old.")
              .arg(QDir::toNativeSeparators(save.target));
    if (!kept.isEmpty())
        message += (copyWhole ? QStringLiteral("\r\n\r\nIts old text is kept in %1.")
                              : QStringLiteral("\r\n\r\nWhat was kept of its old text is in %1."))
                       .arg(QDir::toNativeSeparators(kept));
    if (!keepRecord)
        record.drop();
    return message;
}
#endif

} // namespace

SafeFileWriter::SafeFileWriter(const QString &path) : m_path(path), m_target(path) {}

SafeFileWriter::~SafeFileWriter()
{
    cancel();
}

bool SafeFileWriter::open()
{
    if (const QString why = keptOffReason(m_path); !why.isEmpty())
        return fail(why);
    QString why;
    m_target = linkedFile(m_path, &why);
    if (m_target.isEmpty())
        return fail(why);
    if (const QString kind = RegularFile::notAFile(m_target); !kind.isEmpty())
        return fail(kind);
    const QString folder = QFileInfo(m_target).absolutePath();
#ifdef Q_OS_UNIX
    // The open an in-place write would make says whether the user may write the file at all.
    const int target = openExisting(m_target, O_WRONLY);
    if (target < 0 && errno != ENOENT)
        return fail(fileReason(m_path, m_target, qt_error_string(errno)));
    struct stat old {};
    if (target >= 0) {
        // Something other than a file may have taken the name since it was looked at.
        if (::fstat(target, &old) != 0)
            why = qt_error_string(errno);
        else if (!S_ISREG(old.st_mode))
            why = QStringLiteral("It is not a file but a device or a pipe.");
        if (!why.isEmpty()) {
            ::close(target);
            return fail(why);
        }
    }
    removeLeftovers(folder);
    const int fd = createTemporary(folder, &m_temporary);
    if (fd < 0) {
        why = qt_error_string(errno);
        m_temporary.clear();
        if (target < 0)
            return fail(folderReason(folder, why));
        qCDebug(lcSafeFile) << "no new file beside" << m_target << why << "- writing it in place";
        return openInPlace(target);
    }
    if (target >= 0 && !takesItsPlace(fd, old)) {
        ::close(fd);
        ::unlink(QFile::encodeName(m_temporary).constData());
        m_temporary.clear();
        qCDebug(lcSafeFile) << "a new file would not be" << m_target << "- writing it in place";
        return openInPlace(target);
    }
    if (target >= 0)
        ::close(target);
    // Unbuffered: each write reaches the system at once, so a full disk fails the write that met
    // it, with its reason, instead of a flush at the end.
    if (!m_file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(QFile::encodeName(m_temporary).constData());
        return fail(m_file.errorString());
    }
#else
    if (QFile::exists(m_target)) {
        // Opened to add nothing, as the in-place write would open it: it says whether the user may write it.
        QFile probe(m_target);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Append))
            return fail(fileReason(m_path, m_target, probe.errorString()));
    }
    do
        m_temporary = QDir(folder).filePath(randomTemporaryName());
    while (QFile::exists(m_temporary));
    m_file.setFileName(m_temporary);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        m_temporary.clear();
        return fail(QFile::exists(m_target) ? m_file.errorString() : folderReason(folder, m_file.errorString()));
    }
#endif
    m_open = true;
    return true;
}

bool SafeFileWriter::openInPlace(int handle)
{
#ifdef Q_OS_UNIX
    // The old contents, read from the file that handle holds and no other, to put back on a failure.
    struct stat opened {};
    struct stat kept {};
    const int fd = openExisting(m_target, O_RDONLY);
    QString why;
    if (fd < 0 || ::fstat(fd, &kept) != 0 || ::fstat(handle, &opened) != 0)
        why = qt_error_string(errno);
    else if (kept.st_dev != opened.st_dev || kept.st_ino != opened.st_ino)
        why = QStringLiteral("It was replaced while it was being opened.");
    else if (kept.st_size > InPlaceLimit)
        why = QStringLiteral("It can only be written in place, and at more than %1 MB it is too large for its old "
                             "contents to be kept meanwhile.")
                  .arg(InPlaceLimit >> 20);
    while (why.isEmpty()) {
        char chunk[64 * 1024];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            why = qt_error_string(errno);
        if (n <= 0)
            break;
        m_old.append(chunk, qsizetype(n));
    }
    if (fd >= 0)
        ::close(fd);
    if (!why.isEmpty()) {
        ::close(handle);
        return fail(QStringLiteral("Its contents could not be read, to be kept while it is written: ") + why);
    }
    m_handle = handle;
    m_open = true;
    return true;
#else
    Q_UNUSED(handle);
    return fail(IncompleteWrite);
#endif
}

bool SafeFileWriter::write(const QByteArray &bytes)
{
    if (failed())
        return false;
    if (!m_open)
        return fail(QStringLiteral("The file is not open."));
    if (m_handle >= 0) {
        m_new += bytes;
        return true;
    }
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 written = m_file.write(data, left);
        if (written <= 0)
            return fail(m_file.error() != QFileDevice::NoError ? m_file.errorString() : IncompleteWrite);
        data += written;
        left -= written;
    }
    return true;
}

bool SafeFileWriter::commit()
{
    if (!m_open && !failed())
        fail(QStringLiteral("The file is not open."));
    if (failed()) {
        cancel();
        return false;
    }
    if (m_handle >= 0)
        return commitInPlace();
    bool ok = m_file.flush() && m_file.error() == QFileDevice::NoError;
#ifdef Q_OS_UNIX
    // On the disk before it takes the name: a power cut then leaves the old file or the new one.
    if (ok && ::fsync(m_file.handle()) != 0)
        ok = fail(qt_error_string(errno));
#endif
    if (!ok) {
        fail(m_file.errorString());
        cancel();
        return false;
    }
    m_file.close();
    m_open = false;
#ifdef Q_OS_UNIX
    if (::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData()) != 0) {
        fail(qt_error_string(errno));
        dropTemporary();
        return false;
    }
#else
    // Without an atomic replace the old file goes just before the new one takes its name.
    if ((QFile::exists(m_target) && !QFile::remove(m_target)) || !QFile::rename(m_temporary, m_target)) {
        fail(QFile(m_target).errorString());
        dropTemporary();
        return false;
    }
#endif
    return true;
}

bool SafeFileWriter::commitInPlace()
{
#ifdef Q_OS_UNIX
    // The old contents go to the disk first, where the next start finds them should this process
    // end before the new ones are whole.
    reached(SafeFile::Step::KeepingOld);
    KeptRecord record;
    if (const QString why = keepOldContents(m_target, m_handle, m_old, m_new, &record); !why.isEmpty()) {
        fail(QStringLiteral("It can only be written in place, and its old contents could not be kept meanwhile: ")
             + why);
        cancel();
        return false;
    }
    reached(SafeFile::Step::OldKept);
    const QString why = replaceContents(m_handle, m_new, true);
    if (why.isEmpty()) {
        record.drop();
    } else {
        const QString back = replaceContents(m_handle, m_old);
        QString kept;
        if (back.isEmpty()) {
            record.drop();
        } else {
            // Named for the user now; where it cannot be, the record stays for the next start.
            kept = bringToSight(record, m_target);
            if (!kept.isEmpty())
                record.drop();
        }
        fail(why
             + (back.isEmpty() ? QStringLiteral("\r\nIts old contents were put back.")
                               : QStringLiteral("\r\nIts old contents could not be put back (%1): it holds part of "
                                                "the new ones.")
                                     .arg(back))
             + (kept.isEmpty() ? QString()
                               : QStringLiteral(" They are kept in %1.").arg(QDir::toNativeSeparators(kept))));
    }
#endif
    cancel();
    return !failed();
}

void SafeFileWriter::cancel()
{
    if (!m_open)
        return;
    m_open = false;
#ifdef Q_OS_UNIX
    if (m_handle >= 0)
        ::close(m_handle);
#endif
    m_handle = -1;
    m_old.clear();
    m_new.clear();
    m_file.close();
    dropTemporary();
}

void SafeFileWriter::dropTemporary()
{
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
    m_temporary.clear();
}

bool SafeFileWriter::fail(const QString &why)
{
    if (m_error.isEmpty()) {
        m_error = why.isEmpty() ? IncompleteWrite : why;
        qCDebug(lcSafeFile) << "cannot write" << m_path << m_error;
    }
    return false;
}

namespace SafeFile {

bool write(const QString &path, const QByteArray &bytes, QString *error)
{
    SafeFileWriter file(path);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

void keepOff(const QFileDevice *file, const QString &why)
{
    release(file);
    keptOff().append({const_cast<QFileDevice *>(file), why});
}

void release(const QFileDevice *file)
{
    keptOff().removeIf([file](const auto &kept) { return kept.first.isNull() || kept.first == file; });
}

QString refusal(const QString &path)
{
    if (const QString why = keptOffReason(path); !why.isEmpty())
        return why;
#ifdef Q_OS_UNIX
    QString why;
    const QString target = linkedFile(path, &why);
    if (target.isEmpty())
        return why;
    if (!RegularFile::notAFile(target).isEmpty())
        return {};
    const int fd = openExisting(target, O_WRONLY);
    if (fd < 0)
        return errno == ENOENT ? QString() : fileReason(path, target, qt_error_string(errno));
    ::close(fd);
#endif
    return {};
}

QStringList finishCutShortSaves()
{
    QStringList told;
#ifdef Q_OS_UNIX
    const QDir folder(keptFolder());
    QSet<QString> ids;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (const QString id = recordId(name); !id.isEmpty())
            ids.insert(id);
    for (const QString &id : std::as_const(ids)) {
        KeptRecord record;
        record.base = folder.filePath(RecordPrefix + id);
        // The record under its own name, or still being made; a save under way holds it locked.
        // Another user's record (the folder shared) is theirs to finish.
        QString opened;
        bool theirs = false;
        for (const QString &name : {record.base, record.base + PartSuffix}) {
            const int fd = ::open(encoded(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                opened = name;
                record.lock = fd;
                break;
            }
            if (errno != ENOENT) {
                theirs = true;
                break;
            }
        }
        if (theirs
            || (record.lock >= 0 && (::flock(record.lock, LOCK_EX | LOCK_NB) != 0 || !stillNamed(record.lock, opened))))
            continue;
        // Without a whole record the write had not begun, or had ended: its file was never mixed.
        if (opened != record.base) {
            qCDebug(lcSafeFile) << "removing the leftover of a save in place" << record.base;
            record.drop();
            continue;
        }
        if (const QString text = finishRecord(record); !text.isEmpty())
            told << text;
    }
#endif
    return told;
}

void setStepHook(void (*hook)(Step))
{
    stepHook = hook;
}

} // namespace SafeFile
