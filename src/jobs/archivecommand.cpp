#include "jobs/archivecommand.h"
#include "jobs/jobhost.h"
#include "platform/pathutils.h"
#include "resources/strings.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {
// A line inside the "-@" section that begins with "-" would be read as a switch (a file
// named "-d" would make arj delete what it added): "./" keeps it a name; arj stores it
// without the "./".
QString AsName(const QString &text)
{
    return text.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + text : text;
}

bool FitsLine(const QString &line)
{
    return line.toLocal8Bit().size() < kArjLineLimit;
}
} // namespace

bool CarriesAsOneLine(const QByteArray &text)
{
    // A line break would end the name and start a new word (a switch, another name). Other
    // control bytes are refused too; a tab stays part of the word.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
            return false;
    }
    return true;
}

QString AttributeSwitches(bool recurse)
{
    return recurse ? QStringLiteral(" -r -a1 -a") : QStringLiteral(" -a");
}

QString ComposeVolumeSwitch(bool multiVolume, const QString &sizeSwitch, bool removable, bool selfExtracting)
{
    QString volume = multiVolume ? sizeSwitch : QString();
    if (multiVolume && removable)
        volume += QStringLiteral(" -vv");
    if (selfExtracting)
        volume = multiVolume ? volume + QStringLiteral(" -je") : QStringLiteral(" -je");
    volume += QStringLiteral(" -jk");
    return volume;
}

QString WorkSwitch(bool removable, const QString &tempDir)
{
    if (!removable)
        return QStringLiteral(" -s1");
    QString dir = tempDir;
    if (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return QStringLiteral(" -w") + dir + QStringLiteral(" -s1");
}

SourceLayout LayoutFor(const QString &sourcePath, bool includeDir, bool includePath, bool selectedRoute)
{
    const QString source = WithBackslash(sourcePath);
    SourceLayout layout{source, QString()};
    if (includeDir) {
        const QString trimmed = source.left(source.size() - 1);
        const int cut = trimmed.lastIndexOf(QLatin1Char('/'));
        layout.prefix = trimmed.mid(cut + 1) + QLatin1Char('/');
        layout.workDir = cut <= 0 ? QStringLiteral("/") : trimmed.left(cut) + QLatin1Char('/');
    }
    if (includePath) {
        layout.prefix = source.mid(1);
        layout.workDir = QStringLiteral("/");
    }
    if (selectedRoute && source == QLatin1String("/"))
        layout.prefix.clear();
    return layout;
}

QString ArchivePathForArj(const QString &archive, const QString &workDir)
{
    if (FitsLine(archive))
        return archive;
    return AsName(QDir(workDir).relativeFilePath(archive));
}

bool ArjReadsAsPattern(const QString &path)
{
    return path.contains(QLatin1Char('*')) || path.contains(QLatin1Char('?'));
}

QByteArray CommandFileText(const ArchiveCommand &command, const QStringList &names, QString *refusal,
                           bool selectedNames)
{
    for (const QString &name : selectedNames ? names + QStringList{command.archivePath} : QStringList{command.archivePath}) {
        if (ArjReadsAsPattern(name)) {
            if (refusal)
                *refusal = QStringLiteral(" The archiver would read this name as a pattern (\"*\" or \"?\"): ")
                           + CrLf + EscapedName(name);
            return QByteArray();
        }
    }
    QStringList lines;
    // The words after "-@" on the first line are still read as they stand; from the next
    // line on every line is one word, up to the closing "-@".
    QString first = QStringLiteral("a") + command.attributes + QStringLiteral(" -jyoy") + command.volumeSwitch
                    + QStringLiteral(" -@") + command.workSwitch;
    // No console answers arj's questions, so "-y" always; arj toggles a switch given
    // twice, so only when the volume switch does not carry it already. Names beginning
    // with a dot would make arj loop.
    if (!first.split(QLatin1Char(' ')).contains(QStringLiteral("-y")))
        first += QStringLiteral(" -y");
    first += QStringLiteral(" -x.*");
    lines.append(first);
    lines.append(AsName(command.archivePath));
    for (const QString &name : names)
        lines.append(AsName(command.prefix + name));
    for (const QString &line : std::as_const(lines)) {
        if (!CarriesAsOneLine(line.toLocal8Bit())) {
            if (refusal)
                *refusal = QStringLiteral(" This name holds a line break or another control character, which the "
                                          "archiver cannot take: ")
                           + CrLf + EscapedName(line);
            return QByteArray();
        }
        if (!FitsLine(line)) {
            if (refusal)
                *refusal = QStringLiteral(" This path is too long for the archiver: ") + CrLf + line;
            return QByteArray();
        }
    }
    QByteArray text = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit();
    // Inside the section a password keeps its inner blanks; its bytes go as they were given.
    if (!command.password.isEmpty()) {
        const QByteArray line = "-g" + command.password;
        if (!CarriesAsOneLine(command.password) || line.size() >= kArjLineLimit) {
            if (refusal)
                *refusal = QStringLiteral(" The password is too long or holds a control character, which the "
                                          "archiver cannot take. ");
            return QByteArray();
        }
        text += line + '\n';
    }
    return text + "-@\n\n";
}

QList<QStringList> SplitIntoRuns(const QStringList &names)
{
    QList<QStringList> runs;
    for (qsizetype at = 0; at < names.size(); at += kNamesPerRun)
        runs.append(names.mid(at, kNamesPerRun));
    return runs;
}

bool WriteCommandFile(const QString &path, const QByteArray &text)
{
    // Opened without O_CREAT: the file is the one MakeTempFile made owner-only.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    qint64 written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    const bool ok = ::close(fd) == 0 && written == text.size();
    return ok;
}
