// WindowUtils: window opacity, frame kinds and shell-style file icons.
#include "WindowUtils.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QStyle>

// Small helpers for windows and boxes: mdlWindowAlpha clamps alpha to 0..255 and turns it into an
// opacity, so 220 gives about 0.863; mdlSetBoxSpec maps a kind number to a QFrame shape, shadow
// and line width; fileIcon takes the icon of an existing file, or the icon theme's icon for the
// extension's media type, falling back to the style's generic file or folder icon and scaling to
// exactly the asked size; mdlIconOrbis paints that icon onto a canvas the size of the label.
void WindowUtils::mdlWindowAlpha(QWidget *window, int alpha)
{
    if (!window)
        return;
    window->setWindowOpacity(qBound(0, alpha, 255) / 255.0);
}

void WindowUtils::mdlSetBoxSpec(QFrame *box, int kind)
{
    if (!box)
        return;
    struct Look
    {
        int shape;
        int shadow;
        int lineWidth;
    };
    // Each kind as a frame of ours: its shape, the shadow and the width of its edge.
    Look look{QFrame::NoFrame, QFrame::Plain, 0};
    switch (kind) {
    case 0: look = {QFrame::Panel, QFrame::Sunken, 2}; break;
    case 1: look = {QFrame::WinPanel, QFrame::Raised, 2}; break;
    case 2: look = {QFrame::Panel, QFrame::Raised, 2}; break;
    case 3: look = {QFrame::Panel, QFrame::Sunken, 3}; break;
    case 4: look = {QFrame::WinPanel, QFrame::Sunken, 2}; break;
    case 5: look = {QFrame::Panel, QFrame::Sunken, 1}; break;
    case 6: look = {QFrame::Box, QFrame::Plain, 1}; break;
    default: break;
    }
    box->setFrameShape(QFrame::Shape(look.shape));
    box->setFrameShadow(QFrame::Shadow(look.shadow));
    box->setLineWidth(look.lineWidth);
    box->update();
}

QPixmap WindowUtils::fileIcon(const QString &path, int width, int height)
{
    const QSize size(width, height);
    QIcon icon;
    const QFileInfo info(path);
    if (info.exists()) {
        icon = QFileIconProvider().icon(info);
    } else {
        // The icon of the type: the icon theme's for the extension's media type.
        const QMimeType type = QMimeDatabase().mimeTypeForFile(
            QStringLiteral("x.") + info.suffix(), QMimeDatabase::MatchExtension);
        icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    }
    // A null icon, or one without a pixmap at this size, falls through to the generic icon.
    QPixmap pix = icon.isNull() ? QPixmap() : icon.pixmap(size);
    if (pix.isNull()) {
        // A path that does not exist is never a folder here, so it gets the file icon.
        const QStyle::StandardPixmap generic = info.isDir() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon;
        pix = QApplication::style()->standardIcon(generic).pixmap(size);
    }
    // Scaled without keeping the aspect, since icon providers may return a smaller pixmap than
    // asked.
    if (pix.size() != size)
        pix = pix.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return pix;
}

QPixmap WindowUtils::mdlIconOrbis(QLabel *box, const QString &path, int x, int y, int width,
                                  int height)
{
    const QPixmap icon = fileIcon(path, width, height);
    // Without a box the icon is only returned.
    if (!box)
        return icon;
    // At least 1×1 so the canvas is never null; filling with the box's background clears whatever
    // was drawn before.
    QPixmap canvas(box->contentsRect().size().expandedTo(QSize(1, 1)));
    canvas.fill(box->palette().color(box->backgroundRole()));
    {
        QPainter p(&canvas);
        p.drawPixmap(x, y, width, height, icon);
    }
    box->setPixmap(canvas);
    return icon;
}
