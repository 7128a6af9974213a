// "另存裁剪" and "另存分割" from the main window's menu, end to end: the session's Qt prompter
// asks through real message boxes and file dialogs, the busy dialog covers the main window while
// the delivered WAV tools run, and the results are on disk.
#include "MainSession.h"

#include "MainMenus.h"
#include "ModalDriver.h"
#include "QtPrompter.h"
#include "frmBuzy.h"
#include "frmMain.h"
#include "listwindow/frmList.h"
#include "listwindow/pages/MediaSplitPage.h"
#include "listwindow/pages/TagPages.h"
#include "player/MCI.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Answers every modal window as it comes: message boxes with 確定 (or 否 where there is no
// 確定, so no tags are asked for, unless told to say 是), file and folder dialogs with the given
// name.
class AutoAnswer : public QObject
{
public:
    // A 20 ms timer polls for modal windows. A menu trigger that opens dialogs does not return
    // until they close, so the answers have to arrive through timer events while trigger() is
    // still running.
    explicit AutoAnswer(const QString &name) : m_name(name)
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &AutoAnswer::tick);
        m_timer.start();
    }
    // boxes holds the text of each message box, in order; dialogs holds the titles of the other
    // modal windows that were given a name.
    QStringList boxes;
    QStringList dialogs;
    // This is set when the prompter's busy dialog is visible with the main window as its parent;
    // it is never cleared.
    bool busySeen = false;
    bool yes = false;   // 是 instead of 否 where there is no 確定 (tags are asked for)
    QtPrompter *prompter = nullptr;
    QWidget *mainWindow = nullptr;

private:
    void tick()
    {
        // This is checked on every tick before any modal handling, so a busy dialog seen between
        // two questions still counts.
        if (prompter && prompter->busyDialog() && prompter->busyDialog()->isVisible()
            && prompter->busyDialog()->parentWidget() == mainWindow)
            busySeen = true;
        QWidget *modal = QApplication::activeModalWidget();
        // Each modal window is answered once. m_last is a QPointer, so once that window is
        // destroyed it becomes null, and a new window at a reused address is not mistaken for it.
        if (!modal || modal == m_last || !modal->isVisible())
            return;
        // An inactive modal window is asked to activate and given up to 49 more ticks (about 1 s
        // at 20 ms). On the 50th tick it is answered anyway.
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
            const QString other = yes ? QStringLiteral("是") : QStringLiteral("否");
            // A 確定 button always wins, even if it is found after the other caption. The other
            // caption is only taken while nothing has been chosen yet. If neither is found, Escape
            // closes the box.
            for (QAbstractButton *b : box->buttons())
                if (b->text() == "確定" || (!press && b->text() == other))
                    press = b;
            if (press)
                QTest::mouseClick(press, Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // Any modal window that is not a message box is treated as a file or folder dialog: m_name
        // is typed into it and Enter is pressed.
        dialogs << modal->windowTitle();
        typeAndEnter(modal, m_name);
    }

    QString m_name;
    QTimer m_timer;
    QPointer<QWidget> m_last;
    int m_waits = 0;
};

// A session on `source` started from `programFolder` (settings in `configFolder`), paused, with
// the Qt prompter; the test's assertion fails when the file does not open.
std::unique_ptr<MainSession> startSession(const QString &programFolder, const QString &configFolder,
                                          const QString &toolSource, const QString &source)
{
    // The instance channel is off, so the session never hands its file to another running program,
    // and help pages are not opened. EXPECT is used instead of ASSERT because this function
    // returns a value.
    MainSession::Options options;
    options.appFolder = programFolder;
    options.configFolder = configFolder;
    options.toolSource = toolSource;
    options.useInstanceChannel = false;
    options.openHelpPages = false;
    auto session = std::make_unique<MainSession>(options);
    EXPECT_TRUE(session->start(source));
    EXPECT_EQ(session->mainWindow().player().FileName(), source);
    // Playback is paused, so the marks set in seconds refer to a still position.
    session->mainWindow().playback().pausePrFn();
    return session;
}

