// Id3v2: reading and writing the frames of an ID3v2 tag and the MP3 tag values they hold.
#include "process/Id3v2.h"

#include "process/GenreTable.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// Reads a 28-bit syncsafe integer from the four bytes at `at`. Only the low seven bits of each
// byte count, high byte first, so 00 00 02 01 gives 2 << 7 | 1 = 257. The caller must make sure
// four bytes exist there.
quint32 syncsafe(const QByteArray &b, int at)
{
    return quint32(quint8(b[at]) & 0x7F) << 21 | quint32(quint8(b[at + 1]) & 0x7F) << 14
        | quint32(quint8(b[at + 2]) & 0x7F) << 7 | quint32(quint8(b[at + 3]) & 0x7F);
}

// Reads `bytes` bytes at `at` as an unsigned big-endian number, at most four so it fits a quint32.
// For example, the three bytes 00 01 00 give 256.
quint32 bigEndian(const QByteArray &b, int at, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | quint8(b[at + i]);
    return v;
}

// Is the inverse of syncsafe: seven bits go in each byte, lowest bits in the last byte, so 257
// becomes 00 00 02 01. Only the low 28 bits of `v` are kept.
QByteArray syncsafeBytes(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 3; i >= 0; --i) {
        b[i] = char(v & 0x7F);
        v >>= 7;
    }
    return b;
}

// Writes the low `bytes` bytes of `v` big-endian, the form bigEndian reads back.
QByteArray bigEndianBytes(quint32 v, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i) {
        b[i] = char(v & 0xFF);
        v >>= 8;
    }
    return b;
}

// Undoes unsynchronisation: every 0xFF 0x00 pair loses its 0x00.
QByteArray resynchronised(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        // Skipping the index drops just the one zero after each FF. So FF 00 E0 becomes FF E0, and
        // FF 00 00 becomes FF 00.
        if (quint8(bytes[i]) == 0xFF && i + 1 < bytes.size() && bytes[i + 1] == '\0')
            ++i;
    }
    return out;
}

// Accepts only uppercase ASCII letters and digits, and refuses an empty id. A zero padding byte or
// other data therefore ends the frame walk in parse.
bool isFrameId(const QByteArray &id)
{
    for (char c : id) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return !id.isEmpty();
}

// Frame flags of versions 2.3 and 2.4.
constexpr quint16 kV3Compressed = 0x0080, kV3Encrypted = 0x0040, kV3Grouped = 0x0020, kV3DropOnAudioChange = 0x4000;
// In version 2.4 these meanings sit in other bits than in 2.3. The unsynchronisation and data
// length flags exist only in 2.4.
constexpr quint16 kV4Grouped = 0x0040, kV4Compressed = 0x0008, kV4Encrypted = 0x0004, kV4Unsynchronised = 0x0002,
                  kV4LengthIndicator = 0x0001, kV4DropOnAudioChange = 0x2000;

// The four-letter frame names and their version 2.2 names.
struct IdPair
{
    const char *v3, *v2;
};
// idOf looks names up here by their four-letter form. Entries that give the same name twice map to
// themselves, so in a 2.2 tag, whose ids have three characters, looking them up matches no frame.
constexpr IdPair kIds[] = {
    {"TIT2", "TT2"}, {"TPE1", "TP1"}, {"TALB", "TAL"}, {"TYER", "TYE"}, {"COMM", "COM"}, {"TCON", "TCO"},
    {"TRCK", "TRK"}, {"TLEN", "TLE"}, {"MLLT", "MLL"}, {"ETCO", "ETC"}, {"SYTC", "STC"}, {"TSIZ", "TSI"},
    {"TDRC", "TDRC"}, {"POSS", "POSS"}, {"SEEK", "SEEK"}, {"ASPI", "ASPI"},
};

