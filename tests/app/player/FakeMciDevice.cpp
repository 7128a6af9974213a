// The recording MCI sink of the player tests.
#include "FakeMciDevice.h"

// The command is logged before anything else, so commands that fail and commands sent without a
// reply buffer are recorded too.
int FakeMciDevice::sendString(const QString &command, QString *reply)
{
    log << (reply ? command + QStringLiteral(" [reply]") : command);
    const QStringList words = command.split(QLatin1Char(' '));
    // Only a five-word "set <alias> time format X" changes the format. Any last word but "ms"
    // switches back to frames.
    if (words.size() == 5 && words[0] == QLatin1String("set") && words[2] == QLatin1String("time"))
        msFormat = words[4] == QLatin1String("ms");
    // A command not listed in failures returns 0, and a failure code is still returned after any
    // reply has been filled in.
    const int rc = failures.value(command, 0);
    if (!reply)
        return rc;
    if (replies.contains(command)) {
        *reply = replies.value(command);
    } else if (words.size() == 3 && words[0] == QLatin1String("status")) {
        // Any other status query sent with a buffer leaves the reply untouched.
        if (words[2] == QLatin1String("length"))
            *reply = QString::number(msFormat ? lengthMs : lengthFrames);
        else if (words[2] == QLatin1String("position"))
            *reply = QString::number(msFormat ? positionMs : positionFrames);
    }
    return rc;
}