// Leaving with segments marked would ask first: they are cleared, and the session ends
// without saving its settings.
void endSession(std::unique_ptr<MainSession> &session)
{
    // SetUp may fail before a session exists; in that case there is nothing to end.
    if (!session)
        return;
    // With no marks there is no exit question to answer. Index 1 ends the session without saving
    // its settings.
    session->mainWindow().playback().ranges().clearMarks();
    session->mnuEnd_Click(1);
}

// Marks from..to seconds as a closed segment.
void markSeconds(MainSession &session, double from, double to)
{
    MCI &player = session.mainWindow().player();
    // The player's units per second come from total units divided by total seconds. For example,
    // 3000 units over 3 s is 1000 per second, so 0.5–1.5 s marks 500–1500.
    const double unitsPerSecond = player.getTotalFrames() / double(player.getTotalSeconds());
    session.mainWindow().playback().ranges().setMark(qint32(from * unitsPerSecond), qint32(to * unitsPerSecond));
    // The mark buttons and the picture are brought up to date before any menu item is tried.
    session.mainWindow().playback().syncMarkButtons();
    session.mainWindow().render();
}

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
        // The sound is a 3 s, 440 Hz sine, mono 16-bit PCM at 8000 Hz. With metadata dropped, the
        // file keeps the plain 44-byte WAV header that seconds() subtracts.
        ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                "sine=f=440:sample_rate=8000:d=3", "-c:a", "pcm_s16le", "-ac", "1",
                                "-map_metadata", "-1", "-y", source});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

        // The program and settings both live in appDir. The tools come from the folder of the
        // built program.
        session = startSession(appDir.path() + "/", appDir.path() + "/",
                               QFileInfo(TRIMVALE_PROGRAM).absolutePath() + "/", source);
    }
    void TearDown() override { endSession(session); }
    void mark(double from, double to) { markSeconds(*session, from, to); }

    // Seconds of sound in a 16-bit mono 8000 Hz WAV file.
    static double seconds(const QString &path) { return (QFileInfo(path).size() - 44) / 16000.0; }

    // The folders are created per test, so every test starts with a fresh settings folder and an
    // empty out/.
    QTemporaryDir appDir, mediaDir;
    QString source, out;
    std::unique_ptr<MainSession> session;
};

TEST_F(SaveFromMenuTest, TrimFromTheMenu)
{
    // The marks are 0.5–1.5 s and 2.0–2.5 s, so the trim keeps 1.0 + 0.5 = 1.5 s.
    mark(0.5, 1.5);
    mark(2.0, 2.5);
    QAction *trim = session->mainWindow().menus().mnuSaveRng;
    ASSERT_TRUE(trim->isEnabled());
    // The name is typed without an extension, and the result is expected with the source's .wav
    // added.
    AutoAnswer answers(out + "/trimmed");
    answers.prompter = &session->prompter();
    answers.mainWindow = &session->mainWindow();
    trim->trigger();
    const QString result = out + "/trimmed.wav";
    ASSERT_TRUE(QFileInfo::exists(result)) << answers.boxes.join("\n---\n").toStdString();
    // seconds() subtracts the 44-byte header and divides by 16000 bytes per second. For example,
    // 1.5 s is 24000 + 44 = 24044 bytes.
    EXPECT_NEAR(seconds(result), 1.5, 0.05);
    EXPECT_TRUE(answers.busySeen);
    // Only the save dialog was a modal window other than a message box.
    EXPECT_EQ(answers.dialogs.size(), 1);
    // The busy dialog is gone once the save has returned.
    EXPECT_EQ(session->prompter().busyDialog(), nullptr);
    EXPECT_TRUE(session->mainWindow().isVisible());
    // The status line says what was written, for a while.
    EXPECT_EQ(session->mainWindow().statusLine()->text(), "已儲存：trimmed.wav");
}