QString decodeUtf16(const QByteArray &bytes, bool bigEndianDefault)
{
    QByteArray b = bytes;
    bool big = bigEndianDefault;
    // A byte order mark overrides `bigEndianDefault` and is dropped before decoding. Without a
    // mark, the default decides.
    if (b.size() >= 2 && quint8(b[0]) == 0xFF && quint8(b[1]) == 0xFE) {
        big = false;
        b.remove(0, 2);
    } else if (b.size() >= 2 && quint8(b[0]) == 0xFE && quint8(b[1]) == 0xFF) {
        big = true;
        b.remove(0, 2);
    }
    QStringDecoder decoder(big ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
    return decoder.decode(b);
}

// Where the first terminator of the text in `bytes` begins and how long it is (-1: none).
std::pair<qsizetype, int> terminator(char encoding, const QByteArray &bytes, qsizetype from = 0)
{
    if (encoding == 1 || encoding == 2) {
        // Only zero pairs at an even distance from `from` count as a terminator. That way the zero
        // high byte of a character such as 41 00 ("A" little-endian) is not taken for the end of
        // the text.
        for (qsizetype i = from; i + 1 < bytes.size(); i += 2) {
            if (bytes[i] == '\0' && bytes[i + 1] == '\0')
                return {i, 2};
        }
        return {-1, 2};
    }
    return {bytes.indexOf('\0', from), 1};
}

// Encoding 0 is ISO-8859-1, 1 is UTF-16 with a byte order mark (little-endian when it has none),
// and 2 is UTF-16 big-endian. Encoding 3, and any other byte, is read as UTF-8.
QString decodeText(char encoding, const QByteArray &bytes)
{
    switch (encoding) {
    case 0: return QString::fromLatin1(bytes);
    case 1: return decodeUtf16(bytes, false);
    case 2: return decodeUtf16(bytes, true);
    default: break;
    }
    return QString::fromUtf8(bytes);
}

// A text frame's data: the encoding byte and the text, in the encoding the version allows.
QByteArray encodedText(int version, const QString &text)
{
    // Version 2.4 always gets encoding 3, UTF-8. Older versions get ISO-8859-1 when every code
    // unit is at most 0xFF, and encoding 1 otherwise.
    if (version >= 4)
        return QByteArray(1, '\3') + text.toUtf8();
    bool latin = true;
    for (QChar c : text)
        latin = latin && c.unicode() <= 0xFF;
    if (latin)
        return QByteArray(1, '\0') + text.toLatin1();
    // Writes encoding 1, the little-endian byte order mark, then each UTF-16 code unit low byte
    // first. A character outside the BMP goes out as its two surrogate units.
    QByteArray data("\x01\xFF\xFE", 3);
    for (QChar c : text) {
        data += char(c.unicode() & 0xFF);
        data += char(c.unicode() >> 8);
    }
    return data;
}

// The genre index a TCON value names: "(17)", "(17)Rock", "17" or a name of the table.
int genreOf(const QString &value)
{
    const QString v = value.trimmed();
    if (v.startsWith(QLatin1Char('('))) {
        const qsizetype close = v.indexOf(QLatin1Char(')'));
        bool ok = false;
        // Needs at least one character between the parentheses. "()" finds no number and falls to
        // the empty name after it, giving -1. "(RX)Rock" looks up "Rock" by name, and a "(" with
        // no ")" gives -1.
        const int n = close > 1 ? v.mid(1, close - 1).toInt(&ok) : -1;
        if (ok)
            return n >= 0 && n < GenreTable::Count ? n : -1;
        // "(RX)", "(CR)" and the like: a name may follow.
        return close > 0 ? genreOf(v.mid(close + 1)) : -1;
    }
    // A plain number out of the table's range gives -1 and is not tried as a name.
    bool ok = false;
    const int n = v.toInt(&ok);
    if (ok)
        return n >= 0 && n < GenreTable::Count ? n : -1;
    if (v.isEmpty())
        return -1;
    // Names match ignoring case, and the table position is the index returned.
    const QStringList &names = GenreTable::names();
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(v, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

// Checks for the "ID3" mark, a major version of 2 to 4, a revision other than FF and four size
// bytes with their high bits clear. The size counts neither header nor footer, so size bytes 00 00
// 02 01 give 10 + 257 = 267 bytes, or 277 with a 2.4 footer (flag 0x10).
qint64 Id3v2Tag::sizeFromHeader(const QByteArray &head)
{
    if (head.size() < HeaderSize || !head.startsWith("ID3"))
        return 0;
    const int major = quint8(head[3]);
    if (major < 2 || major > 4 || quint8(head[4]) == 0xFF)
        return 0;
    for (int i = 6; i < 10; ++i) {
        if (quint8(head[i]) & 0x80)
            return 0;
    }
    const bool footer = major == 4 && (quint8(head[5]) & 0x10);
    return HeaderSize + qint64(syncsafe(head, 6)) + (footer ? HeaderSize : 0);
}

std::optional<Id3v2Tag> Id3v2Tag::parse(const QByteArray &bytes)
{
    const qint64 total = sizeFromHeader(bytes);
    // The whole tag, as long as its header says, must be in `bytes`.
    if (total == 0 || total > bytes.size())
        return std::nullopt;
    Id3v2Tag tag;
    tag.version = quint8(bytes[3]);
    tag.sizeInFile = total;
    const quint8 flags = quint8(bytes[5]);
    const bool unsynchronised = flags & 0x80;
    // The body is exactly what the header's size counts: extended header, frames and padding, but
    // not the footer.
    QByteArray body = bytes.mid(HeaderSize, syncsafe(bytes, 6));
    if (tag.version == 2 && (flags & 0x40))
        return std::nullopt;   // a compressed 2.2 tag: no scheme was ever agreed on
    // In 2.2 and 2.3 the unsynchronisation flag covers the whole body, so it is undone before
    // frames are found. In 2.4 it is undone for each frame's data below.
    if (tag.version < 4 && unsynchronised)
        body = resynchronised(body);
    qsizetype pos = 0;
    // Skips an extended header (flag 0x40). Its 2.3 size is read as not counting its own four
    // bytes, hence the added 4. The 2.4 size is syncsafe and counts them.
    if (tag.version == 3 && (flags & 0x40) && body.size() >= 4)
        pos = 4 + bigEndian(body, 0, 4);
    else if (tag.version == 4 && (flags & 0x40) && body.size() >= 4)
        pos = syncsafe(body, 0);

    const int idSize = tag.version == 2 ? 3 : 4;
    const int headSize = tag.version == 2 ? 6 : 10;
    // A frame needs its whole header in the body: 6 bytes in 2.2, 10 later. Fewer bytes left end
    // the walk.
    while (pos + headSize <= body.size()) {
        const QByteArray id = body.mid(pos, idSize);
        if (!isFrameId(id))
            break;   // padding, or bytes that are no frame
        qsizetype size = 0;
        quint16 frameFlags = 0;
        if (tag.version == 2) {
            size = bigEndian(body, pos + 3, 3);
        } else if (tag.version == 3) {
            size = bigEndian(body, pos + 4, 4);
            frameFlags = quint16(bigEndian(body, pos + 8, 2));
        } else {
            size = syncsafe(body, pos + 4);
            frameFlags = quint16(bigEndian(body, pos + 8, 2));
            // Some writers put plain sizes into 2.4 frames: believe the plain size when the
            // syncsafe one does not lead to a frame, the end, or padding, and the plain one does.
            const qsizetype plain = bigEndian(body, pos + 4, 4);
            // Is true when the frame would end exactly at the body's end, or where padding or
            // another frame id begins. For example, size bytes 00 00 01 00 read 128 as syncsafe
            // but 256 as plain; if only pos + 10 + 256 starts a frame, 256 is used.
            const auto leadsOn = [&](qsizetype s) {
                const qsizetype next = pos + headSize + s;
                return next == body.size()
                    || (next < body.size() && (body[next] == '\0' || isFrameId(body.mid(next, 4))));
            };
            if (plain != size && !leadsOn(size) && leadsOn(plain))
                size = plain;
        }
        // A frame running past the body ends reading, and the frames already read are kept.
        if (pos + headSize + size > body.size())
            break;
        Frame frame{id, frameFlags, body.mid(pos + headSize, size)};
        if (tag.version == 4) {
            if ((frame.flags & kV4Unsynchronised) || unsynchronised) {
                frame.data = resynchronised(frame.data);
                frame.flags &= ~kV4Unsynchronised;
            }
            // The indicator is removed only when no compression or encryption needs it, so
            // contentOf still finds it there. A group byte comes before the indicator, which is
            // why one byte may be skipped.
            if ((frame.flags & kV4LengthIndicator) && !(frame.flags & (kV4Compressed | kV4Encrypted))) {
                const int skip = (frame.flags & kV4Grouped) ? 1 : 0;
                frame.data.remove(skip, 4);
                frame.flags &= ~kV4LengthIndicator;
            }
        }
        tag.frames << frame;
        pos += headSize + size;
    }
    return tag;
}

std::optional<Id3v2Tag> Id3v2Tag::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 total = sizeFromHeader(file.read(HeaderSize));
    if (total == 0 || total > file.size() || !file.seek(0))
        return std::nullopt;
    return parse(file.read(total));
}

// Writes every frame in the tag's own version. In 2.2, ids are cut to three characters with 3-byte
// sizes; 2.3 uses plain 4-byte sizes and 2.4 syncsafe ones, both followed by the kept flag bytes.
// The header flags are all zero because parse has already undone tag-level unsynchronisation, and
// the extended header and footer are not written.
QByteArray Id3v2Tag::serialize(qint64 padding) const
{
    QByteArray body;
    for (const Frame &f : frames) {
        if (version == 2) {
            body += f.id.left(3);
            body += bigEndianBytes(quint32(f.data.size()), 3);
        } else {
            body += f.id.left(4);
            body += version == 4 ? syncsafeBytes(quint32(f.data.size())) : bigEndianBytes(quint32(f.data.size()), 4);
            body += bigEndianBytes(f.flags, 2);
        }
        body += f.data;
    }
    body += QByteArray(padding, '\0');
    QByteArray out("ID3");
    out += char(version);
    out += '\0';
    out += '\0';
    // The size counts the frames and padding, but not the 10-byte header.
    out += syncsafeBytes(quint32(body.size()));
    return out + body;
}

QByteArray Id3v2Tag::idOf(const char *id) const
{
    // Versions 2.3 and 2.4 use the four-letter name as it is. For 2.2, a name missing from kIds is
    // returned unchanged.
    if (version != 2)
        return id;
    for (const IdPair &p : kIds) {
        if (qstrcmp(p.v3, id) == 0)
            return p.v2;
    }
    return id;
}

const Id3v2Tag::Frame *Id3v2Tag::find(const char *id) const
{
    // Returns the first frame with the name in this version's form, so later duplicates are not
    // seen. The pointer points into `frames` and stays valid only until the list changes.
    const QByteArray wanted = idOf(id);
    for (const Frame &f : frames) {
        if (f.id == wanted)
            return &f;
    }
    return nullptr;
}

QStringList Id3v2Tag::decodeTexts(char encoding, const QByteArray &bytes)
{
    QStringList texts;
    qsizetype from = 0;
    while (from < bytes.size()) {
        // For example, the Latin-1 bytes "Rock\0Pop\0" give "Rock" and "Pop". A text with no
        // terminator runs to the end, and empty input gives an empty list.
        const auto [at, width] = terminator(encoding, bytes, from);
        const qsizetype end = at < 0 ? bytes.size() : at;
        texts << decodeText(encoding, bytes.mid(from, end - from));
        if (at < 0)
            break;
        from = at + width;
    }
    // Drops trailing empty strings left by a final terminator or zero padding, so "A\0\0" gives
    // just "A".
    while (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    return texts;
}

namespace {

// The content of a frame: compression undone, group and length bytes passed; nothing for an
// encrypted frame.
std::optional<QByteArray> contentOf(int version, const Id3v2Tag::Frame &f)
{
    // Version 2.2 frames have no flags and come back unchanged. In 2.3 the optional 4-byte
    // decompressed size comes first, then the group byte. Both are stripped, and the size is put
    // back in front of the zlib data, the form qUncompress reads.
    QByteArray data = f.data;
    if (version == 3) {
        if (f.flags & kV3Encrypted)
            return std::nullopt;
        const QByteArray expected = (f.flags & kV3Compressed) ? data.left(4) : QByteArray();
        data.remove(0, expected.size() + ((f.flags & kV3Grouped) ? 1 : 0));
        if (f.flags & kV3Compressed)
            data = qUncompress(expected + data);
    } else if (version == 4) {
        if (f.flags & kV4Encrypted)
            return std::nullopt;
        if (f.flags & kV4Grouped)
            data.remove(0, 1);
        QByteArray expected;
        if (f.flags & kV4LengthIndicator) {
            // The 2.4 length indicator follows any group byte and is syncsafe. It is rewritten as
            // the big-endian 4-byte length that qUncompress expects.
            expected = bigEndianBytes(syncsafe(data, 0), 4);
            data.remove(0, 4);
        }
        if (f.flags & kV4Compressed)
            data = qUncompress(expected + data);
    }
    return data;
}

} // namespace

Mp3TagSet Id3v2Tag::values() const
{
    // The first content byte is the text encoding. An encrypted or empty frame gives no texts.
    const auto texts = [this](const char *id) {
        const Frame *f = find(id);
        if (!f)
            return QStringList();
        const auto data = contentOf(version, *f);
        if (!data || data->isEmpty())
            return QStringList();
        return decodeTexts(data->at(0), data->mid(1));
    };
    const auto first = [&](const char *id) {
        const QStringList t = texts(id);
        return t.isEmpty() ? QString() : t.first().trimmed();
    };
    Mp3TagSet tags;
    tags.title = first("TIT2");
    tags.artist = first("TPE1");
    tags.album = first("TALB");
    // Each version prefers its own year frame and falls back on the other. A TDRC of "2004-05-06"
    // gives "2004".
    const QString year = version == 4 ? first("TDRC") : first("TYER");
    tags.year = (year.isEmpty() ? (version == 4 ? first("TYER") : first("TDRC")) : year).left(4);
    // "3/12" gives "3".
    tags.track = first("TRCK").section(QLatin1Char('/'), 0, 0).trimmed();
    // The first TCON value that genreOf resolves wins. When none resolves, genre ends at -1; when
    // there are no TCON texts at all, genre keeps Mp3TagSet's default.
    for (const QString &value : texts("TCON")) {
        tags.genre = genreOf(value);
        if (tags.genre >= 0)
            break;
    }
    QString fallback;
    bool found = false;
    // A comment's content is the encoding byte, a 3-byte language, a terminated description and
    // the text. Frames shorter than 4 bytes, and encrypted ones, are passed over.
    for (const Frame &f : frames) {
        if (f.id != idOf("COMM"))
            continue;
        const auto data = contentOf(version, f);
        if (!data || data->size() < 4)
            continue;
        const char encoding = data->at(0);
        const QByteArray rest = data->mid(4);
        const auto [at, width] = terminator(encoding, rest);
        const QString description = decodeText(encoding, at < 0 ? rest : rest.left(at));
        const QStringList text = at < 0 ? QStringList() : decodeTexts(encoding, rest.mid(at + width));
        const QString value = text.isEmpty() ? QString() : text.first().trimmed();
        if (description.isEmpty()) {
            tags.comment = value;
            found = true;
            break;
        }
        // The test is on the fallback being empty. So a later comment with a note-free description
        // replaces an earlier fallback whose text was empty.
        if (fallback.isEmpty() && !description.startsWith(QLatin1String("iTun")))
            fallback = value;
    }
    if (!found)
        tags.comment = fallback;
    return tags;
}

void Id3v2Tag::setValues(const Mp3TagSet &tags, Change change)
{
    // Handles one frame name. Under Merge, empty text changes nothing. Otherwise the first frame
    // of that name gets the new text with its flags cleared, every later one is removed, and a
    // missing frame is appended; under Replace, empty text removes them all.
    const auto put = [this, change](const char *name, const QString &text) {
        const QByteArray id = idOf(name);
        if (text.isEmpty() && change == Change::Merge)
            return;
        const QByteArray data = encodedText(version, text);
        bool placed = false;
        for (qsizetype i = 0; i < frames.size();) {
            if (frames[i].id != id) {
                ++i;
            } else if (!placed && !text.isEmpty()) {
                frames[i].data = data;
                frames[i].flags = 0;
                placed = true;
                ++i;
            } else {
                frames.removeAt(i);
            }
        }
        if (!placed && !text.isEmpty())
            frames << Frame{id, 0, data};
    };
    put("TIT2", tags.title);
    put("TPE1", tags.artist);
    put("TALB", tags.album);
    // Writes only the version's own year frame, with the first four characters.
    put(version == 4 ? "TDRC" : "TYER", tags.year.left(4));
    // Under Replace with no year, the other version's year frame goes too, so values() cannot fall
    // back on it.
    if (change == Change::Replace && tags.year.isEmpty())
        put(version == 4 ? "TYER" : "TDRC", QString());
    put("TRCK", tags.track);
    const bool knownGenre = tags.genre >= 0 && tags.genre < GenreTable::Count;
    // A genre outside the table gives empty text: TCON is removed under Replace and left alone
    // under Merge. Version 2.4 writes the plain number; older versions write the "(17)" form.
    put("TCON", !knownGenre      ? QString()
                : version == 4   ? QString::number(tags.genre)
                                 : QStringLiteral("(%1)").arg(tags.genre));

    // The comment: the one without a description (else the first that is not a player's note)
    // is replaced; other comments stay.
    if (tags.comment.isEmpty() && change == Change::Merge)
        return;
    const QByteArray commId = idOf("COMM");
    qsizetype chosen = -1;
    // Makes the same choice as values(): it stops at the first comment without a description, and
    // otherwise keeps the first whose description does not start with "iTun".
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (frames[i].id != commId)
            continue;
        const auto data = contentOf(version, frames[i]);
        if (!data || data->size() < 4)
            continue;
        const QByteArray rest = data->mid(4);
        const auto [at, width] = terminator(data->at(0), rest);
        const QString description = decodeText(data->at(0), at < 0 ? rest : rest.left(at));
        if (description.isEmpty()) {
            chosen = i;
            break;
        }
        if (chosen < 0 && !description.startsWith(QLatin1String("iTun")))
            chosen = i;
    }
    // Is reached only under Replace, since Merge with an empty comment returned above. Only the
    // chosen comment is removed.
    if (tags.comment.isEmpty()) {
        if (chosen >= 0)
            frames.removeAt(chosen);
        return;
    }
    // A replaced comment keeps its language; a new one gets "eng".
    QByteArray language("eng");
    if (chosen >= 0) {
        const auto data = contentOf(version, frames[chosen]);
        if (data && data->size() >= 4)
            language = data->mid(1, 3);
    }
    const QByteArray text = encodedText(version, tags.comment);
    // The encoding byte and the language come first. text.mid(1) below is the encoded text without
    // its encoding byte, which in UTF-16 still carries its own byte order mark.
    QByteArray data = text.left(1) + language;
    // An empty description, then the text; UTF-16 strings each carry their byte order mark.
    if (text.at(0) == '\1')
        data += QByteArray("\xFF\xFE\0\0", 4);
    else
        data += '\0';
    data += text.mid(1);
    if (chosen >= 0) {
        frames[chosen].data = data;
        frames[chosen].flags = 0;
    } else {
        frames << Frame{commId, 0, data};
    }
}

void Id3v2Tag::dropAudioBoundFrames()
{
    // Version 2.2 frames carry no flags, so there only the listed ids decide what is dropped.
    const quint16 dropFlag = version == 4 ? kV4DropOnAudioChange : version == 3 ? kV3DropOnAudioChange : 0;
    QList<QByteArray> bound;
    for (const char *id : {"TLEN", "MLLT", "ETCO", "SYTC", "POSS", "TSIZ", "SEEK", "ASPI"})
        bound << idOf(id);
    // In 2.3 and 2.4, a frame with the drop flag goes whatever its id.
    frames.removeIf([&](const Frame &f) { return (f.flags & dropFlag) || bound.contains(f.id); });
}
