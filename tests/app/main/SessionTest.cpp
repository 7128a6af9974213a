// MainSession on the offscreen platform with real media: settings kept or left alone at exit,
// the exit question, first-run help, "立即儲存設定", capture of the displayed video area, and a
// second start of the real program handing over a path with blanks.
#include "WaitFor.h"
#include "MainSession.h"

#include "CapturePlayer.h"
#include "CommDialog.h"
#include "ModalDriver.h"
#include "frmCap.h"
#include "HelpWindow.h"
#include "frmMain.h"
#include "listwindow/frmList.h"
#include "player/MainMenus.h"
#include "player/MCI.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTextBrowser>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

namespace {

// The clip is made once by the suite and is also used by the smoke test, which makes it itself if
// it is still empty.
QTemporaryDir *mediaDir = nullptr;
QString clipPath;   // a 640x480 red picture with sound, 2 s, in a folder and file with blanks

// The picture is a 640x480 red frame at 25 frames per second for 2 s, with a 440 Hz sine as sound.
// The folder name and the file name both contain a blank.
bool makeClip()
{
    mediaDir = new QTemporaryDir;
    QDir().mkpath(mediaDir->path() + "/my media");
    clipPath = mediaDir->path() + "/my media/red clip.mpg";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                            "color=c=red:s=640x480:r=25:d=2", "-f", "lavfi", "-i", "sine=f=440:d=2",
                            "-c:v", "mpeg1video", "-q:v", "4", "-c:a", "mp2", "-y", clipPath});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 && QFileInfo(clipPath).size() > 0;
}

// Presses the button with caption press on the next message box and records its text and title.
void answerBox(QString &text, QString &title, const QString &press)
{
    // whenModal answers the next modal window. A window that is not a message box is left alone.
    // If no button has the caption press, Escape is sent. text and title are captured by
    // reference, so they must outlive the action that shows the box.
    whenModal([&text, &title, press](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box)
            return;
        text = box->text();
        title = box->windowTitle();
        for (QAbstractButton *b : box->buttons())
            if (b->text() == press) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

class SessionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(makeClip()); }

    void SetUp() override
    {
        ASSERT_TRUE(appDir.isValid());
        app = appDir.path() + "/";
    }

    // The config field decides where settings go: empty means the program folder. channel turns on
    // the instance channel, and only the second-start test uses it.
    std::unique_ptr<MainSession> start(const QString &command = {}, bool channel = false)
    {
        MainSession::Options options;
        options.appFolder = app;
        options.configFolder = config.isEmpty() ? app : config;
        options.useInstanceChannel = channel;
        options.openHelpPages = false;
        auto session = std::make_unique<MainSession>(options);
        EXPECT_TRUE(session->start(command));
        return session;
    }

    // A missing or unreadable file gives an empty byte array, so comparisons still work before any
    // file exists.
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir appDir;
    QString app;
    QString config;   // empty: the program folder
};

