// MediaSplitModel: part plans of the six split modes and the page's texts.
#include "process/MediaSplitModel.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace {

// A box's number; nothing when the box is empty or not a number.
std::optional<double> number(const QString &text)
{
    // Leading and trailing spaces are allowed. Infinity and NaN count as no number.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// ⌈x⌉: x itself when it is whole (within the arithmetic's noise), else the next integer up.
long long ceilOf(double x)
{
    // 3.0000000001 gives 3 and 3.2 gives 4, so a division that should come out whole does not add
    // a part.
    const double nearest = std::round(x);
    if (std::fabs(x - nearest) < 1e-9)
        return (long long)nearest;
    return (long long)std::ceil(x);
}

QString threeDigits(long long n)
{
    // Pads to three digits with zeros: 5 gives "005".
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

QString plainNumber(double value)
{
    // Keeps two decimals, then removes trailing zeros and a bare point: 12.50 gives "12.5" and
    // 10.00 gives "10".
    return QString::number(value, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

} // namespace

double MediaSplitModel::normalise(double seconds)
{
    // 12.345 + 0.004 = 12.349; times 100 and floored that is 1234, so the result is 12.34.
    // Likewise 2.996 becomes 3. The arithmetic is done in float.
    float x = float(seconds + 0.004);
    x = std::floor(x * 100.0f) / 100.0f;
    return double(x);
}

void MediaSplitModel::setPath(const QString &path)
{
    m_path = path;
    // Every call forgets the measurement. The size is 0 unless the trimmed path names a file.
    m_seconds.reset();
    const QFileInfo info(path.trimmed());
    m_bytes = info.isFile() ? info.size() : 0;
}

bool MediaSplitModel::fileExists() const
{
    return QFileInfo(m_path.trimmed()).isFile();
}

MediaSplitModel::Plan MediaSplitModel::plan() const
{
    Plan p;
    // Without a positive length and size, no plan is made and count stays 0.
    p.stretch = m_mode >= RangeSeconds;
    const double t = totalSeconds(), s = sizeKb();
    if (t <= 0 || s <= 0)
        return p;
    // r converts KB to seconds for the KB modes, and back for a stretch's size.
    const double r = t / s;   // seconds per KB

    if (!p.stretch) {
        const std::optional<double> typed = number(equal[size_t(m_mode)]);
        if (!typed || *typed <= 0)
            return p;
        double length = 0;
        switch (m_mode) {
        case EqualCount:
            // Fractional counts are refused. Counts are capped at a million before the range
            // check, so the int conversion cannot overflow.
            if (*typed != std::floor(*typed))
                return p;
            p.count = int(std::min(*typed, 1e6));
            length = t / p.count;
            break;
        case EqualSeconds:
            length = normalise(*typed);
            if (length <= 0)
                return p;
            // For example, 95 s in parts of 30 s gives ceil(3.17) = 4 parts: 0-30, 30-60, 60-90
            // and 90-95. The last part is cut at the total.
            p.count = int(std::min<long long>(ceilOf(t / length), 1000000));
            break;
        default:   // EqualKb
            length = r * *typed;
            p.count = int(std::min<long long>(ceilOf(s / *typed), 1000000));
            break;
        }
        // An out-of-range count leaves valid false, but the count is kept.
        if (p.count < MinParts || p.count > MaxParts)
            return p;
        length = normalise(length);
        for (int i = 0; i < p.count; ++i) {
            const double start = normalise(length * i);
            const double end = normalise(std::min(length * i + length, t));
            p.parts << Part{start, end};
        }
        p.valid = true;
        return p;
    }

    // box 0-2 picks the from/to pair of the current stretch mode.
    const int box = m_mode - RangeSeconds;
    const std::optional<double> a = number(from[size_t(box)]), b = number(to[size_t(box)]);
    if (!a || !b)
        return p;
    double start = *a, end = *b;
    // For example, 200 s from 10 % to 25 % gives 20 to 50 s: a stretch of 30 s with share 0.15.
    if (m_mode == RangeKb) {
        start = r * *a;
        end = r * *b;
    } else if (m_mode == RangePercent) {
        start = t * *a / 100;
        end = t * *b / 100;
    }
    start = normalise(start);
    end = normalise(end);
    const double whole = normalise(t);
    // A stretch has a count of 1 even when its numbers are refused.
    p.count = 1;
    // Both ends must lie within the normalised total, and the stretch must have a positive length.
    if (start < 0 || start > whole || end < 0 || end > whole || end <= start)
        return p;
    p.parts << Part{start, end};
    p.stretchSeconds = normalise(end - start);
    p.stretchKb = p.stretchSeconds / r;
    p.share = p.stretchSeconds / t;
    p.valid = true;
    return p;
}

QString MediaSplitModel::lengthLabel() const
{
    if (!m_seconds)
        return QStringLiteral("多媒體屬性：未確認");
    return QStringLiteral("多媒體屬性：播放長度 ") + plainNumber(*m_seconds) + QStringLiteral(" 秒 = 大小 ")
        + plainNumber(sizeKb()) + QStringLiteral(" KB");
}

QStringList MediaSplitModel::equalNote() const
{
    const Plan p = plan();
    // The count is shown only for a valid equal-parts plan.
    const QString count = (p.stretch || !p.valid) ? QStringLiteral("？") : threeDigits(p.count);
    return {QStringLiteral("最小切割數 ") + threeDigits(MinParts), QStringLiteral("最大切割數 ") + threeDigits(MaxParts),
            QStringLiteral("目前切割數 ") + count};
}

QStringList MediaSplitModel::stretchNote() const
{
    const Plan p = plan();
    if (!p.stretch || !p.valid)
        return {QStringLiteral("目前指定區段有"), QStringLiteral("？ 秒"), QStringLiteral("？ KB"),
                QStringLiteral("佔全部 ？ %")};
    return {QStringLiteral("目前指定區段有"), plainNumber(p.stretchSeconds) + QStringLiteral(" 秒"),
            plainNumber(p.stretchKb) + QStringLiteral(" KB"),
            QStringLiteral("佔全部 ") + QString::number(p.share * 100, 'f', 2) + QStringLiteral(" %")};
}

bool MediaSplitModel::acceptsKey(QChar key, bool decimalsAllowed)
{
    // Only ASCII digits are accepted; other Unicode digits are refused.
    if (key.isDigit() && key.unicode() < 128)
        return true;
    return decimalsAllowed && key == QLatin1Char('.');
}

bool MediaSplitModel::isBackspace(int key)
{
    return key == Qt::Key_Backspace;
}
