// Forwarding of MCI command strings to the platform interpreter.
#include "PlatformMciSink.h"

#include "MciSystem.h"

#include <QImage>

#include <string>

int PlatformMciSink::sendString(const QString &command, QString *reply)
{
    std::string text;
    const int rc = mciSendString(command.toStdString(), &text);
    if (reply)
        *reply = QString::fromStdString(text).left(127);
    return rc;
}

QImage PlatformMciSink::captureFrame(const QString &alias)
{
    mci::RawFrame frame;
    if (mci::MciSystem::instance().captureFrame(alias.toStdString(), frame) != 0)
        return {};
    QImage::Format format;
    int bytesPerPixel = 4;
    if (frame.format == "bgr0")
        format = QImage::Format_RGB32;      // B, G, R, unused: one native 0xffRRGGBB word
    else if (frame.format == "bgra")
        format = QImage::Format_ARGB32;
    else if (frame.format == "rgba")
        format = QImage::Format_RGBA8888;
    else if (frame.format == "rgba64") {
        format = QImage::Format_RGBA64;
        bytesPerPixel = 8;
    } else
        return {};
    if (frame.stride < qint64(frame.width) * bytesPerPixel)
        return {};
    // Wraps the core's rows, then copies them into an image of its own (a conversion to the
    // same format would keep pointing at the rows, which go away on return).
    QImage own = QImage(frame.data.data(), frame.width, frame.height, frame.stride, format).copy();
    if (format != QImage::Format_RGB32)
        return own.convertToFormat(QImage::Format_ARGB32);
    // The unused byte comes as 0; Qt's RGB32 has it at 0xff.
    for (int y = 0; y < own.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(own.scanLine(y));
        for (int x = 0; x < own.width(); ++x)
            row[x] |= 0xff000000u;
    }
    return own;
}

PlatformMciSink &PlatformMciSink::shared()
{
    static PlatformMciSink sink;
    return sink;
}
