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

// Style numbers of a message box: buttons + icon + default button.
enum MessageStyle : int {
    StyleOk = 0,
    StyleOkCancel = 1,
    StyleAbortRetryIgnore = 2,
    StyleYesNoCancel = 3,
    StyleYesNo = 4,
    StyleRetryCancel = 5,
    StyleCritical = 16,
    StyleQuestion = 32,
    StyleExclamation = 48,
    StyleInformation = 64,
    StyleSecondDefault = 256,
    StyleThirdDefault = 512,
};

// Answers of a message box.
enum MessageAnswer : int {
    AnswerOk = 1,
    AnswerCancel = 2,
    AnswerAbort = 3,
    AnswerRetry = 4,
    AnswerIgnore = 5,
    AnswerYes = 6,
    AnswerNo = 7,
};
