#include "app/listview.h"

#include <QApplication>
#include <QPainter>
#include <cmath>

int ListingModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ListingModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_rows.at(index.row());
    return {};
}

void ListingModel::Append(const QStringList &rows)
{
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    m_rows.reserve(first + rows.size());
    for (const QString &row : rows)
        m_rows.append(row);
    endInsertRows();
}

void ListingModel::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_rows.squeeze();
    endResetModel();
}

void TabStopDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    painter->save();
    painter->setFont(opt.font);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics metrics(opt.font);
    const int left = opt.rect.left() + 2;
    int x = 0;
    const QVector<int> stops = TabStops(metrics);
    const QStringList pieces = text.split(QLatin1Char('\t'));
    for (int i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            // A tab goes to the next stop right of the text; past the last stop, one blank.
            int next = -1;
            for (int stop : stops) {
                if (stop > x) {
                    next = stop;
                    break;
                }
            }
            x = next >= 0 ? next : x + metrics.horizontalAdvance(QLatin1Char(' '));
        }
        const QString &piece = pieces.at(i);
        if (piece.isEmpty())
            continue;
        painter->drawText(QRect(left + x, opt.rect.top(), opt.rect.width(), opt.rect.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece);
        x += metrics.horizontalAdvance(piece);
    }
    painter->restore();
}

QVector<int> TabStopDelegate::TabStops(const QFontMetrics &metrics) const
{
    // A row: name, tab (a second one for names under 8 characters), two sizes of 10
    // characters, a blank and the date; tab, time, two blanks and method; tab, path.
    // Character cells may be fractions of a pixel wide.
    const double cw = metrics.horizontalAdvance(QString(100, QLatin1Char('0'))) / 100.0;
    auto cells = [cw](int n) { return int(std::ceil(n * cw)); };
    const int names = cells(8);
    const int sizes = qMax(names + cells(5), DateHead - cells(21));
    const int time = qMax(sizes + cells(30), TimeHead);
    const int path = qMax(time + cells(20), PathHead);
    QVector<int> stops{names, sizes, time, path};
    for (int n = 8; path + cells(n) < 8000; n += 8)
        stops.append(path + cells(n));
    return stops;
}

QSize TabStopDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetrics metrics(option.font);
    return QSize(option.rect.width() > 0 ? option.rect.width() : 600, metrics.height() + 1);
}
