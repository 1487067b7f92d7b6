#include "commandline.h"
#include "extract/extractcommand.h"
#include "jobs/addcommand.h"
#include "jobs/jobfolder.h"
#include "listing/findcommand.h"
#include "listing/listcommand.h"
#include "listing/standardoutput.h"
#include "platform/installplaces.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <dlfcn.h>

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

// The window is a module beside the program's helpers (see windowmain.cpp), loaded only here.
int RunWindow(int &argc, char *argv[], const QString &archive)
{
    InstallStopSignals();
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QString module = HelperFolderOf(QFileInfo(program).absolutePath()) + QStringLiteral("zarvel32-window.so");
    void *handle = ::dlopen(QFile::encodeName(module).constData(), RTLD_NOW | RTLD_LOCAL);
    using Entry = int (*)(int &, char **, const QString &);
    const auto entry = handle ? reinterpret_cast<Entry>(::dlsym(handle, "ZarvelRunWindow")) : nullptr;
    if (!entry) {
        Print(stderr, QStringLiteral("zarvel32: the window cannot be opened: ") + QString::fromLocal8Bit(::dlerror())
                          + QLatin1Char('\n'));
        return 1;
    }
    // The module stays loaded to the end: Qt's clean-up at exit runs code of it.
    return entry(argc, argv, archive);
}
} // namespace

int main(int argc, char *argv[])
{
    KeepStandardStreamsTaken();
    // The mode is decided before any application object exists: only the window needs a
    // display.
    CommandLine line = ParseCommandLine(ArgumentsOf(argc, argv));
    switch (line.mode) {
    case CommandMode::Help:
        Print(stdout, HelpText());
        return StandardOutputWritten() ? 0 : 1;
    case CommandMode::Version:
        Print(stdout, QStringLiteral("zarvel32 " ZARVEL_VERSION "\n"));
        return StandardOutputWritten() ? 0 : 1;
    case CommandMode::Usage:
        Print(stderr, QStringLiteral("zarvel32: ") + line.problem + QLatin1Char('\n') + UsageText());
        return 2;
    case CommandMode::Window:
        return RunWindow(argc, argv, line.windowArchive);
    default:
        break;
    }

    // Listing and finding make no job folders, which the watcher is there to remove.
    InstallStopSignals(line.mode != CommandMode::List && line.mode != CommandMode::Find);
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
