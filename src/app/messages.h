#pragma once
// Message boxes, input boxes, the mouse pointer and the nested hourglass. Every box the
// program shows goes through ShowMessage or InputBox, so tests can answer them in advance
// and read back what was shown.

#include "resources/strings.h"

#include <QList>
#include <QString>

class QWidget;

// Mouse pointer codes.
enum PointerCode : int {
    PointerDefault = 0,
    PointerHourglass = 11,
};

// Shows a modal message box with the default pointer, then puts the pointer back.
// Returns the answer number.
int ShowMessage(const QString &text, int style, const QString &title);
// The same box over the window `over` (a window's own question: it stands over that window).
int ShowMessage(const QString &text, int style, const QString &title, QWidget *over);

// An input box; `hidden` hides the typed characters (passwords). Cancel gives an empty
// text and sets *cancelled when given.
QString InputBox(const QString &prompt, const QString &title, const QString &defaultText = QString(),
                 bool hidden = false, bool *cancelled = nullptr);

// The nested hourglass: 11 adds one to BusyCount, 0 takes one away (not below 0); any
// other code sets that pointer at once.
void SetBusy(int code);

// The current pointer code and setting it directly.
int MousePointer();
void SetMousePointer(int code);

// What tests see and decide.
struct ShownBox {
    QString text;
    int style = 0;
    QString title;
    bool input = false;   // an input box
    bool hidden = false;  // an input box that hides what is typed
    const QWidget *over = nullptr; // the window the box stands over
};

namespace MessageScript {
// While scripted, boxes are not shown: each takes the next queued answer (message
// boxes: an answer number, 1 when the queue is empty; input boxes: the next text,
// empty and cancelled when the queue is empty).
void SetScripted(bool scripted);
bool Scripted();
void QueueAnswer(int answer);
void QueueInput(const QString &text);
QList<ShownBox> Shown();
void Clear();
} // namespace MessageScript
