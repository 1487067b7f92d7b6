/*
 * Answers drive questions by treating each mounted volume as a drive known by its root, which
 * always ends in "/". Volumes leaves out pseudo file systems and system mounts, and TypeOf sorts a
 * root by file system type first, then by mount place and the kernel's removable flag. Every free
 * function goes through Drives(), which returns the object given to SetDriveSystem or else a
 * built-in static one, so a substitute takes over all of them at once. RootOf walks up to an
 * existing folder before asking for its volume, and FreeSpace and DriveTypeOf build on it.
 */
#include "platform/drives.h"
#include "platform/pathutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace {
// Not owned; whoever sets it must keep it alive until it is reset to nullptr.
DriveSystem *gDrives = nullptr;

bool IsPseudoFileSystem(const QByteArray &type)
{
    // Matched against the whole type string, so "fuse.sshfs" passes while the listed "fuse.portal"
    // is dropped.
    static const char *const kPseudo[] = {
        "proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "pstore",
        "debugfs", "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "bpf", "autofs",
        "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs", "overlay", "squashfs", "ramfs",
        "selinuxfs", "fuse.portal", "fuse.gvfsd-fuse"};
    for (const char *name : kPseudo) {
        if (type == name)
            return true;
    }
    return false;
}

bool IsRemovableDevice(const QByteArray &device)
{
    // /dev/sdb1 -> /sys/block/sdb/removable
    QString name = QFileInfo(QString::fromLocal8Bit(device)).fileName();
    // Trailing digits are the partition number: "/dev/sdb1" gives "sdb1", then "sdb"; an all-digit
    // or empty name ends as false.
    while (!name.isEmpty() && name.back().isDigit())
        name.chop(1);
    if (name.isEmpty())
        return false;
    QFile flag(QStringLiteral("/sys/block/%1/removable").arg(name));
    // A missing or unreadable flag file counts as not removable.
    return flag.open(QIODevice::ReadOnly) && flag.read(1) == "1";
}
} // namespace

QList<Volume> DriveSystem::Volumes() const
{
    QList<Volume> volumes;
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || IsPseudoFileSystem(storage.fileSystemType()))
            continue;
        const QString root = WithBackslash(storage.rootPath());
        // Mounts under these system places are skipped even when their type is not in the pseudo
        // list.
        if (root.startsWith(QLatin1String("/proc/")) || root.startsWith(QLatin1String("/sys/"))
            || root.startsWith(QLatin1String("/dev/")) || root.startsWith(QLatin1String("/run/user/")))
            continue;
        volumes.append({root, storage.name()});
    }
    return volumes;
}

QString DriveSystem::RootOf(const QString &path) const
{
    // A path that does not exist yet lies on the volume of its nearest existing folder.
    QString existing = QFileInfo(path.isEmpty() ? QStringLiteral("/") : path).absoluteFilePath();
    // With only "/mnt/x" existing, "/mnt/x/new/file" walks up to "/mnt/x"; at "/" the parent
    // equals the path, which ends the loop.
    while (!QFileInfo::exists(existing)) {
        const QString up = QFileInfo(existing).absolutePath();
        if (up == existing)
            break;
        existing = up;
    }
    const QStorageInfo storage(existing);
    return storage.isValid() ? WithBackslash(storage.rootPath()) : QStringLiteral("/");
}

int DriveSystem::TypeOf(const QString &root) const
{
    const QStorageInfo storage(root);
    // The tests run in this order, so a network share mounted under "/media/" is reported as
    // remote, not removable.
    if (!storage.isValid() || !QFileInfo::exists(root))
        return DriveNoRoot;
    const QByteArray type = storage.fileSystemType();
    if (type == "tmpfs" || type == "ramfs")
        return DriveRamDisk;
    if (type == "iso9660" || type == "udf")
        return DriveCdRom;
    if (type.startsWith("nfs") || type == "cifs" || type == "smb3" || type == "smbfs"
        || type == "fuse.sshfs" || type == "9p" || type == "afs")
        return DriveRemote;
    const QString rootPath = storage.rootPath();
    if (rootPath.startsWith(QLatin1String("/media/")) || rootPath.startsWith(QLatin1String("/run/media/"))
        || IsRemovableDevice(storage.device()))
        return DriveRemovable;
    return DriveFixed;
}

bool DriveSystem::IsReady(const QString &root) const
{
    const QStorageInfo storage(root);
    return storage.isValid() && storage.isReady() && QFileInfo(root).isReadable();
}

qint64 DriveSystem::FreeSpace(const QString &path) const
{
    const QStorageInfo storage(RootOf(path));
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

DriveSystem &Drives()
{
    static DriveSystem real;
    // A substitute set through SetDriveSystem wins over the built-in object, which is made on
    // first call.
    return gDrives ? *gDrives : real;
}

void SetDriveSystem(DriveSystem *drives)
{
    gDrives = drives;
}

int DriveTypeOf(const QString &path)
{
    return Drives().TypeOf(Drives().RootOf(path));
}

QString DriveListText(const Volume &volume)
{
    return volume.label.isEmpty() ? volume.root
                                  : volume.root + QStringLiteral(" [") + volume.label + QLatin1Char(']');
}

QString RootOfDriveText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A root ends in "/", so the label begins at the first "/ [" of a text ending in "]".
    if (trimmed.endsWith(QLatin1Char(']'))) {
        // "/media/usb/ [STICK]" finds "/ [" at index 10, and left(11) gives "/media/usb/"; a text
        // not ending in "]" is taken as a bare root.
        const qsizetype label = trimmed.indexOf(QLatin1String("/ ["));
        if (label >= 0)
            return trimmed.left(label + 1);
    }
    return trimmed;
}

QString TempDir()
{
    return WithBackslash(QDir::tempPath());
}

QString HomeDir()
{
    return WithBackslash(QDir::homePath());
}
