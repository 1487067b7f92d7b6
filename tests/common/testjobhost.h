#pragma once
// The job host of the job-core tests: message and input boxes take answers queued in
// advance and are kept for the test to read back (HostScript), the archive-exists and
// file-creation questions take queued choices, the progress captions are kept, and a
// test can act at every turn of a job's wait (press Cancel, say).

#include "jobs/jobhost.h"
#include "resources/strings.h"

#include <QCoreApplication>
#include <QQueue>
#include <QStringList>
#include <functional>

// A box the job showed.
struct ShownBox {
    QString text;
    int style = 0;
    QString title;
    bool input = false;   // an input box
    bool hidden = false;  // an input box that hides what is typed
};

namespace HostScript {
struct State {
    QQueue<int> answers;
    QQueue<QString> inputs;
    QList<ShownBox> shown;
};
inline State &TheState()
{
    static State state;
    return state;
}
// Message boxes take the next queued answer (OK when none is queued).
inline void QueueAnswer(int answer)
{
    TheState().answers.enqueue(answer);
}
// Input boxes take the next queued text (cancelled when none is queued).
inline void QueueInput(const QString &text)
{
    TheState().inputs.enqueue(text);
}
inline QList<ShownBox> Shown()
{
    return TheState().shown;
}
inline void Clear()
{
    TheState() = State();
}
} // namespace HostScript

class TestJobHost : public JobHost {
public:
    explicit TestJobHost(const QString &arjDir = QString()) : arjDir(arjDir) {}
    int ShowMessage(const QString &text, int style, const QString &title) override
    {
        HostScript::State &state = HostScript::TheState();
        state.shown.append({text, style, title, false, false});
        return state.answers.isEmpty() ? AnswerOk : state.answers.dequeue();
    }
    QString InputBox(const QString &prompt, const QString &title, const QString &, bool hidden,
                     bool *cancelled) override
    {
        HostScript::State &state = HostScript::TheState();
        state.shown.append({prompt, 0, title, true, hidden});
        const bool ok = !state.inputs.isEmpty();
        if (cancelled)
            *cancelled = !ok;
        return ok ? state.inputs.dequeue() : QString();
    }
    ExistsChoice AskArchiveExists(const QString &path) override
    {
        existsAsked << path;
        return existsChoices.isEmpty() ? ExistsChoice::Add : existsChoices.dequeue();
    }
    FileCreation AskFileCreation(const QString &caption, QString *name) override
    {
        creationAsked << caption;
        if (creationAnswers.isEmpty())
            return FileCreation::Cancel;
        const auto [answer, newName] = creationAnswers.takeFirst();
        if (name && answer == FileCreation::Rename)
            *name = newName;
        return answer;
    }
    void ShowRestoredFiles(const QStringList &names, const QString &destination) override
    {
        restored = names;
        restoredTo = destination;
    }
    void SetStatus(const QString &caption) override { statuses.append(caption); }
    void ClearBusy() override { ++busyCleared; }
    void ProcessEvents() override
    {
        QCoreApplication::processEvents();
        if (onEvents)
            onEvents();
    }

    // What a job of this host runs with.
    JobContext Context() { return JobContext{*this, arjDir, QString(), cancelRequested}; }

    QString arjDir;               // ends in "/"
    bool cancelRequested = false;
    QStringList statuses;
    int busyCleared = 0;
    QQueue<ExistsChoice> existsChoices;
    QStringList existsAsked;
    QList<std::pair<FileCreation, QString>> creationAnswers;
    QStringList creationAsked;
    QStringList restored;
    QString restoredTo;
    // Runs at every turn of a job's wait (a test presses Cancel from here).
    std::function<void()> onEvents;
};
