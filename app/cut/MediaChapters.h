// MediaChapters: the chapters a media file's container names (Matroska and MP4 chapters, Ogg
// CHAPTERxx comments), read without playing it.
#pragma once

#include <QList>
#include <QString>

#include <optional>

struct MediaChapter
{
    double start = 0;   // seconds in the player's time
    double end = 0;     // where the container ends it (not after the start when it names no end)
    QString title;
};

class MediaChapters
{
public:
    // In time order; none when the file cannot be read as media.
    static std::optional<QList<MediaChapter>> read(const QString &path);
};
