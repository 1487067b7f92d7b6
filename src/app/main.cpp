#include "app/frmzarvel.h"
#include "listing/listcommand.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0) {
        QCoreApplication app(argc, argv);
        return RunListCommand(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Zarvel32"));
    // One optional archive path.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    frmZarvel window(arguments.join(QLatin1Char(' ')));
    window.show();
    return app.exec();
}
