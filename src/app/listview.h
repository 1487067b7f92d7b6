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

// Draws a row's text with each tab moving on to the next tab stop (pixels from the
// row's left edge) that lies right of the text drawn so far.
class TabStopDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QVector<int> TabStops;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
