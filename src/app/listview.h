#pragma once
// The archive listing's list: a model over the row texts, filled in batches, and a
// delegate that draws the tab-separated columns at fixed tab stops, so that a listing of
// 100,000 rows fills and scrolls without a widget or a model signal per row.

#include <QAbstractListModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVector>

class ListingModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Appends rows with one insertion signal.
    void Append(const QStringList &rows);
    void Clear();
    QString Row(int row) const { return m_rows.value(row); }
private:
    QVector<QString> m_rows;
};

// Draws a row's text with each tab moving on to the next tab stop that lies right of the
// text drawn so far. The stops follow the column heads above the list: the names'
// stop, the sizes placed so that the date stands under "Date", the time and the path
// under theirs, then every eight characters.
class TabStopDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Pixels from the row's left edge of the heads "Date", "Time" and "Path".
    int DateHead = 0;
    int TimeHead = 0;
    int PathHead = 0;
    QVector<int> TabStops(const QFontMetrics &metrics) const;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
