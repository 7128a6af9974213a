// trimvale-helpshots: the pictures of the help pages, taken from the real windows. It makes a
// short video and an MP3 with ffmpeg, starts a session on the video in a throw-away program and
// settings folder, marks two segments, fills the pages of the playlist window as a user would,
// and writes each window as a PNG into the folder named on its command line.
//
//   trimvale-helpshots OUTPUT-FOLDER
//
// Without a display it draws on Qt's offscreen platform; sound goes nowhere. Exit status: 0 when
// every picture was written, 1 otherwise (the missing ones are named on standard error).
#include "MainSession.h"

#include "frmCap.h"
#include "frmMain.h"
#include "cut/RangeList.h"
#include "listwindow/frmList.h"
#include "listwindow/pages/FileSplitPage.h"
#include "listwindow/pages/MediaSplitPage.h"
#include "listwindow/pages/Mp3VolumePage.h"
#include "listwindow/pages/TagPages.h"
#include "lists/LineFormat.h"
#include "lists/ListModel.h"
#include "lists/WorkPage.h"
#include "player/MCI.h"
#include "QtTranslations.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr double kClipSeconds = 8.0;

void say(const QString &text)
{
    std::printf("trimvale-helpshots: %s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
}

void complain(const QString &text)
{
    std::fprintf(stderr, "trimvale-helpshots: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Lets events and timers run until done() holds or ms have passed; whether it held.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Lets pending paints and layouts happen.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-nostdin"} + arguments);
    if (!ffmpeg.waitForStarted(30000)) {
        complain(QStringLiteral("cannot start ffmpeg (is it installed? scripts/install-deps.sh installs it)"));
        return false;
    }
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// A colour-bar video with a counter and a tone (MPEG-1 program stream), and an MP3 whose
// loudness swells and fades so that its level curve has a shape.
bool makeMedia(const QString &video, const QString &song)
{
    const QString seconds = QString::number(kClipSeconds);
    if (!runFfmpeg({"-f", "lavfi", "-i", "testsrc=s=480x270:r=25:d=" + seconds, "-f", "lavfi", "-i",
                    "sine=f=440:sample_rate=44100:d=" + seconds, "-c:v", "mpeg1video", "-q:v", "4", "-c:a",
                    "mp2", "-b:a", "128k", "-y", video})
        || !QFileInfo(video).isFile()) {
        complain(QStringLiteral("ffmpeg could not make the demo video ") + video);
        return false;
    }
    if (!runFfmpeg({"-f", "lavfi", "-i", "sine=f=330:sample_rate=44100:d=20", "-af",
                    "volume='6*(0.15+0.85*abs(sin(t*0.6)))':eval=frame", "-ac", "2", "-c:a", "libmp3lame",
                    "-b:a", "128k", "-map_metadata", "-1", "-y", song})
        || !QFileInfo(song).isFile()) {
        complain(QStringLiteral("ffmpeg could not make the demo MP3 ") + song);
        return false;
    }
    return true;
}

class Shots
{
public:
    explicit Shots(const QString &folder) : m_folder(folder) {}

    // Writes the widget as <name>.png; false (and said) when it could not be written.
    bool take(QWidget *widget, const QString &name)
    {
        m_wanted << name;
        settle();
        const QImage image = widget->grab().toImage();
        const QString path = m_folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (image.isNull() || image.width() < 50 || image.height() < 50 || !image.save(path, "PNG")) {
            complain(QStringLiteral("could not write ") + path);
            return false;
        }
        m_written << name;
        say(QStringLiteral("%1 (%2x%3)").arg(path).arg(image.width()).arg(image.height()));
        return true;
    }

    // Every picture asked for was written.
    bool complete() const { return !m_wanted.isEmpty() && m_written == m_wanted; }
    QStringList missing() const
    {
        QStringList out;
        for (const QString &name : m_wanted)
            if (!m_written.contains(name))
                out << name;
        return out;
    }

private:
    QString m_folder;
    QStringList m_wanted, m_written;
};

// Marks from..to seconds as a closed segment.
void markSeconds(MainSession &session, double from, double to)
{
    MCI &player = session.mainWindow().player();
    const double unitsPerSecond = player.getTotalFrames() / double(player.getTotalSeconds());
    session.mainWindow().playback().ranges().setMark(qint32(from * unitsPerSecond), qint32(to * unitsPerSecond));
    session.mainWindow().playback().syncMarkButtons();
    session.mainWindow().render();
}

// The video area shows a picture: an empty area is of one colour.
bool pictureShown(frmMain &main)
{
    const QImage shown = main.videoArea()->grab().toImage();
    if (shown.isNull() || shown.width() < 8 || shown.height() < 8)
        return false;
    const QRgb first = shown.pixel(shown.width() / 8, shown.height() / 8);
    for (int y = 1; y < 8; ++y)
        for (int x = 1; x < 8; ++x)
            if (shown.pixel(shown.width() * x / 8, shown.height() * y / 8) != first)
                return true;
    return false;
}

int takeAll(const QString &outFolder)
{
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/trimvale-helpshots-XXXXXX"));
    if (!work.isValid()) {
        complain(QStringLiteral("no temporary folder"));
        return 1;
    }
    // The session's program folder and settings live in the temporary folder: the user's own
    // settings are never read or written.
    const QString program = work.path() + QStringLiteral("/program/");
    const QString media = work.path() + QStringLiteral("/media");
    QDir().mkpath(program);
    QDir().mkpath(media);
    qputenv("XDG_CONFIG_HOME", (work.path() + QStringLiteral("/config")).toLocal8Bit());
    const QString video = media + QStringLiteral("/demo clip.mpg");
    const QString song = media + QStringLiteral("/demo song.mp3");
    if (!makeMedia(video, song))
        return 1;

    MainSession::Options options;
    options.appFolder = program;
    options.configFolder = program;
    options.toolSource = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    options.useInstanceChannel = false;
    options.openHelpPages = false;
    MainSession session(options);
    if (!session.start(video)) {
        complain(QStringLiteral("the session did not start"));
        return 1;
    }
    frmMain &main = session.mainWindow();
    if (main.player().FileName() != video) {
        complain(QStringLiteral("the session could not open ") + video);
        session.mnuEnd_Click(1);
        return 1;
    }
    Shots shots(outFolder);
    main.resize(720, 560);
    main.show();

    // The main window: the clip paused a little way in, two segments marked.
    if (!waitFor([&] { return main.player().getStatus() == QStringLiteral("playing"); }, 20000))
        complain(QStringLiteral("the clip did not start playing (status %1)").arg(main.player().getStatus()));
    waitFor([&] { return pictureShown(main); }, 20000);
    main.playback().pausePrFn();
    markSeconds(session, 1.0, 2.5);
    markSeconds(session, 4.0, 6.0);
    const double unitsPerSecond = main.player().getTotalFrames() / double(main.player().getTotalSeconds());
    main.player().setCurFrame(qint32(3.2 * unitsPerSecond));
    main.playback().tmrCheck_Timer();
    main.render();
    waitFor([&] { return pictureShown(main); }, 10000);
    shots.take(&main, QStringLiteral("main-window"));

    // The capture window: Home, as "另存畫面", holds the video area as displayed.
    session.captureFrame();
    frmCap &cap = session.captureWindow();
    waitFor([&] { return cap.isVisible(); }, 5000);
    shots.take(&cap, QStringLiteral("capture"));
    cap.hide();

    frmList *list = session.playlistWindow();
    if (!list) {
        complain(QStringLiteral("no playlist window"));
        session.mnuEnd_Click(1);
        return 1;
    }
    list->resize(800, 540);
    list->show();

    // Playlist one: the clip with its marks, and the MP3.
    const QString marked = LineFormat::entryText(video, main.playback().ranges().marksText());
    list->mnToList(0, marked);
    list->mnToList(0, song);
    list->changeToTab(0, 0, true);
    list->select(0);
    shots.take(list, QStringLiteral("playlist"));

    // The mark list of the clip.
    list->showMarkList();
    shots.take(list, QStringLiteral("mark-list"));

    // The file browser at the clip's folder.
    list->showFileList(video);
    shots.take(list, QStringLiteral("file-browser"));

    // Media join: two files of one type in the join list.
    list->mnToList(ListModel::MediaJoinList, video);
    list->mnToList(ListModel::MediaJoinList, video);
    list->changeToPage(WorkPage::MediaJoin, true);
    shots.take(list, QStringLiteral("media-join"));

    // Media split: the clip measured and cut into three equal parts.
    list->changeToPage(WorkPage::MediaSplit, true);
    if (MediaSplitPage *page = list->mediaSplitPage()) {
        // The page's own measuring player; when it cannot tell, the clip's known length, so
        // that no question box waits for an answer.
        page->setMeasurer([](const QString &path) -> std::optional<double> {
            if (std::optional<double> seconds = MediaSplitPage::measureWithPlayer(path))
                return seconds;
            return kClipSeconds;
        });
        page->txtMdSplit()->setText(video);
        page->cmdMdCheck_Click();
        page->optMdSplit(0)->setChecked(true);
        page->txtMdSpEq(0)->setText(QStringLiteral("3"));
        page->refresh();
    }
    shots.take(list, QStringLiteral("media-split"));

    // File join: the chips of a split, in order.
    list->mnToList(ListModel::FileJoinList, song);
    list->changeToPage(WorkPage::FileJoin, true);
    shots.take(list, QStringLiteral("file-join"));

    // File split: the MP3 as plain bytes in chunks of 100 KB.
    list->changeToPage(WorkPage::FileSplit, true);
    if (FileSplitPage *page = list->fileSplitPage()) {
        page->txtFnSplit()->setText(song);
        page->optFnSplit(2)->setChecked(true);
        page->txtFnSpEq(2)->setText(QStringLiteral("100"));
        page->refresh();
    }
    shots.take(list, QStringLiteral("file-split"));

    // The three tag pages, each with a file and values filled in.
    const struct
    {
        WorkPage::Code code;
        const char *name;
        QString file;
        QList<QPair<QString, QString>> values;
    } tagPages[] = {
        {WorkPage::Mp3Tags, "tags-mp3", song,
         {{QStringLiteral("音樂標題"), QStringLiteral("示範音樂")}, {QStringLiteral("演唱歌手"), QStringLiteral("Trimvale")},
          {QStringLiteral("音樂專輯"), QStringLiteral("說明檔範例")}, {QStringLiteral("音樂年度"), QStringLiteral("2024")},
          {QStringLiteral("音樂註解"), QStringLiteral("以 Trimvale 裁剪")}}},
        {WorkPage::RealMediaTags, "tags-realmedia", QString(),
         {{QStringLiteral("媒體標題"), QStringLiteral("示範影片")}, {QStringLiteral("媒體作者"), QStringLiteral("Trimvale")},
          {QStringLiteral("媒體版權"), QStringLiteral("自由使用")}, {QStringLiteral("媒體描述"), QStringLiteral("說明檔範例")}}},
        {WorkPage::WindowsMediaTags, "tags-wmv", QString(),
         {{QStringLiteral("媒體標題"), QStringLiteral("示範影片")}, {QStringLiteral("媒體作者"), QStringLiteral("Trimvale")},
          {QStringLiteral("媒體版權"), QStringLiteral("自由使用")}, {QStringLiteral("媒體描述"), QStringLiteral("說明檔範例")}}},
    };
    for (const auto &tags : tagPages) {
        list->changeToPage(tags.code, true);
        if (TagPage *page = list->tagPageOf(tags.code)) {
            if (!tags.file.isEmpty())
                page->txtFnTags()->setText(tags.file);
            for (const auto &value : tags.values)
                if (QLineEdit *field = page->field(value.first))
                    field->setText(value.second);
        }
        shots.take(list, QString::fromLatin1(tags.name));
    }

    // MP3 volume: the MP3 raised by two steps, its level curve drawn.
    list->changeToPage(WorkPage::Mp3Volume, true);
    if (Mp3VolumePage *page = list->mp3VolumePage()) {
        page->txtMp3Vol()->setText(song);
        page->hsbMp3Vol()->setValue(2);
        bool drawn = false;
        QObject::connect(page, &Mp3VolumePage::curveReady, page, [&drawn] { drawn = true; });
        page->cmdMp3VolGet_Click();
        if (!waitFor([&] { return drawn; }, 60000) || !page->picMp3Vol()->hasCurve())
            complain(QStringLiteral("the level curve of the MP3 was not drawn"));
    }
    shots.take(list, QStringLiteral("mp3-volume"));

    // Leaving: the marks are cleared (no question), the settings are not written.
    main.playback().ranges().clearMarks();
    session.mnuEnd_Click(1);
    settle();

    if (!shots.complete()) {
        complain(QStringLiteral("pictures not written: ") + shots.missing().join(QStringLiteral(", ")));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 || QByteArray(argv[1]).startsWith('-')) {
        std::fprintf(stderr, "Usage: trimvale-helpshots OUTPUT-FOLDER\n"
                             "Writes the pictures of the help pages (PNG) into OUTPUT-FOLDER.\n");
        return argc == 2 ? 0 : 1;
    }
    // No display needed: Qt's offscreen platform unless the caller chose one; no sound.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("TRIMVALE_MCI_AO"))
        qputenv("TRIMVALE_MCI_AO", "null");
    QApplication app(argc, argv);
    // libmpv needs the C number format; QApplication has just set the user's.
    std::setlocale(LC_NUMERIC, "C");
    app.setApplicationName(QStringLiteral("Trimvale"));
    QtTranslations::load(app);

    const QString outFolder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(outFolder)) {
        complain(QStringLiteral("cannot make the folder ") + outFolder);
        return 1;
    }
    return takeAll(outFolder);
}