TEST_F(SessionTest, ExitSavesSettingsUnlessToldNotTo)
{
    {
        auto s = start();
        // Exit index 0 saves the settings, so both files exist afterwards.
        EXPECT_EQ(s->mainWindow().controls().volume(), 800) << "a first run starts at the default volume";
        s->mnuEnd_Click(0);
        EXPECT_TRUE(s->closing());
    }
    const QString ini = app + "Trimvale.ini", list = app + "List.ini";
    ASSERT_TRUE(QFile::exists(ini));
    ASSERT_TRUE(QFile::exists(list));
    const QByteArray iniBefore = bytes(ini), listBefore = bytes(list);
    const QDateTime iniTime = QFileInfo(ini).lastModified(), listTime = QFileInfo(list).lastModified();
    // The short wait is there so a rewrite would show a later modified time, not the same one.
    QTest::qWait(50);

    // "結束 ( 不儲存設定 )": both files stay as they were.
    {
        auto s = start();
        // The step settings are changed and then the program exits without saving. The next start
        // still sees step mode 1 (checked at 792), which shows the change was dropped.
        s->mainWindow().controls().setStepSettings(0, {7, 8, 9});
        s->mnuEnd_Click(1);
        EXPECT_TRUE(s->closing());
    }
    EXPECT_EQ(bytes(ini), iniBefore);
    EXPECT_EQ(bytes(list), listBefore);
    EXPECT_EQ(QFileInfo(ini).lastModified(), iniTime);
    EXPECT_EQ(QFileInfo(list).lastModified(), listTime);

    // The close box saves; the next start reads the values back into the window.
    {
        auto s = start();
        EXPECT_EQ(s->mainWindow().controls().stepMode(), 1);
        // The close box saves, so step mode 0 with values 7, 8, 9 and volume 500 are read back by
        // the next start.
        s->mainWindow().controls().setStepSettings(0, {7, 8, 9});
        s->mainWindow().controls().setVolumeValue(500);
        s->mainWindow().close();
        EXPECT_TRUE(s->closing());
    }
    EXPECT_NE(bytes(ini), iniBefore);
    {
        auto s = start();
        EXPECT_EQ(s->mainWindow().controls().stepMode(), 0);
        EXPECT_EQ(s->mainWindow().controls().stepValues(), (std::array<int, 3>{7, 8, 9}));
        EXPECT_EQ(s->mainWindow().controls().volume(), 500);
        s->mnuEnd_Click(1);
    }
}

TEST_F(SessionTest, SettingsLiveInTheConfigurationFolderAndCarryOverOnce)
{
    // A portable copy's settings beside the program...
    {
        auto s = start();
        s->mainWindow().controls().setVolumeValue(300);
        s->mainWindow().close();
    }
    ASSERT_TRUE(QFile::exists(app + "Trimvale.ini"));
    const QByteArray programIni = bytes(app + "Trimvale.ini");

    // ...are read once by a start with its own configuration folder, which from then on keeps
    // them; nothing is written beside the program.
    QTemporaryDir configDir;
    // The configuration folder is a subfolder that does not exist yet. The start below reads the
    // program folder's value (300) once and then saves 600 only into this folder.
    config = configDir.path() + "/trimvale/";
    {
        auto s = start();
        EXPECT_EQ(s->mainWindow().controls().volume(), 300);
        s->mainWindow().controls().setVolumeValue(600);
        s->mainWindow().close();
    }
    // The settings file beside the program is byte for byte what the first block left.
    EXPECT_EQ(bytes(app + "Trimvale.ini"), programIni);
    EXPECT_TRUE(QFile::exists(config + "Trimvale.ini"));
    EXPECT_TRUE(QFile::exists(config + "List.ini"));
    {
        auto s = start();
        EXPECT_EQ(s->mainWindow().controls().volume(), 600);
        s->mnuEnd_Click(1);
    }
}

TEST_F(SessionTest, ExitQuestionWhileASegmentIsOpen)
{
    auto s = start(clipPath);
    ASSERT_EQ(s->mainWindow().player().FileName(), clipPath);
    // A mark with end -1 leaves a segment open. checkDealRng reports it, and that is what makes
    // exit ask.
    s->mainWindow().playback().ranges().setMark(5, -1);
    ASSERT_TRUE(s->mainWindow().playback().ranges().checkDealRng());

    QString text, title;
    answerBox(text, title, "否");
    s->mnuEnd_Click(0);
    EXPECT_EQ(title, "注意事項");
    EXPECT_EQ(text, "你選擇了結束與離開本軟體\n但是你目前處於標記編輯的狀態\n\n按「是」則結束與離開本軟體\n按「否」則繼續使用本軟體");
    // Answering 否 keeps the program running, and no settings are written.
    EXPECT_FALSE(s->closing());
    EXPECT_TRUE(s->mainWindow().isVisible());
    EXPECT_FALSE(QFile::exists(app + "Trimvale.ini"));

    answerBox(text, title, "是");
    s->mnuEnd_Click(0);
    EXPECT_TRUE(s->closing());
    EXPECT_FALSE(s->mainWindow().isVisible());
    // Answering 是 finishes the exit through index 0, which saves the settings.
    EXPECT_TRUE(QFile::exists(app + "Trimvale.ini"));
}

