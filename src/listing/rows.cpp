#include "listing/rows.h"
#include "listing/listingsink.h"
#include "listing/headerhelpers.h"

namespace {
const QString kTab = QStringLiteral("\t");

// The sizes, date, time, method and folder columns of the ARJ, ZIP and standard rows.
void AppendStandardColumns(QString &row, const ArchiveEntry &e, const QString &folder)
{
    AppendSizeText(row, e.PackedSize);
    AppendSizeText(row, e.UnpackedSize);
    row += QLatin1Char(' ');
    row += e.DateText();
    row += QLatin1Char('\t');
    row += e.TimeText();
    row += QLatin1String("  ");
    row += e.MethodText();
    row += QLatin1Char('\t');
    row += folder;
}

// TAR members are stored: the size twice, then whether the header's checksum holds.
void AppendTarColumns(QString &row, const ArchiveEntry &e, const QString &folder)
{
    AppendSizeText(row, e.PackedSize);
    AppendSizeText(row, e.PackedSize);
    row += QLatin1String("   ");
    row += e.MethodText();
    row += QLatin1Char(' ');
    row += folder;
}

// The one file of a GZIP-family file: the file's size, the unpacked size when the format
// says it (eleven tabs when not), the date and time when the header has them.
void AppendSingleFileColumns(QString &row, const ArchiveEntry &e, const QString &folder,
                             quint64 archiveSize)
{
    row += QLatin1Char('\t');
    AppendSizeText(row, archiveSize);
    if (e.UnpackedKnown)
        AppendSizeText(row, e.UnpackedSize);
    else
        row += QString(11, QLatin1Char('\t'));
    row += QLatin1Char(' ');
    row += e.DateText();
    row += QLatin1Char(' ');
    row += e.TimeText();
    row += QLatin1Char(' ');
    row += e.MethodText();
    row += QLatin1Char('\t');
    row += folder;
}

// StuffIt forks: the data fork's row has the method where the date stands in other rows,
// the resource fork's row where the time stands.
void AppendForkColumns(QString &row, const ArchiveEntry &e, const QString &folder)
{
    const bool data = e.Layout == RowLayout::DataFork;
    if (data)
        row += QLatin1Char('\t');
    AppendSizeText(row, e.PackedSize);
    AppendSizeText(row, e.UnpackedSize);
    row += data ? QLatin1String("   ") : QLatin1String("\t\t\t");
    row += e.MethodText();
    row += QLatin1Char('\t');
    row += folder;
}

// The expand format's row is written in lower case, the whole of it.
void AppendExpandedRow(QString &row, const ArchiveEntry &e, const QString &name,
                       const QString &folder)
{
    QString text = name.trimmed();
    text += QLatin1Char('\t');
    AppendSizeText(text, e.PackedSize);
    text += QString(13, QLatin1Char('\t'));
    text += e.DateText();
    text += QLatin1Char(' ');
    text += e.TimeText();
    text += QLatin1Char(' ');
    text += e.MethodText();
    text += QLatin1Char('\t');
    text += folder;
    row += text.toLower();
}
} // namespace

QString NameText(RowLayout layout, const QString &shapedName)
{
    const bool keepsTab = layout != RowLayout::Zip && layout != RowLayout::Expanded;
    if (keepsTab && shapedName.size() < 8)
        return shapedName + kTab;
    return shapedName;
}

void AppendNameColumn(QString &row, RowLayout layout, const QString &name)
{
    switch (layout) {
    case RowLayout::Arj:
        // Names of 15 characters and more (tab included) are cut to 14 and "..".
        if (name.size() < 15) {
            row += name;
            row += QLatin1Char('\t');
        } else {
            row += QStringView(name).left(14);
            row += QLatin1String("..");
        }
        return;
    case RowLayout::Zip:
        row += name;
        if (name.size() < 8)
            row += QLatin1String("\t\t");
        else if (name.size() < 15)
            row += QLatin1Char('\t');
        return;
    case RowLayout::Standard:
    case RowLayout::Tar:
        row += name;
        row += QLatin1Char('\t');
        return;
    case RowLayout::SingleFile:
    case RowLayout::DataFork:
    case RowLayout::ResourceFork:
    case RowLayout::Expanded:
        row += name; // their columns start with their own tabs
        return;
    }
}

