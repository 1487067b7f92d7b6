#pragma once
// What the jobs need from the main window beyond messages and input boxes: the busy
// display of the red status line, the destination drive list, the beep and the
// archive-exists dialog. The window installs its own; headless runs and tests keep the
// plain one, which shows nothing and answers "Add".

#include <QString>

// The choice of the archive-exists dialog.
enum class ExistsChoice { Add, OverWrite, ReName, Closed };

class JobDisplay {
public:
    virtual ~JobDisplay() = default;
    // The end of a job: animation off, status line hidden and grey again, hint line back.
    virtual void ResetBusyDisplay() {}
    // The still busy picture while a job prepares.
    virtual void ShowBusyPicture() {}
    // A job's progress caption with the blinking status line and the animation.
    virtual void ShowProgress(const QString &caption) { (void)caption; }
    // The job has finished: the animation stops, the status line turns green.
    virtual void ShowFinished() {}
    // The status line is hidden (a successful archive job).
    virtual void HideStatus() {}
    // The destination drive list shows the volume holding `root`.
    virtual void SelectDestinationDrive(const QString &root) { (void)root; }
    virtual void Beep() {}
    // Asks what to do with the existing archive `path`.
    virtual ExistsChoice AskArchiveExists(const QString &path)
    {
        (void)path;
        return ExistsChoice::Add;
    }
};

// The display of this run: the window's once it is up, else the plain one.
JobDisplay &CurrentJobDisplay();
// Installs `display` (nullptr puts the plain one back). The caller keeps ownership.
void SetJobDisplay(JobDisplay *display);
