/*
 * Supplies the main window's list and input widgets and a shared record of the last current
 * directory on each volume. ChangeDirectory sets the process's current directory and records it
 * under its volume's root, and CurrentDirOfDrive reads that record back, so DirListBox::SetDrive
 * can open a drive at its recorded folder. DriveListBox keeps each volume's root as item data,
 * DirListBox lists the folders from the root down to the open one plus its subfolders, and
 * FileListBox shows the files that match a ';'-separated mask pattern. The remaining classes turn
 * Qt events into the Click, DblClick, MouseDown, GotFocus and Change signals the window handles.
 */
#include "app/controls.h"
#include "platform/drives.h"
#include "platform/pathutils.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {
// Volume root to the last folder made current on that volume; one map for the whole program,
// created on first use.
QHash<QString, QString> &DriveCurrentDirs()
{
    static QHash<QString, QString> dirs;
    return dirs;
}

// Makes a path absolute against the current directory and removes '.', '..' and doubled
// separators; gives '/' when that leaves nothing.
QString Cleaned(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return clean.isEmpty() ? QStringLiteral("/") : clean;
}
} // namespace

QString CurrentDirOfDrive(const QString &root)
{
    const QString key = WithBackslash(root);
    const QString dir = DriveCurrentDirs().value(key);
    // Falls back to the root itself when no folder was recorded for it or the recorded folder has
    // since gone.
    return dir.isEmpty() || !QFileInfo(dir).isDir() ? key : dir;
}

bool ChangeDirectory(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QString clean = Cleaned(path);
    if (!QFileInfo(clean).isDir() || !QDir::setCurrent(clean))
        return false;
    // Recorded only after the change succeeded, so the map holds folders that could be entered
    // when they were stored.
    DriveCurrentDirs().insert(Drives().RootOf(clean), clean);
    return true;
}

namespace {
// "*" any run of characters, "?" one character; case ignored.
bool MatchesMask(const QString &name, const QString &mask)
{
    // starM is the last '*' met in the mask and starN the name position it was tried from; on a
    // mismatch the star takes one more character and matching resumes after it. For 'ab.txt'
    // against '*.txt' the '.' fails at 'a' and at 'b', the star grows to 'ab', and the rest
    // matches to the end of both.
    qsizetype n = 0, m = 0, starM = -1, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask.at(m) == QLatin1Char('?')
                                || mask.at(m).toCaseFolded() == name.at(n).toCaseFolded())) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask.at(m) == QLatin1Char('*')) {
            starM = m++;
            starN = n;
        } else if (starM >= 0) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask.at(m) == QLatin1Char('*'))
        ++m;
    // Mask characters left over mean the name ran out first: 'a' against 'a?' fails.
    return m == mask.size();
}
} // namespace

bool MatchesPattern(const QString &name, const QString &pattern)
{
    // An empty pattern, or one of only ';', has no masks and matches nothing; blanks around each
    // mask are trimmed.
    const QStringList masks = pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString mask : masks) {
        mask = mask.trimmed();
        // "*.*" takes every name, also one without a dot.
        if (mask == QLatin1String("*.*") || mask == QLatin1String("*") || MatchesMask(name, mask))
            return true;
    }
    return false;
}

// --- DriveListBox ---

DriveListBox::DriveListBox(QWidget *parent) : QComboBox(parent)
{
    // Filled before the signal is connected, so the first fill emits no Change.
    Refresh();
    connect(this, &QComboBox::currentIndexChanged, this, [this] { Q_EMIT Change(); });
}

void DriveListBox::Refresh()
{
    // Keeps the selected volume by its root across the refill without emitting Change; when that
    // volume is gone the first entry is selected.
    const QSignalBlocker blocker(this);
    const QString current = DriveRoot();
    clear();
    for (const Volume &volume : Drives().Volumes())
        addItem(DriveListText(volume), volume.root);
    const int index = findData(current);
    setCurrentIndex(index >= 0 ? index : 0);
}

QString DriveListBox::Drive() const
{
    return currentText();
}

QString DriveListBox::DriveRoot() const
{
    return currentData().toString();
}

