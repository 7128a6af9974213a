// A recording MCI sink that behaves like a small device: it logs every command string (and
// whether a reply buffer came with it) and answers lengths and positions in the time format
// last set, so the MCI class can be checked string by string without media.
#pragma once

#include "MciSink.h"

#include <QMap>
#include <QStringList>

#include <ostream>

// Readable test failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '{' << list.join(QStringLiteral(" | ")).toStdString() << '}';
}

class FakeMciDevice : public MciSink
{
public:
    int sendString(const QString &command, QString *reply) override;

    // Everything sent, in order; a command sent with a reply buffer is suffixed " [reply]".
    QStringList log;
    // Return codes by exact command text (default 0).
    QMap<QString, int> failures;
    // Fixed replies by exact command text (without the suffix); otherwise the device state below answers.
    QMap<QString, QString> replies;

    // Device state, in frames and in milliseconds (equal for media without a picture).
    qint64 lengthFrames = 1000;
    qint64 lengthMs = 40000;
    qint64 positionFrames = 0;
    qint64 positionMs = 0;
    bool msFormat = false;

    void clear() { log.clear(); }
};
