#pragma once
// The main window.

#include <QWidget>

class frmZarvel : public QWidget {
    Q_OBJECT
public:
    explicit frmZarvel(QWidget *parent = nullptr);
};