// Reduces the path with RootOfDriveText and then to its volume root, '/' when it has none; a root
// not listed triggers one refresh for newly mounted volumes and, if still missing, is added as its
// own entry. Change follows only when the index actually moves.
void DriveListBox::SetDrive(const QString &path)
{
    QString root = RootOfDriveText(path);
    root = root.isEmpty() ? QStringLiteral("/") : Drives().RootOf(root);
    int index = findData(root);
    if (index < 0) {
        // A volume mounted after the list was read.
        Refresh();
        index = findData(root);
    }
    if (index < 0) {
        addItem(root, root);
        index = count() - 1;
    }
    setCurrentIndex(index);
}

// --- DirListBox ---

DirListBox::DirListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Double-clicking a row opens the folder stored for that row in m_rowPaths.
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        SetPath(m_rowPaths.value(row(item)));
    });
    connect(this, &QListWidget::itemClicked, this, [this] { Q_EMIT Click(); });
    // Empty until the program sets the first path, which is then a change like any other.
}

bool DirListBox::SetPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString clean = Cleaned(path);
    if (!QFileInfo(clean).isDir())
        return false;
    // The same folder is reread but emits no Change, so handlers of Change do not run again.
    if (clean == m_path) {
        Refresh();
        return true;
    }
    m_path = clean;
    Refresh();
    Q_EMIT Change();
    return true;
}

bool DirListBox::SetDrive(const QString &drive)
{
    // Opens the drive at the folder last made current on it, or at its root.
    return SetPath(CurrentDirOfDrive(Drives().RootOf(RootOfDriveText(drive))));
}

QString DirListBox::SelectedPath() const
{
    const int row = currentRow();
    return row >= 0 && row < m_rowPaths.size() ? m_rowPaths.at(row) : m_path;
}

void DirListBox::Refresh()
{
    const QSignalBlocker blocker(this);
    clear();
    m_rowPaths.clear();
    if (m_path.isEmpty())
        return;
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // Walks up from the open folder, prepending each parent, so '/usr/share' gives '/', '/usr',
    // '/usr/share'; it stops at '/' or at a path that is its own parent.
    QStringList chain;
    for (QString p = m_path;;) {
        chain.prepend(p);
        const QString up = QFileInfo(p).absolutePath();
        if (p == QLatin1String("/") || up == p)
            break;
        p = up;
    }
    int depth = 0;
    for (const QString &p : chain) {
        const QString name = p == QLatin1String("/") ? p : QFileInfo(p).fileName();
        addItem(new QListWidgetItem(openIcon, QString(depth * 2, QLatin1Char(' ')) + name));
        m_rowPaths.append(p);
        ++depth;
    }
    // The open folder is the last chain row and is made current once the subfolders, hidden ones
    // included and one level deeper, are added below it.
    const int current = count() - 1;
    const QStringList subs = QDir(m_path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                                    QDir::Name | QDir::IgnoreCase);
    for (const QString &sub : subs) {
        addItem(new QListWidgetItem(closedIcon, QString(depth * 2, QLatin1Char(' ')) + sub));
        m_rowPaths.append(WithBackslash(m_path) + sub);
    }
    setCurrentRow(current);
}

void DirListBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        SetPath(SelectedPath());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirListBox::focusOutEvent(QFocusEvent *event)
{
    QListWidget::focusOutEvent(event);
    // When OpenOnFocusOut is set, leaving the list opens the current row's folder; if that is the
    // open folder, SetPath only rereads it.
    if (OpenOnFocusOut)
        SetPath(SelectedPath());
}

// --- FileListBox ---

FileListBox::FileListBox(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    m_path = Cleaned(QDir::currentPath());
    Fill({}, {});
}

void FileListBox::SetPath(const QString &path)
{
    const QString clean = Cleaned(path);
    // An unchanged path does nothing, not even a reread; Refresh is what rereads the same folder.
    if (clean == m_path)
        return;
    m_path = clean;
    // A new folder drops the old selection; PathChange follows the refill.
    Fill({}, {});
    Q_EMIT PathChange();
}

void FileListBox::SetPattern(const QString &pattern)
{
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    Fill({}, {});
    Q_EMIT PatternChange();
}

QString FileListBox::FileName() const
{
    const QListWidgetItem *item = currentItem();
    return item ? item->text() : QString();
}

QStringList FileListBox::SelectedNames() const
{
    QStringList names;
    for (int i = 0; i < count(); ++i) {
        if (item(i)->isSelected())
            names.append(item(i)->text());
    }
    return names;
}

void FileListBox::SetFileName(const QString &name)
{
    const QList<QListWidgetItem *> found = findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        setCurrentItem(found.first());
}