TEST_F(SaveFromMenuTest, SplitFromTheMenu)
{
    mark(0.5, 1.5);
    mark(2.0, 2.5);
    // Splitting writes each marked segment to its own file in the folder typed into the folder
    // dialog.
    QAction *split = session->mainWindow().menus().mnuSaveCut;
    ASSERT_TRUE(split->isEnabled());
    AutoAnswer answers(out);
    answers.prompter = &session->prompter();
    answers.mainWindow = &session->mainWindow();
    split->trigger();
    const QStringList results = QDir(out).entryList(QDir::Files, QDir::Name);
    // The parts are numbered in mark order and are the only files in out/.
    ASSERT_EQ(results, QStringList({"split_001.wav", "split_002.wav"})) << answers.boxes.join("\n---\n").toStdString();
    // The first part is 0.5–1.5 s (1.0 s) and the second is 2.0–2.5 s (0.5 s).
    EXPECT_NEAR(seconds(out + "/split_001.wav"), 1.0, 0.05);
    EXPECT_NEAR(seconds(out + "/split_002.wav"), 0.5, 0.05);
    EXPECT_TRUE(answers.busySeen);
    EXPECT_EQ(session->mainWindow().statusLine()->text(), "已儲存：split_001.wav（共 2 個檔案）");
}

}  // namespace

namespace {

// A program folder that holds the only copy of the tools and cannot be written: trims and splits
// of the families whose tools once had to be copied next to the program (Ogg Media, RealMedia)
// and of MP3 still run, and the folder is left as it was.
class ReadOnlyProgramFolder : public ::testing::TestWithParam<const char *>
{
protected:
    // The program folder and its listing are static, so one copy is shared by every family, across
    // all parameter instances.
    static QTemporaryDir *program;
    static QStringList programFiles;

