// Forwarding of MCI command strings to the platform interpreter.
#include "PlatformMciSink.h"

#include "MciSystem.h"

#include <string>

int PlatformMciSink::sendString(const QString &command, QString *reply)
{
    std::string text;
    const int rc = mciSendString(command.toStdString(), &text);
    if (reply)
        *reply = QString::fromStdString(text).left(127);
    return rc;
}

PlatformMciSink &PlatformMciSink::shared()
{
    static PlatformMciSink sink;
    return sink;
}
