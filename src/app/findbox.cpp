/*
 * Runs a search as a child process of this program (or of the program set with SetProgram) with
 * "--find" arguments, and turns what it prints into rows. Standard output comes as lines of
 * "place<TAB>archive<TAB>entry". ReadHits parses only whole lines and inserts each archive's rows
 * in order of place, with m_rowPlaces kept parallel to the rows. Standard error is collected up to
 * a cap for the status line and its tooltip. StartSearch always stops a running child and resets
 * the shared counters before starting another; SearchEnded picks the final wording from m_stopped,
 * the exit status and the exit code.
 */
#include "app/findbox.h"
#include "jobs/jobfolder.h"
#include "listing/findcommand.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// A stopped search's program gets this long to end before it is killed.
constexpr int kStopGraceMs = 200;
// The first lines of what the search said on standard error are kept for the tooltip.
constexpr int kErrorBytesKept = 64 * 1024;
} // namespace

// Tries each "//" from the left and stops at the first prefix that is an existing file, so the
// shortest such prefix wins, and `entry` is then dropped. Example: with /a/x.zip a file,
// "/a/x.zip//in.arj//d.txt" gives {"/a/x.zip", "in.arj"}.
FoundPlace PlaceOfHit(const QString &archive, const QString &entry)
{
    for (int at = archive.indexOf(QLatin1String("//")); at >= 0; at = archive.indexOf(QLatin1String("//"), at + 1)) {
        const QString outer = archive.left(at);
        if (!outer.isEmpty() && QFileInfo(outer).isFile()) {
            const QString rest = archive.mid(at + 2);
            // When no further "//" follows, indexOf gives -1 and left(-1) keeps the whole rest, so
            // "/a/x.zip//in.arj" gives the member "in.arj".
            return {outer, rest.left(rest.indexOf(QLatin1String("//")))};
        }
    }
    // Without a "//", or when no prefix is a file, the text is taken as the archive itself and the
    // entry as the member to select.
    return {archive, entry};
}

FindBox::FindBox(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find in archives"));
    setObjectName(QStringLiteral("FindBox"));
    Pattern = new QLineEdit(this);
    Pattern->setPlaceholderText(QStringLiteral("GAME.EXE, *.doc, docs/*.txt ..."));
    Pattern->setToolTip(QStringLiteral("* stands for any characters and ? for one; case does not count. A name "
                                       "without \"/\" is matched against the file's own name, one with \"/\" "
                                       "against the whole stored name."));
    Regex = new QCheckBox(QStringLiteral("Regular expression"), this);
    FindButton = new QPushButton(QStringLiteral("Find"), this);
    // Return in the pattern starts a search; as the dialog's default button it would also
    // click this one, which stops a running search.
    FindButton->setAutoDefault(false);
    m_in = new QLabel(this);
    m_in->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Hits = new QTreeWidget(this);
    Hits->setColumnCount(2);
    Hits->setHeaderLabels({QStringLiteral("Archive"), QStringLiteral("Entry")});
    Hits->setRootIsDecorated(false);
    Hits->setUniformRowHeights(true);
    Hits->header()->setStretchLastSection(true);
    Hits->setColumnWidth(0, 260);
    Status = new QLabel(this);

    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Find:"), this));
    search->addWidget(Pattern, 1);
    search->addWidget(Regex);
    search->addWidget(FindButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(m_in);
    layout->addWidget(Hits, 1);
    layout->addWidget(Status);
    resize(640, 420);

    // One button does both jobs: while the child runs its caption reads "Stop" and a click ends
    // the search.
    connect(FindButton, &QPushButton::clicked, this, [this] { Searching() ? StopSearch() : StartSearch(); });
    connect(Pattern, &QLineEdit::returnPressed, this, &FindBox::StartSearch);
    connect(Hits, &QTreeWidget::itemActivated, this, &FindBox::HitActivated);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &FindBox::ReadHits);
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] {
        const QByteArray text = m_process.readAllStandardError();
        // Keeps the total at kErrorBytesKept: with 65000 bytes held and a 1000-byte chunk, only
        // 536 bytes are appended, and once full every further chunk is dropped.
        if (m_errors.size() < kErrorBytesKept)
            m_errors += text.left(kErrorBytesKept - m_errors.size());
    });
    connect(&m_process, &QProcess::finished, this, &FindBox::SearchEnded);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start is reported here; the caption goes back to "Find" because
        // StartSearch returned without a running child.
        if (error == QProcess::FailedToStart) {
            Status->setText(QStringLiteral("The search could not start: ") + m_process.errorString());
            FindButton->setText(QStringLiteral("Find"));
        }
    });
}

