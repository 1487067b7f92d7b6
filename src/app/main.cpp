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
    frmZarvel window;
    window.show();
    return app.exec();
}