    static QStringList listing(const QString &folder)
    {
        // Hidden and system entries are listed too, so a dot-file left behind by a tool would also
        // change the listing.
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    static void SetUpTestSuite()
    {
        program = new QTemporaryDir;
        const QString built = QFileInfo(TRIMVALE_PROGRAM).absolutePath() + "/";
        // These six programs are the only files in the copied folder.
        for (const char *name : {"ReelSlicer", "ReelWelder", "trimvale-mp3splt", "trimvale-rmeditor", "trimvale-check", "trimvale-cut"})
            ASSERT_TRUE(QFile::copy(built + name, program->path() + "/" + name)) << name;
        programFiles = listing(program->path());
        // Write permission is removed for everyone after the listing is taken. Owner, group and
        // others keep only read and execute.
        QFile::setPermissions(program->path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                   | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    static void TearDownTestSuite()
    {
        // The owner gets write back, so the temporary folder and its files can be deleted.
        QFile::setPermissions(program->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        delete program;
    }

    void SetUp() override
    {
        ASSERT_TRUE(mediaDir.isValid());
        ASSERT_TRUE(configDir.isValid());
        // The parameter is the file extension, which picks how makeSource builds the 6 s source.
        const QString ext = GetParam();
        source = mediaDir.path() + "/movie source." + ext;
        out = mediaDir.path() + "/out";
        QDir().mkpath(out);
        ASSERT_TRUE(makeSource(ext)) << ext.toStdString();

        // The tool source is empty, so the tools can only be found where the program lies.
        // Settings go to configDir, not the read-only folder.
        session = startSession(program->path() + "/", configDir.path() + "/", QString(), source);
    }
    void TearDown() override { endSession(session); }

    static bool run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        // The run counts as a success only if the process finishes within 60 s, exits normally and
        // returns code 0.
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool makeSource(const QString &ext)
    {
        const QStringList tone = {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                  "sine=f=440:sample_rate=44100:d=6"};
        // MP3 is 6 s of sine encoded with libmp3lame. RealMedia pairs RV20 pictures with AC-3
        // sound, with a key frame every 25 frames.
        if (ext == "mp3")
            return run("ffmpeg", tone + QStringList{"-c:a", "libmp3lame", source});
        if (ext == "rm")
            return run("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                             "testsrc=size=160x120:rate=25:d=6", "-f", "lavfi", "-i",
                                             "sine=f=440:sample_rate=44100:d=6", "-c:v", "rv20", "-g", "25",
                                             "-c:a", "ac3", "-f", "rm", source});
        // Any other extension (here ogm) gets a raw MPEG-4 picture stream without B-frames, which
        // ogmfixture muxes with 6 s of Vorbis sound.
        const QString pictures = mediaDir.path() + "/pictures.m4v";
        return run("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc=size=160x120:rate=25:d=6", "-c:v", "mpeg4", "-bf", "0",
                                         "-g", "25", "-f", "m4v", pictures})
            && run(QFileInfo(TRIMVALE_PROGRAM).absolutePath() + "/ogmfixture",
                   {"-o", source, "video:m4v=" + pictures, "vorbis:seconds=6"});
    }

    void mark(double from, double to) { markSeconds(*session, from, to); }

    // ffmpeg reads the file to its end without a complaint; its length in seconds.
    static double readsCleanly(const QString &path)
    {
        // This returns -1 if ffprobe fails, or writes anything to its error stream at error level.
        // Otherwise it returns the duration that ffprobe prints.
        QProcess p;
        p.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
        if (!p.waitForFinished(60000) || p.exitCode() != 0 || !p.readAllStandardError().isEmpty())
            return -1;
        return p.readAllStandardOutput().trimmed().toDouble();
    }

    QTemporaryDir mediaDir, configDir;
    QString source, out;
    std::unique_ptr<MainSession> session;
};
QTemporaryDir *ReadOnlyProgramFolder::program = nullptr;
QStringList ReadOnlyProgramFolder::programFiles;

TEST_P(ReadOnlyProgramFolder, TrimAndSplitRunTheToolsWhereTheyLie)
{
    const QString ext = GetParam();
    // The marks are 0.5–2.5 s and 3.5–5.0 s, so the trim keeps 2.0 + 1.5 = 3.5 s. The 1.2 s
    // tolerance allows cut points that do not land exactly on the marks.
    mark(0.5, 2.5);
    mark(3.5, 5.0);
    {
        // Each block has its own AutoAnswer, so the trim's save name and the split's folder are
        // not mixed up.
        AutoAnswer answers(out + "/trimmed");
        answers.prompter = &session->prompter();
        answers.mainWindow = &session->mainWindow();
        session->mainWindow().menus().mnuSaveRng->trigger();
        const QString result = out + "/trimmed." + ext;
        ASSERT_TRUE(QFileInfo::exists(result)) << answers.boxes.join("\n---\n").toStdString();
        EXPECT_NEAR(readsCleanly(result), 3.5, 1.2);
    }
    {
        AutoAnswer answers(out);
        answers.prompter = &session->prompter();
        answers.mainWindow = &session->mainWindow();
        session->mainWindow().menus().mnuSaveCut->trigger();
        for (const char *name : {"split_001.", "split_002."}) {
            const QString result = out + "/" + name + ext;
            ASSERT_TRUE(QFileInfo::exists(result)) << answers.boxes.join("\n---\n").toStdString();
            // The parts are 2.0 s and 1.5 s, so each must read as longer than 1.0 s.
            EXPECT_GT(readsCleanly(result), 1.0) << name;
        }
    }
    // The headless cutter from the same folder finds the tools beside itself as well.
    const QString cutter = program->path() + "/trimvale-cut";
    const QString cut = out + "/by cutter." + ext;
    // The cutter takes the ranges as from-to seconds, the same two segments as the marks. The -o
    // option writes one trimmed file.
    EXPECT_TRUE(run(cutter, {"-q", "-o", cut, source, "0.5-2.5", "3.5-5"}));
    EXPECT_NEAR(readsCleanly(cut), 3.5, 1.2);
    const QString parts = out + "/parts";
    QDir().mkpath(parts);
    // The --split option writes one file per range into the given folder, here two.
    EXPECT_TRUE(run(cutter, {"-q", "--split", parts, source, "0.5-2.5", "3.5-5"}));
    EXPECT_EQ(QDir(parts).entryList(QDir::Files).size(), 2);
    // The program folder's listing is unchanged after all the trims and splits, so nothing was
    // written beside the program.
    EXPECT_EQ(listing(program->path()), programFiles);
}

// The extension becomes the name of each instance, for example
// Families/ReadOnlyProgramFolder.TrimAndSplitRunTheToolsWhereTheyLie/mp3.
std::string familyName(const ::testing::TestParamInfo<const char *> &info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(Families, ReadOnlyProgramFolder, ::testing::Values("ogm", "mp3", "rm"), familyName);

}  // namespace

// The media split and join pages as a user drives them: the main window's menu shows the page,
// the measuring player reads the length, three equal parts are cut, and the media join list
// joins them back, every dialog answered as a person would.
TEST(MediaPagesFromTheMenus, ThreeEqualPartsAndBackAgain)
{
    QTemporaryDir appDir, mediaDir;
    ASSERT_TRUE(appDir.isValid() && mediaDir.isValid());
    // The 12 s source has a blank and non-Latin letters in its name.
    const QString source = mediaDir.path() + "/整 首.mp3";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "sine=f=440:sample_rate=44100:d=12", "-c:a", "libmp3lame", source});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    const QString parts = mediaDir.path() + "/parts", joined = mediaDir.path() + "/joined.mp3";
    QDir().mkpath(parts);
    auto session = startSession(appDir.path() + "/", appDir.path() + "/",
                                QFileInfo(TRIMVALE_PROGRAM).absolutePath() + "/", source);
    // This returns -1 if ffprobe fails or times out; otherwise it returns the duration in seconds.
    const auto duration = [](const QString &path) {
        QProcess p;
        p.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
        return p.waitForFinished(60000) && p.exitCode() == 0 ? p.readAllStandardOutput().trimmed().toDouble() : -1.0;
    };

