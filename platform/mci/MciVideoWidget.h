// The picture of one libmpv core, drawn by mpv's software renderer into a child widget of the
// host window that the MCI "parent" handle names.
#pragma once

#include <QImage>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct mpv_handle;
struct mpv_render_context;

namespace mci {

class MciVideoWidget : public QWidget {
    Q_OBJECT
public:
    // Creates the render context on `core` (which must use vo=libmpv); hidden until placed.
    MciVideoWidget(QWidget* host, mpv_handle* core);
    // Stops rendering and frees the render context; must run before the core is destroyed.
    ~MciVideoWidget() override;

    bool isRendering() const { return context_ != nullptr; }
    void place(int x, int y, int w, int h);
    // Hides the widget and forgets its picture (the core is about to take another file).
    void clear();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static void onUpdate(void* self);
    void renderLoop();

    mpv_render_context* context_ = nullptr;

    // Frames are rendered on a thread of their own as soon as the core has them, so the core
    // never waits on this widget's thread (which may itself be waiting on the core).
    std::thread renderer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;   // the core asked for an update, or the size changed
    bool stopping_ = false;
    QSize target_;           // size to render at (the widget's, at least 16x16)
    QImage frame_;           // last rendered picture, guarded by mutex_
};

}  // namespace mci
