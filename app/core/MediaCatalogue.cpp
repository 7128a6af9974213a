// MediaCatalogue: extension lists, the matching rule, tool families and dialog patterns.
#include "core/MediaCatalogue.h"

#include "core/FileObject.h"

// Each list starts and ends with ';' so that a lookup of ";ext;" matches only a whole item: ";mp;"
// is not found in ";mp3;".
const QString MediaCatalogue::cutList = QStringLiteral(
    ";ac3;aac;mpv;mpa;mp1;mp2;pcm;dts;mpg;mpeg;m1v;vob;wmv;wma;asf;wav;mid;mp3;rm;ra;ram;rmvb;rmv;rma;"
    "ogg;ogm;");
const QString MediaCatalogue::playList = QStringLiteral(
    ";flv;ape;ac3;aac;mpv;mpa;mpc;mp1;mp2;pcm;dts;avi;dat;mpg;mpeg;m1v;m2v;m3v;m4v;wmv;asf;divx;mov;"
    "qt;3gp;rm;ram;rmvb;rmv;vob;ifo;wav;wma;ra;rma;m1a;m2a;m3a;m4a;mp3;mp4;ogg;ogm;cda;mkv;");
const QString MediaCatalogue::audioList = QStringLiteral(
    ";ape;wav;pcm;wma;ra;rma;m1a;m2a;m3a;m4a;mpa;mpc;mp1;mp2;mp3;ac3;aac;dts;ogg;");
const QString MediaCatalogue::rmList = QStringLiteral(";rm;ra;ram;rmvb;rmv;rma;");
const QString MediaCatalogue::wmvList = QStringLiteral(";wmv;wma;asf;");
const QString MediaCatalogue::mp3List = QStringLiteral(";mp2;mp3;");
const QString MediaCatalogue::beList = QStringLiteral(";ac3;aac;mpa;mp1;pcm;dts;");
const QString MediaCatalogue::playlistList = QStringLiteral(";plt;pls;m3u;asx;");
const QString MediaCatalogue::urlSchemeList = QStringLiteral(";http;https;rtsp;mms;pnm;");
// The items with '?' are patterns for the file dialog, turned into "*.wm?" and the like by
// patternList, and are not extensions for inList.
const QString MediaCatalogue::dialogMediaList = QStringLiteral(
    ";flv;ape;mpeg;wm?;asf;wav;pcm;mid;m?v;m?a;mp?;avi;ra;rm;rm?;ram;rmvb;rpm;mov;qt;3gp;au;snd;"
    "cda;dat;divx;vob;ifo;ac3;aac;dts;og?;mkv;");
const QString MediaCatalogue::pictureList =
    QStringLiteral(";jpg;jpeg;jpe;gif;bmp;png;wmf;emf;ico;cur;");

// With bare set, a text without a dot is taken as an extension by itself: "MP3" becomes "x.MP3"
// and yields "mp3". Lower-casing lets the lists match any case.
QString MediaCatalogue::testedExtension(const QString &name, bool bare, PathStyle style)
{
    QString subject = name;
    if (bare && !subject.contains(QLatin1Char('.')))
        subject = QStringLiteral("x.") + subject;
    return FileObject::namePart(subject, 1, style).toLower();
}

bool MediaCatalogue::inList(const QString &name, const QString &list, bool bare,
                            PathStyle style)
{
    // An empty name, or a name without an extension, is in no list.
    if (name.isEmpty())
        return false;
    const QString ext = testedExtension(name, bare, style);
    if (ext.isEmpty())
        return false;
    return list.contains(QLatin1Char(';') + ext + QLatin1Char(';'));
}

bool MediaCatalogue::isCutExt(const QString &name, const QString &currentFile, PathStyle style)
{
    // An empty name tests the current file instead.
    return inList(name.isEmpty() ? currentFile : name, cutList, true, style);
}

bool MediaCatalogue::isPlayableExt(const QString &name, PathStyle style)
{
    return inList(name, playList, true, style);
}

bool MediaCatalogue::isAudioExt(const QString &name, PathStyle style)
{
    return inList(name, audioList, true, style);
}

bool MediaCatalogue::isRmExt(const QString &name, PathStyle style)
{
    return inList(name, rmList, true, style);
}

bool MediaCatalogue::isWmvExt(const QString &name, PathStyle style)
{
    return inList(name, wmvList, true, style);
}

