/*
 * Dispatches on the first argument to an extract, list or add command run without a window, or
 * otherwise opens the main window with an optional archive path.
 */
#include "app/frmzarvel.h"
#include "extract/extractcommand.h"
#include "jobs/addcommand.h"
#include "jobs/jobfolder.h"
#include "listing/listcommand.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc >= 2 && std::strcmp(argv[1], "--extract-to") == 0) {
        // The command modes create only a core application, so no widgets or display are needed.
        QCoreApplication app(argc, argv);
        InstallStopSignals();
        return RunExtractCommand(QCoreApplication::arguments().mid(2));
    }
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        // List mode takes exactly one archive; any other count prints usage and exits with code 2.
        if (argc != 3) {
            std::fprintf(stderr, "usage: %s --list ARCHIVE\n", argv[0]);
            return 2;
        }
        QCoreApplication app(argc, argv);
        // The path is decoded from the local 8-bit encoding.
        return RunListCommand(QString::fromLocal8Bit(argv[2]));
    }
    if (argc >= 2 && std::strcmp(argv[1], "--add-to") == 0) {
        QCoreApplication app(argc, argv);
        InstallStopSignals();
        return RunAddCommand(QCoreApplication::arguments().mid(2));
    }
    QApplication app(argc, argv);
    InstallStopSignals();
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Zarvel32"));
    // One optional archive path.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    // All remaining arguments are joined with spaces, so a path split across arguments becomes one
    // string again.
    frmZarvel window(arguments.join(QLatin1Char(' ')));
    // The window may have been closed while it was starting.
    if (window.Unloaded())
        return 0;
    window.show();
    return app.exec();
}
