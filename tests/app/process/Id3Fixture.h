// Builds ID3v2 tags and ID3v1 records byte by byte for the tests, independently of the writer
// under test, and makes small MP3 files with ffmpeg.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace id3fixture {

inline QByteArray bigEndian(quint32 v, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        b[i] = char(v & 0xFF);
    return b;
}

inline QByteArray syncsafe(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 3; i >= 0; --i, v >>= 7)
        b[i] = char(v & 0x7F);
    return b;
}

// A frame of version 2.2 (3-letter id), 2.3 or 2.4.
inline QByteArray frame(int version, const QByteArray &id, const QByteArray &data, quint16 flags = 0)
{
    if (version == 2)
        return id + bigEndian(quint32(data.size()), 3) + data;
    return id + (version == 4 ? syncsafe(quint32(data.size())) : bigEndian(quint32(data.size()), 4))
        + bigEndian(flags, 2) + data;
}

// A tag holding `body` (frames, any extended header, padding), with the header flags given.
inline QByteArray tag(int version, const QByteArray &body, quint8 flags = 0)
{
    return QByteArray("ID3") + char(version) + '\0' + char(flags) + syncsafe(quint32(body.size())) + body;
}

// Every 0xFF followed by a byte of 0xE0 or more, or by 0x00, or ending the bytes, gets a 0x00
// after it.
inline QByteArray unsynchronise(const QByteArray &bytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (quint8(bytes[i]) == 0xFF
            && (i + 1 == bytes.size() || quint8(bytes[i + 1]) >= 0xE0 || bytes[i + 1] == '\0'))
            out += '\0';
    }
    return out;
}

// Text frame data in each of the four encodings.
inline QByteArray latin1(const QString &s) { return QByteArray(1, '\0') + s.toLatin1(); }
inline QByteArray utf8(const QString &s) { return QByteArray(1, '\3') + s.toUtf8(); }
inline QByteArray utf16(const QString &s, bool bigEndianBom = false)
{
    QByteArray b(1, '\1');
    b += bigEndianBom ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (QChar c : s) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        b += bigEndianBom ? hi : lo;
        b += bigEndianBom ? lo : hi;
    }
    return b;
}
inline QByteArray utf16be(const QString &s)
{
    QByteArray b(1, '\2');
    for (QChar c : s) {
        b += char(c.unicode() >> 8);
        b += char(c.unicode() & 0xFF);
    }
    return b;
}

// COMM data: Latin-1 with a description.
inline QByteArray comment(const QByteArray &description, const QByteArray &text, const QByteArray &lang = "eng")
{
    return QByteArray(1, '\0') + lang + description + '\0' + text;
}

// An ID3v1 record of raw field bytes (padded with zero bytes); track 0 means none.
inline QByteArray v1Record(const QByteArray &title, const QByteArray &artist, const QByteArray &album,
                           const QByteArray &year, const QByteArray &comment, int genre, int track = 0)
{
    const auto pad = [](const QByteArray &b, int n) { return b.left(n).leftJustified(n, '\0'); };
    QByteArray r = "TAG" + pad(title, 30) + pad(artist, 30) + pad(album, 30) + pad(year, 4);
    if (track > 0)
        r += pad(comment, 28) + '\0' + char(track);
    else
        r += pad(comment, 30);
    return r + char(genre);
}

inline bool run(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return false;
    if (out)
        *out = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitCode() == 0;
}

// A tagless CBR MP3 of a tone, `seconds` long (with its Info header frame).
inline bool makeMp3(const QString &path, int seconds = 3, const QString &codec = QStringLiteral("libmp3lame"))
{
    return run(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), QStringLiteral("-c:a"), codec,
                QStringLiteral("-b:a"), QStringLiteral("64k"), QStringLiteral("-id3v2_version"), QStringLiteral("0"),
                QStringLiteral("-write_id3v1"), QStringLiteral("0"), path});
}

// A 16 x 16 PNG picture.
inline bool makeCover(const QString &path)
{
    return run(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("color=red:s=16x16"),
                QStringLiteral("-frames:v"), QStringLiteral("1"), path});
}

// `audio` with an ID3v2 tag of `version` (3 or 4) written by ffmpeg: title, artist, album, the
// picture as the front cover, and an ID3v1 record when asked.
inline bool tagWithFfmpeg(const QString &audio, const QString &cover, const QString &out, int version,
                          const QString &title, const QString &artist, const QString &album, bool v1 = false)
{
    return run(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), audio,
                QStringLiteral("-i"), cover, QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map"),
                QStringLiteral("1"), QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-id3v2_version"),
                QString::number(version), QStringLiteral("-write_id3v1"), v1 ? QStringLiteral("1") : QStringLiteral("0"),
                QStringLiteral("-metadata"), QStringLiteral("title=") + title, QStringLiteral("-metadata"),
                QStringLiteral("artist=") + artist, QStringLiteral("-metadata"), QStringLiteral("album=") + album,
                QStringLiteral("-metadata:s:v"), QStringLiteral("comment=Cover (front)"), out});
}

// What "ffmpeg -v error" says decoding the whole file (empty: read to its end cleanly).
inline QString decoderComplaints(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                       QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardError() + p.readAllStandardOutput()).trimmed();
}

// ffprobe's "key=value" lines for the format's tags and the streams (codec_type, disposition).
inline QString probe(const QString &path)
{
    QByteArray out;
    run(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("format_tags:stream=codec_type:stream_disposition=attached_pic"), QStringLiteral("-of"),
         QStringLiteral("flat"), path},
        &out);
    return QString::fromUtf8(out);
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace id3fixture
