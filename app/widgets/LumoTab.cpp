// LumoTab: tiles in rows, captions, selection and the page frame of the custom tab strip.
#include "LumoTab.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>

#include <utility>

// Builds a tab strip from one label tile per tab, laid out in rows above a page frame, and moves
// each tab's page widget into that frame so that only the selected page shows. Captions live in
// one separator-joined string that is split afresh whenever a caption is needed. Each setter that
// changes counts, captions' layout, font or selection ends in arrange(), which places tiles by
// rowOf(), sizes the frame under the rows and reparents, sizes and shows the pages. Presses on
// tiles reach the strip through its event filter and go through select(), and a 200 ms timer
// re-arranges whenever the strip has moved since the last arrange.
const QChar LumoTab::CaptionSeparator = QChar(0x2261);

namespace {
constexpr int kTileRaise = 2;   // the selected tile stands this much taller than the others
}

LumoTab::LumoTab(QWidget *parent) : QWidget(parent)
{
    // Taken before rebuildTiles(), which paints this colour onto every new tile.
    m_capColor = QGuiApplication::palette().color(QPalette::WindowText);
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("picFraTab"));
    m_frame->setAutoFillBackground(true);
    QPalette pal = m_frame->palette();
    pal.setColor(QPalette::Window, QGuiApplication::palette().color(QPalette::Button));
    m_frame->setPalette(pal);
    m_tmrClick.setInterval(200);
    connect(&m_tmrClick, &QTimer::timeout, this, &LumoTab::watchPosition);
    m_tmrClick.start();
    resize(240, 160);
    rebuildTiles();
}

void LumoTab::setTabPictureBox(const QString &name)
{
    m_tabPictureBox = name;
    // A new name may fail to match any page, so the notice may be shown again.
    m_noticeShown = false;
    arrange();
}

void LumoTab::setPages(const QList<QWidget *> &pages)
{
    // Kept as QPointer, so a page deleted elsewhere comes back null from pages() and arrange()
    // skips it.
    m_givenPages.clear();
    for (QWidget *page : pages)
        m_givenPages.append(page);
    arrange();
}

void LumoTab::setTabs(int tabs)
{
    if (tabs < 1)
        return;
    m_tabs = tabs;
    // Keeps the selection in range without emitting Click: with 5 tabs and TabNow 4, setTabs(3)
    // leaves TabNow 2.
    if (m_tabNow > m_tabs - 1)
        m_tabNow = m_tabs - 1;
    rebuildTiles();
}

void LumoTab::setTabsPerRow(int perRow)
{
    if (perRow < 1)
        return;
    m_tabsPerRow = perRow;
    arrange();
}

void LumoTab::setTabNow(int index)
{
    if (index < 0 || index > m_tabs - 1)
        return;
    select(index);
}

QString LumoTab::TabCaption() const
{
    return captionOf(m_tabNow);
}

void LumoTab::setTabCaption(const QString &caption)
{
    // Pads the list up to the selected index: with "A≡B" and TabNow 3 the pieces become A, B, "",
    // caption, and the empty piece shows "Tab 2".
    QStringList pieces = m_allCaption.split(CaptionSeparator);
    while (pieces.size() <= m_tabNow)
        pieces.append(QString());
    pieces[m_tabNow] = caption;
    setAll_Caption(pieces.join(CaptionSeparator));
}

void LumoTab::setAll_Caption(const QString &captions)
{
    m_allCaption = captions;
    // Only existing tiles get text; pieces past the tile count stay in the string unshown.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setText(captionOf(i));
}

void LumoTab::setTabCapColor(const QColor &color)
{
    m_capColor = color;
    for (QLabel *tile : std::as_const(m_tiles)) {
        QPalette pal = tile->palette();
        pal.setColor(QPalette::WindowText, color);
        tile->setPalette(pal);
    }
}

void LumoTab::setTabCapFont(const QFont &f)
{
    setFont(f);
    arrange();
}

QString LumoTab::captionOf(int index) const
{
    const QStringList pieces = m_allCaption.split(CaptionSeparator);
    const QString piece = index >= 0 && index < pieces.size() ? pieces.at(index) : QString();
    // A missing or empty piece gives the default, e.g. index 2 of "A≡B" shows "Tab 2".
    return piece.isEmpty() ? QStringLiteral("Tab ") + QString::number(index) : piece;
}

QWidget *LumoTab::tile(int index) const
{
    return index >= 0 && index < m_tiles.size() ? m_tiles.at(index) : nullptr;
}

int LumoTab::rowCount() const
{
    // Ceiling division: 7 tabs at 3 per row give 3 rows.
    return (m_tabs + m_tabsPerRow - 1) / m_tabsPerRow;
}

int LumoTab::rowOf(int index) const
{
    // Rows keep their order, except that the selected tab's row moves next to the page
    // frame (the bottom row) and the rows below it move up by one.
    const int rows = rowCount();
    // Example with 3 rows of 3 and TabNow 4: the selected natural row 1 goes to row 2, natural row
    // 0 stays 0, natural row 2 moves up to 1.
    const int natural = index / m_tabsPerRow;
    const int selected = m_tabNow / m_tabsPerRow;
    if (natural == selected)
        return rows - 1;
    return natural < selected ? natural : natural - 1;
}

