// NumberText: the number readings and writings of the program's text files.
#pragma once

#include <QString>

#include <optional>

class NumberText
{
public:
    // The leading decimal number of the text (sign, digits, an optional "." fraction); blanks
    // before it are skipped. A text that does not start with a number reads as 0.
    static double leadingNumber(const QString &text);
    // leadingNumber rounded to the nearest whole number, halves to even; a number beyond the
    // int range gives the nearer end of it.
    static int leadingInt(const QString &text);
    // The words True and False in any case, or a whole text that is a number (0 false, else
    // true); anything else has no value.
    static std::optional<bool> parseBool(const QString &text);
    // "True" or "False".
    static QString boolText(bool value);
};
