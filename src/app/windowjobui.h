#pragma once
// The window's side of the jobs: the message wrappers (which tests script), the red
// status line and the event loop of the one user-interface thread.

#include "jobs/jobui.h"

class frmZarvel;

class WindowJobUi : public JobUi {
public:
    explicit WindowJobUi(frmZarvel *window) : m_window(window) {}
    int ShowMessage(const QString &text, int style, const QString &title) override;
    QString InputBox(const QString &prompt, const QString &title, const QString &defaultText, bool hidden,
                     bool *cancelled) override;
    void SetBusy(int code) override;
    void SetStatus(const QString &caption) override;
    void ProcessEvents() override;

private:
    frmZarvel *m_window;
};
