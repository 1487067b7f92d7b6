#pragma once
// A job user interface for tests: message and input boxes go through the scripted
// wrappers (answers queued, boxes read back), the progress captions are kept.

#include "app/messages.h"
#include "jobs/jobui.h"

#include <QCoreApplication>
#include <QStringList>

class TestJobUi : public JobUi {
public:
    TestJobUi() { SetJobUi(this); }
    ~TestJobUi() override { SetJobUi(nullptr); }
    int ShowMessage(const QString &text, int style, const QString &title) override
    {
        return ::ShowMessage(text, style, title);
    }
    QString InputBox(const QString &prompt, const QString &title, const QString &defaultText, bool hidden,
                     bool *cancelled) override
    {
        return ::InputBox(prompt, title, defaultText, hidden, cancelled);
    }
    void SetBusy(int code) override { ::SetBusy(code); }
    void SetStatus(const QString &caption) override { statuses.append(caption); }
    void ProcessEvents() override
    {
        QCoreApplication::processEvents();
        if (onEvents)
            onEvents();
    }
    QStringList statuses;
    // Runs at every turn of a job's wait (a test presses Cancel from here).
    std::function<void()> onEvents;
};
