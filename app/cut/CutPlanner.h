// CutPlanner: the per-segment cut commands and the join command of the nine tool families.
#pragma once

#include "core/MediaCatalogue.h"
#include "cut/ToolCommand.h"

#include <QString>
#include <QStringList>

// Pure command building: no files are touched. Display texts follow the program's command-line
// forms (user files and targets in double quotes, tool paths and temporary names bare); the
// argument vectors carry the same words without any quoting.
class CutPlanner
{
public:
    // Paths of the carried tools (ToolStore) as the commands name them.
    struct ToolPaths
    {
        QString first, second, rm, oggCutter, oggJoiner;
    };

    // Everything about the job that the commands depend on.
    struct Job
    {
        ToolFamily family = ToolFamily::None;
        QString file;          // full path of the source
        QString ext;           // its extension, lower case
        QString shortPath;     // the source's short path (MIDI)
        float totalSeconds = 0;
        ToolPaths tools;
        QStringList rmTags;    // RealMedia tag arguments (TagSets::rmTagsArguments)
        QString rmTagsText;    // the same as command-line text (TagSets::getRmTagsPara)
        // What the Ogg Media cutter reads: a link to the source inside the target folder, so
        // that the part it writes beside its input lands there; empty means the source.
        QString cutterInput;
        QString oggInput() const { return cutterInput.isEmpty() ? file : cutterInput; }
    };

    // One segment's times as rsFormat gives them for the family's layout and adjustments.
    struct Times
    {
        QString startText, endText;
        float startSec = 0, endSec = 0;
    };

    // rsFormat layout and adjustments of a family: 3 RealMedia and Ogg Media, 4 MP3 and Ogg
    // Vorbis, 2 Windows Media and MPEG, 0 otherwise. No family is widened: every tool gets the
    // marked times and itself keeps what it needs (the key frame at or before the start).
    static int layout(ToolFamily family);
    static float startAdjustment(ToolFamily family, const QString &ext);
    static float endAdjustment(ToolFamily family, const QString &ext);

    // "mp3" for an mp2 source, the extension itself otherwise.
    static QString partExtension(const QString &ext);
    // The link through which the Ogg Media cutter reads the source (a temporary name).
    static QString oggCutterLink() { return QStringLiteral("~tmpSrc.ogm"); }
    // "~tmpS001.mp3" for i = 0.
    static QString partName(int i, const QString &partExt);
    // "split_001.mp2" for i = 0.
    static QString resultName(int i, const QString &ext);
    // The file the Ogg Media cutter leaves for its first kept stretch, beside its input: the
    // input's base name followed by " - Part 1.ogm".
    static QString oggCutterOutput(const QString &file);

    // Cut command of segment i into part i. Empty program for a family without tools.
    static ToolCommand cutCommand(const Job &job, int i, const Times &times);
    // The text a segment adds to the join list.
    static QString joinItem(ToolFamily family, const QString &part, int i);
    // The join command of a trim of two or more parts, from the collected join list.
    static ToolCommand joinCommand(const Job &job, const QString &joinList,
                                   const QStringList &parts, const QString &target);

    // The Ogg Media cutter reads the fraction of a time as five digits (hundred-thousandths);
    // "00:01:05.25" is passed as "00:01:05.25000" so that it means 65.25 s.
    static QString fiveDigitFraction(const QString &time);
};
