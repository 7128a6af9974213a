// NumberText: leading-number reading, boolean words, and their written forms.
#include "core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Only spaces and tabs are skipped. The scan then takes an optional sign, digits, and an optional
// "." with more digits. For example, "  -12.5abc" reads "-12.5" and gives -12.5, and ".5" gives
// 0.5. "1e5" stops at "e" and gives 1. A lone "-" or "." sets no digit and gives 0.
double NumberText::leadingNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    bool digits = false;
    // Only ASCII 0-9 are taken, even though isDigit also accepts digits of other scripts, so the
    // cut-out span holds only characters a plain decimal reading knows.
    while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        ++i;
        digits = true;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && text.at(i).isDigit() && text.at(i).unicode() < 128) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0.0;
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    // If the conversion still reports failure, the result is 0 rather than a partial value.
    return ok ? value : 0.0;
}

int NumberText::leadingInt(const QString &text)
{
    // Converting a double beyond the int range is undefined: such numbers stop at its ends.
    const double rounded = std::nearbyint(leadingNumber(text));
    return int(std::clamp(rounded, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

std::optional<bool> NumberText::parseBool(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value != 0.0;
}

QString NumberText::boolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}
