// ListBoxView: rendering list lines in tab columns, selection reports, hover tips and drops.
#include "ListBoxView.h"

#include <QDragEnterEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// Draws a line's tab-separated columns at the view's tab stops.
class TabColumnDelegate : public QStyledItemDelegate
{
public:
    explicit TabColumnDelegate(ListBoxView *view) : QStyledItemDelegate(view), m_view(view) {}

    // The base style draws the background, selection and focus with the text cleared. Each
    // tab-separated column is then drawn by hand in the selected or normal text colour.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QStringList cols = text.split(QLatin1Char('\t'));
        painter->save();
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                            : QPalette::Text));
        const QList<int> &stops = m_view->tabStops();
        for (int c = 0; c < cols.size(); ++c) {
            // Column 0 starts 2 pixels in, and column c starts at tab stop c-1. Columns past the
            // last stop reuse that stop, and with no stops they start at 0. Example: stops {40,
            // 80} and four columns give x = 2, stopPixels(40), stopPixels(80), stopPixels(80).
            const int x = c == 0 ? 2 : m_view->stopPixels(stops.value(c - 1, stops.isEmpty() ? 0 : stops.last()));
            QRect r = opt.rect;
            r.setLeft(opt.rect.left() + x);
            painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, cols.at(c));
        }
        painter->restore();
    }

    // A positive extent widens every row to the box's widest line, so the horizontal scroll bar
    // covers it. An extent of 0 keeps the style's own width.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (m_view->extent() > 0)
            size.setWidth(m_view->extent());
        return size;
    }

private:
    ListBoxView *m_view;
};

} // namespace

ListBoxView::ListBoxView(QWidget *parent)
    : QListWidget(parent)
{
    setItemDelegate(new TabColumnDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setDragDropMode(QAbstractItemView::DropOnly);
    // Drops land on the viewport, which must take them itself.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setMouseTracking(true);
    // Row changes made while render() is running are swallowed, so selectedChanged carries only
    // changes the person makes.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_rendering)
            emit selectedChanged(row);
    });
    connect(this, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { emit rowActivated(row(item)); });
}

// The flag stays set while the lines are replaced, the current row is restored and the view is
// scrolled. An out-of-range selected value leaves no current row, and an out-of-range topIndex
// leaves the scroll position to the refill.
void ListBoxView::render(const ListBox &box)
{
    m_rendering = true;
    m_tabStops = box.tabStops;
    m_extent = box.extent;
    clear();
    addItems(box.lines);
    if (box.selected >= 0 && box.selected < count())
        setCurrentRow(box.selected);
    else
        setCurrentRow(-1);
    if (box.topIndex >= 0 && box.topIndex < count())
        scrollToItem(item(box.topIndex), QAbstractItemView::PositionAtTop);
    m_rendering = false;
}

// The width is multiplied before the division by 4, so less precision is lost. Example: an average
// character width of 7 px and 40 dialog units give 40 * 7 / 4 = 70 px.
int ListBoxView::stopPixels(int dialogUnits) const
{
    return dialogUnits * fontMetrics().averageCharWidth() / 4;
}

// Tooltips are handled here only when a tip source is set. An empty tip, or no row under the
// cursor, hides any tip already shown. Returning true keeps the base class from showing an item
// tooltip as well.
bool ListBoxView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_tip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QListWidgetItem *it = itemAt(help->pos());
        const QString tip = it ? m_tip(row(it)) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QListWidget::viewportEvent(event);
}

// Only drags carrying URLs or text are accepted; other drags get no accepted action, so no drop
// follows.
void ListBoxView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

// The same test is repeated on every move, because each move event must be accepted again.
void ListBoxView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

// The mime data goes out unchanged; whoever handles dataDropped decides what to add.
void ListBoxView::dropEvent(QDropEvent *event)
{
    emit dataDropped(event->mimeData());
    event->acceptProposedAction();
}
