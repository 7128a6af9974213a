// Frame capture: the copy of a displayed area, the capture window fitted to it, BMP saving
// through the shared save dialog, the window's place, and the hidden capture player.
#include "CapturePlayer.h"
#include "CommDialog.h"
#include "ModalDriver.h"
#include "QtPrompter.h"
#include "frmCap.h"

#include "cut/ToolStore.h"
#include "player/MCI.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

namespace {

const QColor Background(10, 20, 30);
// The two colours differ in every channel, so any pixel check tells the picture apart from the
// background.
const QColor Picture(200, 50, 50);

// A video area as the main window shows a 640x480 picture kept in proportion in 1000x400:
// the 533x400 picture in the middle, the area's background left and right of it.
class PaintedArea : public QWidget
{
public:
    PaintedArea() { resize(1000, 400); }
    // 640x480 scaled to a height of 400 is 533.33 wide, kept as 533. (1000-533)/2 rounds down to
    // 233, so the picture spans columns 233 to 765.
    QRect pictureRect() const { return QRect(233, 0, 533, 400); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Background);
        p.fillRect(pictureRect(), Picture);
    }
};

class CaptureTest : public ::testing::Test
{
protected:
    // The save dialog opens in the temporary folder, and the working directory is noted so
    // TearDown can restore it for the next test.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = QDir(dir.path()).absolutePath();
        dialog.FlagsSave = CommDialog::StartFlagsSave;
        dialog.InitDir = folder;
        savedCurrent = QDir::currentPath();
        area.show();
        // Waiting for exposure makes sure the area has painted before any capture copies its
        // pixels.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        // Each path that the capture window reports as saved is collected for the checks.
        cap.setSavedHandler([this](const QString &path) { saved << path; });
    }
    void TearDown() override { QDir::setCurrent(savedCurrent); }

    QTemporaryDir dir;
    QString folder, savedCurrent;
    CommDialog dialog;
    QtPrompter prompter;
    PaintedArea area;
    // Declared after dialog and prompter, so both exist before cap is built with references to
    // them.
    frmCap cap{dialog, prompter};
    QStringList saved;
};

