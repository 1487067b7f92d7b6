#include "commandline.h"
#include "app/frmzarvel.h"
#include "jobs/jobfolder.h"
#include "listing/listcommand.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

namespace {
// The arguments as the application object would give them, read before there is one.
QStringList ArgumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void Print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

int RunWindow(int argc, char *argv[], const QString &archive)
{
    InstallStopSignals();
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
} // namespace

int main(int argc, char *argv[])
{
    // The mode is decided before any application object exists: only the window needs a
    // display.
    CommandLine line = ParseCommandLine(ArgumentsOf(argc, argv));
    switch (line.mode) {
    case CommandMode::Help:
        Print(stdout, HelpText());
        return 0;
    case CommandMode::Version:
        Print(stdout, QStringLiteral("zarvel32 " ZARVEL_VERSION "\n"));
        return 0;
    case CommandMode::Usage:
        Print(stderr, QStringLiteral("zarvel32: ") + line.problem + QLatin1Char('\n') + UsageText());
        return 2;
    case CommandMode::Window:
        return RunWindow(argc, argv, line.windowArchive);
    default:
        break;
    }

    InstallStopSignals();
    QCoreApplication app(argc, argv);
    if (line.passwordStdin) {
        const QByteArray password = PasswordLine();
        line.add.password = password;
        line.extract.password = password;
    }
    int status = 0;
    switch (line.mode) {
    case CommandMode::List:
        status = RunListCommand(line.listPaths);
        break;
    case CommandMode::Find:
        status = RunFindCommand(line.find);
        break;
    case CommandMode::Add:
        status = RunAddCommand(line.add);
        break;
    default:
        status = RunExtractCommand(line.extract);
        break;
    }
    // A stop signal that came while the job was ending (it stops the archiver at once) ends
    // the program as the signal does, not with the job's own status.
    WaitWhileStopping();
    return status;
}
