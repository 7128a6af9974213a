// Helper program of the single-instance tests: "serve NAME" answers later starts and prints
// what they hand over; "start NAME [TEXT]" behaves like a program start (hand over and end with
// status 0, or find no running instance and end with status 2); "claim NAME [TEXT]" runs the
// start-up step and, when it becomes the listener, serves like "serve".
#include "SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 64;
    SingleInstance channel(args.at(2));
    const bool claiming = args.at(1) == QLatin1String("claim");
    if (claiming) {
        switch (channel.claim(args.size() > 3 ? args.at(3) : QString())) {
        case SingleInstance::Outcome::HandedOver:
            std::printf("handed\n");
            return 0;
        case SingleInstance::Outcome::NoChannel:
            std::printf("no channel\n");
            return 3;
        case SingleInstance::Outcome::Listening:
            break;
        }
    }
    if (claiming || args.at(1) == QLatin1String("serve")) {
        if (!claiming && !channel.listen()) {
            std::printf("cannot listen\n");
            return 3;
        }
        QObject::connect(&channel, &SingleInstance::commandReceived, &app, [&app](const QString &text) {
            std::printf("received:%s\n", text.toUtf8().constData());
            std::fflush(stdout);
            if (text == QLatin1String("quit"))
                app.quit();
        });
        std::printf("listening %s\n", channel.socketPath().toUtf8().constData());
        std::fflush(stdout);
        return app.exec();
    }
    if (args.at(1) == QLatin1String("start")) {
        const QString text = args.size() > 3 ? args.at(3) : QString();
        if (channel.sendToRunning(text)) {
            std::printf("handed\n");
            return 0;
        }
        std::printf("first\n");
        return 2;
    }
    return 64;
}
