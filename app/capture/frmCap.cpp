// frmCap: showing the copied video area or the decoded frame, fitting the window to it, saving it
// as a BMP, PNG or JPEG file, and keeping the window's place.
#include "frmCap.h"

#include "CommDialog.h"
#include "core/FileObject.h"
#include "core/Prompter.h"

#include <QCloseEvent>
#include <QFileInfo>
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
    m_mnuRawFrame = menuBar()->addAction(QStringLiteral("擷取原始影格"));
    m_mnuRawFrame->setObjectName(QStringLiteral("mnuRawFrame"));
    m_mnuRawFrame->setEnabled(false);
    connect(m_mnuRawFrame, &QAction::triggered, this, [this] { mnuRawFrame_Click(); });
    // A line, not a command: what the picture is. Last, so that a narrow window moves it (not
    // the commands) into the menu bar's overflow.
    m_mnuInfo = menuBar()->addAction(QString());
    m_mnuInfo->setObjectName(QStringLiteral("mnuInfo"));
    m_mnuInfo->setEnabled(false);
    m_mnuInfo->setVisible(false);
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
    present(path, image, Kind::Area);
}

void frmCap::showFrame(const QString &path, const QImage &frame)
{
    present(path, frame, Kind::RawFrame);
}

void frmCap::present(const QString &path, const QImage &image, Kind kind)
{
    const int width = image.width(), height = image.height();
    m_picture = image;
    m_kind = kind;
    m_mnuInfo->setText(pictureInfo());
    m_mnuInfo->setVisible(true);
    updateFrameItem();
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
    m_dialog.setFilter(QStringLiteral("BMP 圖檔格式(*.bmp)|*.bmp|PNG 圖檔格式(*.png)|*.png"
                                      "|JPEG 圖檔格式(*.jpg;*.jpeg)|*.jpg;*.jpeg"));
    m_dialog.setFilterIndex(1);
    m_dialog.DefaultExt = QStringLiteral(".bmp");
    m_dialog.FileName = m_proposed;
    const QString path = m_dialog.ShowSave(true);
    if (path.isEmpty())
        return {};
    const QString ext = QFileInfo(path).suffix().toLower();
    const char *format = ext == QLatin1String("png")                                 ? "PNG"
                         : ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") ? "JPEG"
                                                                                       : "BMP";
    // JPEG keeps no transparency: the picture goes in as opaque colours.
    const QImage written = qstrcmp(format, "JPEG") == 0 ? m_picture.convertToFormat(QImage::Format_RGB32)
                                                        : m_picture;
    if (!written.save(path, format)) {
        m_prompter.message(QStringLiteral("無法寫入圖檔：") + QStringLiteral("\r\n") + path,
                           QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return {};
    }
    if (m_saved)
        m_saved(path);
    return path;
}

void frmCap::setFrameSource(std::function<QString()> openVideo, std::function<QImage()> grab)
{
    m_openVideo = std::move(openVideo);
    m_grab = std::move(grab);
    updateFrameItem();
}

bool frmCap::mnuRawFrame_Click()
{
    const QString path = m_openVideo ? m_openVideo() : QString();
    updateFrameItem();
    if (path.isEmpty() || !m_grab)
        return false;
    const QImage frame = m_grab();
    if (frame.isNull())
        return false;
    showFrame(path, frame);
    return true;
}

QString frmCap::pictureInfo() const
{
    if (m_kind == Kind::None)
        return {};
    return QStringLiteral("畫面大小 %1×%2").arg(m_picture.width()).arg(m_picture.height())
        + (m_kind == Kind::RawFrame ? QStringLiteral("（原始影格）") : QStringLiteral("（播放區畫面）"));
}

void frmCap::updateFrameItem()
{
    m_mnuRawFrame->setEnabled(m_openVideo && m_grab && !m_openVideo().isEmpty());
}

void frmCap::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        updateFrameItem();
    QMainWindow::changeEvent(event);
}

void frmCap::showEvent(QShowEvent *event)
{
    updateFrameItem();
    QMainWindow::showEvent(event);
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
