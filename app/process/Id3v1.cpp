// Id3v1: building, parsing, writing and wiping ID3v1 records.
#include "process/Id3v1.h"

#include "process/GenreTable.h"

#include <QFile>

namespace {

QByteArray field(const QString &text, int width, TagCodePage codePage)
{
    // The encoded text is padded with spaces to exactly the field width, which keeps every later
    // field at its fixed offset.
    return tagtext::encode(text, codePage, width).leftJustified(width, ' ');
}

QString readField(const QByteArray &record, int offset, int width, TagCodePage codePage)
{
    QByteArray bytes = record.mid(offset, width);
    // A zero byte ends the text; any bytes after it in the field are ignored.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QString text = tagtext::decode(bytes, codePage);
    // Only spaces are trimmed, at both ends.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

// The track number a record can hold (1-255), or 0.
int trackByte(const QString &track)
{
    bool ok = false;
    // Only the part before a slash counts, so "3/12" gives 3; "0", "256" or non-numbers give 0,
    // meaning no track slot.
    const int n = track.section(QLatin1Char('/'), 0, 0).trimmed().toInt(&ok);
    return ok && n >= 1 && n <= 255 ? n : 0;
}

bool fail(QString *error, const QFile &file)
{
    if (error)
        *error = file.errorString();
    return false;
}

// Opens the file for update and tells whether its last 128 bytes are a record.
bool openRecordFile(QFile &file, QString *error, bool &hasRecord)
{
    // ExistingOnly makes a missing file fail here instead of being created.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return fail(error, file);
    hasRecord = false;
    if (file.size() >= Id3v1::RecordSize) {
        if (!file.seek(file.size() - Id3v1::RecordSize))
            return fail(error, file);
        // Files shorter than 128 bytes count as having no record; callers seek again before
        // writing.
        hasRecord = file.read(3) == "TAG";
    }
    return true;
}

} // namespace

QByteArray Id3v1::buildRecord(const Mp3TagSet &tags, TagCodePage codePage)
{
    // The parts add up to 128 bytes either way: 3 + 30 + 30 + 30 + 4 + 30 + 1, or with a track 3 +
    // 30 + 30 + 30 + 4 + 28 + 1 + 1 + 1.
    QByteArray record("TAG");
    record += field(tags.title, 30, codePage);
    record += field(tags.artist, 30, codePage);
    record += field(tags.album, 30, codePage);
    record += field(tags.year.left(4), 4, codePage);
    if (const int track = trackByte(tags.track)) {
        record += field(tags.comment, 28, codePage);
        record += '\0';
        record += char(track);
    } else {
        record += field(tags.comment, 30, codePage);
    }
    const bool known = tags.genre >= 0 && tags.genre < GenreTable::Count;
    // Any genre outside the table, including -1, is written as 255.
    record += char(known ? tags.genre : 255);
    return record;
}

std::optional<Mp3TagSet> Id3v1::parseRecord(const QByteArray &record, TagCodePage codePage)
{
    if (record.size() != RecordSize || !record.startsWith("TAG"))
        return std::nullopt;
    Mp3TagSet tags;
    tags.title = readField(record, 3, 30, codePage);
    tags.artist = readField(record, 33, 30, codePage);
    tags.album = readField(record, 63, 30, codePage);
    tags.year = readField(record, 93, 4, codePage);
    // A zero byte before the last byte of the comment marks the track number that follows it.
    const bool hasTrack = record.at(125) == '\0' && record.at(126) != '\0';
    tags.comment = readField(record, 97, hasTrack ? 28 : 30, codePage);
    if (hasTrack)
        tags.track = QString::number(quint8(record.at(126)));
    const int genre = quint8(record.at(127));
    // Bytes 148 to 255 read as genre -1.
    tags.genre = genre < GenreTable::Count ? genre : -1;
    return tags;
}

QByteArray Id3v1::mergeRecord(const QByteArray &record, const Mp3TagSet &tags, TagCodePage codePage)
{
    // Bytes that are not a record are replaced by a fresh record of the set.
    if (record.size() != RecordSize || !record.startsWith("TAG"))
        return buildRecord(tags, codePage);
    QByteArray merged = record;
    const auto put = [&](const QString &text, int offset, int width) {
        // Empty texts keep the old bytes, so a merge cannot clear a field.
        if (!text.isEmpty())
            merged.replace(offset, width, field(text, width, codePage));
    };
    put(tags.title, 3, 30);
    put(tags.artist, 33, 30);
    put(tags.album, 63, 30);
    put(tags.year.left(4), 93, 4);
    const int track = trackByte(tags.track);
    const bool hadTrack = record.at(125) == '\0' && record.at(126) != '\0';
    if (track) {
        merged[125] = '\0';
        merged[126] = char(track);
    }
    // A record that already holds a track keeps the 28-byte comment, so a new comment does not
    // overwrite the track byte.
    put(tags.comment, 97, track || hadTrack ? 28 : 30);
    // A genre outside the table leaves the old genre byte.
    if (tags.genre >= 0 && tags.genre < GenreTable::Count)
        merged[127] = char(tags.genre);
    return merged;
}

std::optional<QByteArray> Id3v1::readRecord(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened or is under 128 bytes gives no record, with no error reported.
    if (!file.open(QIODevice::ReadOnly) || file.size() < RecordSize)
        return std::nullopt;
    if (!file.seek(file.size() - RecordSize))
        return std::nullopt;
    const QByteArray record = file.read(RecordSize);
    if (record.size() != RecordSize || !record.startsWith("TAG"))
        return std::nullopt;
    return record;
}

std::optional<Mp3TagSet> Id3v1::read(const QString &path, TagCodePage codePage)
{
    const auto record = readRecord(path);
    if (!record)
        return std::nullopt;
    return parseRecord(*record, codePage);
}

bool Id3v1::myWriteMp3Tag(const QString &path, const Mp3TagSet &tags,
                          const std::function<void(const QString &)> &release, QString *error,
                          TagCodePage codePage)
{
    // The player is released before the file is opened for writing.
    if (release)
        release(path);
    if (tags.isEmpty())
        return wipe(path, error);
    QFile file(path);
    bool hasRecord = false;
    if (!openRecordFile(file, error, hasRecord))
        return false;
    // An existing record is overwritten in place; otherwise the record is appended, so the file
    // grows by 128 bytes only then.
    const qint64 at = hasRecord ? file.size() - RecordSize : file.size();
    const QByteArray record = buildRecord(tags, codePage);
    if (!file.seek(at) || file.write(record) != record.size())
        return fail(error, file);
    return true;
}

bool Id3v1::wipe(const QString &path, QString *error)
{
    QFile file(path);
    bool hasRecord = false;
    if (!openRecordFile(file, error, hasRecord))
        return false;
    // Without a record nothing is written and the call succeeds.
    if (!hasRecord)
        return true;
    // 127 zeros cover the marker through byte 126; byte 127, the genre, is left as it was, and
    // with the marker gone readRecord no longer finds a record.
    const QByteArray zeros(RecordSize - 1, '\0');
    if (!file.seek(file.size() - RecordSize) || file.write(zeros) != zeros.size())
        return fail(error, file);
    return true;
}