    session->mainWindow().menus().mnuMediaSplit->trigger();
    frmList *list = session->playlistWindow();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->workArea(), 11);
    MediaSplitPage *page = list->mediaSplitPage();
    page->txtMdSplit()->setText(source);
    // Before the check button is pressed, the length is unknown and the split command stays
    // disabled.
    EXPECT_EQ(page->lblMdLen()->text(), QStringLiteral("多媒體屬性：未確認"));
    EXPECT_FALSE(list->mnuRun[1]->isEnabled());
    page->cmdMdCheck()->click();
    // The measured length is close to 12 s, and with 3 equal parts each should be close to 4 s.
    ASSERT_TRUE(page->model().measured().has_value());
    EXPECT_NEAR(*page->model().measured(), 12, 0.1);
    QTest::keyClicks(page->txtMdSpEq(0), "3x.");   // only the digit gets in
    EXPECT_EQ(page->txtMdSpEq(0)->text(), QStringLiteral("3"));
    ASSERT_TRUE(list->mnuRun[1]->isEnabled());
    {
        // The AutoAnswer types the parts folder into the folder dialog. No main window is given,
        // since busySeen is not looked at here.
        AutoAnswer answers(parts);
        answers.prompter = &session->prompter();
        list->mnuRun[1]->trigger();
        EXPECT_EQ(answers.boxes.size(), 2) << answers.boxes.join("\n---\n").toStdString();   // confirm, tags
    }
    for (int i = 1; i <= 3; ++i)
        EXPECT_NEAR(duration(parts + QStringLiteral("/split_00%1.mp3").arg(i)), 4, 0.1) << i;

