// Trimvale: the player and lossless cutter. The whole command line is one media path or entry
// text, handed to a running instance when there is one.
#include "MainSession.h"
#include "QtTranslations.h"
#include "frmMain.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTimer>

#include <clocale>
#include <cstdio>

namespace {

// The arguments as one text: a path with blanks given as one argument stays whole.
QString commandLineText(int argc, char **argv)
{
    QStringList parts;
    for (int i = 1; i < argc; ++i)
        parts << QString::fromLocal8Bit(argv[i]);
    return parts.join(QLatin1Char(' '));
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

} // namespace

int main(int argc, char **argv)
{
    const QString commandLine = commandLineText(argc, argv);
    QApplication app(argc, argv);
    // libmpv needs the C number format; QApplication has just set the user's.
    std::setlocale(LC_NUMERIC, "C");
    app.setApplicationName(QStringLiteral("Trimvale"));
    QtTranslations::load(app);

    MainSession session(MainSession::Options{});
    QObject::connect(&session, &MainSession::exited, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!session.start(commandLine))
        return 0;
    armScreenshot(session);
    return app.exec();
}
