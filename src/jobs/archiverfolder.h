#pragma once
// The archiver's folder of a run: where arj and pkunzip are found by every job. The window
// and the headless commands prepare it by the same rules.

#include <QString>
#include <functional>

// The program's own folder when it is writable and not the installed place, else the
// per-user data folder (made when missing); ends in "/".
QString ProgramFolder();
// The same for a program in the folder `programDir`.
QString ProgramFolderOf(const QString &programDir);

// Makes `folder` (ending in "/") hold the archiver: when arj is missing there, `findArj`
// names one (empty: none found) and a link to it is made, or a copy where no link can be;
// the program's pkunzip (beside it, or in its installed helper folder) is linked in when
// missing. A link there that leads to no program that runs (or, for pkunzip, to another
// than this program's) is made anew. True when an arj that can run stands in `folder`
// afterwards. `placingFailed` is set when a found arj could not be put there.
bool PrepareArchiverFolder(const QString &folder, const std::function<QString()> &findArj,
                           bool *placingFailed = nullptr);

// Why `program` ("arj" or "pkunzip") cannot run from `folder`, in the user's words: the
// program is not installed, or the folder could not be written. Empty when it can run.
QString ArchiverFolderProblem(const QString &folder, const QString &program);

// The archiver's folder of a run without a window: ProgramFolder(), prepared with arj from
// the search path. What could not be put there is asked of ArchiverFolderProblem by the job
// that needs it.
QString PrepareHeadlessArchiverFolder();
