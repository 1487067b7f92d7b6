/*
 * Archive-listing rows are served on request from a shared entry table, with entry rows first and
 * plain text rows after them, and a delegate paints each row's fields in columns lined up with the
 * head labels. The model keeps only a count of entry rows plus the text rows. Row, Fields and data
 * map a row to a table index through EntryIndex, where row r shows entry r + 1 and 0 means "text
 * row". The delegate's Column places each column from the heads' geometry, or from character cells
 * until heads are set. Its event filter on the view copies the selected rows on the copy shortcut.
 */
#include "app/listview.h"
#include "listing/entries.h"
#include "listing/rows.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

ListingModel::ListingModel(QObject *parent) : QAbstractListModel(parent), m_listing(std::make_shared<const Listing>())
{
}

int ListingModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : m_entryRows + int(m_textRows.size());
}

int ListingModel::EntryIndex(int row) const
{
    // The table may have been started anew before the list is cleared.
    if (row < 0 || row >= m_entryRows || row + 1 >= m_listing->Entries.size())
        return 0;
    return row + 1;
}

QString ListingModel::Row(int row) const
{
    // A stale entry row maps to a negative text index, and value() gives an empty string for it.
    if (const int entry = EntryIndex(row))
        return RowText(*m_listing, entry);
    return m_textRows.value(row - m_entryRows);
}

QStringList ListingModel::Fields(int row) const
{
    if (const int entry = EntryIndex(row))
        return RowColumns(m_listing->Entries.at(entry), FieldsOf(*m_listing, entry), m_listing->ArchiveSize);
    // An empty list makes paint draw the row as a note, since its size is not ColumnCount.
    return {};
}

QVariant ListingModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end can be asked for between a reset and the view's update.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return Row(index.row());
    case Qt::ToolTipRole:
        // The full stored name, folders included, of an entry's row.
        if (const int entry = EntryIndex(index.row()))
            return m_listing->Entries.at(entry).FullName();
        // Text rows use their own text as the tooltip.
        return Row(index.row());
    case FieldsRole:
        return Fields(index.row());
    default:
        return {};
    }
}

void ListingModel::Append(const QStringList &rows)
{
    if (rows.isEmpty())
        return;
    const int first = rowCount();
    // Text rows always go after every existing row, with one begin/end pair for the whole batch.
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_textRows += rows;
    endInsertRows();
}

void ListingModel::AppendEntries(int count)
{
    if (count <= 0)
        return;
    // Entry rows must stay contiguous before the text rows for the row-to-entry mapping to hold,
    // so later entries become text rows instead.
    if (!m_textRows.isEmpty()) {
        // Entries after a note: rare; they follow it as text, keeping the order of the rows.
        QStringList rows;
        // The next index counts text rows as entries. For example, 10 entry rows and 2 text rows
        // start at entry 13. The loop stops at the table's end, so fewer than count rows may be
        // added.
        const int first = m_entryRows + 1 + int(m_textRows.size());
        for (int i = 0; i < count && first + i < m_listing->Entries.size(); ++i)
            rows.append(RowText(*m_listing, first + i));
        Append(rows);
        return;
    }
    // With no text rows, the end of the entry rows is the end of the list.
    beginInsertRows(QModelIndex(), m_entryRows, m_entryRows + count - 1);
    m_entryRows += count;
    endInsertRows();
}

void ListingModel::Clear()
{
    // Only the row counts are reset; the listing pointer is kept until SetListing replaces it.
    beginResetModel();
    m_entryRows = 0;
    m_textRows.clear();
    endResetModel();
}

namespace {
// Column widths in characters when no heads are given: name, two sizes, date, time, method.
constexpr int kFallbackCells[ColumnCount - 1] = {14, 11, 11, 9, 9, 12};
} // namespace

ListRowDelegate::ListRowDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    // The copy shortcut only works when the parent is a view, because only then is the filter
    // installed.
    if (auto *view = qobject_cast<QAbstractItemView *>(parent))
        view->installEventFilter(this);
}

void ListRowDelegate::SetHeads(const std::array<QLabel *, 7> &heads)
{
    // Stored as QPointer, so a destroyed label reads as null and Column falls back to cells.
    for (int i = 0; i < 7; ++i)
        m_heads[i] = heads[i];
}

