// Tests of the media type catalogue: extension tests, stream addresses, tool families, patterns.
#include "core/MediaCatalogue.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Each case is a name with its path style and the expected result of every extension test and the
// tool family.
struct KindCase
{
    const char *name;
    PathStyle style;
    bool cut, play, audio, rm, wmv, mp3, be, playlist;
    ToolFamily family;
};

// Matching ignores case ("MP3", "OGG", "VOB"). A bare "mp3" counts as its own extension, yet a
// bare "plt" is no playlist. A dotted folder ("a.b") gives no extension. ".ogg" counts as audio
// but ".ogm" does not. ".m4a" and ".mkv" play but cannot be cut, ".MID" can be cut but not played,
// and a trailing dot or empty name matches nothing.
const KindCase kindCases[] = {
    {"Song.MP3", NativePathStyle, true, true, true, false, false, true, false, false, ToolFamily::Mp3},
    {"mp3", NativePathStyle, true, true, true, false, false, true, false, false, ToolFamily::Mp3},
    {"D:\\a.b\\song.mp3", PathStyle::Windows, true, true, true, false, false, true, false, false, ToolFamily::Mp3},
    {"D:\\a.b\\song", PathStyle::Windows, false, false, false, false, false, false, false, false, ToolFamily::None},
    {"/music/a.b/song", NativePathStyle, false, false, false, false, false, false, false, false, ToolFamily::None},
    {"/v/film.ogm", NativePathStyle, true, true, false, false, false, false, false, false, ToolFamily::OggMedia},
    {"/v/tune.OGG", NativePathStyle, true, true, true, false, false, false, false, false, ToolFamily::OggVorbis},
    {"/v/raw.mpv", NativePathStyle, true, true, false, false, false, false, false, false, ToolFamily::None},
    {"/v/song.m4a", NativePathStyle, false, true, true, false, false, false, false, false, ToolFamily::None},
    {"/v/show.rmvb", NativePathStyle, true, true, false, true, false, false, false, false, ToolFamily::RealMedia},
    {"/v/a.ra", NativePathStyle, true, true, true, true, false, false, false, false, ToolFamily::RealMedia},
    {"/v/clip.wmv", NativePathStyle, true, true, false, false, true, false, false, false, ToolFamily::WindowsMedia},
    {"/v/clip.m1v", NativePathStyle, true, true, false, false, false, false, false, false, ToolFamily::Mpeg},
    {"/v/clip.mpeg", NativePathStyle, true, true, false, false, false, false, false, false, ToolFamily::Mpeg},
    {"/v/VTS_01_1.VOB", NativePathStyle, true, true, false, false, false, false, false, false, ToolFamily::Mpeg},
    {"/v/a.wav", NativePathStyle, true, true, true, false, false, false, false, false, ToolFamily::Wav},
    {"/v/a.mp2", NativePathStyle, true, true, true, false, false, true, false, false, ToolFamily::Mp3},
    {"/v/a.dts", NativePathStyle, true, true, true, false, false, false, true, false, ToolFamily::ElementaryAudio},
    {"/v/a.mpa", NativePathStyle, true, true, true, false, false, false, true, false, ToolFamily::ElementaryAudio},
    {"/v/a.MID", NativePathStyle, true, false, false, false, false, false, false, false, ToolFamily::Midi},
    {"/v/list.PLT", NativePathStyle, false, false, false, false, false, false, false, true, ToolFamily::None},
    {"plt", NativePathStyle, false, false, false, false, false, false, false, false, ToolFamily::None},
    {"/v/a.mkv", NativePathStyle, false, true, false, false, false, false, false, false, ToolFamily::None},
    {"/v/song.", NativePathStyle, false, false, false, false, false, false, false, false, ToolFamily::None},
    {"", NativePathStyle, false, false, false, false, false, false, false, false, ToolFamily::None},
};

} // namespace

