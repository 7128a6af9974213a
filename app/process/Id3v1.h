// Id3v1: the 128-byte tag record at the end of an MP3 file: build, read, write and wipe.
#pragma once

#include "process/TagSets.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Layout: "TAG", title 30, artist 30, album 30, year 4, comment 30, genre 1 (255: none).
// Text fields are UTF-8, cut to whole characters that fit the field and padded with spaces;
// reading accepts CP950 fields written by the Windows program.
class Id3v1
{
public:
    static constexpr int RecordSize = 128;

    static QByteArray buildRecord(const Mp3TagSet &tags);
    // The record of the bytes, when they are 128 bytes that begin with "TAG".
    static std::optional<Mp3TagSet> parseRecord(const QByteArray &record);

    // The file's record, when it is at least 128 bytes long and ends in one.
    static std::optional<Mp3TagSet> read(const QString &path);
    // myWriteMp3Tag: release is first called so the player lets go of the file. An empty set
    // wipes the record; otherwise the record replaces the file's record or is appended.
    // False with error set when the file cannot be written.
    static bool myWriteMp3Tag(const QString &path, const Mp3TagSet &tags,
                              const std::function<void(const QString &)> &release = {},
                              QString *error = nullptr);
    // Zeroes the marker and the five text fields of the file's record, keeping the genre
    // byte and the length. A file without a record is left alone. False when it cannot be
    // written.
    static bool wipe(const QString &path, QString *error = nullptr);
};
