// Id3v1: building, parsing, writing and wiping ID3v1 records.
#include "process/Id3v1.h"

#include "core/TextFile.h"
#include "process/GenreTable.h"

#include <QFile>

namespace {

// The text's UTF-8 bytes, cut to whole characters that fit width bytes and padded with spaces.
QByteArray field(const QString &text, int width)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray piece = text.mid(i, len).toUtf8();
        if (bytes.size() + piece.size() > width)
            break;
        bytes += piece;
        i += len;
    }
    return bytes.leftJustified(width, ' ');
}

QString readField(const QByteArray &record, int offset, int width)
{
    QByteArray bytes = record.mid(offset, width);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QString text = TextFile::decode(bytes);
    // Only spaces are trimmed, at both ends.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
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
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return fail(error, file);
    hasRecord = false;
    if (file.size() >= Id3v1::RecordSize) {
        if (!file.seek(file.size() - Id3v1::RecordSize))
            return fail(error, file);
        hasRecord = file.read(3) == "TAG";
    }
    return true;
}

} // namespace

QByteArray Id3v1::buildRecord(const Mp3TagSet &tags)
{
    QByteArray record("TAG");
    record += field(tags.title, 30);
    record += field(tags.artist, 30);
    record += field(tags.album, 30);
    record += field(tags.year.left(4), 4);
    record += field(tags.comment, 30);
    const bool known = tags.genre >= 0 && tags.genre < GenreTable::Count;
    record += char(known ? tags.genre : 255);
    return record;
}

std::optional<Mp3TagSet> Id3v1::parseRecord(const QByteArray &record)
{
    if (record.size() != RecordSize || !record.startsWith("TAG"))
        return std::nullopt;
    Mp3TagSet tags;
    tags.title = readField(record, 3, 30);
    tags.artist = readField(record, 33, 30);
    tags.album = readField(record, 63, 30);
    tags.year = readField(record, 93, 4);
    tags.comment = readField(record, 97, 30);
    const int genre = quint8(record.at(127));
    tags.genre = genre < GenreTable::Count ? genre : -1;
    return tags;
}

std::optional<Mp3TagSet> Id3v1::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < RecordSize)
        return std::nullopt;
    if (!file.seek(file.size() - RecordSize))
        return std::nullopt;
    return parseRecord(file.read(RecordSize));
}

bool Id3v1::myWriteMp3Tag(const QString &path, const Mp3TagSet &tags,
                          const std::function<void(const QString &)> &release, QString *error)
{
    if (release)
        release(path);
    if (tags.isEmpty())
        return wipe(path, error);
    QFile file(path);
    bool hasRecord = false;
    if (!openRecordFile(file, error, hasRecord))
        return false;
    const qint64 at = hasRecord ? file.size() - RecordSize : file.size();
    const QByteArray record = buildRecord(tags);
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
    if (!hasRecord)
        return true;
    const QByteArray zeros(RecordSize - 1, '\0');
    if (!file.seek(file.size() - RecordSize) || file.write(zeros) != zeros.size())
        return fail(error, file);
    return true;
}
