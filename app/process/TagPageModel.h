// TagPageModel: what one tag page ("MP2、MP3 標籤", "RealMedia 標籤", "WMV、WMA、ASF 標籤") knows
// besides the tag values themselves: its family, the file and its size line, which files belong
// to it, and the texts of reading tags that depend only on these. QtCore only; the page shows it.
#pragma once

#include "process/TagSets.h"

#include <QString>
#include <QStringList>

class TagPageModel
{
public:
    explicit TagPageModel(TagFamily family) : m_family(family) {}

    TagFamily family() const { return m_family; }
    void setPath(const QString &path);
    QString path() const { return m_path; }
    bool fileExists() const { return m_exists; }
    // "指定檔案的大小：… KB = … MB" or "指定檔案的大小：未確認".
    QString sizeLabel() const;

    // The page's caption on its strip.
    static QString caption(TagFamily family);
    // The file is of the family's types (by its extension).
    static bool isOfFamily(TagFamily family, const QString &path);
    // The open and save dialogs' filter of the family's files.
    static QString fileFilter(TagFamily family);
    // The type name used in messages: the extension in capitals ("MP3", "WMA").
    static QString typeName(const QString &path);
    // The message of "讀取標籤" on a file without tags.
    static QString noTagsText(TagFamily family, const QString &path);

    // The RealMedia tool's reading output: each line that begins with "Title: ", "Author: ",
    // "Copyright: ", "Description: ", "Comment: " or "Content Rating: " gives the rest of the
    // line to that value (a rating n selects entry n - 1). False, with `tags` untouched, when no
    // line does; otherwise the values the output lacks are empty.
    static bool parseRmInfo(const QString &output, RmTagSet &tags);

    // "Field: value" lines of a family's values, the empty ones left out, fields named as the
    // RealMedia tool prints them (MP3: Title, Artist, Album, Year, Comment, Genre, Track).
    static QStringList describe(const Mp3TagSet &tags);
    static QStringList describe(const RmTagSet &tags);
    static QStringList describe(const WmvTagSet &tags);

private:
    TagFamily m_family;
    QString m_path;
    qint64 m_bytes = 0;
    bool m_exists = false;
};