void FileListBox::Refresh()
{
    // The same folder read again (a job added or removed files): the rows that are still
    // there stay selected, so a second run over the same selection finds it.
    Fill(SelectedNames(), FileName());
}

void FileListBox::Fill(const QStringList &keepSelected, const QString &keepCurrent)
{
    QStringList names;
    // Files only, hidden and system ones included, sorted by name ignoring case, then kept when a
    // mask of the pattern matches.
    const QFileInfoList files = QDir(m_path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System,
                                                           QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        if (MatchesPattern(file.fileName(), m_pattern))
            names.append(file.fileName());
    }
    const QSignalBlocker blocker(this);
    clear();
    addItems(names);
    for (int i = 0; i < count(); ++i) {
        QListWidgetItem *row = item(i);
        // NoUpdate makes the row current without selecting it, so only keepSelected decides the
        // selection; names that have gone are simply not found.
        if (row->text() == keepCurrent)
            setCurrentItem(row, QItemSelectionModel::NoUpdate);
        if (keepSelected.contains(row->text()))
            row->setSelected(true);
    }
}

void FileListBox::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
    // Releases over empty space emit nothing.
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()))
        Q_EMIT Click();
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()))
        Q_EMIT DblClick();
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    // Moving the current row with the keys is a click, as in the classic file list.
    if (currentRow() != before && currentRow() >= 0)
        Q_EMIT Click();
}

// --- OptionButton ---

OptionButton::OptionButton(const QString &caption, QWidget *parent) : QRadioButton(caption, parent)
{
    // Exclusivity is done by SetValue among OptionButton children of the same parent, so buttons
    // in different containers form separate groups.
    setAutoExclusive(false);
}

void OptionButton::SetValue(bool value)
{
    // Setting the value it already has does nothing; unchecking touches no siblings and emits no
    // Click.
    if (value == isChecked())
        return;
    if (!value) {
        setChecked(false);
        return;
    }
    if (parentWidget()) {
        const QList<OptionButton *> siblings =
            parentWidget()->findChildren<OptionButton *>(QString(), Qt::FindDirectChildrenOnly);
        for (OptionButton *sibling : siblings) {
            if (sibling != this)
                sibling->setChecked(false);
        }
    }
    setChecked(true);
    Q_EMIT Click();
}

// User activation goes through SetValue, so clicking a checked button leaves it checked and emits
// nothing, and clicking an unchecked one clears its siblings and emits Click.
void OptionButton::nextCheckState()
{
    SetValue(true);
}

// --- TextCombo ---

TextCombo::TextCombo(QWidget *parent) : QLineEdit(parent) {}

void TextCombo::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // Emitted after the base press handling has placed the cursor.
    Q_EMIT Click();
}

void TextCombo::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    Q_EMIT DblClick();
}

void TextCombo::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT GotFocus();
}

// --- ClickLabel ---

ClickLabel::ClickLabel(const QString &caption, QWidget *parent) : QLabel(caption, parent) {}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT Click();
}

// --- CheckBox ---

CheckBox::CheckBox(const QString &caption, QWidget *parent) : QCheckBox(caption, parent) {}

void CheckBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT MouseDown();
    QCheckBox::mousePressEvent(event);
}

// --- CaptionPathLabel ---

QString CaptionPathLabel::ShownText(int width) const
{
    const QString full = text();
    const QFontMetrics metrics = fontMetrics();
    if (metrics.horizontalAdvance(full) <= width)
        return full;
    // The caption ends at its first ":", with the blanks after it.
    int split = full.indexOf(QLatin1Char(':'));
    if (split < 0)
        return metrics.elidedText(full, Qt::ElideMiddle, width);
    ++split;
    while (split < full.size() && full.at(split) == QLatin1Char(' '))
        ++split;
    // The caption up to the colon and the blanks after it stays whole and only the rest is elided
    // in the middle: for 'Source: /usr/share/doc' the part 'Source: ' is kept. The room left never
    // goes below zero.
    const QString caption = full.left(split);
    const int room = width - metrics.horizontalAdvance(caption);
    return caption + metrics.elidedText(full.mid(split), Qt::ElideMiddle, qMax(0, room));
}

void CaptionPathLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(QPalette::WindowText));
    // Paints the shortened text itself, with the label's alignment, inside its contents rect.
    painter.drawText(area, int(alignment()), ShownText(area.width()));
}
