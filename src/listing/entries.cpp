#include "listing/entries.h"
#include "listing/headerhelpers.h"

void SetEntryName(ArchiveEntry &entry, const QString &name, const QString &path)
{
    entry.Name = name.left(12);
    entry.Path = path.left(132);
}

ListingState &Listing()
{
    static ListingState state;
    return state;
}

QString StandardNameColumn(const QString &name)
{
    QString column = name;
    if (name.size() < 8)
        column += QLatin1Char('\t');
    column += QLatin1Char('\t');
    return column;
}

QString StandardRow(const QString &nameColumn, quint64 packed, quint64 unpacked,
                    const QString &date, const QString &time, const QString &method,
                    const QString &dir)
{
    QString row;
    row.reserve(nameColumn.size() + 64 + method.size() + dir.size());
    row += nameColumn;
    AppendSizeText(row, packed);
    AppendSizeText(row, unpacked);
    row += QLatin1Char(' ');
    row += date;
    row += QLatin1Char('\t');
    row += time;
    row += QLatin1String("  ");
    row += method;
    row += QLatin1Char('\t');
    row += dir;
    return row;
}

QString ArchiveNameLabel(const QString &archivePath)
{
    return QStringLiteral("Archive Name:  ") + archivePath;
}

QString FileCountLabel(quint64 count)
{
    return QStringLiteral("# of Files: ") + GroupedNumber(count);
}

QString PackedTotalLabel(quint64 total)
{
    return QStringLiteral("Packed Size: ") + GroupedNumber(total) + QStringLiteral(" Bytes");
}

QString UnpackedTotalLabel(quint64 total)
{
    return QStringLiteral("Unpacked Size: ") + GroupedNumber(total) + QStringLiteral(" Bytes");
}

QString UnknownMethodText(int method)
{
    return QStringLiteral("Unknown - ") + QString::number(method);
}
