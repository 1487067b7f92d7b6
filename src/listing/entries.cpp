#include "listing/entries.h"
#include "listing/headerhelpers.h"

ListingState &Listing()
{
    static ListingState state;
    return state;
}

QString ArchiveEntry::FullName() const
{
    return DecodeName(NameBytes(StoredName), Coding);
}

QString ArchiveEntry::ShapedName() const
{
    // Name holds at most 12 characters: a shorter one is whole.
    if (Name.size() < 12)
        return Name.endsWith(QLatin1Char('\t')) ? Name.chopped(1) : Name;
    return ShapedNameOf(StoredName, Coding);
}

QString ArchiveEntry::DateText() const
{
    switch (StampKind) {
    case StampForm::Dos:
        return DosDateText(quint16(quint64(Stamp) >> 16));
    case StampForm::Unix:
        return UnixDateText(Stamp);
    case StampForm::None:
        break;
    }
    return QString();
}

QString ArchiveEntry::TimeText() const
{
    switch (StampKind) {
    case StampForm::Dos:
        return DosTimeText(quint16(Stamp & 0xFFFF));
    case StampForm::Unix:
        return UnixTimeText(Stamp);
    case StampForm::None:
        break;
    }
    return QString();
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
