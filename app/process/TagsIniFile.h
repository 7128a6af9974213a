// TagsIniFile: Tags.ini, the stored default tag values of the three tag families.
#pragma once

#include "process/TagSets.h"

#include <QString>
#include <QStringList>

// 17 key=value lines in a fixed order ("MP3.Title=" … "Wmv.Rating="); keys are read in any case.
class TagsIniFile
{
public:
    // Makes the family's current values its stored defaults, then writes every stored default.
    static bool write(const QString &path, TagSets &tags, TagFamily family);
    static QStringList lines(const TagSets &tags);
    // Reads every known key into the stored defaults; unknown lines and out-of-range indexes
    // are skipped. False when the file cannot be read.
    static bool read(const QString &path, TagSets &tags);
    static void applyLines(const QStringList &lines, TagSets &tags);
};