TEST_F(CaptureTest, BitmapHoldsTheWholeAreaAsShown)
{
    cap.showRect("/video/clip.part.mpg", &area, 0, 0, 1000, 400);
    const QImage picture = cap.picture();
    ASSERT_EQ(picture.size(), QSize(1000, 400));
    EXPECT_TRUE(cap.isVisible());
    EXPECT_FALSE(cap.isModal());
    EXPECT_EQ(cap.windowTitle(), " Trimvale 擷取到的影像畫面");
    // picShow's inside is the picture; the client area fits picShow.
    EXPECT_EQ(cap.picShow()->size(), QSize(1002, 402));
    EXPECT_EQ(cap.picShow()->contentsRect().size(), QSize(1000, 400));
    EXPECT_EQ(cap.centralWidget()->geometry().right() + 1, cap.width());
    EXPECT_EQ(cap.centralWidget()->geometry().bottom() + 1, cap.height());
    // Only the last extension is dropped from the clip name ("clip.part" stays), then "_pic.bmp"
    // is added.
    EXPECT_EQ(cap.proposedName(), "clip.part_pic.bmp");

    QString proposed;
    // mnuSaveCap_Click blocks inside the modal dialog, so the proposed name is read and "shot"
    // typed from a callback run once the dialog appears.
    whenModal([&](QWidget *modal) {
        proposed = fileDialogOf(modal)->findChild<QLineEdit *>("fileNameEdit")->text();
        typeAndEnter(modal, "shot");
    });
    const QString path = cap.mnuSaveCap_Click();
    EXPECT_EQ(proposed, "clip.part_pic.bmp");
    // The dialog adds ".bmp" to the typed name and saves it in the starting folder.
    ASSERT_EQ(path, folder + "/shot.bmp");
    EXPECT_EQ(saved, QStringList{path});

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // "BM" is the BMP file signature.
    EXPECT_EQ(file.read(2), QByteArray("BM"));
    file.close();
    const QImage written(path, "BMP");
    ASSERT_EQ(written.size(), QSize(1000, 400));
    struct Point
    {
        int x, y;
        QColor colour;
    };
    // The pairs 232/233 and 765/766 sit on each side of the picture's left and right edges,
    // checking that the copy is exact to the pixel.
    for (const Point &p : {Point{0, 0, Background}, Point{232, 200, Background}, Point{233, 200, Picture},
                           Point{765, 399, Picture}, Point{766, 0, Background}, Point{999, 399, Background}})
        EXPECT_EQ(written.pixelColor(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(CaptureTest, SecondCaptureReplacesThePictureAndResizesTheWindow)
{
    cap.showRect("/video/a.mpg", &area, 0, 0, 1000, 400);
    const QSize first = cap.size();
    // The second rectangle starts inside the picture, so its corner pixel is the picture colour.
    cap.showRect("/video/b.avi", &area, 233, 100, 300, 200);
    EXPECT_EQ(cap.picture().size(), QSize(300, 200));
    EXPECT_EQ(cap.picture().pixelColor(0, 0), Picture);
    // The window shrinks by exactly the change in picture size: 1000-300 and 400-200.
    EXPECT_EQ(cap.size(), first - QSize(700, 200));
    EXPECT_EQ(cap.proposedName(), "b_pic.bmp");
}

TEST_F(CaptureTest, CancelledSaveWritesNothing)
{
    cap.showRect("/video/a.mpg", &area, 0, 0, 100, 100);
    // Escape cancels the dialog, so no path is returned, reported or written.
    whenModal([](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_EQ(cap.mnuSaveCap_Click(), "");
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST_F(CaptureTest, WindowReopensWhereItWasClosed)
{
    // Stored positions are 15 times the pixel position: 1500,3000 places the window at 100,200,
    // and 130,210 reads back as 1950,3150.
    cap.setCapPos(QPoint(1500, 3000));
    cap.showRect("/video/a.mpg", &area, 0, 0, 100, 100);
    EXPECT_EQ(cap.pos(), QPoint(100, 200));
    cap.move(130, 210);
    EXPECT_EQ(cap.currentCapPos(), QPoint(1950, 3150));
    cap.close();
    EXPECT_EQ(cap.capPos(), std::optional<QPoint>(QPoint(1950, 3150)));
    cap.move(0, 0);
    cap.showRect("/video/a.mpg", &area, 0, 0, 100, 100);
    // Reopening uses the position stored at close, not the window's current place.
    EXPECT_EQ(cap.pos(), QPoint(130, 210));
}

TEST_F(CaptureTest, RawFrameItemFollowsTheOpenVideo)
{
    QString open;
    QImage decoded(320, 180, QImage::Format_RGB32);
    decoded.fill(Picture);
    // Both sources are read through references, so changing open later is seen by the next
    // showRect.
    cap.setFrameSource([&] { return open; }, [&] { return decoded; });
    cap.showRect("/video/a.mpg", &area, 0, 0, 1000, 400);
    // Nothing open: the item is off and the area copy stays.
    EXPECT_FALSE(cap.mnuRawFrame()->isEnabled());
    // With no open file the item is disabled, and clicking it returns false and leaves the area
    // copy in place.
    EXPECT_FALSE(cap.mnuRawFrame_Click());
    EXPECT_EQ(cap.picture().size(), QSize(1000, 400));
    EXPECT_EQ(cap.pictureInfo(), "畫面大小 1000×400（播放區畫面）");

    open = "/video/b.mkv";
    // Enablement is rechecked only on showRect, so it is called again after a file opens.
    cap.showRect("/video/a.mpg", &area, 0, 0, 1000, 400);
    ASSERT_TRUE(cap.mnuRawFrame()->isEnabled());
    const QSize areaWindow = cap.size();
    ASSERT_TRUE(cap.mnuRawFrame_Click());
    EXPECT_EQ(cap.kind(), frmCap::Kind::RawFrame);
    EXPECT_EQ(cap.picture(), decoded);
    EXPECT_EQ(cap.pictureInfo(), "畫面大小 320×180（原始影格）");
    // The window shrinks by the size difference between area copy and frame: 1000-320 and 400-180.
    EXPECT_EQ(cap.size(), areaWindow - QSize(680, 220));
    // The proposed name now follows the open video, not the path given to showRect.
    EXPECT_EQ(cap.proposedName(), "b_pic.bmp");
    EXPECT_EQ(cap.windowTitle(), " Trimvale 擷取到的影像畫面");
}

class CapturePlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // root ends with a slash, so the folder names below can be appended directly.
        root = dir.path() + "/";
        for (const char *sub : {"app", "temp", "delivered"})
            QDir().mkpath(root + sub);
    }
    // Copies the clip into the delivered folder that the capture player looks in.
    void deliverClip() { ASSERT_TRUE(QFile::copy(TRIMVALE_CLIP, root + "delivered/trimvale-clip.wmv")); }

    QTemporaryDir dir;
    QString root;
};

TEST_F(CapturePlayerTest, PreparedOncePerRunForAVideoFile)
{
    deliverClip();
    ToolStore tools(root + "app/", root + "temp/", root + "delivered/");
    CapturePlayer capture(tools);
    struct Case
    {
        const char *path;
        bool prepared;
    };
    // Audio and unplayable files leave it for a later video.
    for (const Case &c : {Case{"/music/a.mp3", false}, Case{"/music/b.wav", false},
                          Case{"/docs/c.txt", false}, Case{"/video/d.mpg", true}}) {
        capture.prepareCapture(c.path);
        EXPECT_EQ(capture.prepared(), c.prepared) << c.path;
        EXPECT_EQ(capture.isOpen(), c.prepared) << c.path;
        // The clip file exists in the tool store only once a video has prepared the player.
        EXPECT_EQ(QFile::exists(tools.videoClip()), c.prepared) << c.path;
    }
    EXPECT_EQ(capture.player().FileName(), tools.videoClip());
    EXPECT_GT(capture.player().getTotalFrames(), 0);

    // Once per run: a later video does not open it again.
    QFile::remove(tools.videoClip());
    capture.prepareCapture("/video/e.avi");
    EXPECT_FALSE(QFile::exists(tools.videoClip()));

    capture.close();
    EXPECT_FALSE(capture.isOpen());
}

// A first attempt without the clip still counts as prepared, so a clip delivered later is never
// opened in this run.
TEST_F(CapturePlayerTest, MissingClipCountsAsTried)
{
    ToolStore tools(root + "app/", root + "temp/", root + "delivered/");
    CapturePlayer capture(tools);
    capture.prepareCapture("/video/d.mpg");
    EXPECT_TRUE(capture.prepared());
    EXPECT_FALSE(capture.isOpen());
    deliverClip();
    capture.prepareCapture("/video/d.mpg");
    EXPECT_FALSE(capture.isOpen());
}

}  // namespace
