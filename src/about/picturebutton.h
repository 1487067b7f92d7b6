#pragma once
// The picture button of the about box, which the main window uses as well.

#include <QLabel>
#include <QPixmap>

// A picture used as a button: the pressed picture while the mouse button is down, Click
// when it is released over the picture.
class PictureButton : public QLabel {
    Q_OBJECT
public:
    explicit PictureButton(QWidget *parent = nullptr);
    QPixmap UpPicture;
    QPixmap DownPicture;
    void ShowPicture(const QPixmap &picture);
Q_SIGNALS:
    void MouseDown();
    void MouseUp();
    void Click();
protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