void LumoTab::rebuildTiles()
{
    // Pointers handed out by tile() are no longer valid after this.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    for (int i = 0; i < m_tabs; ++i) {
        auto *tile = new QLabel(this);
        tile->setObjectName(QStringLiteral("picTabCap(%1)").arg(i));
        tile->setAlignment(Qt::AlignCenter);
        tile->setFrameShape(QFrame::Panel);
        tile->setFrameShadow(QFrame::Raised);
        tile->setAutoFillBackground(true);
        tile->installEventFilter(this);
        tile->show();
        m_tiles.append(tile);
    }
    setTabCapColor(m_capColor);
    setAll_Caption(m_allCaption);
    arrange();
}

QList<QWidget *> LumoTab::pages()
{
    QList<QWidget *> found;
    // Given pages take precedence over the name lookup; list index is the tab index.
    if (!m_givenPages.isEmpty()) {
        for (const QPointer<QWidget> &page : std::as_const(m_givenPages))
            found.append(page.data());
        return found;
    }
    QWidget *owner = parentWidget();
    if (owner) {
        for (int i = 0; i < m_tabs; ++i) {
            const QString name = m_tabPictureBox + QStringLiteral("(%1)").arg(i);
            // Null entries are kept so indices still match tabs; the recursive search still finds
            // pages already moved into the frame, since the frame lies under the strip on the same
            // parent.
            found.append(owner->findChild<QWidget *>(name));
        }
    }
    bool any = false;
    for (QWidget *page : std::as_const(found))
        any = any || page;
    if (!any && !m_noticeShown && isVisible()) {
        // Said once per name: the strip re-arranges on every move and resize.
        m_noticeShown = true;
        const QString text = QStringLiteral("請設置控件 ") + m_tabPictureBox + QStringLiteral(" 陣列 ");
        if (m_notice)
            m_notice(text);
        else
            QMessageBox::information(window(), QCoreApplication::applicationName(), text);
    }
    return found;
}

void LumoTab::arrange()
{
    if (m_tiles.isEmpty())
        return;
    const int rows = rowCount();
    // Tile height is the font's line height plus 8 pixels.
    const int tileH = fontMetrics().height() + 8;
    const int top = kTileRaise;
    // The last column takes the remainder so each row fills the width: width 100 at 3 per row
    // gives 33, 33 and 34.
    const int tileW = qMax(1, width() / m_tabsPerRow);
    for (int i = 0; i < m_tiles.size(); ++i) {
        QLabel *tile = m_tiles[i];
        const int row = rowOf(i);
        const int col = i % m_tabsPerRow;
        const bool selected = i == m_tabNow;
        const int w = col == m_tabsPerRow - 1 ? width() - col * tileW : tileW;
        if (selected) {
            // The selected tile starts kTileRaise higher and is that much taller, ending exactly
            // at the frame's top, and is raised over its neighbours; top equals kTileRaise so row
            // 0's raised tile starts at y 0.
            tile->setGeometry(col * tileW, top + row * tileH - kTileRaise, w, tileH + kTileRaise);
            tile->setFrameShadow(QFrame::Plain);
            tile->setBackgroundRole(QPalette::Button);
            tile->raise();
        } else {
            tile->setGeometry(col * tileW, top + row * tileH, w, tileH);
            tile->setFrameShadow(QFrame::Raised);
            tile->setBackgroundRole(QPalette::Window);
        }
    }
    const int frameTop = top + rows * tileH;
    m_frame->setGeometry(0, frameTop, width(), qMax(0, height() - frameTop));
    // Lowered so it always lies beneath the tiles.
    m_frame->lower();
    const QList<QWidget *> list = pages();
    for (int i = 0; i < list.size(); ++i) {
        QWidget *page = list.at(i);
        if (!page)
            continue;
        if (page->parentWidget() != m_frame)
            page->setParent(m_frame);
        page->setGeometry(0, 0, m_frame->width(), m_frame->height());
        // Every page but the selected one is hidden.
        page->setVisible(i == m_tabNow);
        if (i == m_tabNow)
            page->raise();
    }
    // Recorded for watchPosition(), which compares against it.
    m_lastPos = pos();
}

void LumoTab::select(int index)
{
    const int previous = m_tabNow;
    // Set before arrange() so the layout already shows the new tab when Click is emitted.
    m_tabNow = index;
    arrange();
    if (index != previous)
        emit Click(previous);
}

void LumoTab::watchPosition()
{
    // Only moves are watched here; size changes arrive through resizeEvent().
    if (pos() != m_lastPos)
        arrange();
}

bool LumoTab::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // A watched object that is not a tile gives -1 and is passed on.
        const int index = m_tiles.indexOf(qobject_cast<QLabel *>(watched));
        if (index >= 0 && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            select(index);
            // The press is consumed; other buttons and events reach the tile as usual.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LumoTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The missing-page notice needs the strip visible, so showing re-runs the lookup.
    arrange();
}

void LumoTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}
