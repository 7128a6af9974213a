// frmCap: showing the copied video area, fitting the window to it, saving it as a BMP file, and
// keeping the window's place.
#include "frmCap.h"

#include "CommDialog.h"
#include "core/FileObject.h"
#include "core/Prompter.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>

frmCap::frmCap(CommDialog &dialog, Prompter &prompter, QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_dialog(dialog), m_prompter(prompter)
{
    setObjectName(QStringLiteral("frmCap"));
    setWindowTitle(windowCaption());
    m_mnuSaveCap = menuBar()->addAction(QStringLiteral("另存畫面"));
    m_mnuSaveCap->setObjectName(QStringLiteral("mnuSaveCap"));
    connect(m_mnuSaveCap, &QAction::triggered, this, [this] { mnuSaveCap_Click(); });
    m_picShow = new QLabel(this);
    m_picShow->setObjectName(QStringLiteral("picShow"));
    // A flat one-pixel frame: the inside is exactly the picture.
    m_picShow->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_picShow->setLineWidth(1);
    m_picShow->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setCentralWidget(m_picShow);
}

QString frmCap::proposedNameFor(const QString &path)
{
    return FileObject().GetBaseName(path) + QStringLiteral("_pic.bmp");
}

void frmCap::showRect(const QString &path, QWidget *source, int left, int top, int width, int height)
{
    // What the source shows there, children (the video picture) included, at one image pixel
    // per screen pixel.
    QPixmap copy = source->grab(QRect(left, top, width, height));
    QImage image = copy.toImage().convertToFormat(QImage::Format_RGB32);
    if (image.size() != QSize(width, height)) {
        // Parts of the rectangle outside the source stay black, as a copy from the screen's
        // edge would; a high-density screen's picture is brought to one pixel per pixel.
        QImage fitted(width, height, QImage::Format_RGB32);
        fitted.fill(Qt::black);
        if (copy.devicePixelRatio() != 1.0)
            image = image.scaled(copy.deviceIndependentSize().toSize());
        for (int y = 0; y < qMin(height, image.height()); ++y)
            std::copy_n(reinterpret_cast<const QRgb *>(image.constScanLine(y)), qMin(width, image.width()),
                        reinterpret_cast<QRgb *>(fitted.scanLine(y)));
        image = fitted;
    }
    m_picture = image;
    m_picShow->setFixedSize(width + 2, height + 2);
    m_picShow->setPixmap(QPixmap::fromImage(m_picture));
    // The window's client area fits picShow exactly (picShow's fixed size holds the window).
    adjustSize();
    if (!m_placed) {
        if (m_capPos)
            move(m_capPos->x() / TwipsPerPixel, m_capPos->y() / TwipsPerPixel);
        m_placed = true;
    }
    show();
    raise();
    m_proposed = proposedNameFor(path);
}

QString frmCap::mnuSaveCap_Click()
{
    m_dialog.hwndOwner = this;
    m_dialog.DialogTitle.clear();
    m_dialog.setFilter(QStringLiteral("BMP 圖檔格式(*.bmp)|*.bmp"));
    m_dialog.setFilterIndex(1);
    m_dialog.DefaultExt = QStringLiteral(".bmp");
    m_dialog.FileName = m_proposed;
    const QString path = m_dialog.ShowSave(true);
    if (path.isEmpty())
        return {};
    if (!m_picture.save(path, "BMP")) {
        m_prompter.message(QStringLiteral("無法寫入圖檔：") + QStringLiteral("\r\n") + path,
                           QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return {};
    }
    if (m_saved)
        m_saved(path);
    return path;
}

QPoint frmCap::currentCapPos() const
{
    return QPoint(pos().x() * TwipsPerPixel, pos().y() * TwipsPerPixel);
}

void frmCap::closeEvent(QCloseEvent *event)
{
    m_capPos = currentCapPos();
    m_placed = false;
    QMainWindow::closeEvent(event);
}
