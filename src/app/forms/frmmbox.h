#pragma once
// The closing list of an expand-format extraction: text 144, the restored names, text
// 109 and the destination.

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class frmMBox : public QDialog {
    Q_OBJECT
public:
    explicit frmMBox(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QListWidget *List1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *Command1 = nullptr;

protected:
    // The dialog widens for texts the designed width cannot hold.
    void showEvent(QShowEvent *event) override;

private:
    void FitTexts();
};
