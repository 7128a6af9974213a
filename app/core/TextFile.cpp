// TextFile: UTF-8 with a CP950 fallback for reading, UTF-8 with CR LF for writing.
#include "core/TextFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// ICU knows the Windows code page as "windows-950"; plain Big5 is the fallback name.
const char *legacyCodecName()
{
    // Being a static local, the codec check runs once, on the first call, and the chosen name
    // serves every later encode and decode.
    static const char *name = QStringDecoder("windows-950").isValid() ? "windows-950" : "Big5";
    return name;
}

} // namespace

QString TextFile::decode(const QByteArray &bytes)
{
    // The stateless decoder reads the whole buffer at once, and hasError reports any byte sequence
    // that is not valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        // A leading byte-order mark is dropped only on the UTF-8 path.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    // One invalid byte anywhere sends the whole file through the legacy decoder.
    QStringDecoder legacy(legacyCodecName());
    return legacy.decode(bytes);
}

QByteArray TextFile::encodeLegacy(const QString &text)
{
    QStringEncoder legacy(legacyCodecName());
    return legacy.encode(text);
}

int TextFile::legacyByteWidth(const QString &text)
{
    // This is the byte length of the text in the legacy encoding, so each ASCII character counts
    // 1.
    return int(encodeLegacy(text).size());
}

// CR, LF and CR LF each end a line, and a final terminator adds no empty line. For example,
// "a\r\n\r\nb" gives "a", "", "b", and empty text gives an empty list.
QStringList TextFile::splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

bool TextFile::readLines(const QString &path, QStringList &lines)
{
    // The list is cleared first, so a failed open still leaves it empty.
    lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    lines = splitLines(decode(file.readAll()));
    return true;
}

bool TextFile::writeLines(const QString &path, const QStringList &lines)
{
    if (path.isEmpty())
        return false;
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        // Every line, the last included, is followed by CR LF.
        bytes += "\r\n";
    }
    QSaveFile file(path);
    // When no temporary file can be made beside the target, QSaveFile writes into the target
    // directly.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Returning without commit lets QSaveFile discard its temporary file, so the old file is kept.
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}
