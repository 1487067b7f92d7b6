/*
 * Finds the helper and data folders from the program's own folder, taking the installed layout
 * only when pkunzip stands in the relative helper folder.
 */
#include "platform/installplaces.h"
#include "platform/pathutils.h"

#include <QDir>
#include <QFileInfo>

#ifndef ZARVEL_HELPER_DIR
#define ZARVEL_HELPER_DIR "../lib/zarvel"
#endif
#ifndef ZARVEL_DATA_DIR
#define ZARVEL_DATA_DIR "../share/zarvel"
#endif

namespace {
QString Below(const QString &programDir, const char *relative)
{
    // cleanPath resolves "..": "/usr/bin/" with "../lib/zarvel" gives "/usr/lib/zarvel/".
    return WithBackslash(QDir::cleanPath(WithBackslash(programDir) + QLatin1String(relative)));
}
} // namespace

bool IsInstalledProgram(const QString &programDir)
{
    return QFileInfo(Below(programDir, ZARVEL_HELPER_DIR) + QStringLiteral("pkunzip")).isFile();
}

QString HelperFolderOf(const QString &programDir)
{
    return IsInstalledProgram(programDir) ? Below(programDir, ZARVEL_HELPER_DIR) : WithBackslash(programDir);
}

QString DataFolderOf(const QString &programDir)
{
    return Below(programDir, ZARVEL_DATA_DIR);
}
