#pragma once
// The row text of an entry, one formatter per row layout, and the texts of the totals.
// `zarvel32 --list` prints these rows; the window draws the same fields in columns and
// copies these texts.

#include "listing/entries.h"

#include <QString>
#include <QStringList>

// The name as the entry keeps it: the tab after names under 8 characters that every
// layout but ZIP and the expand format keeps.
QString NameText(RowLayout layout, const QString &shapedName);

// The name column of a row: the name, then tabs to the next column, as each layout writes it.
// `name` is NameText's result, uncut.
void AppendNameColumn(QString &row, RowLayout layout, const QString &name);

// The name column of a standard (LZH, ARC, ZOO, TAR) row for a shaped name: the name,
// a tab when it is shorter than 8 characters, and a tab.
QString StandardNameColumn(const QString &shapedName);

// The texts of a row that the entry keeps cut (Name at 12 characters, Path at 132): the
// shaped name and the folder column, whole.
struct RowFields {
    QString name;
    QString folder;
};
// Those of an entry.
RowFields EntryFields(const ArchiveEntry &entry);
// Those of entry `index` (1 and up) of the table.
RowFields FieldsOf(const Listing &state, int index);

// The row of an entry. `archiveSize` is the size of the listed file (single-file rows
// show it).
void AppendRowText(QString &row, const ArchiveEntry &entry, const RowFields &fields,
                   quint64 archiveSize);
// The row of entry `index` (1 and up) of the table.
QString RowText(const Listing &state, int index);

// The texts of an entry's row, one per column of the window's list: name, packed,
// unpacked, date, time, method, folder. Sizes are grouped ("1,234") without padding; a
// column the layout leaves empty is an empty text.
enum { ColumnName, ColumnPacked, ColumnUnpacked, ColumnDate, ColumnTime, ColumnMethod,
       ColumnFolder, ColumnCount };
QStringList RowColumns(const ArchiveEntry &entry, const RowFields &fields, quint64 archiveSize);

// The texts of the totals labels 1 to 3 for the listing in `state`.
struct TotalsTexts {
    QString files;
    QString packed;
    QString unpacked;
};
TotalsTexts TotalsOf(const Listing &state);
