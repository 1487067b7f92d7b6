#include "app/frmzarvel.h"

frmZarvel::frmZarvel(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Zarvel"));
    resize(600, 460);
}
