#pragma once
// The session state that the main window and the jobs share for the whole run. Flags are
// kept as bool; the option arrays keep the 16-bit numbers the settings store holds
// (True is -1, False 0).

#include "listing/entries.h"

#include <QString>
#include <array>
#include <memory>

struct SessionState {
    bool Updating = true;          // the program itself changes controls (start-up ...)
    QString ArjDir;                // directory of the archiver, ends in "/"
    QString HelpDir;               // directory of the help file, ends in "/"
    bool SfxPresent = false;       // the archiver can make self-extracting archives
    qint16 HelpContext = 0;        // help topic of the control last pointed at
    QString MsgText;               // the message being composed
    int MsgAnswer = 0;             // answer of the last message box
    int BusyCount = 0;             // nesting of the hourglass, never below 0
    int AnimationFrame = 0;        // frame of the busy animation, 0 to 3
    std::array<qint16, 16> OptionEnabled{};
    std::array<qint16, 16> OptionValue{};
    qint16 MultiVolume = 0;        // 1 when the Multi Volum box is to be checked
    QString SavedSourceDir;
    QString SavedDestDir;
    QString LastArchiveName;
    QString ArchivePattern;        // the archive pattern of the source file list
    QString SourcePath;
    QString SourcePattern;
    QString SourceSpecText;
    QString DestPath;
    QString ArchiveNameText;
    QString ArchiveBase;
    QString SelectedNames;
    QString DriveText;
    QString ArchiveExt;
    QString VolumeSwitch;
    qint16 JobWindowStyle = 0;
    qint32 CustomVolumeSize = 0;
    qint16 SizeRange = 29;
    QString Password;
    bool CancelRequested = false;
    bool ExistsProceed = false;
    QString CommandLineArchive;    // the archive named on the command line, empty for none
    // The listing the window shows; a job is handed it as it stands when the job starts.
    std::shared_ptr<const Listing> Listed = std::make_shared<const Listing>();
};

// The one session of this run.
SessionState &Session();

// Flags as the settings store and the option arrays hold them.
constexpr qint16 True16 = -1;
constexpr qint16 False16 = 0;
