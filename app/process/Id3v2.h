// Id3v2: the tag at the start of an MPEG audio file (versions 2.2, 2.3 and 2.4): reading its
// frames and the MP3 tag values they hold, changing those values, and writing the tag again
// with every other frame as it was.
#pragma once

#include "process/TagSets.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class Id3v2Tag
{
public:
    static constexpr int HeaderSize = 10;

    // One frame as the tag holds it. Reading undoes unsynchronisation (of the whole tag, or of
    // the frame in version 2.4) and drops a data length indicator that only unsynchronisation
    // needed, so `data` is the frame's content and `flags` no longer speak of either.
    // Compressed or encrypted frames keep their content and flags untouched.
    struct Frame
    {
        QByteArray id;        // 3 characters in version 2.2, 4 otherwise
        quint16 flags = 0;    // the two flag bytes of versions 2.3 and 2.4 (0 in 2.2)
        QByteArray data;
    };

    int version = 3;          // the major version: 2, 3 or 4
    QList<Frame> frames;
    // Bytes the tag takes at the start of its file: header, extended header, frames, padding
    // and footer.
    qint64 sizeInFile = 0;

    // The bytes a tag beginning with `head` (its 10-byte header) takes at the start of the file;
    // 0 when `head` is no ID3v2 header.
    static qint64 sizeFromHeader(const QByteArray &head);
    // The tag the bytes begin with (the whole tag must be there). Nothing when they begin with
    // no tag of versions 2.2-2.4, or with one whose frames cannot be read (a compressed 2.2 tag).
    static std::optional<Id3v2Tag> parse(const QByteArray &bytes);
    // The tag at the start of the file.
    static std::optional<Id3v2Tag> read(const QString &path);

    // The tag as bytes of its own version, without unsynchronisation, extended header or footer,
    // followed by `padding` zero bytes.
    QByteArray serialize(qint64 padding = 0) const;

    // The MP3 tag values the frames hold: title, artist, album, year (TYER or TDRC, first four
    // characters), comment (the comment without a description, else the first one that is not a
    // player's private note), genre ("(17)", "17" or a name of the genre table) and track (the
    // number before any "/").
    Mp3TagSet values() const;

    enum class Change {
        Merge,     // the set's non-empty values replace the frames' values; the rest stay
        Replace,   // every value of the set is written: an empty one removes its frame
    };
    // Writes the set's values into their frames (texts as UTF-8 in version 2.4, else as
    // ISO-8859-1 when every character fits and UTF-16 otherwise). A replaced frame keeps its
    // place; a new one is added at the end.
    void setValues(const Mp3TagSet &tags, Change change);

    // Leaves out the frames that tell of the audio as it was and are wrong once it is cut: those
    // flagged to be dropped when the audio changes, the length (TLEN), the MPEG location table
    // (MLLT), event and tempo timings (ETCO, SYTC), the position (POSS), the size (TSIZ) and
    // the seek frames of version 2.4 (SEEK, ASPI).
    void dropAudioBoundFrames();

    // The frame's text split at its terminators, for the text encoding byte `encoding`.
    static QStringList decodeTexts(char encoding, const QByteArray &bytes);

private:
    const Frame *find(const char *id) const;
    QByteArray idOf(const char *id) const;
};