FindBox::~FindBox()
{
    // Stops a running child so the search does not outlive the dialog.
    StopSearch();
}

void FindBox::SetFolder(const QString &folder)
{
    m_folder = folder;
    // The folder is stored as given; only the shown text uses native separators.
    m_in->setText(QStringLiteral("In: %1 and the folders below it").arg(QDir::toNativeSeparators(folder)));
}

int FindBox::HitCount() const
{
    return Hits->topLevelItemCount();
}

void FindBox::StartSearch()
{
    // Stopping first keeps the old child's output out of the new rows; the state reset below then
    // starts the counts from zero.
    StopSearch();
    const QString pattern = Pattern->text();
    if (pattern.isEmpty()) {
        Status->setText(QStringLiteral("Type a name or a pattern to find."));
        return;
    }
    Hits->clear();
    m_pending.clear();
    m_errors.clear();
    m_archives = 0;
    m_lastArchive.clear();
    m_rowPlaces.clear();
    m_stopped = false;
    QStringList arguments{QStringLiteral("--find")};
    if (Regex->isChecked())
        arguments << QStringLiteral("--regex");
    // "--" first: a pattern or folder that begins with "-" is no option.
    arguments << QStringLiteral("--") << pattern << m_folder;
    PrepareChild(m_process);
    // Each archive's hits come as soon as it is done, led by its place in the order of the
    // paths: the rows show at once and stand in that order.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kAsDoneVariable), QStringLiteral("1"));
    m_process.setProcessEnvironment(environment);
    // An empty m_program means this executable itself runs the search.
    m_process.start(m_program.isEmpty() ? QCoreApplication::applicationFilePath() : m_program, arguments);
    // Without a start within 5 seconds the caption stays "Find" and the child is not registered.
    if (!m_process.waitForStarted(5000))
        return;
    RegisterChild(m_process.processId());
    FindButton->setText(QStringLiteral("Stop"));
    ShowCounts(true);
}

void FindBox::StopSearch()
{
    if (!Searching())
        return;
    // Set before killing so SearchEnded reports a stop and not an abnormal end.
    m_stopped = true;
    // Read before the stop: once the process has ended, processId() returns 0.
    const qint64 pid = m_process.processId();
    StopProcessGroup(m_process, kStopGraceMs);
    m_process.waitForFinished(2000);
    ForgetChild(pid);
}

