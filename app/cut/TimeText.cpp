// TimeText: the five time layouts and their reading.
#include "cut/TimeText.h"

#include <QStringList>

#include <cmath>

namespace {

// Seconds in the seconds pattern: "0" or "00" before the point, rounded half away from zero
// to the given decimals, as the program's number formatting does.
QString patternText(double value, int minDigits, int decimals)
{
    // Rounding happens at the given scale before formatting, so 1.25 at one decimal gives 1.3;
    // padding then fills the whole part, so minDigits 2 turns 5.5 into 05.5.
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    QString text = QString::number(rounded, 'f', decimals);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype whole = point < 0 ? text.size() : point;
    if (whole < minDigits)
        text.prepend(QString(minDigits - whole, QLatin1Char('0')));
    return text;
}

// Zero-pads to two digits: 7 gives 07, while 100 or more keeps every digit.
QString twoDigits(long long value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString TimeText::formatSeconds(float &seconds, int layout, int decimals, int *parts)
{
    // Example: 75.499 plus 0.004 is 75.503, truncated to 75.50, and that value is also written
    // back into the caller's seconds.
    float x = float(double(seconds) + 0.004);
    x = std::floor(x * 100.0f) / 100.0f;
    seconds = x;

    // Layouts 2 to 4 pad the seconds field to two digits; layouts 0 and 1 do not.
    const int minDigits = (layout >= 2 && layout <= 4) ? 2 : 1;
    const int dec = decimals < 0 ? 0 : decimals;
    const double xd = double(x);

    long long h = (long long)std::floor(xd / 3600.0);
    long long m = (long long)std::floor((xd - 3600.0 * double(h)) / 60.0);
    // Layout 4 folds hours into the minutes, so 3725.25 gives 62 minutes and 5.25 seconds, shown
    // as 62:05.25.
    if (layout == 4) {
        m = (long long)std::floor(xd / 60.0);
        h = 0;
    }
    const double s = xd - 3600.0 * double(h) - 60.0 * double(m);

    QString text;
    if (minDigits == 2 && dec == 0)
        text = patternText(std::floor(s), 2, 0);  // 59.7 stays 59, never 60
    else
        text = patternText(s, minDigits, dec);
    int count = 1;
    // Minutes show in layouts 2 to 4 and otherwise only from one minute up; hours show in layout 3
    // and otherwise from one hour up, so layout 1 gives 5.50 for 5.5 but 01:15.50 for 75.5.
    if (layout >= 2 || m >= 1) {
        text = twoDigits(m) + QLatin1Char(':') + text;
        count = 2;
    }
    if (layout == 3 || h >= 1) {
        text = twoDigits(h) + QLatin1Char(':') + text;
        count = 3;
    }
    // Layout 0 drops the text built above and prints the whole value as seconds, counted as one
    // part.
    if (layout == 0) {
        text = patternText(xd, minDigits, dec);
        count = 1;
    }
    if (parts)
        *parts = count;
    return text;
}

QString TimeText::format(float seconds, int layout, int decimals)
{
    return formatSeconds(seconds, layout, decimals);
}

double TimeText::parseSeconds(const QString &text, bool *ok)
{
    if (ok)
        *ok = true;
    if (!text.contains(QLatin1Char(':')))
        return 0.0;
    const QStringList pieces = text.split(QLatin1Char(':'));
    double total = 0.0;
    double weight = 1.0;
    // Parts are weighted from the right: 1:15.5 gives 15.5 + 60 = 75.5 and 1:02:03 gives 3723; an
    // empty part, as in :30, sets ok to false and gives 0.
    for (qsizetype i = pieces.size() - 1; i >= 0; --i) {
        bool partOk = false;
        const double value = pieces.at(i).trimmed().toDouble(&partOk);
        if (!partOk) {
            if (ok)
                *ok = false;
            return 0.0;
        }
        total += value * weight;
        weight *= 60.0;
    }
    return total;
}
