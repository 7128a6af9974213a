// TagCodePage: the code page of tag texts that carry no encoding of their own (ID3v1 records).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Reading: bytes that are valid UTF-8 are UTF-8; other bytes are read in the chosen code page.
// Auto reads a byte run as Big5 only when it is well-formed Big5 that decodes without a
// replacement character, and as Windows-1252 otherwise.
enum class TagCodePage { Auto, Big5, Windows1252, Gbk, ShiftJis };

namespace tagtext {

// Every choice, in the order the tag page lists them.
const QList<TagCodePage> &codePages();
// The choice as the tag page shows it ("自動", "Big5", "Windows-1252", "GBK", "Shift_JIS").
QString caption(TagCodePage page);
// The choice as Trimvale.ini keeps it ("Auto", "Big5", "Windows-1252", "GBK", "Shift_JIS").
QString key(TagCodePage page);
// The choice a kept value names (letter case ignored); nothing for an unknown value.
std::optional<TagCodePage> fromKey(const QString &key);

// The bytes are well-formed Big5 (each lead byte 0x81-0xFE followed by a trail byte 0x40-0x7E
// or 0xA1-0xFE) and decode without a replacement character.
bool isBig5(const QByteArray &bytes);
QString decode(const QByteArray &bytes, TagCodePage page);
// The text in the code page, cut to whole characters that fit `width` bytes (no limit when
// width < 0). Text the code page cannot hold is written as UTF-8, which reading takes first, so
// it comes back whole. Auto writes Windows-1252 when that reads back as the same text under
// Auto, else UTF-8.
QByteArray encode(const QString &text, TagCodePage page, int width = -1);

} // namespace tagtext