bool MediaCatalogue::isMp3Ext(const QString &name, PathStyle style)
{
    return inList(name, mp3List, true, style);
}

bool MediaCatalogue::isBeExt(const QString &name, PathStyle style)
{
    return inList(name, beList, true, style);
}

bool MediaCatalogue::isPlaylistExt(const QString &name, PathStyle style)
{
    // Not bare: "m3u" alone has no dot, so it has no extension and gives false, while "list.m3u"
    // gives true.
    return inList(name, playlistList, false, style);
}

bool MediaCatalogue::isUrlPath(const QString &path, const QString &currentFile)
{
    const QString text = path.isEmpty() ? currentFile : path;
    const qsizetype p = text.indexOf(QLatin1Char(':'));
    // No colon, or a colon in first place, gives no scheme; a one-letter drive has none either.
    if (text.isEmpty() || p < 1)
        return false;
    const QString scheme = text.left(p).toLower();
    return urlSchemeList.contains(QLatin1Char(';') + scheme + QLatin1Char(';'));
}

ToolFamily MediaCatalogue::toolFamily(const QString &name, PathStyle style)
{
    if (name.isEmpty())
        return ToolFamily::None;
    // Every test here takes the extension the same bare way, so "vob" alone and "a.VOB" both give
    // Mpeg; an extension in no family, such as "avi", gives None.
    const QString ext = testedExtension(name, true, style);
    if (isRmExt(name, style))
        return ToolFamily::RealMedia;
    if (ext == QLatin1String("ogg"))
        return ToolFamily::OggVorbis;
    if (ext == QLatin1String("ogm"))
        return ToolFamily::OggMedia;
    if (isMp3Ext(name, style))
        return ToolFamily::Mp3;
    if (isWmvExt(name, style))
        return ToolFamily::WindowsMedia;
    // A DVD's VOB is an MPEG-2 program stream with navigation packs.
    if (ext == QLatin1String("mpeg") || ext == QLatin1String("mpg") || ext == QLatin1String("m1v")
        || ext == QLatin1String("vob"))
        return ToolFamily::Mpeg;
    if (ext == QLatin1String("wav"))
        return ToolFamily::Wav;
    if (isBeExt(name, style))
        return ToolFamily::ElementaryAudio;
    if (ext == QLatin1String("mid"))
        return ToolFamily::Midi;
    return ToolFamily::None;
}

int MediaCatalogue::toolSet(ToolFamily family)
{
    // None gives -1, the same value dealMyResource receives at start-up before any tools are
    // installed.
    switch (family) {
    case ToolFamily::RealMedia: return 17;
    case ToolFamily::OggVorbis: return 18;
    case ToolFamily::OggMedia: return 21;
    case ToolFamily::Mp3: return 3;
    case ToolFamily::WindowsMedia: return 2;
    case ToolFamily::Mpeg: return 1;
    case ToolFamily::Wav: return 9;
    case ToolFamily::ElementaryAudio: return 20;
    case ToolFamily::Midi: return 10;
    case ToolFamily::None: break;
    }
    return -1;
}

QString MediaCatalogue::patternList(const QString &list)
{
    QString patterns;
    // Empty items from the leading and trailing ';' are skipped: ";mp3;wm?;" gives "*.mp3;*.wm?;",
    // keeping a trailing ';'.
    for (const QString &item : list.split(QLatin1Char(';'))) {
        if (!item.isEmpty())
            patterns += QStringLiteral("*.") + item + QLatin1Char(';');
    }
    return patterns;
}

QString MediaCatalogue::openFilter()
{
    // Descriptions and pattern lists alternate, separated by '|', and the last pair lets every
    // file through.
    return QStringLiteral("支援剪輯的多媒體檔案|") + cutPatterns()
        + QStringLiteral("|支援播放的多媒體檔案|") + playPatterns()
        + QStringLiteral("|支援瀏覽的影像圖檔案|") + imagePatterns()
        + QStringLiteral("|所有檔案|*.*");
}

QString MediaCatalogue::formatsText()
{
    // Lines end in CR LF, and the text closes with an empty line.
    return QStringLiteral("音樂格式：wav、pcm、midi、mp1、mp2、mp3、mpa、\r\n"
                          "　　　　　ac3、aac、dts、wma、ra、rma、ogg\r\n"
                          "影片格式：mpg、mpeg、m1v、vob、wmv、asf\r\n"
                          "　　　　　rm、ram、rmv、rmvb、ogm\r\n\r\n");
}
