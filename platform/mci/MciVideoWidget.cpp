// Software rendering of an mpv core into a widget.
#include "MciVideoWidget.h"

#include <mpv/client.h>
#include <mpv/render.h>

#include <QMetaObject>
#include <QPainter>

namespace mci {

MciVideoWidget::MciVideoWidget(QWidget* host, mpv_handle* core) : QWidget(host)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
    char apiType[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, apiType},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&context_, core, params) < 0) {
        context_ = nullptr;
        return;
    }
    mpv_render_context_set_update_callback(context_, &MciVideoWidget::onUpdate, this);
}

MciVideoWidget::~MciVideoWidget()
{
    if (context_) {
        mpv_render_context_set_update_callback(context_, nullptr, nullptr);
        mpv_render_context_free(context_);
    }
}

void MciVideoWidget::onUpdate(void* self)
{
    // Runs on an mpv thread: only queue the work for the widget's own thread.
    QMetaObject::invokeMethod(static_cast<MciVideoWidget*>(self), "renderFrame",
                              Qt::QueuedConnection);
}

void MciVideoWidget::place(int x, int y, int w, int h)
{
    setGeometry(x, y, w, h);
    show();
    raise();
}

void MciVideoWidget::renderFrame()
{
    if (!context_)
        return;
    // Frames are rendered even while hidden, so the core never waits on an unseen picture.
    const bool newFrame = mpv_render_context_update(context_) & MPV_RENDER_UPDATE_FRAME;
    if (!newFrame && !resized_)
        return;
    resized_ = false;
    const int w = std::max(width(), 16);
    const int h = std::max(height(), 16);
    // Rows aligned to 64 bytes, as the software renderer wants; "bgr0" is QImage's RGB32.
    const size_t stride = (static_cast<size_t>(w) * 4 + 63) / 64 * 64;
    if (pixels_.size() != stride * h || frame_.width() != w || frame_.height() != h) {
        pixels_.assign(stride * h, 0);
        frame_ = QImage(pixels_.data(), w, h, static_cast<qsizetype>(stride), QImage::Format_RGB32);
    }
    int size[2] = {w, h};
    char format[] = "bgr0";
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, const_cast<size_t*>(&stride)},
        {MPV_RENDER_PARAM_SW_POINTER, pixels_.data()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(context_, params);
    if (isVisible())
        update();
}

void MciVideoWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The last frame is drawn again at the new size, also while paused.
    resized_ = true;
    QMetaObject::invokeMethod(this, "renderFrame", Qt::QueuedConnection);
}

void MciVideoWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (frame_.isNull() || frame_.size() != size())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(0, 0, frame_);
}

}  // namespace mci