TEST_F(SessionTest, AdvancedProcessingItemsShowTheirPages)
{
    auto s = start();
    MainMenus &m = s->mainWindow().menus();
    const std::pair<QAction *, int> items[] = {
        {m.mnuMediaJoin, 10}, {m.mnuMediaSplit, 11}, {m.mnuFileJoin, 12}, {m.mnuFileSplit, 13},
        {m.mnuFnTags.at(0), 20}, {m.mnuFnTags.at(1), 21}, {m.mnuFnTags.at(2), 22}, {m.mnuMp3Vol, 30},
    };
    // Each item makes the playlist window visible and switches it to the work area paired with the
    // item.
    for (const auto &[action, code] : items) {
        SCOPED_TRACE(action->text().toStdString());
        action->trigger();
        ASSERT_NE(s->playlistWindow(), nullptr);
        EXPECT_TRUE(s->playlistWindow()->isVisible());
        EXPECT_EQ(s->playlistWindow()->workArea(), code);
        EXPECT_EQ(s->playlistWindow()->hintText(), frmList::hintOf(code, QStringLiteral("0")));   // empty join lists
    }
}

TEST_F(SessionTest, FirstRunOpensTheHelpAndSaveNowSaysSo)
{
    // An empty help/index.html is enough for the help to count as present.
    QDir().mkpath(app + "help");
    QFile help(app + "help/index.html");
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    {
        auto s = start();
        // Help is opened once because this is a first run with no settings file.
        EXPECT_EQ(s->helpOpened(), 1);
        QString text, title;
        answerBox(text, title, "確定");
        // Save-now writes both settings files right away, even though this session ends without
        // saving.
        s->mnuSaveNow_Click();
        EXPECT_EQ(text, "已經成功儲存播放清單與其它組態設定！");
        EXPECT_EQ(title, "Trimvale");
        EXPECT_TRUE(QFile::exists(app + "Trimvale.ini"));
        EXPECT_TRUE(QFile::exists(app + "List.ini"));
        s->mnuEnd_Click(1);
    }
    auto s = start();
    // The settings file written by save-now makes this start a later run, so help is not opened.
    EXPECT_EQ(s->helpOpened(), 0);
    // Help asked for with the file gone.
    QFile::remove(app + "help/index.html");
    QString text, title;
    answerBox(text, title, "確定");
    s->mnuHelp_Click();
    EXPECT_EQ(text, "找不到說明檔 " + app + "help/index.html！");
    EXPECT_EQ(title, "注意事項");
    answerBox(text, title, "確定");
    s->mnuUninstall_Click();
    EXPECT_EQ(text, "本軟體乃是綠色軟體－免安裝軟體\n如果想移除 Trimvale 只要將安裝的\n目錄與目錄下的檔案全部刪除即可\n你可以使用「開啟安裝目錄」選項");
    s->mnuEnd_Click(1);
}

