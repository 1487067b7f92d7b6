#pragma once
// The row text of an entry written straight into a byte buffer as UTF-8, for printing:
// the same text as AppendRowText (listing/rows.h) without making a string of it first.

#include "listing/rows.h"

#include <QByteArray>

// Appends the row of `entry` to `out` as UTF-8 (no line end).
void AppendRowUtf8(QByteArray &out, const ArchiveEntry &entry, const RowFields &fields, quint64 archiveSize);
// Appends `text` as UTF-8.
void AppendUtf8(QByteArray &out, QStringView text);
