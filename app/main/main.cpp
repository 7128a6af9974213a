// Trimvale: the player and lossless cutter. Each argument is one media path, address or entry
// text (the first plays, several all go to the current playlist), handed to a running instance
// when there is one. --help and --version answer on standard output and open no window.
#include "MainSession.h"
#include "QtTranslations.h"
#include "frmMain.h"
#include "core/AppLifecycle.h"

#include <mpv/client.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <ctime>

namespace {

// The arguments as they were given.
QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

const char kUsage[] =
    "Usage: Trimvale [FILE|URL ...]\n"
    "\n"
    "Plays the first FILE (a video, audio, MIDI or playlist entry) or URL (http, https, rtsp,\n"
    "mms) in the player window; when several are given, all of them are added to the current\n"
    "playlist too. A Trimvale already running for this user takes them instead. Segments are\n"
    "marked and saved in the window; trimvale-cut(1) does the same from a terminal.\n"
    "\n"
    "  -h, --help     this text\n"
    "  --version      the version and the libraries it runs with\n";

// --help and --version; true when one was answered.
bool answered(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return false;
    if (arguments[0] == QLatin1String("--help") || arguments[0] == QLatin1String("-h")) {
        std::fputs(kUsage, stdout);
        return true;
    }
    if (arguments[0] == QLatin1String("--version")) {
        const unsigned long mpv = mpv_client_api_version();
        std::printf("Trimvale %s\nQt %s, libmpv client API %lu.%lu\n", TRIMVALE_VERSION, qVersion(), mpv >> 16,
                    mpv & 0xffff);
        return true;
    }
    return false;
}

// A demonstration run without a display: TRIMVALE_SCREENSHOT names a PNG that receives the main
// window after TRIMVALE_QUIT_AFTER milliseconds (default 3000); the program then ends without
// saving its settings. Taken from the environment, since the command line is only ever a path.
void armScreenshot(MainSession &session)
{
    const QString target = qEnvironmentVariable("TRIMVALE_SCREENSHOT");
    if (target.isEmpty())
        return;
    bool ok = false;
    int after = qEnvironmentVariableIntValue("TRIMVALE_QUIT_AFTER", &ok);
    if (!ok || after < 0)
        after = 3000;
    QTimer::singleShot(after, &session, [&session, target] {
        const QImage shot = session.mainWindow().grab().toImage();
        if (shot.save(target, "PNG"))
            std::printf("%s\n", QDir::toNativeSeparators(target).toLocal8Bit().constData());
        else
            std::fprintf(stderr, "Trimvale: cannot write %s\n", target.toLocal8Bit().constData());
        std::fflush(stdout);
        session.mnuEnd_Click(1);
    });
}

qint64 epochMs()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Measuring run for bench/trimvale-start.sh: TRIMVALE_BENCH_OPEN names a video. Once the window
// is shown the program prints "shown <epoch ms>", opens the video, prints "first-frame <ms>"
// when the video area first shows a picture (its middle no longer the area's own colour), and
// ends without saving its settings.
void armBench(MainSession &session)
{
    const QString path = qEnvironmentVariable("TRIMVALE_BENCH_OPEN");
    if (path.isEmpty())
        return;
    QTimer::singleShot(0, &session, [&session, path] {
        std::printf("shown %lld\n", static_cast<long long>(epochMs()));
        frmMain &main = session.mainWindow();
        QWidget *area = main.videoArea();
        const QRgb empty = area->grab().toImage().pixel(area->width() / 2, area->height() / 2);
        QElapsedTimer clock;
        clock.start();
        main.playback().playSingle(path, false);
        auto *poll = new QTimer(&session);
        poll->setInterval(1);
        QObject::connect(poll, &QTimer::timeout, &session, [&session, poll, area, empty, clock] {
            const QImage shown = area->grab().toImage();
            const bool picture = !shown.isNull() && shown.pixel(shown.width() / 2, shown.height() / 2) != empty;
            if (!picture && clock.elapsed() < 10000)
                return;
            poll->stop();
            std::printf("first-frame %s\n", picture ? qPrintable(QString::number(clock.nsecsElapsed() / 1e6, 'f', 1)) : "none");
            std::fflush(stdout);
            session.mnuEnd_Click(1);
        });
        poll->start();
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (answered(argumentsOf(argc, argv)))
        return 0;
    QApplication app(argc, argv);
    // What Qt leaves of the command line once it took its own options (-platform …).
    const QString commandLine = AppLifecycle::commandTextOf(QCoreApplication::arguments().mid(1));
    // libmpv needs the C number format; QApplication has just set the user's.
    std::setlocale(LC_NUMERIC, "C");
    app.setApplicationName(QStringLiteral("Trimvale"));
    QtTranslations::load(app);

    MainSession::Options options;
    // Runs without a person do not open the first-run help in a browser.
    options.openHelpPages = qEnvironmentVariableIsEmpty("TRIMVALE_SCREENSHOT")
        && qEnvironmentVariableIsEmpty("TRIMVALE_BENCH_OPEN");
    MainSession session(options);
    QObject::connect(&session, &MainSession::exited, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!session.start(commandLine))
        return 0;
    armScreenshot(session);
    armBench(session);
    return app.exec();
}