TEST_F(SessionTest, HelpIsShownInTheProgramsOwnWindowAlsoWhenInstalled)
{
    // An installed layout: the program in <prefix>/bin, its help in <prefix>/share/trimvale/help.
    const QString bin = app + "usr/bin/", help = app + "usr/share/trimvale/help/";
    // The program folder becomes usr/bin, and the help is looked up in ../share/trimvale/help next
    // to it.
    QDir().mkpath(bin);
    QDir().mkpath(help + "images");
    const QList<QPair<QString, QByteArray>> pages = {
        {"index.html", "<html><head><title>i</title></head><body><a href=\"keys.html#f2\">keys</a></body></html>"},
        {"start.html", "<html><head><title>s</title></head><body>start <img src=\"images/x.png\"></body></html>"},
        {"keys.html", "<html><head><title>k</title></head><body><h2 id=\"f2\">F2</h2></body></html>"},
    };
    for (const auto &[name, text] : pages) {
        QFile f(help + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    app = bin;
    auto s = start();
    // The help file is resolved to the share folder, not the program folder.
    ASSERT_EQ(s->helpFile(), help + "index.html");
    s->mainWindow().menus().mnuHelp->trigger();
    HelpWindow *w = s->helpWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->currentPage(), "index.html");
    // The page list shows the three pages written above.
    EXPECT_EQ(w->pageList()->count(), 3) << "only the pages that exist are listed";
    // A link between pages stays in the window; a page that is not there says which file is missing.
    emit w->browser()->anchorClicked(QUrl("keys.html#f2"));
    // Emitting the browser's anchorClicked stands in for a user clicking the link. The fragment is
    // dropped from the page name.
    EXPECT_EQ(w->currentPage(), "keys.html");
    EXPECT_EQ(w->pageList()->currentItem()->text(), "按鍵");
    QString text, title;
    answerBox(text, title, "確定");
    s->mainWindow().menus().mnuLearn->trigger();
    // The tutorial page is looked for in the same help folder, and the box names the path that is
    // missing.
    EXPECT_EQ(text, "找不到說明檔 " + help + "tutorial.html！");
    // The about box says where the help lies; removing says how to remove the package.
    answerBox(text, title, "確定");
    s->mainWindow().menus().mnuAbout->trigger();
    EXPECT_TRUE(text.startsWith("Trimvale ")) << text.toStdString();
    EXPECT_TRUE(text.contains(help + "index.html")) << text.toStdString();
    answerBox(text, title, "確定");
    s->mnuUninstall_Click();
    // In the installed layout, the uninstall box points to the package manager.
    EXPECT_TRUE(text.contains("sudo apt-get remove trimvale")) << text.toStdString();
    s->mnuEnd_Click(1);
}

TEST_F(SessionTest, CaptureHoldsTheVideoAreaAsDisplayed)
{
    auto s = start(clipPath);
    frmMain &main = s->mainWindow();
    ASSERT_EQ(main.player().FileName(), clipPath);
    EXPECT_TRUE(s->capture().prepared());
    // The window is limited so the video area becomes 1000x400, which has a different shape from
    // the 640x480 clip.
    main.limitWindowSize(1000, 400);
    ASSERT_TRUE(waitFor([&] { return QSize(main.videoW(), main.videoH()) == QSize(1000, 400); }, 5000))
        << main.videoW() << "x" << main.videoH();
    // The picture is drawn at its new size (the red clip fills the middle of the area).
    waitFor([&] { return main.videoArea()->grab().toImage().pixelColor(500, 200).red() > 180; }, 5000);

    // Home, as the menu item "另存畫面", captures while a picture is shown.
    QTest::keyClick(&main, Qt::Key_Home);
    // Capturing pauses playback and shows the capture window with the area as drawn, not the
    // video's own size.
    frmCap &cap = s->captureWindow();
    ASSERT_TRUE(cap.isVisible());
    EXPECT_EQ(main.player().getStatus(), "paused");
    const QImage picture = cap.picture();
    // The captured picture is exactly the video area, 1000x400.
    ASSERT_EQ(picture.size(), QSize(1000, 400));
    // Kept in proportion: the red 533x400 picture in the middle, the area's own colour beside it.
    const QColor middle = picture.pixelColor(500, 200), side = picture.pixelColor(20, 200);
    // Kept in proportion, 640x480 scaled to a height of 400 is 533 wide, centred from about x =
    // 233 to 766. So x = 500 falls on red and x = 20 falls on the area's background.
    EXPECT_GT(middle.red(), 180) << middle.name().toStdString();
    EXPECT_LT(middle.green(), 80) << middle.name().toStdString();
    EXPECT_NE(side, middle);
    // The proposed name is the clip's base name, blanks kept, with _pic.bmp added.
    EXPECT_EQ(cap.proposedName(), "red clip_pic.bmp");

    // Saved from the capture window's menu into the folder of the last choice.
    QTemporaryDir shots;
    // The dialog opens in the shared last-used folder, which is set to shots, so the typed name
    // lands there.
    CommDialog::shared().InitDir = shots.path();
    QString proposed;
    whenModal([&](QWidget *modal) {
        // The proposal is read from the file dialog's name field, and the same text is typed back,
        // which keeps it.
        proposed = fileDialogOf(modal)->findChild<QLineEdit *>("fileNameEdit")->text();
        typeAndEnter(modal, proposed);
    });
    cap.mnuSaveCap()->trigger();
    EXPECT_EQ(proposed, "red clip_pic.bmp");
    const QImage written(shots.path() + "/red clip_pic.bmp", "BMP");
    EXPECT_EQ(written.size(), QSize(1000, 400));
    s->mnuEnd_Click(1);
}

TEST_F(SessionTest, RawFrameKeepsTheVideosOwnSizeAndSavesByExtension)
{
    QTemporaryDir shots;
    const QString clip = shots.path() + "/pattern.mp4";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                            "testsrc=size=640x360:rate=25:duration=2", "-c:v", "mpeg4", "-q:v", "3",
                            "-y", clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

    auto s = start(clip);
    frmMain &main = s->mainWindow();
    ASSERT_EQ(main.player().FileName(), clip);
    // As in the capture test, the area is made larger than the 640x360 video.
    main.limitWindowSize(1000, 400);
    ASSERT_TRUE(waitFor([&] { return QSize(main.videoW(), main.videoH()) == QSize(1000, 400); }, 5000));

    // The area as displayed first, then the frame itself from the capture window's menu.
    QTest::keyClick(&main, Qt::Key_Home);
    frmCap &cap = s->captureWindow();
    ASSERT_TRUE(cap.isVisible());
    EXPECT_EQ(cap.picture().size(), QSize(1000, 400));
    // The first capture is the area as displayed, and the info line says so with its size.
    EXPECT_EQ(cap.kind(), frmCap::Kind::Area);
    EXPECT_EQ(cap.pictureInfo(), "畫面大小 1000×400（播放區畫面）");
    ASSERT_TRUE(cap.mnuRawFrame()->isEnabled());
    // The raw frame replaces the area picture with the video's own 640x360 frame. Playback stays
    // paused, and the picture view is resized to the frame.
    cap.mnuRawFrame()->trigger();
    EXPECT_EQ(main.player().getStatus(), "paused");
    const QImage frame = cap.picture();
    ASSERT_EQ(frame.size(), QSize(640, 360));
    EXPECT_EQ(cap.kind(), frmCap::Kind::RawFrame);
    EXPECT_EQ(cap.pictureInfo(), "畫面大小 640×360（原始影格）");
    EXPECT_EQ(cap.picShow()->contentsRect().size(), QSize(640, 360));
    EXPECT_EQ(cap.proposedName(), "pattern_pic.bmp");
    // The test pattern, not an empty picture: its colour bars differ across the frame.
    QSet<QRgb> colours;
    // Eighty samples are taken along row 120, one every 8 pixels, with alpha masked off. The test
    // pattern's bars give more than 4 distinct colours, while an empty frame would give 1.
    for (int x = 0; x < 640; x += 8)
        colours.insert(frame.pixel(x, 120) & 0xffffff);
    EXPECT_GT(colours.size(), 4);

    // The name's extension chooses the format; BMP stays the proposal.
    struct Case
    {
        QString name;
        QByteArray format, magic;
    };
    // The name's extension alone picks the file format. Each file's first bytes are checked
    // against that format's signature, and the reader is told to judge by content, not by the
    // extension.
    for (const Case &c : {Case{"raw.png", "png", "\x89PNG"}, Case{"raw.jpg", "jpeg", "\xff\xd8\xff"},
                          Case{"raw.bmp", "bmp", "BM"}}) {
        QString proposed;
        whenModal([&](QWidget *modal) {
            proposed = fileDialogOf(modal)->findChild<QLineEdit *>("fileNameEdit")->text();
            typeAndEnter(modal, shots.path() + "/" + c.name);
        });
        cap.mnuSaveCap()->trigger();
        // The dialog keeps proposing the BMP name even after PNG and JPEG saves.
        EXPECT_EQ(proposed, "pattern_pic.bmp");
        const QString path = shots.path() + "/" + c.name;
        EXPECT_TRUE(bytes(path).startsWith(c.magic)) << c.name.toStdString();
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), c.format) << c.name.toStdString();
        const QImage written = reader.read();
        EXPECT_EQ(written.size(), QSize(640, 360)) << c.name.toStdString();
    }
    s->mnuEnd_Click(1);
}

