// FileSplitModel: chunk sizes and byte ranges of the six modes, and the page's texts.
#include "process/FileSplitModel.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {

// Reads a box's text as a finite number from 0 to 1e18, ignoring surrounding spaces; empty,
// unparsable, negative or larger text gives no value, and plan() then leaves the plan invalid.
std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || value > 1e18)
        return std::nullopt;
    return value;
}

// ⌈a / b⌉ of whole numbers.
qint64 ceilDiv(qint64 a, qint64 b)
{
    // Precondition: b > 0, which plan() guarantees before calling; for example 10 bytes in chunks
    // of 4 gives 2 + 1 = 3 chunks.
    return a / b + (a % b ? 1 : 0);
}

QString threeDigits(qint64 n)
{
    // Pads with leading zeros to at least three digits, so 7 becomes "007"; numbers of four or
    // more digits are not cut.
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

QString kbText(double kb)
{
    // Two decimals, then trailing zeros and a bare point are dropped: 1.50 gives "1.5" and 3.00
    // gives "3".
    return QString::number(kb, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

} // namespace

void FileSplitModel::setPath(const QString &path)
{
    m_path = path;
    // Existence and size come from the trimmed path while path() returns the text as given; a
    // missing path or a folder gives 0 bytes.
    const QFileInfo info(path.trimmed());
    m_exists = info.isFile();
    m_bytes = m_exists ? info.size() : 0;
}

FileSplitModel::Plan FileSplitModel::plan() const
{
    Plan p;
    // Set before the empty-file check so the notes still know whether the range or the equal panel
    // applies.
    p.range = m_mode >= RangeBytes;
    const qint64 z = m_bytes;
    if (z <= 0)
        return p;
    if (!p.range) {
        const std::optional<double> typed = number(equal[size_t(m_mode)]);
        if (!typed)
            return p;
        switch (m_mode) {
        case EqualCount: {
            // The count must be a whole number of at least 1, so "2.5" or "0" leaves the plan
            // invalid.
            if (*typed != std::floor(*typed) || *typed < 1)
                return p;
            const qint64 n = qint64(*typed);
            // The count is capped at one million to fit an int, but validity uses the uncapped n;
            // for 10 bytes in 3 parts the chunk is 4 and the last part holds 2.
            p.count = int(std::min<qint64>(n, 1000000));
            p.chunk = ceilDiv(z, n);
            p.valid = n >= MinParts && n <= MaxParts;
            return p;
        }
        case EqualBytes:
            p.chunk = qint64(std::llround(*typed));
            break;
        default:   // EqualKb: the KB are a whole number first
            // The KB are rounded before multiplying, so "1.4" gives 1024 bytes, not 1434.
            p.chunk = qint64(std::llround(*typed)) * 1024;
            break;
        }
        // A chunk below 1 (from "0" or "0.4") would make ceilDiv divide by zero.
        if (p.chunk < 1)
            return p;
        p.count = int(std::min<qint64>(ceilDiv(z, p.chunk), 1000000));
        p.valid = p.count >= MinParts && p.count <= MaxParts;
        return p;
    }
    const int box = m_mode - RangeBytes;
    const std::optional<double> a = number(from[size_t(box)]), b = number(to[size_t(box)]);
    if (!a || !b)
        return p;
    // For a 2000-byte file, 10 % to 50 % scales by 20 and gives bytes 200 to 1000.
    const double scale = m_mode == RangeKb ? 1024.0 : m_mode == RangePercent ? double(z) / 100.0 : 1.0;
    p.begin = qint64(std::llround(*a * scale));
    p.end = qint64(std::llround(*b * scale));
    // The end may equal the file size but must lie past the begin, so an empty range is invalid.
    p.valid = p.begin >= 0 && p.begin <= z && p.end >= 0 && p.end <= z && p.end > p.begin;
    return p;
}

QString FileSplitModel::sizeLabel() const
{
    return QStringLiteral("指定檔案的大小：") + QString::number(m_bytes) + QStringLiteral(" Byte = ")
        + kbText(double(m_bytes) / 1024.0) + QStringLiteral(" KB");
}

QStringList FileSplitModel::equalNote() const
{
    const Plan p = plan();
    const QString count = (!p.range && p.valid) ? threeDigits(p.count) : QStringLiteral(" ？");
    return {QStringLiteral("最小切割數 ") + threeDigits(MinParts), QStringLiteral("最大切割數 ") + threeDigits(MaxParts),
            QStringLiteral("目前切割數 ") + count};
}

QStringList FileSplitModel::rangeNote() const
{
    const Plan p = plan();
    if (!p.range || !p.valid)
        return {QStringLiteral("目前指定區段有"), QStringLiteral("？ KB"), QStringLiteral("佔全部 ？ %")};
    const qint64 length = p.end - p.begin;
    return {QStringLiteral("目前指定區段有"), kbText(double(length) / 1024.0) + QStringLiteral(" KB"),
            QStringLiteral("佔全部 ") + QString::number(100.0 * double(length) / double(m_bytes), 'f', 2)
                + QStringLiteral(" %")};
}
