#pragma once
// "Find in archives": the entries of every archive in a folder and below whose names a
// pattern names, as `zarvel32 --find` finds them. The search runs as that command in a
// process of its own (it reads one archive a processor at a time), so the window stays
// live and Stop ends it at once. A double click on a hit asks the window to list the
// archive with the entry selected.

#include <QDialog>
#include <QProcess>
#include <QVector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class FindBox : public QDialog {
    Q_OBJECT
public:
    explicit FindBox(QWidget *parent = nullptr);
    ~FindBox() override;

    // The program that searches: this program itself unless another zarvel32 is named (a
    // test's window is no zarvel32).
    void SetProgram(const QString &program) { m_program = program; }
    // The folder searched (with the folders below it); shown in the box.
    void SetFolder(const QString &folder);
    QString Folder() const { return m_folder; }
    // Starts a search for the pattern in the box; a running one is stopped first.
    void StartSearch();
    // Ends a running search; the hits so far stay.
    void StopSearch();
    bool Searching() const { return m_process.state() != QProcess::NotRunning; }
    int HitCount() const;

    QLineEdit *Pattern = nullptr;
    QCheckBox *Regex = nullptr;
    QPushButton *FindButton = nullptr;
    QTreeWidget *Hits = nullptr;
    QLabel *Status = nullptr;

Q_SIGNALS:
    // The user chose a hit: `archive` is the file's path, followed by "//" and the names of
    // the archives inside it for a hit in an inner archive; `entry` the stored name.
    void Chosen(const QString &archive, const QString &entry);

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ReadHits();
    void SearchEnded(int exitCode, QProcess::ExitStatus status);
    void ShowCounts(bool running);
    void HitActivated(QTreeWidgetItem *item);

    QString m_folder;
    QString m_program;
    QLabel *m_in = nullptr;
    QProcess m_process;
    QByteArray m_pending;
    QByteArray m_errors;
    int m_archives = 0;
    QString m_lastArchive;
    QVector<qint64> m_rowPlaces; // for each row, its archive's place among the files searched
    bool m_stopped = false;
};

// The archive file of a hit's archive text ("outer.zip//inner.arj"): the longest part
// before a "//" that is a file, with the member to select in it (empty: the hit lies in
// the archive itself).
struct FoundPlace {
    QString archive;
    QString member;
};
FoundPlace PlaceOfHit(const QString &archive, const QString &entry);
