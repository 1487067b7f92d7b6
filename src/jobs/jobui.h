#pragma once
// What a job needs from whoever started it: the window (message and input boxes, the
// status line, the busy display, a turning event loop) or a headless command (standard
// error and fixed answers). Jobs never touch widgets, so the same job code serves the
// window, `zarvel32 --add-to`/`--extract-to` and the tests.

#include <QString>

class JobUi {
public:
    virtual ~JobUi() = default;

    // A message box with a style number (resources/strings.h); returns the answer number.
    virtual int ShowMessage(const QString &text, int style, const QString &title) = 0;
    // An input box; `hidden` hides what is typed. Cancel gives an empty text and sets
    // *cancelled when given.
    virtual QString InputBox(const QString &prompt, const QString &title, const QString &defaultText,
                             bool hidden, bool *cancelled) = 0;
    // The nested hourglass: 11 adds one, 0 takes one away.
    virtual void SetBusy(int code) = 0;
    // The job's progress caption (the red status line in the window).
    virtual void SetStatus(const QString &caption) = 0;
    // Lets the window handle what is pending (hints, the animation, Cancel) while a job waits.
    virtual void ProcessEvents() = 0;
};

// A name from an archive as a message or a terminal may show it: control characters (an
// escape sequence among them) as "\xNN"; line breaks kept when `keepLineBreaks`.
QString EscapedName(const QString &name, bool keepLineBreaks = false);

// The user side of the jobs of this run: the window once it is up, else the console.
JobUi &CurrentJobUi();
// Installs `ui` (nullptr puts the console back). The caller keeps ownership.
void SetJobUi(JobUi *ui);

// The console side: messages on standard error; a box with a Cancel, No or Abort button
// takes that answer, any other box OK; input boxes are cancelled.
class ConsoleJobUi : public JobUi {
public:
    int ShowMessage(const QString &text, int style, const QString &title) override;
    QString InputBox(const QString &prompt, const QString &title, const QString &defaultText, bool hidden,
                     bool *cancelled) override;
    void SetBusy(int code) override;
    void SetStatus(const QString &caption) override;
    void ProcessEvents() override;
};
