// Software rendering of an mpv core into a widget, on a render thread.
#include "MciVideoWidget.h"

#include "MpvLibrary.h"

#include <QMetaObject>
#include <QPainter>

#include <algorithm>

namespace mci {

namespace {

QSize renderSize(const QSize& widget)
{
    // mpv is never asked for a picture smaller than 16x16, even for a widget of size zero;
    // paintEvent then shows black because the sizes differ.
    return QSize(std::max(widget.width(), 16), std::max(widget.height(), 16));
}

}  // namespace

MciVideoWidget::MciVideoWidget(QWidget* host, mpv_handle* core) : QWidget(host)
{
    // paintEvent covers every pixel with the image or with black, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
    target_ = renderSize(size());
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, apiType},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    // On failure context_ stays null, no render thread starts, isRendering reports false and the
    // destructor does nothing.
    if (mpvLibrary()->render_context_create(&context_, core, params) < 0) {
        context_ = nullptr;
        return;
    }
    // The update callback is registered only once the thread that serves it exists.
    renderer_ = std::thread([this] { renderLoop(); });
    mpvLibrary()->render_context_set_update_callback(context_, &MciVideoWidget::onUpdate, this);
}

MciVideoWidget::~MciVideoWidget()
{
    if (!context_)
        return;
    // The callback is cleared first so mpv cannot call onUpdate on a widget being destroyed; the
    // loop is then stopped and joined before the context it renders with is freed.
    mpvLibrary()->render_context_set_update_callback(context_, nullptr, nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    renderer_.join();
    mpvLibrary()->render_context_free(context_);
}

void MciVideoWidget::onUpdate(void* self)
{
    // Runs on an mpv thread: only wake the render thread.
    auto* widget = static_cast<MciVideoWidget*>(self);
    {
        std::lock_guard<std::mutex> lock(widget->mutex_);
        widget->pending_ = true;
    }
    widget->wake_.notify_one();
}

void MciVideoWidget::renderLoop()
{
    std::vector<unsigned char> pixels;
    while (true) {
        QSize size;
        bool resized = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The predicate covers spurious wake-ups and a notification sent before the wait
            // began.
            wake_.wait(lock, [this] { return pending_ || stopping_; });
            if (stopping_)
                return;
            pending_ = false;
            size = target_;
            // A size change forces a render even when mpv reports no new frame, so a paused video
            // is redrawn at the new size.
            resized = frame_.size() != size;
        }
        const bool newFrame = mpvLibrary()->render_context_update(context_) & MPV_RENDER_UPDATE_FRAME;
        if (!newFrame && !resized)
            continue;
        const int w = size.width();
        const int h = size.height();
        // Rows aligned to 64 bytes, as the software renderer wants; "bgr0" is QImage's RGB32.
        size_t stride = (static_cast<size_t>(w) * 4 + 63) / 64 * 64;
        pixels.assign(stride * static_cast<size_t>(h), 0);
        int sw[2] = {w, h};
        char format[] = "bgr0";
        int block = 0;  // never wait for a frame's display time here
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_SW_SIZE, sw},
            {MPV_RENDER_PARAM_SW_FORMAT, format},
            {MPV_RENDER_PARAM_SW_STRIDE, &stride},
            {MPV_RENDER_PARAM_SW_POINTER, pixels.data()},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpvLibrary()->render_context_render(context_, params) < 0)
            continue;
        // copy() detaches the image from `pixels`, which the next render overwrites.
        const QImage image = QImage(pixels.data(), w, h, static_cast<qsizetype>(stride),
                                    QImage::Format_RGB32)
                                 .copy();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            frame_ = image;
        }
        // The queued call runs update() on the widget's own thread instead of the render thread.
        QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
    }
}

void MciVideoWidget::place(int x, int y, int w, int h)
{
    setGeometry(x, y, w, h);
    // raise puts the picture above the host's other child widgets.
    show();
    raise();
}

void MciVideoWidget::clear()
{
    hide();
    std::lock_guard<std::mutex> lock(mutex_);
    // With the frame gone, paintEvent shows black until a new frame arrives.
    frame_ = QImage();
}

void MciVideoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The last frame is drawn again at the new size, also while paused.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        target_ = renderSize(size());
        pending_ = true;
    }
    wake_.notify_one();
}

void MciVideoWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    std::lock_guard<std::mutex> lock(mutex_);
    // A frame of another size, rendered before the latest resize, is not stretched; black is shown
    // until the new render arrives.
    if (frame_.isNull() || frame_.size() != size())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(0, 0, frame_);
}

}  // namespace mci
