// LumoTab: the multi-row tab strip of the playlist window; its pages are widgets of the parent
// window that the strip moves into its page frame.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;

// Contract for the windows that place a strip:
// - Pages: either given with setPages(), or found on the strip's parent as the widgets named
//   TabPictureBox() + "(" + index + ")", e.g. "picTab1(0)" … "picTab1(3)". Page i belongs to
//   tab i; the selected page is shown in front inside the frame, the others are hidden.
// - Tabs()/TabsPerRow(): at least 1 each; the tiles form ceil(Tabs / TabsPerRow) rows.
// - All_Caption(): every tab's caption joined by "≡" (U+2261); a missing or empty piece shows
//   "Tab " + index.
// - TabNow(): the selected tab from 0; setTabNow() selects like a click, and Click(PreviousTab)
//   is raised after every change of selection.
class LumoTab : public QWidget
{
    Q_OBJECT
public:
    explicit LumoTab(QWidget *parent = nullptr);

    QString TabPictureBox() const { return m_tabPictureBox; }
    void setTabPictureBox(const QString &name);
    void setPages(const QList<QWidget *> &pages);
    int Tabs() const { return m_tabs; }
    void setTabs(int tabs);                  // values below 1 are refused
    int TabsPerRow() const { return m_tabsPerRow; }
    void setTabsPerRow(int perRow);          // values below 1 are refused
    int TabNow() const { return m_tabNow; }
    void setTabNow(int index);               // values outside 0..Tabs-1 are refused
    QString TabCaption() const;              // the selected tab's caption as shown
    void setTabCaption(const QString &caption);
    QString All_Caption() const { return m_allCaption; }
    void setAll_Caption(const QString &captions);
    QColor TabCapColor() const { return m_capColor; }
    void setTabCapColor(const QColor &color);
    QFont TabCapFont() const { return font(); }
    void setTabCapFont(const QFont &font);

    // The caption tab i shows.
    QString captionOf(int index) const;
    // The tile of tab i (picTabCap(i)), for placing and for tests; null when out of range.
    QWidget *tile(int index) const;
    int rowCount() const;
    // Row of tab i as laid out, 0 at the top; the selected tab's row is next to the page frame.
    int rowOf(int index) const;
    // The page frame (picFraTab).
    QWidget *pageFrame() const { return m_frame; }

    // Shows the "請設置控件 … 陣列 " notice; by default an information message box.
    void setNoticeHandler(std::function<void(const QString &)> handler) { m_notice = std::move(handler); }

    static const QChar CaptionSeparator;   // "≡"

signals:
    void Click(int PreviousTab);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuildTiles();
    void arrange();
    void select(int index);
    QList<QWidget *> pages();
    void watchPosition();

    QString m_tabPictureBox = QStringLiteral("picLumoTab");
    QList<QPointer<QWidget>> m_givenPages;
    int m_tabs = 3;
    int m_tabsPerRow = 3;
    int m_tabNow = 0;
    QString m_allCaption;
    QColor m_capColor;
    QList<QLabel *> m_tiles;       // picTabCap(i) with its caption (lblTabCap(i))
    QWidget *m_frame;              // picFraTab
    QTimer m_tmrClick;
    QPoint m_lastPos;
    bool m_noticeShown = false;
    std::function<void(const QString &)> m_notice;
};
