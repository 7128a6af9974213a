// MediaChapters: libavformat's chapters as Qt values.
#include "cut/MediaChapters.h"

#include "MediaIndex.h"

std::optional<QList<MediaChapter>> MediaChapters::read(const QString &path)
{
    const auto chapters = mediainfo::readChapters(path.toStdString());
    // A file that reads as media but names no chapters yields an empty list rather than none.
    if (!chapters)
        return std::nullopt;
    QList<MediaChapter> list;
    for (const mediainfo::Chapter &c : *chapters)
        list.append(MediaChapter{c.start, c.end, QString::fromStdString(c.title)});
    return list;
}
