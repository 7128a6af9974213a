// TimeText: the time texts of the whole program (formatSeconds, parseSeconds).
#pragma once

#include <QString>

// Layouts of formatSeconds: 0 plain seconds (75.50), 1 compact (01:15.50, seconds unpadded),
// 2 minutes (01:15.50), 3 hours (00:01:15.50), 4 total minutes (62:05.25).
class TimeText
{
public:
    // Adds 0.004 and truncates to hundredths, in 32-bit float arithmetic; seconds receives the
    // truncated value. parts (when given) receives how many ":"-separated parts the text has.
    static QString formatSeconds(float &seconds, int layout, int decimals, int *parts = nullptr);
    // formatSeconds for a value the caller does not keep.
    static QString format(float seconds, int layout, int decimals);
    // Sums the ":"-separated parts with weights 1, 60, 3600 … from the last one. A text without
    // ":" is 0. ok (when given) is false when a part is not a decimal number; the result is 0.
    static double parseSeconds(const QString &text, bool *ok = nullptr);
};
