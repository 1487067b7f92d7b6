#pragma once
// The text viewer: one text in a scrolling box, two line-end conversions, Copy, Print,
// Save (when opened editable) and Close with the question for unsaved changes.

#include <QPointer>
#include <QWidget>
#include <array>

class QPlainTextEdit;
class QPushButton;
class QPrinter;

class View_Frm : public QWidget {
    Q_OBJECT
public:
    explicit View_Frm(QWidget *parent = nullptr);

    // The viewer of this run, created on first use (a closed viewer is created anew).
    static View_Frm *Instance();
    static bool Loaded();

    QPlainTextEdit *Txt_File = nullptr;
    QPushButton *Cmd_Save = nullptr;
    std::array<QPushButton *, 2> Cmd_Cnvrt{};
    QPushButton *Cmd_Copy = nullptr;
    QPushButton *Cmd_Print = nullptr;
    QPushButton *Cmd_Close = nullptr;

    // The file Save writes, and whether in UTF-8 (the text was loaded from UTF-8) or in
    // code page 437.
    QString TargetFile;
    bool Utf8 = false;
    bool Saved() const { return m_saved; }

    // The text, and setting it without counting as a change.
    QString Text() const;
    void SetText(const QString &text);
    void AppendText(const QString &text);

    void Cmd_Cnvrt_Click(int index);
    void Cmd_Copy_Click();
    void Cmd_Print_Click();
    void Cmd_Save_Click();
    void Cmd_Close_Click();
    // Where printing to a file goes unless the user picks another place: the documents
    // folder (the home folder without one), named after the file the caption `docName`
    // names ("Zarvel_Viewer [/folder/name.txt]" gives "name.pdf").
    static QString PrintFileName(const QString &docName);
    // Prints the whole text and a line end on `printer`; false when it could not print.
    bool PrintTo(QPrinter &printer);

    // The converted text: index 0 turns CR into CR LF, index 1 LF into CR LF.
    static QString Converted(const QString &text, int index);
    // The text as the box shows it (lines broken at CR LF only) and back.
    static QString ToDisplay(const QString &text);
    static QString FromDisplay(const QString &shown);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Layout();
    bool m_saved = true;
    bool m_loading = false;
};
