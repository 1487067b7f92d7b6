#pragma once
// The archive command file: the whole arj command of one run, in the form arj reads it
// (LF lines, one name a line inside the "-@" section, no line of 512 bytes or more).

#include <QByteArray>
#include <QString>
#include <QStringList>

// Names a run carries at most (arj takes about 1,000 arguments).
constexpr int kNamesPerRun = 1000;
// arj reads a command-file line in pieces of this many bytes, and crashes on a path as long.
constexpr int kArjLineLimit = 512;

// " -r -a1 -a" with recursion, else " -a".
QString AttributeSwitches(bool recurse);
// The volume switch: the size switch when multi-volume, " -vv" for a removable
// destination, " -je" for a self-extracting archive, always ending in " -jk".
QString ComposeVolumeSwitch(bool multiVolume, const QString &sizeSwitch, bool removable, bool selfExtracting);
// " -s1", with " -w" + the work directory in front for a removable destination.
QString WorkSwitch(bool removable, const QString &tempDir);

// Where arj works and what it is told to store for the source folder `sourcePath`.
struct SourceLayout {
    QString workDir;   // arj's working directory, ends in "/"
    QString prefix;    // put before every name or pattern; empty or ending in "/"
};
// "Include Dir": the last folder's name is stored, arj works in its parent. "Include
// Path": the whole path below the root is stored, arj works in the root. Both: the path.
// `selectedRoute`: a source folder that is a root stores no prefix.
SourceLayout LayoutFor(const QString &sourcePath, bool includeDir, bool includePath, bool selectedRoute);

struct ArchiveCommand {
    QString attributes;     // AttributeSwitches
    QString volumeSwitch;   // ComposeVolumeSwitch
    QString workSwitch;     // WorkSwitch
    QString archivePath;    // the archive as arj is to find it from its working directory
    QString prefix;         // SourceLayout::prefix
    QByteArray password;    // empty for none; the bytes as given
};

// Whether `text` can stand as one line of a command file: no line break and no other
// control byte but the tab.
bool CarriesAsOneLine(const QByteArray &text);

// Whether arj would read `path` as a pattern ("*" and "?"), also as an archive's name:
// "a*.arj" would take "ab.arj" beside it too.
bool ArjReadsAsPattern(const QString &path);

// The command file of one run over `names` (a pattern, or selected names as listed: then
// `selectedNames`, and none of them may be a pattern). Empty with `*refusal` set to the
// message when a line would reach arj's limit, a name (or the password) holds a byte that a
// line cannot carry, or the archive's name (or a selected name) is a pattern.
QByteArray CommandFileText(const ArchiveCommand &command, const QStringList &names, QString *refusal = nullptr,
                           bool selectedNames = false);

// The archive path written for arj: `archive` itself, or relative to `workDir` when that
// keeps it under arj's limit.
QString ArchivePathForArj(const QString &archive, const QString &workDir);

// The selected names in runs of at most kNamesPerRun, in list order.
QList<QStringList> SplitIntoRuns(const QStringList &names);

// Writes `text` to `path` (an existing owner-only temporary file), keeping its permissions.
bool WriteCommandFile(const QString &path, const QByteArray &text);
