// Where the MCI class sends its command strings: the platform device layer, or a recorder.
#pragma once

#include <QImage>
#include <QString>

class MciSink
{
public:
    virtual ~MciSink() = default;
    // Sends one command string and returns its result code (0 = success). `reply` is null
    // for a command sent without a reply buffer; otherwise it receives the reply text.
    virtual int sendString(const QString &command, QString *reply) = 0;
    // The decoded picture of the device `alias` at the video's own size, without subtitles;
    // a null image when it has none (or the sink plays nothing).
    virtual QImage captureFrame(const QString &alias)
    {
        Q_UNUSED(alias);
        return {};
    }
};
