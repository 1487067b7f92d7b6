#pragma once
// What every job owns and nobody else may touch: a private folder for its batch, result,
// command files and arj's output, the process groups of the programs it runs, and any work
// folder it made inside a destination. Everything here is made exclusively and removed
// without following a link; a stop signal or the death of this process takes it all along.

#include <QString>

class QProcess;

// A folder of the job's own in the system's temporary directory, made by MakePrivateFolder
// (owner only). It and everything in it go when the object goes.
class JobFolder {
public:
    // Made below `parent`; empty: the temporary folder.
    explicit JobFolder(const QString &parent = QString());
    ~JobFolder();
    JobFolder(const JobFolder &) = delete;
    JobFolder &operator=(const JobFolder &) = delete;

    bool IsValid() const { return !m_path.isEmpty(); }
    // The folder, ending in "/"; empty when it could not be made.
    const QString &Path() const { return m_path; }
    // Makes a new empty file "~CV" + hexadecimal digits + ".tmp" in the folder; its full
    // path, or empty when it could not be made.
    QString NewTempFile() const;

private:
    QString m_path;
};

// Makes a new empty file "~CV" + hexadecimal digits + ".tmp" in `dir` (ending in "/"),
// exclusively and readable by its owner only: a name someone else made (or planted as a
// link) is never used. Its full path, or empty when none could be made.
QString NewTempFileIn(const QString &dir);

// Makes a folder `prefix` + six random characters inside `parent` (ending in "/"),
// exclusively and owner-only, and registers it for clean-up on a stop signal and, before it
// exists, with the watcher that removes it should Zarvel be killed. Its full path
// without a trailing "/", or empty with `*error` set (the system's reason).
QString MakePrivateFolder(const QString &parent, const QString &prefix, QString *error = nullptr);

// The folder made by MakePrivateFolder is no longer removed on a stop signal.
void ForgetPrivateFolder(const QString &path);

// The file `name` about to be made in the folder open as `folderFd` is removed on a stop
// signal and by the watcher should Zarvel be killed, until ForgetWatchedFile. Call it before
// the file is made. Its full path, or empty when the folder's place cannot be told.
QString WatchNewFile(int folderFd, const QByteArray &name);
void ForgetWatchedFile(const QString &path);

// A new file `prefix` + random characters in the folder open as `folderFd`, made
// exclusively (never one that stands there already, nor through a link) and watched by
// WatchNewFile until the object goes; by then the caller has renamed it into its place or
// removed it. The caller closes the descriptor.
class WatchedNewFile {
public:
    WatchedNewFile(int folderFd, const QByteArray &prefix);
    ~WatchedNewFile();
    WatchedNewFile(const WatchedNewFile &) = delete;
    WatchedNewFile &operator=(const WatchedNewFile &) = delete;

    // Open for reading and writing; -1 with errno set when no file could be made.
    int Fd() const { return m_fd; }
    const QByteArray &Name() const { return m_name; }

private:
    int m_fd = -1;
    QByteArray m_name;
    QString m_watched;
};

// Removes `path` and everything below it. Links are removed, never followed; names are taken
// as the bytes they are; one folder is open at a time however deep the tree; folders of
// ours without permissions (as an archive may leave them) are opened up. The folder is no
// longer cleaned up on a stop signal. False when something stayed.
bool RemoveTree(const QString &path);

// Sets up `process` as a job's program: standard input from /dev/null, its own process
// group (so that Cancel reaches everything it starts), killed when this process dies, a
// bound on its memory and no core file (LimitChild), and its group stopped on a stop signal
// while it runs (call RegisterChild once started, ForgetChild when it has ended).
void PrepareChild(QProcess &process);
// The limits of a job's program, for a child process modifier (system calls only): its
// address space at most 4 GiB, no core file.
void LimitChild();
// The group of a started child is stopped by a stop signal from now on.
void RegisterChild(qint64 pid);
void ForgetChild(qint64 pid);

// Ends the process group led by `pid`: terminate, then kill after `graceMs`.
void StopProcessGroup(QProcess &process, int graceMs);
// Waits up to `ms` until no process of the process group `group` is alive any more (one
// that was killed may still hold its files open for a moment); false when time ran out.
bool WaitForGroupEnd(qint64 group, int ms);

// Cancel as the user pressed it: raised by the Cancel button before anything else (the
// cancel report it shows lowers the context's cancel flag again), cleared when a job
// starts. A job that sees it places nothing more.
void RaiseJobCancel();
void ClearJobCancel();
bool JobCancelRaised();

// SIGTERM, SIGINT and SIGHUP stop every running job's process group, remove the job
// folders and work folders, and then end this process as the signal would, whatever the
// program is doing (a thread of its own does it). Also starts the watcher that removes them
// should this process be killed outright, unless `startWatcher` is false (a mode that makes
// no job folders; the first folder made would start it). Call first thing in main.
void InstallStopSignals(bool startWatcher = true);
// Once a stop signal came, the program ends by it: a caller about to end on its own waits
// here instead.
void WaitWhileStopping();
