// "另存裁剪" and "另存分割" from the main window's menu, end to end: the session's Qt prompter
// asks through real message boxes and file dialogs, the busy dialog covers the main window while
// the delivered WAV tools run, and the results are on disk.
#include "MainSession.h"

#include "MainMenus.h"
#include "ModalDriver.h"
#include "QtPrompter.h"
#include "frmBuzy.h"
#include "frmMain.h"
#include "player/MCI.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Answers every modal window as it comes: message boxes with 確定 (or 否 where there is no
// 確定, so no tags are asked for), file and folder dialogs with the given name.
class AutoAnswer : public QObject
{
public:
    explicit AutoAnswer(const QString &name) : m_name(name)
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &AutoAnswer::tick);
        m_timer.start();
    }
    QStringList boxes;
    QStringList dialogs;
    bool busySeen = false;
    QtPrompter *prompter = nullptr;
    QWidget *mainWindow = nullptr;

private:
    void tick()
    {
        if (prompter && prompter->busyDialog() && prompter->busyDialog()->isVisible()
            && prompter->busyDialog()->parentWidget() == mainWindow)
            busySeen = true;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last || !modal->isVisible())
            return;
        if (!modal->isActiveWindow()) {
            modal->activateWindow();
            if (++m_waits < 50)
                return;
        }
        m_waits = 0;
        m_last = modal;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes << box->text();
            QAbstractButton *press = nullptr;
            for (QAbstractButton *b : box->buttons())
                if (b->text() == "確定" || (!press && b->text() == "否"))
                    press = b;
            if (press)
                QTest::mouseClick(press, Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        dialogs << modal->windowTitle();
        typeAndEnter(modal, m_name);
    }

    QString m_name;
    QTimer m_timer;
    QPointer<QWidget> m_last;
    int m_waits = 0;
};

class SaveFromMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(appDir.isValid());
        ASSERT_TRUE(mediaDir.isValid());
        source = mediaDir.path() + "/tone source.wav";
        out = mediaDir.path() + "/out";
        QDir().mkpath(out);
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                "sine=f=440:sample_rate=8000:d=3", "-c:a", "pcm_s16le", "-ac", "1",
                                "-map_metadata", "-1", "-y", source});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

        MainSession::Options options;
        options.appFolder = appDir.path() + "/";
        options.configFolder = options.appFolder;
        options.toolSource = QFileInfo(TRIMVALE_PROGRAM).absolutePath() + "/";
        options.useInstanceChannel = false;
        options.openHelpPages = false;
        session = std::make_unique<MainSession>(options);
        ASSERT_TRUE(session->start(source));
        ASSERT_EQ(session->mainWindow().player().FileName(), source);
        session->mainWindow().playback().pausePrFn();
    }
    void TearDown() override
    {
        if (!session)
            return;
        // Leaving with segments marked would ask first: they are cleared.
        session->mainWindow().playback().ranges().clearMarks();
        session->mnuEnd_Click(1);
    }

    // Marks from..to seconds as a closed segment.
    void mark(double from, double to)
    {
        MCI &player = session->mainWindow().player();
        const double unitsPerSecond = player.getTotalFrames() / double(player.getTotalSeconds());
        session->mainWindow().playback().ranges().setMark(qint32(from * unitsPerSecond), qint32(to * unitsPerSecond));
        session->mainWindow().playback().syncMarkButtons();
        session->mainWindow().render();
    }

    // Seconds of sound in a 16-bit mono 8000 Hz WAV file.
    static double seconds(const QString &path) { return (QFileInfo(path).size() - 44) / 16000.0; }

    QTemporaryDir appDir, mediaDir;
    QString source, out;
    std::unique_ptr<MainSession> session;
};

TEST_F(SaveFromMenuTest, TrimFromTheMenu)
{
    mark(0.5, 1.5);
    mark(2.0, 2.5);
    QAction *trim = session->mainWindow().menus().mnuSaveRng;
    ASSERT_TRUE(trim->isEnabled());
    AutoAnswer answers(out + "/trimmed");
    answers.prompter = &session->prompter();
    answers.mainWindow = &session->mainWindow();
    trim->trigger();
    const QString result = out + "/trimmed.wav";
    ASSERT_TRUE(QFileInfo::exists(result)) << answers.boxes.join("\n---\n").toStdString();
    EXPECT_NEAR(seconds(result), 1.5, 0.05);
    EXPECT_TRUE(answers.busySeen);
    EXPECT_EQ(answers.dialogs.size(), 1);
    EXPECT_EQ(session->prompter().busyDialog(), nullptr);
    EXPECT_TRUE(session->mainWindow().isVisible());
    // The status line says what was written, for a while.
    EXPECT_EQ(session->mainWindow().statusLine()->text(), "已儲存：trimmed.wav");
}

TEST_F(SaveFromMenuTest, SplitFromTheMenu)
{
    mark(0.5, 1.5);
    mark(2.0, 2.5);
    QAction *split = session->mainWindow().menus().mnuSaveCut;
    ASSERT_TRUE(split->isEnabled());
    AutoAnswer answers(out);
    answers.prompter = &session->prompter();
    answers.mainWindow = &session->mainWindow();
    split->trigger();
    const QStringList results = QDir(out).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(results, QStringList({"split_001.wav", "split_002.wav"})) << answers.boxes.join("\n---\n").toStdString();
    EXPECT_NEAR(seconds(out + "/split_001.wav"), 1.0, 0.05);
    EXPECT_NEAR(seconds(out + "/split_002.wav"), 0.5, 0.05);
    EXPECT_TRUE(answers.busySeen);
    EXPECT_EQ(session->mainWindow().statusLine()->text(), "已儲存：split_001.wav（共 2 個檔案）");
}

}  // namespace
