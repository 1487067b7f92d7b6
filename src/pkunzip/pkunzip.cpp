// pkunzip for this system: takes the old command form
//
//   pkunzip [-e] [-d] [-o] ARCHIVE [TARGET_DIR\] [NAME ... | @LISTFILE ...]
//
// and runs `unzip -o -qq ARCHIVE NAME... -d TARGET` with an argument list. "-e" (the
// default) writes every file into the target folder without its stored folders, "-d"
// keeps them. A NAME is an exact stored name: unzip reads "*", "?", "[" and "]" as
// wildcards, so they reach it escaped; "*.*" and "*" alone as an argument mean every
// entry, while a list file's lines are always stored names (an entry may be called "*").
// "\" in a name becomes "/". The target is the first argument after the archive that ends in a
// separator or names an existing folder; without one the current folder is the target.
// A list file holds one name a line (LF or CR LF), so that one run can name thousands of
// entries. Exit status: unzip's own (0 done, 11 a name matched nothing ...).
// unzip reads wildcards in the archive's name too ("a*.zip" would also take "ab.zip") and
// tries the name with ".zip" added: the archive is opened here and unzip gets it as
// "/dev/fd/N", a name that means nothing but that file.

#include "platform/pathutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
// The longest argument text one unzip run gets; the system allows about 2 MB with the
// environment, and a larger selection makes further runs.
constexpr qsizetype kArgumentBudget = 1024 * 1024;
constexpr int kUsageError = 10; // unzip's own "invalid command arguments"
constexpr int kNoArchive = 9;   // unzip's own "the archive was not found"

QString EscapedName(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString escaped;
    escaped.reserve(name.size() + 4);
    for (const QChar c : name) {
        // A leading "-" would read as one of unzip's options ("-x", "-d").
        if ((escaped.isEmpty() && c == QLatin1Char('-')) || c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('[') || c == QLatin1Char(']'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

// Opens the archive for unzip to inherit: "/dev/fd/N", or empty (told) when it is no
// regular file that can be read.
QString OpenArchive(const QString &archive)
{
    const int fd = OpenRegularFile(archive);
    if (fd < 0) {
        std::fprintf(stderr, "pkunzip: %s is no archive file that can be read\n", qPrintable(archive));
        return QString();
    }
    // unzip inherits it.
    ::fcntl(fd, F_SETFD, 0);
    return QStringLiteral("/dev/fd/") + QString::number(fd);
}

bool IsEverything(const QString &name)
{
    return name == QLatin1String("*.*") || name == QLatin1String("*");
}

bool ReadListFile(const QString &path, QStringList &names)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "pkunzip: cannot read the list file %s\n", qPrintable(path));
        return false;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            names << QString::fromUtf8(line);
    }
    return true;
}

int RunUnzip(const QString &unzip, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // unzip goes when pkunzip goes, however pkunzip ends.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    process.start(unzip, arguments);
    if (!process.waitForStarted()) {
        std::fprintf(stderr, "pkunzip: cannot start unzip\n");
        return kUsageError;
    }
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit)
        return 128 + 15;
    return process.exitCode();
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    bool keepFolders = false;
    while (!args.isEmpty() && args.first().startsWith(QLatin1Char('-'))) {
        const QString option = args.takeFirst().toLower();
        if (option == QLatin1String("-d"))
            keepFolders = true;
        else if (option == QLatin1String("-e"))
            keepFolders = false;
        else if (option != QLatin1String("-o")) {
            std::fprintf(stderr, "pkunzip: unknown option %s\n", qPrintable(option));
            return kUsageError;
        }
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: pkunzip [-e|-d] [-o] ARCHIVE [TARGET_DIR/] [NAME... | @LISTFILE]\n");
        return kUsageError;
    }
    // "\" is a DOS separator unless a file of that very name stands there.
    QString archive = args.takeFirst();
    if (!QFileInfo::exists(archive))
        archive.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString target = QDir::currentPath();
    if (!args.isEmpty()) {
        const QString first = args.first();
        if (first.endsWith(QLatin1Char('/')) || first.endsWith(QLatin1Char('\\')) || QFileInfo(first).isDir())
            target = QString(args.takeFirst()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    }

    QStringList names;
    bool everything = args.isEmpty();
    for (const QString &arg : args) {
        if (arg.startsWith(QLatin1Char('@')) && arg.size() > 1) {
            if (!ReadListFile(arg.mid(1), names))
                return kUsageError;
        } else {
            everything = everything || IsEverything(arg);
            names << arg;
        }
    }

    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty()) {
        std::fprintf(stderr, "pkunzip: unzip is not installed\n");
        return kUsageError;
    }
    const QString opened = OpenArchive(archive);
    if (opened.isEmpty())
        return kNoArchive;
    QStringList head{QStringLiteral("-o"), QStringLiteral("-qq")};
    if (!keepFolders)
        head << QStringLiteral("-j");
    head << opened;
    const QStringList tail{QStringLiteral("-d"), target};
    if (everything)
        return RunUnzip(unzip, head + tail);

    // As many names a run as the argument budget allows; the worst exit status counts.
    int worst = 0;
    QStringList batch;
    qsizetype used = 0;
    for (int i = 0; i <= names.size(); ++i) {
        const bool last = i == names.size();
        const QString name = last ? QString() : EscapedName(names.at(i));
        if (!batch.isEmpty() && (last || used + name.size() + 1 > kArgumentBudget)) {
            worst = qMax(worst, RunUnzip(unzip, head + batch + tail));
            batch.clear();
            used = 0;
        }
        if (!last) {
            batch << name;
            used += name.size() + 1;
        }
    }
    return worst;
}
