// Path styles: which characters separate folders when the name-part rules split a path.
#pragma once

#include <QChar>

// Windows paths separate with "\" and end a drive with ":"; POSIX paths separate with "/".
// The program runs with the native style; the Windows style serves files written elsewhere.
enum class PathStyle { Windows, Posix };

inline constexpr PathStyle NativePathStyle = PathStyle::Posix;

// True when c ends a folder or drive in the given style.
inline bool isPathSeparator(QChar c, PathStyle style)
{
    if (style == PathStyle::Windows)
        return c == QLatin1Char('\\') || c == QLatin1Char(':');
    return c == QLatin1Char('/');
}

// The character appended to name a folder in the given style.
inline QChar folderSeparator(PathStyle style)
{
    return style == PathStyle::Windows ? QLatin1Char('\\') : QLatin1Char('/');
}
