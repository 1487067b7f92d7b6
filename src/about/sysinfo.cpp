#include "about/sysinfo.h"
#include "listing/headerhelpers.h"

#include <QFile>
#include <QSysInfo>
#include <sys/utsname.h>

namespace {
bool IsVersionChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}
} // namespace

QString FileVersionText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Built from two pieces, so that the search text itself is not found as a marker.
    const QByteArray needle = QByteArray("ZVVER") + QByteArray("SION:");
    // Mapped rather than read: a program built with its debugging data runs to tens of MB,
    // read at every start for the splash, and the marker lies in the data near its start.
    const qint64 size = file.size();
    const uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    const QByteArray data = mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size)
                                   : file.readAll();
    for (qsizetype at = data.indexOf(needle); at >= 0; at = data.indexOf(needle, at + 1)) {
        qsizetype end = at + needle.size();
        while (end < data.size() && IsVersionChar(data.at(end)))
            ++end;
        const qsizetype length = end - (at + needle.size());
        // A marker is followed by a version and the string's end.
        if (length > 0 && end < data.size() && data.at(end) == '\0' && data.at(at + needle.size()) != '.')
            return QString::fromLatin1(data.mid(at + needle.size(), length));
    }
    return {};
}

int ProcessorTypeNumber(const QString &machine)
{
    if (machine == QLatin1String("x86_64") || machine == QLatin1String("amd64"))
        return 8664;
    if (machine == QLatin1String("i586") || machine == QLatin1String("i686"))
        return 586;
    if (machine == QLatin1String("i486"))
        return 486;
    if (machine == QLatin1String("i386"))
        return 386;
    return 0;
}

int ProcessorTypeNumber()
{
    struct utsname names;
    if (::uname(&names) != 0)
        return ProcessorTypeNumber(QSysInfo::currentCpuArchitecture());
    return ProcessorTypeNumber(QString::fromLatin1(names.machine));
}

qint64 TotalMemoryKb(const QByteArray &meminfo)
{
    for (const QByteArray &line : meminfo.split('\n')) {
        if (!line.startsWith("MemTotal:"))
            continue;
        const QList<QByteArray> words = line.mid(9).simplified().split(' ');
        bool ok = false;
        const qint64 value = words.value(0).toLongLong(&ok);
        if (!ok)
            return -1;
        const QByteArray unit = words.value(1).toLower();
        if (unit == "mb")
            return value * 1024;
        if (unit == "gb")
            return value * 1024 * 1024;
        return unit.isEmpty() || unit == "b" ? value / 1024 : value;
    }
    return -1;
}

qint64 TotalMemoryKb()
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return TotalMemoryKb(file.readAll());
}

QString MemoryText(qint64 kb)
{
    // Thousands separated by commas, as the "#,#" picture shows them.
    return GroupedNumber(quint64(qMax<qint64>(0, kb))) + QStringLiteral(" KB Total");
}
