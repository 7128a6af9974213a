// TagCodePage: reading and writing tag texts in UTF-8 or a legacy code page.
#include "process/TagCodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// The converter names; the Windows variants (with their extra characters) where the library
// knows them.
const char *codecName(TagCodePage page)
{
    const auto either = [](const char *windows, const char *plain) {
        return QStringDecoder(windows).isValid() ? windows : plain;
    };
    switch (page) {
    case TagCodePage::Big5: {
        static const char *name = either("windows-950", "Big5");
        return name;
    }
    case TagCodePage::Gbk: {
        static const char *name = either("windows-936", "GBK");
        return name;
    }
    case TagCodePage::ShiftJis: {
        static const char *name = either("windows-932", "Shift_JIS");
        return name;
    }
    case TagCodePage::Auto:
    case TagCodePage::Windows1252: break;
    }
    return "windows-1252";
}

std::optional<QString> utf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString decodeWith(const char *name, const QByteArray &bytes)
{
    QStringDecoder decoder(name);
    return decoder.decode(bytes);
}

// The piece in the codec, or nothing when the codec cannot hold it.
std::optional<QByteArray> encodeWith(const char *name, const QString &piece)
{
    QStringEncoder encoder(name);
    const QByteArray bytes = encoder.encode(piece);
    if (encoder.hasError() || decodeWith(name, bytes) != piece)
        return std::nullopt;
    return bytes;
}

// The text cut into characters (a surrogate pair stays whole).
QStringList characters(const QString &text)
{
    QStringList pieces;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        pieces << text.mid(i, len);
        i += len;
    }
    return pieces;
}

// The whole characters of the text that fit width bytes in the codec (UTF-8 when name is
// null); nothing when a character cannot be held.
std::optional<QByteArray> fitted(const QString &text, const char *name, int width)
{
    QByteArray bytes;
    for (const QString &piece : characters(text)) {
        std::optional<QByteArray> one;
        if (name)
            one = encodeWith(name, piece);
        else
            one = piece.toUtf8();
        if (!one)
            return std::nullopt;
        if (width >= 0 && bytes.size() + one->size() > width)
            break;
        bytes += *one;
    }
    return bytes;
}

} // namespace

namespace tagtext {

const QList<TagCodePage> &codePages()
{
    static const QList<TagCodePage> pages{TagCodePage::Auto, TagCodePage::Big5, TagCodePage::Windows1252,
                                          TagCodePage::Gbk, TagCodePage::ShiftJis};
    return pages;
}

QString caption(TagCodePage page)
{
    return page == TagCodePage::Auto ? QStringLiteral("自動") : key(page);
}

QString key(TagCodePage page)
{
    switch (page) {
    case TagCodePage::Auto: return QStringLiteral("Auto");
    case TagCodePage::Big5: return QStringLiteral("Big5");
    case TagCodePage::Windows1252: return QStringLiteral("Windows-1252");
    case TagCodePage::Gbk: return QStringLiteral("GBK");
    case TagCodePage::ShiftJis: break;
    }
    return QStringLiteral("Shift_JIS");
}

std::optional<TagCodePage> fromKey(const QString &text)
{
    for (TagCodePage page : codePages()) {
        if (key(page).compare(text.trimmed(), Qt::CaseInsensitive) == 0)
            return page;
    }
    return std::nullopt;
}

bool isBig5(const QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 b = quint8(bytes.at(i));
        if (b < 0x80)
            continue;
        if (b == 0x80 || b == 0xFF || i + 1 >= bytes.size())
            return false;
        const quint8 t = quint8(bytes.at(++i));
        if (!((t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE)))
            return false;
    }
    return !decodeWith(codecName(TagCodePage::Big5), bytes).contains(QChar(QChar::ReplacementCharacter));
}

QString decode(const QByteArray &bytes, TagCodePage page)
{
    if (const auto text = utf8(bytes))
        return *text;
    if (page == TagCodePage::Auto)
        page = isBig5(bytes) ? TagCodePage::Big5 : TagCodePage::Windows1252;
    return decodeWith(codecName(page), bytes);
}

QByteArray encode(const QString &text, TagCodePage page, int width)
{
    if (page != TagCodePage::Auto) {
        if (const auto bytes = fitted(text, codecName(page), width))
            return *bytes;
    } else if (const auto bytes = fitted(text, codecName(TagCodePage::Windows1252), width)) {
        // Latin text whose bytes happen to form Big5 (or UTF-8) would read back as other text.
        if (decode(*bytes, TagCodePage::Auto) == decodeWith(codecName(TagCodePage::Windows1252), *bytes))
            return *bytes;
    }
    return *fitted(text, nullptr, width);
}

} // namespace tagtext
