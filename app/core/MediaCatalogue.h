// MediaCatalogue: the extension lists that decide what a file is, and the tool family that cuts it.
#pragma once

#include "core/PathStyle.h"

#include <QString>

// The nine families that cut and join media, in the order in which they are tested.
enum class ToolFamily {
    None,
    RealMedia,
    OggVorbis,
    OggMedia,
    Mp3,
    WindowsMedia,
    Mpeg,
    Wav,
    ElementaryAudio,
    Midi,
};

// Every test looks only at the extension (lower-cased) against a list written as
// ";ext;ext;...;". Tests marked "bare" accept a bare extension ("mp3" tests as "x.mp3").
// isCutExt and isUrlPath test currentFile (the player's open file) when the argument is empty.
class MediaCatalogue
{
public:
    static const QString cutList;
    static const QString playList;
    static const QString audioList;
    static const QString rmList;
    static const QString wmvList;
    static const QString mp3List;
    static const QString beList;
    static const QString playlistList;
    static const QString urlSchemeList;
    static const QString dialogMediaList;
    static const QString pictureList;

    static bool isCutExt(const QString &name, const QString &currentFile = {},
                         PathStyle style = NativePathStyle);
    static bool isPlayableExt(const QString &name, PathStyle style = NativePathStyle);
    static bool isAudioExt(const QString &name, PathStyle style = NativePathStyle);
    static bool isRmExt(const QString &name, PathStyle style = NativePathStyle);
    static bool isWmvExt(const QString &name, PathStyle style = NativePathStyle);
    static bool isMp3Ext(const QString &name, PathStyle style = NativePathStyle);
    static bool isBeExt(const QString &name, PathStyle style = NativePathStyle);
    // No bare extension here: "plt" alone is not a playlist.
    static bool isPlaylistExt(const QString &name, PathStyle style = NativePathStyle);
    // True when the text before the first ":" (two characters or more) is a stream scheme.
    static bool isUrlPath(const QString &path, const QString &currentFile = {});

    // The first family whose test matches, ToolFamily::None when none does.
    static ToolFamily toolFamily(const QString &name, PathStyle style = NativePathStyle);
    // The tool set number that the tool store writes for a family; -1 for None.
    static int toolSet(ToolFamily family);

    // Each non-empty item e of a list becomes "*.e;", in list order.
    static QString patternList(const QString &list);
    static QString cutPatterns() { return patternList(cutList); }
    static QString playPatterns() { return patternList(dialogMediaList); }
    static QString imagePatterns() { return patternList(pictureList); }
    static QString listPatterns() { return patternList(playlistList); }
    // The filter of the open-file dialog, built from the four pattern lists.
    static QString openFilter();
    // The list of cuttable formats shown in the save confirmation.
    static QString formatsText();

    // The lower-cased extension the tests compare; bare says whether "mp3" counts as "x.mp3".
    static QString testedExtension(const QString &name, bool bare, PathStyle style);

private:
    static bool inList(const QString &name, const QString &list, bool bare, PathStyle style);
};
