// Id3v1: the 128-byte tag record at the end of an MP3 file: build, read, write and wipe.
#pragma once

#include "process/TagSets.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Layout: "TAG", title 30, artist 30, album 30, year 4, comment 30, genre 1 (255: none).
// With a track number the comment is 28 bytes, then a zero byte and the track (1-255).
// Text fields are written in the tag-text code page (TagCodePage), cut to whole characters that
// fit the field and padded with spaces; reading takes UTF-8 first, then that code page.
class Id3v1
{
public:
    static constexpr int RecordSize = 128;

    static QByteArray buildRecord(const Mp3TagSet &tags, TagCodePage codePage = TagCodePage::Auto);
    // The record of the bytes, when they are 128 bytes that begin with "TAG".
    static std::optional<Mp3TagSet> parseRecord(const QByteArray &record,
                                                TagCodePage codePage = TagCodePage::Auto);
    // The record with the set's non-empty fields (and its genre and track, when chosen) in place
    // of its own; every other byte stays as it was, so fields written in another code page
    // are not read and written again. Without a record the result is the set's own record.
    static QByteArray mergeRecord(const QByteArray &record, const Mp3TagSet &tags,
                                  TagCodePage codePage = TagCodePage::Auto);
    // The last 128 bytes of the file, when they are a record.
    static std::optional<QByteArray> readRecord(const QString &path);

    // The file's record, when it is at least 128 bytes long and ends in one.
    static std::optional<Mp3TagSet> read(const QString &path, TagCodePage codePage = TagCodePage::Auto);
    // myWriteMp3Tag: release is first called so the player lets go of the file. An empty set
    // wipes the record; otherwise the record replaces the file's record or is appended.
    // False with error set when the file cannot be written.
    static bool myWriteMp3Tag(const QString &path, const Mp3TagSet &tags,
                              const std::function<void(const QString &)> &release = {},
                              QString *error = nullptr, TagCodePage codePage = TagCodePage::Auto);
    // Zeroes the marker and the five text fields of the file's record, keeping the genre
    // byte and the length. A file without a record is left alone. False when it cannot be
    // written.
    static bool wipe(const QString &path, QString *error = nullptr);
};
