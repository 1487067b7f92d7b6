#pragma once
// The archive-exists dialog: Add to, OverWrite or Re-Name the archive shown on top.

#include "jobs/jobhost.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class ArjMsg : public QDialog {
    Q_OBJECT
public:
    explicit ArjMsg(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;        // the existing archive's path
    QLabel *Label2 = nullptr;        // " Archive already exists,  "
    QGroupBox *Frame1 = nullptr;
    QRadioButton *Option1 = nullptr; // "OverWrite the Archive"
    QRadioButton *Option2 = nullptr; // "Add to the Archive"
    QRadioButton *Option3 = nullptr; // "Re-Name the Archive"
    QPushButton *Image1 = nullptr;   // confirms the choice

    // Shows the dialog for `path` modally; Closed when it was closed without a choice.
    static ExistsChoice Ask(const QString &path, QWidget *parent);

    void Image1_Click();

private:
    ExistsChoice m_choice = ExistsChoice::Closed;
    bool m_addClicked = false;   // "Add to the Archive" was clicked: a close still adds
};

namespace ArjMsgScript {
// While messages are scripted the dialog is not shown: each display takes the next
// queued choice (Add when none is queued). The paths asked about are kept.
void QueueChoice(ExistsChoice choice);
QStringList Asked();
void Clear();
} // namespace ArjMsgScript
