// NumberBoxes: the number boxes of the split pages. A box whose tooltip is "允許有小數點" takes a
// decimal point; every box takes digits and backspace and drops every other key.
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "process/MediaSplitModel.h"

namespace numberboxes {

inline QLineEdit *make(QWidget *parent, const QString &name, bool decimals, int width)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaximumWidth(width);
    if (decimals)
        box->setToolTip(MediaSplitModel::decimalTooltip());
    return box;
}

// For a page's event filter: true when the event is a key the box must drop.
inline bool drops(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *box = qobject_cast<QLineEdit *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!box || key->text().isEmpty() || key->key() == Qt::Key_Backspace)
        return false;
    const QChar c = key->text().at(0);
    return c.isPrint() && !MediaSplitModel::acceptsKey(c, box->toolTip() == MediaSplitModel::decimalTooltip());
}

} // namespace numberboxes