void FindBox::ReadHits()
{
    m_pending += m_process.readAllStandardOutput();
    // Only text up to the last newline is parsed. The partial line after it stays in m_pending for
    // the next read: from "3\ta\tx\n4\tb" one line is used and "4\tb" is kept.
    const int end = m_pending.lastIndexOf('\n');
    if (end < 0)
        return;
    QList<QTreeWidgetItem *> items;
    qint64 itemsPlace = -1;
    // The rows of one archive go in together, after the rows of the archives before it.
    const auto insert = [this, &items, &itemsPlace] {
        if (items.isEmpty())
            return;
        // upper_bound keeps m_rowPlaces sorted and puts a batch after the rows of an equal place.
        // Places {1,1,5} and two hits of place 3 go in at row 2, giving {1,1,3,3,5}.
        const auto at = std::upper_bound(m_rowPlaces.begin(), m_rowPlaces.end(), itemsPlace);
        const int row = int(at - m_rowPlaces.begin());
        m_rowPlaces.insert(row, items.size(), itemsPlace);
        Hits->insertTopLevelItems(row, items);
        items.clear();
    };
    const QList<QByteArray> lines = m_pending.left(end).split('\n');
    m_pending.remove(0, end + 1);
    const QString prefix = QDir(m_folder).absolutePath() + QLatin1Char('/');
    for (const QByteArray &tagged : lines) {
        const int placeEnd = tagged.indexOf('\t');
        bool placed = false;
        const qint64 place = tagged.left(placeEnd).toLongLong(&placed);
        const QByteArray line = tagged.mid(placeEnd + 1);
        const int tab = line.indexOf('\t');
        // Lines without a leading number and two tabs are skipped.
        if (placeEnd < 0 || !placed || tab < 0)
            continue;
        // Consecutive lines of one place form a batch; a new place flushes the batch before it.
        if (place != itemsPlace) {
            insert();
            itemsPlace = place;
        }
        const QString archive = QFile::decodeName(HitFieldText(line.left(tab)));
        const QString entry = QString::fromUtf8(HitFieldText(line.mid(tab + 1)));
        // An archive is counted whenever its name differs from the previous hit's, so the count
        // holds while each archive's hits arrive together.
        if (archive != m_lastArchive) {
            m_lastArchive = archive;
            ++m_archives;
        }
        // The archive is shown below the folder searched; its whole path stays with the row.
        const QString shown = archive.startsWith(prefix) ? archive.mid(prefix.size()) : archive;
        auto *item = new QTreeWidgetItem({shown, entry});
        // The full path kept in UserRole is what HitActivated hands on, whatever the shown text
        // is.
        item->setData(0, Qt::UserRole, archive);
        item->setToolTip(0, archive);
        items << item;
    }
    insert();
    ShowCounts(true);
}

void FindBox::ShowCounts(bool running)
{
    const int hits = HitCount();
    // For example, 3 hits in 1 archive while running read "3 entries in 1 archive so far ...".
    QString text = hits == 0 ? (running ? QStringLiteral("Searching ...") : QStringLiteral("Nothing found."))
                             : QStringLiteral("%1 %2 in %3 %4%5")
                                   .arg(hits)
                                   .arg(hits == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
                                   .arg(m_archives)
                                   .arg(m_archives == 1 ? QStringLiteral("archive") : QStringLiteral("archives"))
                                   .arg(running ? QStringLiteral(" so far ...") : QStringLiteral("."));
    Status->setText(text);
}

void FindBox::SearchEnded(int exitCode, QProcess::ExitStatus status)
{
    // Takes in the whole lines still unread before the final wording is chosen.
    ReadHits();
    FindButton->setText(QStringLiteral("Find"));
    const QString errors = QString::fromUtf8(m_errors).trimmed();
    // After a stop the stderr text is not shown; only the counts and the stop note are.
    if (m_stopped) {
        ShowCounts(false);
        Status->setText(Status->text() + QStringLiteral(" The search was stopped."));
        return;
    }
    // A crash or kill shows only the first line of the errors.
    if (status != QProcess::NormalExit) {
        Status->setText(QStringLiteral("The search ended abnormally. ") + errors.section(QLatin1Char('\n'), 0, 0));
        return;
    }
    if (exitCode == 2 && HitCount() == 0) {
        // The command refused the pattern, or its matcher gave up: its words say why.
        Status->setText(errors.section(QLatin1Char('\n'), 0, 0));
        Status->setToolTip(errors);
        return;
    }
    ShowCounts(false);
    if (!errors.isEmpty()) {
        // Damaged or unreadable archives: the others were searched.
        Status->setText(Status->text() + QStringLiteral(" Some archives could not be read in full: hover here to see "
                                                        "which."));
        Status->setToolTip(errors);
    } else {
        // Clears a tooltip left by an earlier search.
        Status->setToolTip(QString());
    }
}

void FindBox::HitActivated(QTreeWidgetItem *item)
{
    // Emits the full archive path from UserRole and the entry text of column 1; a null item does
    // nothing.
    if (item)
        Q_EMIT Chosen(item->data(0, Qt::UserRole).toString(), item->text(1));
}

void FindBox::closeEvent(QCloseEvent *event)
{
    // Closing also ends a running child before the dialog closes.
    StopSearch();
    QDialog::closeEvent(event);
}

void FindBox::reject()
{
    // Escape hides the box: nothing searches on unseen.
    StopSearch();
    QDialog::reject();
}