TEST_F(SessionTest, SecondStartHandsOverAPathWithBlanks)
{
    QTemporaryDir runtime;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    // This session and every second program get the same private XDG_RUNTIME_DIR. The old value is
    // put back at the end.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    {
        auto s = start({}, true);
        struct Case
        {
            const char *name;
            QStringList arguments;
            bool marked;
        };
        const Case cases[] = {
            {"one argument with blanks", {clipPath}, false},
            {"quoted, with marks", {"\"" + clipPath + "\"∥5-20"}, true},
        };
        for (const Case &c : cases) {
            // Each case first clears marks, closes the player and empties the file name, so only
            // the handover can load the clip again.
            s->mainWindow().playback().ranges().clearMarks();
            s->mainWindow().player().closeMCI();
            s->mainWindow().player().setFileName({});
            QProcess second;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("XDG_RUNTIME_DIR", runtime.path());
            second.setProcessEnvironment(env);
            // The second program is the real built program with the case's arguments. It must hand
            // them over and exit with code 0.
            second.start(TRIMVALE_PROGRAM, c.arguments);
            ASSERT_TRUE(second.waitForStarted()) << c.name;
            // The running instance answers from its event loop while the second start waits.
            ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }, 20000)) << c.name;
            EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << c.name;
            EXPECT_EQ(second.exitCode(), 0) << c.name;
            // Both cases load the same path with blanks, whether it is given bare or quoted with a
            // "∥5-20" suffix.
            EXPECT_TRUE(waitFor([&] { return s->mainWindow().player().FileName() == clipPath; }, 5000)) << c.name;
            // Only the quoted case carries marks, so only it leaves segments.
            EXPECT_EQ(s->mainWindow().playback().ranges().hasSegments(), c.marked) << c.name;
        }
        s->mnuEnd_Click(1);
    }
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