    list->changeToPage(WorkPage::MediaJoin, false);
    // The parts are added in order, so the join puts them back as 1, 2, 3.
    for (int i = 1; i <= 3; ++i)
        session->listModel().addToList(parts + QStringLiteral("/split_00%1.mp3").arg(i), false, true);
    // After the list changes, the run commands are refreshed before the join command is checked.
    list->refreshRunCommands();
    ASSERT_TRUE(list->mnuRun[0]->isEnabled());
    {
        AutoAnswer answers(joined);
        answers.prompter = &session->prompter();
        list->mnuRun[0]->trigger();
    }
    // Three 4 s parts joined back give about 12 s.
    EXPECT_NEAR(duration(joined), 12, 0.15);
    endSession(session);
}

TEST(TagPagesFromTheMenus, StoredDefaultsTagATrimAfterARestart)
{
    QTemporaryDir appDir, mediaDir;
    ASSERT_TRUE(appDir.isValid() && mediaDir.isValid());
    // The trim is written next to the source with a fixed name.
    const QString source = mediaDir.path() + "/歌 曲.mp3", trimmed = mediaDir.path() + "/trimmed.mp3";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "sine=f=440:sample_rate=44100:d=6", "-c:a", "libmp3lame", source});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);
    const QString tools = QFileInfo(TRIMVALE_PROGRAM).absolutePath() + "/";

    // The MP3 page from the main menu: artist and album, stored as the defaults.
    auto session = startSession(appDir.path() + "/", appDir.path() + "/", tools, source);
    // The first tags item opens the MP3 tag page.
    session->mainWindow().menus().mnuFnTags.at(0)->trigger();
    frmList *list = session->playlistWindow();
    ASSERT_EQ(list->workArea(), 20);
    TagPage *page = list->tagPageOf(20);
    // The fields are found by their captions, and only artist and album are filled.
    page->field(QStringLiteral("演唱歌手"))->setText(QStringLiteral("歌手"));
    page->field(QStringLiteral("音樂專輯"))->setText(QStringLiteral("專輯"));
    {
        AutoAnswer answers(QString{});
        answers.prompter = &session->prompter();
        // This button stores the current tags as the defaults for the file type. The only box it
        // shows is the success notice.
        page->findChild<QPushButton *>(QStringLiteral("cmdSetDefTags(0)"))->click();
        EXPECT_EQ(answers.boxes, QStringList{QStringLiteral("已經成功將目前的標籤設定\n為指定檔案類型的預設標籤")});
    }
    // This session ends without saving its settings, so the defaults the restart finds must have
    // been stored when the button was pressed.
    endSession(session);

    // A new start: a trim answered 是 carries them.
    session = startSession(appDir.path() + "/", appDir.path() + "/", tools, source);
    // The trim covers 1–3 s of the 6 s source.
    markSeconds(*session, 1, 3);
    {
        AutoAnswer answers(trimmed);
        // The tag question is answered 是, so the stored defaults are written into the trim.
        answers.yes = true;
        answers.prompter = &session->prompter();
        session->mainWindow().menus().mnuSaveRng->trigger();
        ASSERT_TRUE(QFileInfo::exists(trimmed)) << answers.boxes.join("\n---\n").toStdString();
    }
    QProcess probe;
    // ffprobe prints each tag as TAG:name=value on its own line, and the checks search for those
    // lines.
    probe.start("ffprobe", {"-v", "error", "-show_entries", "format_tags=artist,album", "-of", "default=noprint_wrappers=1", trimmed});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString tags = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_TRUE(tags.contains(QStringLiteral("TAG:artist=歌手"))) << tags.toStdString();
    EXPECT_TRUE(tags.contains(QStringLiteral("TAG:album=專輯"))) << tags.toStdString();
    endSession(session);
}