QPair<int, int> ListRowDelegate::Column(int column, const QWidget *viewport,
                                        const QFontMetrics &metrics) const
{
    const QLabel *head = m_heads[column];
    if (head && viewport) {
        // The head's position is mapped through window coordinates into the viewport's
        // coordinates.
        const QPoint at = viewport->mapFrom(viewport->window(), head->mapTo(head->window(), QPoint(0, 0)));
        int width = head->width();
        if (column == ColumnFolder && viewport)
            width = qMax(width, viewport->width() - at.x());
        return {at.x(), width};
    }
    // Until the heads are given: character cells, with the date, time and path under the
    // places given for their heads.
    const double cw = metrics.horizontalAdvance(QString(100, QLatin1Char('0'))) / 100.0;
    int x = 2;
    for (int i = 0; i < column; ++i) {
        // Each earlier cell is rounded up. For example, with cw 7 and column 2, x = 2 + 98 + 77 =
        // 177, unless DateHead is larger.
        x += int(std::ceil(kFallbackCells[i] * cw));
        if (i + 1 == ColumnDate)
            x = qMax(x, DateHead);
        if (i + 1 == ColumnTime)
            x = qMax(x, TimeHead);
        if (i + 1 == ColumnFolder)
            x = qMax(x, PathHead);
    }
    // Each column before the path loses one character as a gap. With cw 7, the name width is 98 -
    // 7 = 91. The path runs to the viewport's edge, or is 8000 wide without a viewport.
    const int width = column < ColumnFolder ? int(std::ceil(kFallbackCells[column] * cw)) - int(cw)
                                            : (viewport ? viewport->width() - x : 8000);
    return {x, width};
}

void ListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The style draws the background and selection with the text removed; the fields are drawn
    // below instead.
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    painter->save();
    painter->setFont(opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics metrics(opt.font);
    const auto *view = qobject_cast<const QAbstractItemView *>(opt.widget);
    const QWidget *viewport = view ? view->viewport() : nullptr;
    constexpr int kFlags = Qt::AlignVCenter | Qt::TextSingleLine;

    const QStringList fields = index.data(ListingModel::FieldsRole).toStringList();
    if (fields.size() != ColumnCount) {
        // A note: its text from the name column on, as long as it is.
        QString text = index.data(Qt::DisplayRole).toString();
        // Tabs become spaces before the text is drawn as a single line.
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        const int x = Column(ColumnName, viewport, metrics).first;
        painter->drawText(QRect(x, opt.rect.top(), opt.rect.right() - x, opt.rect.height()),
                          Qt::AlignLeft | kFlags, text);
        painter->restore();
        return;
    }
    for (int i = 0; i < ColumnCount; ++i) {
        if (fields[i].isEmpty())
            continue;
        const auto [x, width] = Column(i, viewport, metrics);
        const bool number = i == ColumnPacked || i == ColumnUnpacked;
        // A field wider than its column is cut short with an ellipsis on the right.
        const QString shown = metrics.elidedText(fields[i], Qt::ElideRight, width);
        painter->drawText(QRect(x, opt.rect.top(), width, opt.rect.height()),
                          (number ? Qt::AlignRight : Qt::AlignLeft) | kFlags, shown);
    }
    painter->restore();
}

QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics metrics(option.font);
    // One pixel taller than a line of the font; the width is 600 when the option carries no rect.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 600, metrics.height() + 1);
}

bool ListRowDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The filter watches the list itself, never an editor (the rows are not edited).
    auto *view = qobject_cast<QAbstractItemView *>(watched);
    if (!view)
        return QStyledItemDelegate::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        if (view->model() && view->selectionModel()) {
            // The selected rows in their order, as `zarvel32 --list` prints them.
            QList<int> rows;
            // selectedIndexes can come in selection order, so the rows are sorted to copy them in
            // list order.
            for (const QModelIndex &selected : view->selectionModel()->selectedIndexes())
                rows.append(selected.row());
            std::sort(rows.begin(), rows.end());
            QString text;
            for (int row : rows) {
                text += view->model()->index(row, 0).data(Qt::DisplayRole).toString();
                text += QLatin1Char('\n');
            }
            if (!text.isEmpty())
                QApplication::clipboard()->setText(text);
            // The shortcut is consumed even with nothing selected, leaving the clipboard as it
            // was.
            return true;
        }
    }
    // Every other event goes on to the view.
    return false;
}
