#pragma once
// What the about box tells about the program and the machine.

#include <QByteArray>
#include <QString>

// The version text that the build embeds in the program file, found by scanning the file
// for its marker; empty when the file has none or cannot be read.
QString FileVersionText(const QString &path);

// The processor type number the way the about box has always shown it: 8664 for x86-64,
// 586 for i586 and i686, 486 and 386 for the older ones; 0 when the type has no number.
int ProcessorTypeNumber(const QString &machine);
int ProcessorTypeNumber();

// The total physical memory in KB from the text of /proc/meminfo; -1 when not found.
qint64 TotalMemoryKb(const QByteArray &meminfo);
qint64 TotalMemoryKb();

// "65,536 KB Total": the KB count with thousands separators.
QString MemoryText(qint64 kb);

