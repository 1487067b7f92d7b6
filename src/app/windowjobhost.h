#pragma once
// The window's side of every job: its message wrappers (which tests script), the red
// status line, the busy animation, the destination drive list, the beep, the
// archive-exists dialog, frmMBox and Exist_Frm, and the event loop of the one
// user-interface thread. Tests set `OnDialog` to answer a dialog while it is shown.

#include "jobs/jobhost.h"

#include <QDialog>
#include <functional>

class frmZarvel;

class WindowJobHost : public JobHost {
public:
    explicit WindowJobHost(frmZarvel *window) : m_window(window) {}

    int ShowMessage(const QString &text, int style, const QString &title) override;
    QString InputBox(const QString &prompt, const QString &title, const QString &defaultText, bool hidden,
                     bool *cancelled) override;
    ExistsChoice AskArchiveExists(const QString &path) override;
    FileCreation AskFileCreation(const QString &caption, QString *name) override;
    void ShowRestoredFiles(const QStringList &names, const QString &destination) override;

    void SetBusy(bool on) override;
    void ClearBusy() override;
    void SetStatus(const QString &caption) override;
    void ShowBusyPicture() override;
    void ShowProgress(const QString &caption) override;
    void ShowFinished() override;
    void HideStatus() override;
    void ResetBusyDisplay() override;
    void SelectDestinationDrive(const QString &root) override;
    void Beep() override;

    void ProcessEvents() override;

    // While set, runs with each dialog in place of showing it (tests answer through it).
    static std::function<void(QDialog *)> &OnDialog();

private:
    frmZarvel *m_window;
};