QString StandardNameColumn(const QString &shapedName)
{
    QString column;
    AppendNameColumn(column, RowLayout::Standard, NameText(RowLayout::Standard, shapedName));
    return column;
}

void AppendRowText(QString &row, const ArchiveEntry &e, const RowFields &fields,
                   quint64 archiveSize)
{
    const QString name = NameText(e.Layout, fields.name);
    if (e.Layout == RowLayout::Expanded) {
        AppendExpandedRow(row, e, name, fields.folder);
        return;
    }
    AppendNameColumn(row, e.Layout, name);
    switch (e.Layout) {
    case RowLayout::Arj:
    case RowLayout::Zip:
    case RowLayout::Standard:
        AppendStandardColumns(row, e, fields.folder);
        break;
    case RowLayout::Tar:
        AppendTarColumns(row, e, fields.folder);
        break;
    case RowLayout::SingleFile:
        AppendSingleFileColumns(row, e, fields.folder, archiveSize);
        break;
    case RowLayout::DataFork:
    case RowLayout::ResourceFork:
        AppendForkColumns(row, e, fields.folder);
        break;
    case RowLayout::Expanded:
        break;
    }
}

RowFields EntryFields(const ArchiveEntry &entry)
{
    RowFields fields;
    entry.NameAndFolder(fields.name, fields.folder);
    return fields;
}

RowFields FieldsOf(const Listing &state, int index)
{
    return EntryFields(state.Entries.at(index));
}

QString RowText(const Listing &state, int index)
{
    QString row;
    row.reserve(96);
    AppendRowText(row, state.Entries.at(index), FieldsOf(state, index), state.ArchiveSize);
    return row;
}

QStringList RowColumns(const ArchiveEntry &e, const RowFields &fields, quint64 archiveSize)
{
    QStringList columns(ColumnCount);
    columns[ColumnName] = fields.name;
    columns[ColumnMethod] = e.MethodText();
    columns[ColumnFolder] = fields.folder;
    switch (e.Layout) {
    case RowLayout::Arj:
    case RowLayout::Zip:
    case RowLayout::Standard:
    case RowLayout::DataFork:
    case RowLayout::ResourceFork:
        columns[ColumnPacked] = GroupedNumber(e.PackedSize);
        columns[ColumnUnpacked] = GroupedNumber(e.UnpackedSize);
        break;
    case RowLayout::Tar:
        columns[ColumnPacked] = GroupedNumber(e.PackedSize);
        columns[ColumnUnpacked] = columns[ColumnPacked];
        break;
    case RowLayout::SingleFile:
        columns[ColumnPacked] = GroupedNumber(archiveSize);
        if (e.UnpackedKnown)
            columns[ColumnUnpacked] = GroupedNumber(e.UnpackedSize);
        break;
    case RowLayout::Expanded:
        columns[ColumnPacked] = GroupedNumber(e.PackedSize);
        break;
    }
    // TAR and StuffIt rows show no time even where the format keeps one.
    if (e.Layout != RowLayout::Tar && e.Layout != RowLayout::DataFork
        && e.Layout != RowLayout::ResourceFork) {
        columns[ColumnDate] = e.DateText();
        columns[ColumnTime] = e.TimeText();
    }
    if (e.Layout == RowLayout::Expanded) {
        for (QString &text : columns)
            text = text.trimmed().toLower();
    }
    return columns;
}

TotalsTexts TotalsOf(const Listing &state)
{
    TotalsTexts texts;
    texts.files = FileCountLabel(quint64(state.EntryCount));
    switch (state.Layout) {
    case RowLayout::SingleFile:
        // The file itself is the packed size; an unpacked size of 0 is one the format
        // does not keep.
        texts.packed = PackedTotalLabel(state.ArchiveSize);
        if (state.UnpackedTotal != 0)
            texts.unpacked = UnpackedTotalLabel(state.UnpackedTotal);
        break;
    case RowLayout::Expanded:
        texts.packed = PackedTotalLabel(state.ArchiveSize);
        if (state.UnpackedKnown)
            texts.unpacked = UnpackedTotalLabel(state.UnpackedTotal);
        break;
    default:
        texts.packed = PackedTotalLabel(state.PackedTotal);
        texts.unpacked = UnpackedTotalLabel(state.UnpackedTotal);
        break;
    }
    return texts;
}
