#pragma once
// Drives on this system are mounted volumes, known by their root directory. Everything
// the program asks about a drive goes through DriveSystem, so tests can substitute one.

#include <QList>
#include <QString>

// Drive types as the callers know them.
enum DriveType : int {
    DriveUnknown = 0,
    DriveNoRoot = 1,
    DriveRemovable = 2,
    DriveFixed = 3,
    DriveRemote = 4,
    DriveCdRom = 5,
    DriveRamDisk = 6,
};

struct Volume {
    QString root;  // root directory, ends in "/"
    QString label; // volume name, may be empty
};

class DriveSystem {
public:
    virtual ~DriveSystem() = default;
    // Mounted volumes, pseudo file systems left out.
    virtual QList<Volume> Volumes() const;
    // Root directory of the volume holding path ("/" when nothing better is known).
    virtual QString RootOf(const QString &path) const;
    virtual int TypeOf(const QString &root) const;
    // False while the volume cannot be read (an empty drive, a lost network share).
    virtual bool IsReady(const QString &root) const;
    // Free bytes for the user on the volume holding path; -1 when unknown.
    virtual qint64 FreeSpace(const QString &path) const;
};

// The drive system in use; SetDriveSystem(nullptr) goes back to the real one.
DriveSystem &Drives();
void SetDriveSystem(DriveSystem *drives);

// The type of the drive holding path.
int DriveTypeOf(const QString &path);

// The text a drive list shows for a volume: its root, then " [label]" when it has a name.
QString DriveListText(const Volume &volume);
// The root that a drive list's text names (the text without " [label]").
QString RootOfDriveText(const QString &text);

// The system's temporary directory, ending in "/".
QString TempDir();

// The user's home directory, ending in "/" (stands in for the root of the first hard disk).
QString HomeDir();
