#pragma once
// The numbered text table: every text of a message box, a hint or a message title.

#include <QString>
#include <QStringList>

// Text `number` with each (mark, replacement) pair applied in order; a number the table
// lacks gives an empty text.
QString ResString(int number, const QStringList &pairs = {});

// Message box titles.
enum MessageTitle : int {
    TitleMessage = 3000,
    TitleDiskError = 3001,
    TitleArchiverMessage = 3002,
    TitleError = 3004,
};

// A line break as the messages use it, and two of them.
extern const QString CrLf;
extern const QString CrLf2;
