// The picture of one libmpv core, drawn by mpv's software renderer into a child widget of the
// host window that the MCI "parent" handle names.
#pragma once

#include <QImage>
#include <QWidget>

#include <vector>

struct mpv_handle;
struct mpv_render_context;

namespace mci {

class MciVideoWidget : public QWidget {
    Q_OBJECT
public:
    // Creates the render context on `core` (which must use vo=libmpv); hidden until placed.
    MciVideoWidget(QWidget* host, mpv_handle* core);
    // Frees the render context; must run before the core is destroyed.
    ~MciVideoWidget() override;

    bool isRendering() const { return context_ != nullptr; }
    void place(int x, int y, int w, int h);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void renderFrame();

private:
    static void onUpdate(void* self);

    mpv_render_context* context_ = nullptr;
    std::vector<unsigned char> pixels_;
    QImage frame_;
    bool resized_ = false;
};

}  // namespace mci
