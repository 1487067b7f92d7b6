#pragma once
// The file-creation question: create the file anyway, for all further files, under
// another name, or stop.

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

class Exist_Frm : public QDialog {
    Q_OBJECT
public:
    explicit Exist_Frm(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QLabel *Lbl_Cap = nullptr;
    std::array<QPushButton *, 4> Cmd_Decide{};
    QLabel *Lbl_Name = nullptr;
    QLineEdit *Txt_Name = nullptr;

    // 0 Yes, 1 Yes to All, 2 Rename confirmed with OK, 3 Cancel.
    int ExistAnswer = 3;
    // The text of the name box when the dialog closed.
    QString TargetFile;

    void Cmd_Decide_Click(int index);

protected:
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
