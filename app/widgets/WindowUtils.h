// WindowUtils: translucent windows (mdlWindowAlpha), box frames (mdlSetBoxSpec) and file icons
// (mdlIconOrbis) for the windows of the program.
#pragma once

#include <QPixmap>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

class WindowUtils
{
public:
    // Makes a top-level window translucent: alpha 0 (invisible) … 255 (opaque). The busy
    // dialog uses 220.
    static void mdlWindowAlpha(QWidget *window, int alpha);

    // Gives a box one of the frame kinds: 0 client edge with dialog frame, 1 border with sizing
    // frame, 2 dialog frame, 3 static and client edge, 4 client edge, 5 static edge, 6 thin
    // border, any other value no frame.
    static void mdlSetBoxSpec(QFrame *box, int kind);

    // Clears the picture box to its own size and draws the small icon of the file at (x, y) in
    // width × height; a file that does not exist gets the icon of its type, from its extension.
    // Returns the icon as drawn (never null: a generic file icon stands in).
    static QPixmap mdlIconOrbis(QLabel *box, const QString &path, int x, int y, int width,
                                int height);

    // The icon mdlIconOrbis draws, at the given size.
    static QPixmap fileIcon(const QString &path, int width, int height);
};