TEST(MediaCatalogue, ExtensionTestsAndFamilies)
{
    for (const KindCase &c : kindCases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        // The empty second argument gives no current file to fall back on.
        EXPECT_EQ(MediaCatalogue::isCutExt(name, {}, c.style), c.cut);
        EXPECT_EQ(MediaCatalogue::isPlayableExt(name, c.style), c.play);
        EXPECT_EQ(MediaCatalogue::isAudioExt(name, c.style), c.audio);
        EXPECT_EQ(MediaCatalogue::isRmExt(name, c.style), c.rm);
        EXPECT_EQ(MediaCatalogue::isWmvExt(name, c.style), c.wmv);
        EXPECT_EQ(MediaCatalogue::isMp3Ext(name, c.style), c.mp3);
        EXPECT_EQ(MediaCatalogue::isBeExt(name, c.style), c.be);
        EXPECT_EQ(MediaCatalogue::isPlaylistExt(name, c.style), c.playlist);
        EXPECT_EQ(MediaCatalogue::toolFamily(name, c.style), c.family);
    }
}

// An empty first argument makes isCutExt and isUrlPath test the second argument instead. With both
// empty, the answer is false.
TEST(MediaCatalogue, EmptyArgumentTestsTheCurrentFile)
{
    EXPECT_TRUE(MediaCatalogue::isCutExt(QString(), QStringLiteral("/v/a.mp3")));
    EXPECT_FALSE(MediaCatalogue::isCutExt(QString(), QString()));
    EXPECT_FALSE(MediaCatalogue::isCutExt(QString(), QStringLiteral("/v/a.m4a")));
    EXPECT_TRUE(MediaCatalogue::isUrlPath(QString(), QStringLiteral("rtsp://host/a.rm")));
    EXPECT_FALSE(MediaCatalogue::isUrlPath(QString(), QString()));
    // The other tests never look at the current file.
    EXPECT_FALSE(MediaCatalogue::isPlayableExt(QString()));
}

TEST(MediaCatalogue, StreamAddresses)
{
    const struct
    {
        const char *text;
        bool url;
    } cases[] = {
        {"MMS://host/live.asf", true}, {"http://a/b.mp3", true}, {"HTTPS://a", true},
        {"pnm://a/b.ra", true},        {"ftp://a/b.mp3", false}, {"D:\\v\\a.mp3", false},
        {"d:", false},                 {":http", false},        {"/v/a.mp3", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MediaCatalogue::isUrlPath(QString::fromUtf8(c.text)), c.url);
    }
    // A stream address with a cuttable extension is still cuttable by extension; the callers
    // exclude it with isUrlPath.
    EXPECT_TRUE(MediaCatalogue::isCutExt(QStringLiteral("MMS://host/live.asf")));
}

// Each family maps to a fixed tool set number, and None maps to -1.
TEST(MediaCatalogue, ToolSets)
{
    const std::pair<ToolFamily, int> sets[] = {
        {ToolFamily::RealMedia, 17}, {ToolFamily::OggVorbis, 18}, {ToolFamily::OggMedia, 21},
        {ToolFamily::Mp3, 3},        {ToolFamily::WindowsMedia, 2}, {ToolFamily::Mpeg, 1},
        {ToolFamily::Wav, 9},        {ToolFamily::ElementaryAudio, 20}, {ToolFamily::Midi, 10},
        {ToolFamily::None, -1},
    };
    for (const auto &[family, set] : sets)
        EXPECT_EQ(MediaCatalogue::toolSet(family), set);
}

TEST(MediaCatalogue, PatternListsAndFilter)
{
    EXPECT_EQ(MediaCatalogue::listPatterns(), QStringLiteral("*.plt;*.pls;*.m3u;*.asx;"));
    // Empty entries are skipped, and each other entry gets "*." before it and ";" after it:
    // ";a;;b;" gives "*.a;*.b;".
    EXPECT_EQ(MediaCatalogue::patternList(QStringLiteral(";a;;b;")), QStringLiteral("*.a;*.b;"));
    EXPECT_TRUE(MediaCatalogue::cutPatterns().startsWith(QStringLiteral("*.ac3;*.aac;*.mpv;")));
    EXPECT_TRUE(MediaCatalogue::cutPatterns().endsWith(QStringLiteral("*.ogg;*.ogm;")));
    EXPECT_TRUE(MediaCatalogue::playPatterns().contains(QStringLiteral("*.wm?;")));
    const QString filter = MediaCatalogue::openFilter();
    EXPECT_TRUE(filter.startsWith(QStringLiteral("支援剪輯的多媒體檔案|*.ac3;")));
    EXPECT_TRUE(filter.contains(QStringLiteral("*.cur;|所有檔案|*.*")));
    // Splitting on '|' gives 8 parts, which is four description and pattern pairs.
    EXPECT_EQ(filter.split(QLatin1Char('|')).size(), 8);
}
