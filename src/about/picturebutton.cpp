/*
 * A label used as a button: left presses emit MouseDown, left releases emit MouseUp and, when
 * inside the label, Click; the owner swaps the pictures through ShowPicture, and they are scaled
 * to the label's size.
 */
#include "about/picturebutton.h"

#include <QMouseEvent>

PictureButton::PictureButton(QWidget *parent) : QLabel(parent)
{
    setScaledContents(true);
}

void PictureButton::ShowPicture(const QPixmap &picture)
{
    setPixmap(picture);
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT MouseDown();
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    Q_EMIT MouseUp();
    if (rect().contains(event->position().toPoint()))
        Q_EMIT Click();
}
