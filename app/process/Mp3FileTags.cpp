// Mp3FileTags: reading, writing and carrying the ID3v2 tag and ID3v1 record of a file.
#include "process/Mp3FileTags.h"

#include "process/Id3v1.h"
#include "process/Id3v2.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Where the audio of a file lies between its ID3v2 tag and its ID3v1 record.
struct AudioSpan
{
    // Byte offsets into the file, with end exclusive.
    qint64 begin = 0, end = 0;
};

std::optional<AudioSpan> audioSpan(QFile &file)
{
    if (!file.seek(0))
        return std::nullopt;
    AudioSpan span;
    const qint64 size = file.size();
    const qint64 tag = Id3v2Tag::sizeFromHeader(file.read(Id3v2Tag::HeaderSize));
    // A tag header that claims more bytes than the file has is not skipped, so the audio then
    // starts at 0.
    span.begin = tag <= size ? tag : 0;
    span.end = size;
    // The last RecordSize bytes count as an ID3v1 record only when they start with "TAG" and lie
    // wholly after the ID3v2 tag.
    if (size - span.begin >= Id3v1::RecordSize && file.seek(size - Id3v1::RecordSize)
        && file.read(3) == "TAG")
        span.end = size - Id3v1::RecordSize;
    return span;
}

// Returns false so callers can end with `return failWith(...)`. `error` may be null.
bool failWith(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Writes `head`, the bytes [from, to) of `path` and `tail` as the new content of `path`: into a
// file beside it that then takes its place (with its permissions).
bool rewrite(const QString &path, const QByteArray &head, qint64 from, qint64 to, const QByteArray &tail,
             QString *error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return failWith(error, in.errorString());
    // QSaveFile writes to a file beside `path` and replaces `path` only on commit. Returning
    // before commit leaves `path` as it was, because the uncommitted file is discarded.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return failWith(error, out.errorString());
    if (out.write(head) != head.size() || !in.seek(from))
        return failWith(error, out.errorString());
    qint64 left = to - from;
    while (left > 0) {
        // Copies in chunks of at most 1 MiB. An empty read before `to` means the file ended early
        // or reading failed.
        const QByteArray chunk = in.read(qMin<qint64>(left, 1 << 20));
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return failWith(error, chunk.isEmpty() ? in.errorString() : out.errorString());
        }
        left -= chunk.size();
    }
    if (out.write(tail) != tail.size()) {
        out.cancelWriting();
        return failWith(error, out.errorString());
    }
    // The source is closed before commit puts the new file in its place.
    in.close();
    if (!out.commit())
        return failWith(error, out.errorString());
    return true;
}

// Fields that are empty in `tags` take their value from `from`, and a negative genre takes
// `from`'s genre.
void fillGaps(Mp3TagSet &tags, const Mp3TagSet &from)
{
    for (auto [to, value] : {std::pair{&tags.title, &from.title}, std::pair{&tags.artist, &from.artist},
                             std::pair{&tags.album, &from.album}, std::pair{&tags.year, &from.year},
                             std::pair{&tags.comment, &from.comment}, std::pair{&tags.track, &from.track}}) {
        if (to->isEmpty())
            *to = *value;
    }
    if (tags.genre < 0)
        tags.genre = from.genre;
}

} // namespace

namespace mp3tags {

std::optional<Mp3TagSet> read(const QString &path, TagCodePage codePage)
{
    const std::optional<Id3v2Tag> tag = Id3v2Tag::read(path);
    const std::optional<Mp3TagSet> record = Id3v1::read(path, codePage);
    // ID3v2 values win, and the ID3v1 record only fills gaps. Nothing is returned only when there
    // is no record and the ID3v2 values are absent or empty.
    Mp3TagSet tags = tag ? tag->values() : Mp3TagSet();
    if (record)
        fillGaps(tags, *record);
    else if (tags.isEmpty())
        return std::nullopt;
    return tags;
}

bool write(const QString &path, const Mp3TagSet &tags, TagCodePage codePage, const Release &release,
           QString *error)
{
    // `release` gets the path before anything reads the file.
    if (release)
        release(path);
    std::optional<Id3v2Tag> tag = Id3v2Tag::read(path);
    // Without a readable ID3v2 tag, the whole write goes to Id3v1::myWriteMp3Tag.
    if (!tag)
        return Id3v1::myWriteMp3Tag(path, tags, {}, error, codePage);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failWith(error, file.errorString());
    const std::optional<AudioSpan> span = audioSpan(file);
    const std::optional<QByteArray> oldRecord = Id3v1::readRecord(path);
    file.close();
    if (!span)
        return failWith(error, file.errorString());
    tag->setValues(tags, Id3v2Tag::Change::Replace);
    // Uses Replace, so an empty value in `tags` removes its frame.
    QByteArray head = tag->serialize();
    // The tag keeps its room when it still fits, so the audio stays where it was.
    if (head.size() < tag->sizeInFile)
        head = tag->serialize(tag->sizeInFile - head.size());
    QByteArray record;
    // With no values and no old record, nothing follows the audio.
    if (!tags.isEmpty())
        record = Id3v1::buildRecord(tags, codePage);
    else if (oldRecord)   // wiped: marker and texts zero, the genre byte kept
        record = QByteArray(Id3v1::RecordSize - 1, '\0') + oldRecord->right(1);
    // The file becomes the new tag, the same audio bytes and the new record, replacing the old tag
    // and record.
    return rewrite(path, head, span->begin, span->end, record, error);
}

bool carry(const QString &source, const QString &result, const Mp3TagSet &tags, TagCodePage codePage,
           const Release &release, QString *error)
{
    // Files are compared by absolute path, so relative and absolute spellings of one file match.
    const bool itself = QFileInfo(source).absoluteFilePath() == QFileInfo(result).absoluteFilePath();
    if (itself && tags.isEmpty())
        return true;
    std::optional<Id3v2Tag> tag = Id3v2Tag::read(source);
    const std::optional<QByteArray> sourceRecord = Id3v1::readRecord(source);
    // With nothing to carry, the result is left as it is.
    if (!tag && !sourceRecord && tags.isEmpty())
        return true;
    if (release)
        release(result);
    QByteArray head;
    // Without a source tag the head stays empty, so any ID3v2 tag the result had is removed.
    if (tag) {
        tag->dropAudioBoundFrames();
        tag->setValues(tags, Id3v2Tag::Change::Merge);
        head = tag->serialize();
    }
    QByteArray record;
    // The source's record is merged with `tags`. Without a source record, a record is built only
    // when there are values.
    if (sourceRecord)
        record = Id3v1::mergeRecord(*sourceRecord, tags, codePage);
    else if (!tags.isEmpty())
        record = Id3v1::buildRecord(tags, codePage);
    QFile file(result);
    if (!file.open(QIODevice::ReadOnly))
        return failWith(error, file.errorString());
    const std::optional<AudioSpan> span = audioSpan(file);
    file.close();
    if (!span)
        return failWith(error, file.errorString());
    // Only the result's audio is kept; its own tag and record are replaced by the source's.
    return rewrite(result, head, span->begin, span->end, record, error);
}

} // namespace mp3tags
