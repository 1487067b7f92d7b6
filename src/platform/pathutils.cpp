#include "platform/pathutils.h"

#include <QFileInfo>

namespace {
const QChar kSeparator = QLatin1Char('/');

int TrimmedRightLength(const QString &text)
{
    int n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return n;
}
} // namespace

void AddBackslash(QString &path)
{
    const QString trimmed = path.left(TrimmedRightLength(path));
    if (!trimmed.endsWith(kSeparator))
        path = trimmed + kSeparator;
}

QString WithBackslash(QString path)
{
    AddBackslash(path);
    return path;
}

QString StripAtNull(const QString &text)
{
    const int nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

bool IsUncPath(const QString &path)
{
    static const QString kUncStarts = QStringLiteral("\\\\//\\");
    return kUncStarts.contains(path.left(2));
}

std::optional<QString> UncShareRoot(const QString &path)
{
    if (!IsUncPath(path))
        return std::nullopt;
    const int p = path.indexOf(kSeparator, 2);
    if (p < 0)
        return std::nullopt;
    const int next = path.indexOf(kSeparator, p + 1);
    if (next < 0)
        return path;
    return path.left(next);
}

QString FileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(kSeparator) + 1);
}

QString ShortPath(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

std::optional<QString> LongPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

QString SystemDir()
{
    return QStringLiteral("/usr/bin");
}

bool IsWin95Family()
{
    return false;
}

QString ExtensionOf(const QString &fileName)
{
    const QString name = FileNamePart(fileName);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}
