// SizeLine: the size line under a page's file box: "<prefix>" + KB + " KB = " + MB ("0.000") +
// " MB", or "<prefix>未確認" when the file is not there.
#pragma once

#include <QString>

inline QString kbMbSizeLine(const QString &prefix, qint64 bytes, bool exists)
{
    if (!exists)
        return prefix + QStringLiteral("未確認");
    return prefix + QString::number(bytes / 1024) + QStringLiteral(" KB = ")
        + QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 3) + QStringLiteral(" MB");
}