// The real program under Xvfb: it opens the video given on its command line, and the screenshot
// of its window shows the red picture, the menus and the panel.
TEST(Smoke, RealProgramUnderXvfbShowsTheVideo)
{
    // If the suite's setup has not run, the smoke test makes the clip itself.
    if (clipPath.isEmpty()) {
        ASSERT_TRUE(makeClip());
    }
    QTemporaryDir work;
    const QString shot = work.path() + "/shot.png";
    QDir().mkdir(work.path() + "/runtime");
    // The runtime folder is readable and writable by its owner only.
    QFile::setPermissions(work.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With QT_QPA_PLATFORM removed, the program uses the X display from xvfb-run instead of the
    // platform the tests run on. The TRIMVALE_ variables tell it to write a screenshot to shot and
    // print that path, which is checked at 1123.
    env.remove("QT_QPA_PLATFORM");
    env.insert("XDG_RUNTIME_DIR", work.path() + "/runtime");
    env.insert("TRIMVALE_MCI_AO", "null");
    env.insert("TRIMVALE_SCREENSHOT", shot);
    env.insert("TRIMVALE_QUIT_AFTER", "2500");
    QProcess program;
    program.setProcessEnvironment(env);
    // xvfb-run -a picks a free display, and the screen is 1280x800 at 24 bits.
    program.start("xvfb-run", {"-a", "-s", "-screen 0 1280x800x24", TRIMVALE_PROGRAM, clipPath});
    ASSERT_TRUE(program.waitForFinished(90000)) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardOutput()).trimmed(), shot);

    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 320);
    EXPECT_GE(image.height(), 200);
    QSet<QRgb> colours;
    qsizetype red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            colours.insert(c.rgb());
            red += c.red() > 180 && c.green() < 80 && c.blue() < 80;
        }
    // More than 20 distinct colours means menus and the panel were drawn, not a blank screen.
    EXPECT_GT(colours.size(), 20);
    // Strongly red pixels must cover more than a fifth of the screenshot. For example, at 1280x800
    // that is over 204800 pixels.
    EXPECT_GT(red, qsizetype(image.width()) * image.height() / 5);
}

}  // namespace
