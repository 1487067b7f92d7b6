#pragma once
// Writing inside an unpacking work folder. Every name level is opened relative to the
// folder above it with O_NOFOLLOW, files are created with O_EXCL, links are made as links
// and never followed, so a stored name or link cannot reach outside the work folder.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <sys/types.h>

// A stored name cut into the levels to write, with "./" and empty levels dropped and "\"
// taken as a separator. `refusal` says why it may not be written at all ("absolute path",
// "drive letter", "climbs out with ..") and is empty when it may.
struct EntryPath {
    QList<QByteArray> levels;
    QString refusal;
};
EntryPath SplitStoredName(const QByteArray &stored);

// The stored name in the form the caller's selection uses: "/" between levels, no "./",
// no trailing "/".
QByteArray SelectionKey(const QByteArray &stored);

// A stored name as text for messages.
QString NameText(const QByteArray &stored);

class WorkWriter {
public:
    // Why a step failed: the path is refused (it leads through a link), or the step failed.
    enum class Outcome { Done, Refused, Failed };
    struct Step {
        Outcome outcome = Outcome::Done;
        QString reason;
        int error = 0; // errno of a failed system call, 0 otherwise
    };

    WorkWriter() = default;
    ~WorkWriter();
    WorkWriter(const WorkWriter &) = delete;
    WorkWriter &operator=(const WorkWriter &) = delete;

    // Opens the work folder; false with `error` set when it cannot.
    bool Open(const QString &workFolder, QString *error);

    // The levels an entry is written to: the whole path, or its last level only.
    static QList<QByteArray> Placement(const QList<QByteArray> &levels, bool keepFolders);

    // A new regular file at `levels` (a file or link already there is replaced). On Done
    // *fd is open for writing; Finish or Abandon closes it.
    Step CreateFile(const QList<QByteArray> &levels, int *fd);
    // Sets the mode (set-id and sticky bits dropped) and the times, then closes.
    Step FinishFile(const QList<QByteArray> &levels, int fd, mode_t mode, qint64 mtime, qint64 atime);
    // Closes and removes a file that could not be written whole.
    void AbandonFile(const QList<QByteArray> &levels, int fd);

    Step MakeFolder(const QList<QByteArray> &levels, mode_t mode, qint64 mtime);
    Step MakeSymlink(const QList<QByteArray> &levels, const QByteArray &target, qint64 mtime);
    // A hard link to a file written earlier in this work folder.
    Step MakeHardLink(const QList<QByteArray> &levels, const QList<QByteArray> &existing);
    // Moves a file written elsewhere in the work folder (a tool's staging folder) to `levels`.
    Step MoveFile(const QList<QByteArray> &from, const QList<QByteArray> &levels);
    // Whether a regular file (not a link) exists at `levels`.
    bool HasFile(const QList<QByteArray> &levels);
    // The size of the regular file at `levels`; -1 when there is none.
    qint64 FileSize(const QList<QByteArray> &levels);

    // Gives the folders their stored modes and times (deepest first); call when done.
    void FinishFolders();
    // Removes everything below the work folder (links removed, never followed).
    void Clear();
    // Removes one subtree of the work folder.
    void RemoveTree(const QList<QByteArray> &levels);

private:
    // The open folder that holds the last level of `levels`, made as needed (create).
    int ParentFolder(const QList<QByteArray> &levels, bool create, Step *step);
    // Makes room for a new entry named `leaf` in `folder`: a file or link there goes.
    Step ClearLeaf(int folder, const QByteArray &leaf, const QList<QByteArray> &levels);
    void DropCache();

    struct FolderStamp {
        QList<QByteArray> levels;
        mode_t mode;
        qint64 mtime;
    };
    int m_root = -1;
    QList<QByteArray> m_cachedParent; // levels of the cached parent
    int m_cachedFd = -1;
    QVector<FolderStamp> m_folders;
};
