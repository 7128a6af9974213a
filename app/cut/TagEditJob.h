// TagEditJob: reading the tags of one file into its family's values ("讀取標籤") and writing the
// values into the file or a tagged copy ("執行標籤修改"): MP3 tags (the ID3v2 tag when the file
// has one, and the ID3v1 record) by the program itself, RealMedia through rmeditor, Windows
// Media through asfcut, as one job plan.
#pragma once

#include "cut/SaveJob.h"
#include "cut/ToolCommand.h"
#include "process/TagSets.h"

#include <QString>

#include <optional>

class CutEngine;
class PlayerPort;

class TagEditJob
{
public:
    TagEditJob(CutEngine &engine, PlayerPort &player);

    enum class Read { Tags, NoTags, Missing };

    // "讀取標籤": the file's tags become the family's current values (TagSets of the engine).
    // A file without tags leaves them as they were and says so; a missing file says so too.
    Read readTags(TagFamily family, const QString &path);
    // The same without messages or busy dialog into `into` (trimvale-cut --read-tags).
    Read readQuietly(TagFamily family, const QString &path, TagSets &into);

    // "執行標籤修改" with its questions. `keepDate`: the tagged file keeps the source's times.
    SaveJob::Outcome run(TagFamily family, const QString &path, bool keepDate);

    // rmeditor reading the tags: <tool> -i "<file>".
    static ToolCommand readCommand(const QString &tool, const QString &file);
    static QString questionText(const QString &file);
    static QString saveAsOnlyText();
    static QString successText(const QString &file);
    static QString failureText();
    static QString readingBusyText();
    static QString writingBusyText();

private:
    SaveJob::Outcome write(TagFamily family, const QString &file, bool inPlace, const QString &target, bool keepDate);
    std::optional<RmTagSet> readRealMedia(const QString &file, bool busy);

    CutEngine &m_engine;
    PlayerPort &m_player;
};
