#pragma once
// The about box: version, processor and memory, with the logo; also the splash at start.

#include <QLabel>
#include <QPixmap>
#include <QWidget>

class PictureButton;
class QPushButton;

class frmAbout : public QWidget {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);

    PictureButton *Image1 = nullptr;   // closes the box
    QPixmap Image1_up, Image1_dw;
    QLabel *Image4 = nullptr;          // logo
    QLabel *Label4 = nullptr;          // "Version: "
    QLabel *Label9 = nullptr;          // the date text
    QLabel *Label2 = nullptr;          // "Physical Memory: "
    QLabel *lblMemoryInfo = nullptr;
    QLabel *lblinfo = nullptr;         // processor
    QPushButton *Cmd_OK = nullptr;     // closes the box, as Enter, Escape and a click do

    // Fills, places and shows the box, then emits Shown (the main window shows itself
    // when it is not shown yet).
    void LoadForm();
    // Closes the box and lets it go.
    void UnloadForm();

    void Image1_MouseDown();
    void Image1_MouseUp();
    void Image1_Click();

Q_SIGNALS:
    void Shown();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Escape and Enter close the box, as a click on it does.
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};
