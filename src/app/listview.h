#pragma once
// The archive listing's list: a model that draws its rows from the entry table on demand
// (no text is kept per row), and a delegate that draws each entry's fields in the columns
// under the column heads, so that every row lines up whatever its name's length. A
// listing of 1,000,000 rows fills and scrolls without a widget, a text or a model signal
// per row.

#include <QAbstractListModel>
#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVector>

#include <array>
#include <memory>

struct Listing;

class ListingModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The fields of a row, one per column (see ListRowDelegate), as a QStringList.
    static constexpr int FieldsRole = Qt::UserRole + 1;

    explicit ListingModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Appends rows of text (notes) with one insertion signal.
    void Append(const QStringList &rows);
    // Appends rows for the next `count` entries of the table with one insertion signal.
    void AppendEntries(int count);
    void Clear();
    // The row's text as `zarvel32 --list` prints it.
    QString Row(int row) const;
    // The seven column texts of a row; empty for a row of text without an entry.
    QStringList Fields(int row) const;
    // The listing the rows are drawn from (an empty one at first).
    void SetListing(std::shared_ptr<const Listing> listing) { m_listing = std::move(listing); }

private:
    // The table index of the entry shown in `row`, or 0 when the row is text.
    int EntryIndex(int row) const;

    std::shared_ptr<const Listing> m_listing;
    // Rows 0 to m_entryRows - 1 show entries 1 to m_entryRows; the text rows follow.
    int m_entryRows = 0;
    QStringList m_textRows;
};

// Draws a row's fields in the columns of the seven heads (name, packed, unpacked, date,
// time, method, path), taking their places from the heads' current geometry, so the
// columns follow the heads however the window is sized. Sizes are right-aligned; a name
// or path longer than its column ends in "…" (the row's tooltip has the full name). A row
// of text without an entry is drawn as it is. Ctrl+C on the list copies the selected rows
// as `zarvel32 --list` prints them.
class ListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ListRowDelegate(QObject *parent = nullptr);
    // The heads over the columns, Lbl_Cap(0) to Lbl_Cap(6).
    void SetHeads(const std::array<QLabel *, 7> &heads);
    // Where the column heads "Date", "Time" and "Path" stand, in pixels from the row's
    // left edge; used only until the heads are given.
    int DateHead = 0;
    int TimeHead = 0;
    int PathHead = 0;
    // The left edge and width of column `column` (0 to 6) in `view`'s viewport.
    QPair<int, int> Column(int column, const QWidget *viewport, const QFontMetrics &metrics) const;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<QPointer<QLabel>, 7> m_heads;
};

// The name the window's code has always used for the list's delegate.
using TabStopDelegate = ListRowDelegate;
