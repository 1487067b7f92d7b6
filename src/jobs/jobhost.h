#pragma once
// What a job needs from whoever started it, and what it is given to run.
//
// A job takes a request (what to do, where, with which options), a `JobContext` (the
// archiver's folder, where its private folders go, the cancel flag, the host) and returns a
// result. The host answers the job's questions and shows its status, progress and messages:
// the window shows boxes, the status line and the animation; the headless commands write to
// standard error and give fixed answers; the tests script the answers. Jobs never touch a
// widget or the window's state, so one job serves all three.

#include <QString>
#include <QStringList>

// The choice of the archive-exists question. `Closed`: the question was closed without a choice.
enum class ExistsChoice { Add, OverWrite, ReName, Closed };

// The answer of the file-creation question (the expand format).
enum class FileCreation { Yes = 0, YesToAll = 1, Rename = 2, Cancel = 3 };

class JobHost {
public:
    virtual ~JobHost() = default;

    // Questions.
    // A message box with a style number (resources/strings.h); returns the answer number.
    virtual int ShowMessage(const QString &text, int style, const QString &title) = 0;
    // An input box; `hidden` hides what is typed. Cancel gives an empty text and sets
    // *cancelled when given.
    virtual QString InputBox(const QString &prompt, const QString &title, const QString &defaultText, bool hidden,
                             bool *cancelled) = 0;
    // What to do with the archive `path` that exists already.
    virtual ExistsChoice AskArchiveExists(const QString &path) = 0;
    // A file could not be created (`caption` says which): Yes, Yes to All, Rename (the new
    // name in *name) or Cancel.
    virtual FileCreation AskFileCreation(const QString &caption, QString *name) = 0;
    // The list of restored files and the folder they went to.
    virtual void ShowRestoredFiles(const QStringList &names, const QString &destination) = 0;

    // Status and progress; a host that has nothing to show them on leaves them out.
    // The nested hourglass: on adds one level, off takes one away.
    virtual void SetBusy(bool on) { (void)on; }
    // The default pointer whatever the nesting (the end of a job).
    virtual void ClearBusy() {}
    // The job's progress caption (the red status line in the window).
    virtual void SetStatus(const QString &caption) { (void)caption; }
    // The still busy picture while a job prepares.
    virtual void ShowBusyPicture() {}
    // A job's progress caption with the blinking status line and the animation.
    virtual void ShowProgress(const QString &caption) { (void)caption; }
    // The job has finished: the animation stops, the status line turns green.
    virtual void ShowFinished() {}
    // The status line is hidden (a successful archive job).
    virtual void HideStatus() {}
    // The end of a job: animation off, status line hidden and grey again, hint line back.
    virtual void ResetBusyDisplay() {}
    // The destination drive list shows the volume holding `root`.
    virtual void SelectDestinationDrive(const QString &root) { (void)root; }
    virtual void Beep() {}

    // Lets the host handle what is pending (hints, the animation, Cancel) while a job waits.
    virtual void ProcessEvents() = 0;
};

// The host of a run without a window: messages on standard error, control characters
// escaped; a box with a Cancel, No or Abort button takes that answer, any other box OK;
// input boxes and the file-creation question are cancelled; an existing archive is added to.
class ConsoleJobHost : public JobHost {
public:
    int ShowMessage(const QString &text, int style, const QString &title) override;
    QString InputBox(const QString &prompt, const QString &title, const QString &defaultText, bool hidden,
                     bool *cancelled) override;
    ExistsChoice AskArchiveExists(const QString &path) override;
    FileCreation AskFileCreation(const QString &caption, QString *name) override;
    void ShowRestoredFiles(const QStringList &names, const QString &destination) override;
    void ProcessEvents() override;
};

// What every job runs with.
struct JobContext {
    JobHost &host;
    QString arjDir;               // the archiver's folder (arj, pkunzip), ends in "/"
    QString privateRoot;          // where the job makes its own private folder; empty: the temporary folder
    bool &cancelRequested;        // raised by the host's Cancel; the job lowers it once it has told the cancel

    // Whether the user cancelled: the flag, or the latch the Cancel button raises (jobfolder.h).
    bool Cancelled() const;
};

// A name from an archive as a message or a terminal may show it: control characters (an
// escape sequence among them) as "\xNN"; line breaks kept when `keepLineBreaks`.
QString EscapedName(const QString &name, bool keepLineBreaks = false);
