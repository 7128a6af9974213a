// ListBoxView: a list box of the playlist window showing one ListBox — display lines in tab
// columns, its selection and its horizontal extent — and taking drops of files and text.
#pragma once

#include "lists/ListBox.h"

#include <QListWidget>

#include <functional>

class QMimeData;

// The view holds no state the model needs: render() copies a ListBox in, and every selection
// the person makes is reported through selectedChanged. Tab stops are in dialog units (a
// quarter of the average character width).
class ListBoxView : public QListWidget
{
    Q_OBJECT
public:
    explicit ListBoxView(QWidget *parent = nullptr);

    // Shows the box's lines, selection, tab stops and extent without raising selectedChanged.
    void render(const ListBox &box);
    const QList<int> &tabStops() const { return m_tabStops; }
    int extent() const { return m_extent; }
    // Pixels of a tab stop in dialog units, by this view's font.
    int stopPixels(int dialogUnits) const;
    // The tooltip of row i (the window supplies it; empty leaves none).
    void setTipSource(std::function<QString(int)> tip) { m_tip = std::move(tip); }

signals:
    void selectedChanged(int row);
    void rowActivated(int row);
    void dataDropped(const QMimeData *data);

protected:
    bool viewportEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QList<int> m_tabStops;
    int m_extent = 0;
    bool m_rendering = false;
    std::function<QString(int)> m_tip;
};
