// Window utilities: translucency, frame kinds and file icons drawn into a picture box.
#include "WindowUtils.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>

namespace {

// A single widget takes all three alpha values in turn, so each call must replace the previous
// opacity; 220 should give about 0.863, 255 gives 1 and 0 gives 0.
TEST(WindowUtilsTest, AlphaBecomesWindowOpacity)
{
    QWidget window;
    for (int alpha : {220, 255, 0}) {
        WindowUtils::mdlWindowAlpha(&window, alpha);
        // A tolerance of half of 1/255 lets the stored opacity be rounded, but not by a whole
        // alpha step.
        EXPECT_NEAR(window.windowOpacity(), alpha / 255.0, 0.5 / 255) << alpha;
    }
}

TEST(WindowUtilsTest, BoxKindsGiveFrames)
{
    struct Case
    {
        int kind;
        QFrame::Shape shape;
        QFrame::Shadow shadow;
        int lineWidth;
    };
    // Kinds 9 and -1 are not otherwise handled, and both must give NoFrame with a line width of 0.
    const Case cases[] = {
        {5, QFrame::Panel, QFrame::Sunken, 1}, {6, QFrame::Box, QFrame::Plain, 1},
        {3, QFrame::Panel, QFrame::Sunken, 3}, {1, QFrame::WinPanel, QFrame::Raised, 2},
        {9, QFrame::NoFrame, QFrame::Plain, 0}, {-1, QFrame::NoFrame, QFrame::Plain, 0},
    };
    // One frame is reused in the given order, so each kind must set its shape, shadow and width
    // itself rather than keep those of the case before.
    QFrame box;
    for (const Case &c : cases) {
        WindowUtils::mdlSetBoxSpec(&box, c.kind);
        EXPECT_EQ(box.frameShape(), c.shape) << c.kind;
        EXPECT_EQ(box.frameShadow(), c.shadow) << c.kind;
        EXPECT_EQ(box.lineWidth(), c.lineWidth) << c.kind;
    }
}

// Pixels of the box's picture that differ from its cleared background.
int drawnPixels(const QLabel &box, const QRect &area)
{
    const QImage image = box.pixmap().toImage();
    // The bottom-right pixel (39, 15) lies outside the icon's area (x 4 to 19), so it is taken as
    // the colour the picture was cleared to.
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixel(x, y) != background ? 1 : 0;
    return count;
}

TEST(WindowUtilsTest, IconIsDrawnAtItsPlaceForExistingAndMissingFiles)
{
    QTemporaryDir dir;
    // A non-ASCII name tests how paths are passed on; the file holds only three bytes, so the icon
    // cannot depend on the content being a valid file.
    const QString existing = dir.filePath(QStringLiteral("歌曲.mp3"));
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ID3");
    file.close();

    for (const QString &path : {existing, dir.filePath(QStringLiteral("不存在.avi"))}) {
        QLabel box;
        box.resize(40, 16);
        // The icon goes at x 4, y 0 with a size of 16 by 16 in a 40 by 16 box; the strips at x 0
        // to 3 and x 20 to 39 must stay at the background colour.
        const QPixmap icon = WindowUtils::mdlIconOrbis(&box, path, 4, 0, 16, 16);
        EXPECT_EQ(icon.size(), QSize(16, 16)) << path.toStdString();
        EXPECT_EQ(box.pixmap().size(), QSize(40, 16));
        EXPECT_GT(drawnPixels(box, QRect(4, 0, 16, 16)), 0) << path.toStdString();
        EXPECT_EQ(drawnPixels(box, QRect(0, 0, 4, 16)), 0);
        EXPECT_EQ(drawnPixels(box, QRect(20, 0, 20, 16)), 0);
    }
}

}  // namespace
