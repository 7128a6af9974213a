// The picture of a video device inside a registered host widget, under the offscreen platform.
#include "MciHostRegistry.h"
#include "MciSystem.h"
#include "TestMedia.h"
#include "qt_test_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSet>
#include <QWidget>


using testmedia::Kind;

namespace {

int mci(const std::string& command, std::string* reply = nullptr)
{
    return mciSendString(command, reply);
}

// Number of distinct colours in `image`: the test pattern has many, a plain background one.
int colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

// Lets queued frames arrive until `area` of `host` shows the test pattern, or 5 s pass.
QImage grabWhenDrawn(QWidget& host, const QRect& area)
{
    QElapsedTimer timer;
    timer.start();
    QImage image;
    while (timer.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        image = host.grab(area).toImage();
        if (colours(image) > 8)
            break;
    }
    return image;
}

TEST(MciVideo, PictureIsPlacedInsideTheParentHost)
{
    QWidget host;
    host.resize(400, 300);
    host.show();
    const int32_t handle = mci::MciHostRegistry::add(&host);
    const std::string file = testmedia::path(Kind::Video25);
    ASSERT_EQ(mci("open \"" + file + "\" type mpegvideo alias vid parent " + std::to_string(handle)
                  + " style child"),
              0);
    ASSERT_EQ(mci("set vid time format frames"), 0);
    ASSERT_EQ(mci("seek vid to 50"), 0);
    ASSERT_EQ(mci("put vid window at 40 30 160 120"), 0);
    EXPECT_GT(colours(grabWhenDrawn(host, QRect(40, 30, 160, 120))), 8)
        << "the test pattern shows in the placed rectangle";
    EXPECT_EQ(colours(host.grab(QRect(0, 0, 40, 30)).toImage()), 1)
        << "outside it the host shows through";

    // Moving the window moves the picture.
    ASSERT_EQ(mci("put vid window at 200 150 160 120"), 0);
    EXPECT_GT(colours(grabWhenDrawn(host, QRect(200, 150, 160, 120))), 8);
    EXPECT_EQ(colours(host.grab(QRect(40, 30, 150, 110)).toImage()), 1);

    // An audio file opened with the same parent has no window to place.
    const std::string song = testmedia::path(Kind::Mp3Cover);
    ASSERT_EQ(mci("open \"" + song + "\" type mpegvideo alias song parent "
                  + std::to_string(handle) + " style child"),
              0);
    EXPECT_NE(mci("put song window at 0 0 100 100"), 0);
    EXPECT_EQ(mci("close all"), 0);
    mci::MciSystem::instance().shutdown();
}

}  // namespace

int main(int argc, char** argv)
{
    return testsupport::runWidgetTests(argc, argv, [](QApplication&) {
        mci::MciSystem::instance().setAudioOutput("null");
        return 0;
    });
}
