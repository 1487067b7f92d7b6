#pragma once
// The list controls and small widgets of the main window: a drive list, a directory list
// and a file list that behave like the classic file-system list boxes (volumes instead of
// drive letters, "/" paths, file patterns of several ";" masks), option buttons that
// exclude the others of their frame, and text boxes and pictures that report clicks.

#include "about/picturebutton.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QPixmap>
#include <QRadioButton>
#include <QStringList>

// The last directory used on each volume ("the current directory of a drive"), and the
// change of the process's current directory that keeps it.
QString CurrentDirOfDrive(const QString &root);
bool ChangeDirectory(const QString &path);

// Whether `name` matches one of the ";"-separated masks of `pattern` the old way: case
// ignored, "*.*" matches every name, "?" one character.
bool MatchesPattern(const QString &name, const QString &pattern);

// A drive list: one row per mounted volume, its root and " [label]".
class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget *parent = nullptr);
    // The text of the selected row.
    QString Drive() const;
    // The root of the selected volume, ending in "/".
    QString DriveRoot() const;
    // Selects the volume that holds `path` (a root, a drive text or any path on it).
    // Emits Change when the selection moves.
    void SetDrive(const QString &path);
    // Reads the volumes anew.
    void Refresh();
Q_SIGNALS:
    void Change();
};

// A directory list: the folders from the root down to the path, then the path's
// sub-folders. A double click (or Enter) opens a folder.
class DirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit DirListBox(QWidget *parent = nullptr);
    QString Path() const { return m_path; }
    // False when the folder does not exist (the path stays). Emits Change when it moves.
    bool SetPath(const QString &path);
    // Shows the current directory of the drive named by `drive` (a root or drive text).
    bool SetDrive(const QString &drive);
    // The folder of the selected row (the path when no row is selected).
    QString SelectedPath() const;
    void Refresh();
Q_SIGNALS:
    void Change();
    void Click();
protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
private:
    QString m_path;
    QStringList m_rowPaths;
public:
    // When set, losing the focus opens the selected folder (the hidden dirList).
    bool OpenOnFocusOut = false;
};

// A file list: the files of Path() that match Pattern(), extended multiple selection.
class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget *parent = nullptr);
    QString Path() const { return m_path; }
    void SetPath(const QString &path);
    QString Pattern() const { return m_pattern; }
    void SetPattern(const QString &pattern);
    // The name of the current row, empty when there is none.
    QString FileName() const;
    // The names of the selected rows, in list order.
    QStringList SelectedNames() const;
    // Selects the row of `name` as a click would, without emitting Click.
    void SetFileName(const QString &name);
    // Reads the folder again; the rows still there keep their selection.
    void Refresh();
Q_SIGNALS:
    void Click();
    void DblClick();
    void PathChange();
    void PatternChange();
protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
private:
    // A new path or pattern starts with nothing selected.
    void Fill(const QStringList &keepSelected, const QString &keepCurrent);
    QString m_path;
    QString m_pattern = QStringLiteral("*.*");
};

// An option button: selecting it clears the other option buttons of its frame. Click is
// emitted whenever it becomes selected, by the user or by the program.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    explicit OptionButton(const QString &caption, QWidget *parent = nullptr);
    bool Value() const { return isChecked(); }
    void SetValue(bool value);
Q_SIGNALS:
    void Click();
protected:
    void nextCheckState() override;
};

// A text box (the simple combo boxes of the window) that also reports clicks and focus.
class TextCombo : public QLineEdit {
    Q_OBJECT
public:
    explicit TextCombo(QWidget *parent = nullptr);
    QString Text() const { return text(); }
    void SetText(const QString &value) { setText(value); }
Q_SIGNALS:
    void Click();
    void DblClick();
    void GotFocus();
protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
};

// A label that reports clicks.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString &caption, QWidget *parent = nullptr);
Q_SIGNALS:
    void Click();
protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// A check box that reports the mouse button going down before its value changes.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString &caption, QWidget *parent = nullptr);
    // 1 checked, 0 unchecked.
    int Value() const { return isChecked() ? 1 : 0; }
    void SetValue(int value) { setChecked(value == 1); }
Q_SIGNALS:
    void MouseDown();
protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// A label whose text is a caption followed by a path ("Archive Name:  /home/..."): when
// the text is wider than the label, the path is shortened in the middle with "…" and the
// caption stays whole. text() keeps the full text.
class CaptionPathLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    // What is painted in `width` pixels.
    QString ShownText(int width) const;
protected:
    void paintEvent(QPaintEvent *event) override;
};
