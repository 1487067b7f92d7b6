// The window, built as a module of its own that zarvel32 loads only when it opens the
// window: the command-line modes (--list, --find, --extract-to, --add-to) then start
// without the graphics libraries, whose loading alone took longer than listing most archives.
// The module takes the job core, the listing and the session state from the program that
// loads it, so that both share one copy of them.

#include "app/frmzarvel.h"
#include "jobs/jobfolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

extern "C" __attribute__((visibility("default"))) int ZarvelRunWindow(int &argc, char **argv, const QString &archive)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Zarvel32"));
    // Ties the window to the installed menu entry, whose icon the desktop then shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvane.Zarvel"));
    frmZarvel window(archive);
    // The window may have been closed while it was starting.
    if (window.Unloaded())
        return 0;
    window.show();
    const int status = app.exec();
    WaitWhileStopping();
    return status;
}
