// Tests of Trimvale.ini: every reading rule, the defaults, and the save/load round trip.
#include "core/FileObject.h"
#include "core/SettingsFile.h"
#include "core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// Applies lines to a fresh default Settings, so each case can be compared as a whole object.
Settings applied(const QStringList &lines)
{
    Settings s;
    SettingsFile::applyLines(lines, s, FileObject());
    return s;
}

} // namespace

// Keys ignore case and the line is trimmed, yet "MainRect = 0,0,6000,4500", with spaces around
// "=", changes nothing. Numbers come from their leading part: "750abc" gives 750 and "abc" gives
// 0, and in the lenient rect "1.5" and "2.5x" both give 2. A later line overwrites an earlier one,
// as the two LineFmt lines show.
TEST(SettingsFile, ReadingRules)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // A rect is also skipped when its far edge leaves the int range: 2147483000 + 1000 passes
    // 2147483647, and y = -2147483648 with height 0 gives a bottom of y + 0 - 1.
    const struct
    {
        QStringList lines;
        // An empty body means the lines change nothing: rects or points with too few numbers,
        // "KeepWH=yes", a StepMode of 7 or with no value, PlaySetting 4, LineFmt 9 and a
        // TagCodePage holding a comma all keep the defaults.
        std::function<void(Settings &)> expect;
    } cases[] = {
        {{"MAINRECT=0,0,6000,4500"}, [](Settings &s) { s.mainRect = QRect(0, 0, 6000, 4500); }},
        {{"MainRect = 0,0,6000,4500"}, [](Settings &) {}},
        {{"MainRect=10,20,30"}, [](Settings &) {}},
        {{"  mainrect=1.5,2.5x,abc,-7  "}, [](Settings &s) { s.mainRect = QRect(2, 2, 0, -7); }},
        {{"ListRect=100,200", "CapRect=5,6"},
         [](Settings &s) { s.listPos = QPoint(100, 200); s.capPos = QPoint(5, 6); }},
        {{"ListRect=100"}, [](Settings &) {}},
        {{"KeepWH=yes"}, [](Settings &) {}},
        {{"keepwh=FALSE", "KeepDef=tRuE"}, [](Settings &s) { s.keepWH = false; s.keepDef = true; }},
        {{"KeepWH=0", "StartList=-2", "AutoAddMark=1.5"},
         [](Settings &s) { s.keepWH = false; s.startList = true; s.autoAddMark = true; }},
        {{"ToListEnd=False"}, [](Settings &s) { s.toListEnd = false; }},
        {{"MciVol=750abc"}, [](Settings &s) { s.mciVol = 750; }},
        {{"MciVol=abc"}, [](Settings &s) { s.mciVol = 0; }},
        {{"StepMode=2,10,20,30"}, [](Settings &s) { s.stepMode = 2; s.stepSizes = {10, 20, 30}; }},
        {{"StepMode=0,9"}, [](Settings &s) { s.stepMode = 0; s.stepSizes = {9, 5, 5}; }},
        {{"StepMode=7,1,1,1"}, [](Settings &) {}},
        {{"StepMode="}, [](Settings &) {}},
        {{"PlaySetting=3"}, [](Settings &s) { s.playSetting = 3; }},
        {{"PlaySetting=4"}, [](Settings &) {}},
        {{"LineFmt=2"}, [](Settings &s) { s.lineFmt = 2; }},
        {{"LineFmt=9"}, [](Settings &) {}},
        {{"LineFmt=1", "linefmt=2"}, [](Settings &s) { s.lineFmt = 2; }},
        {{"DoneToFn=1", "Mp3VolAuto=1", "Mp3TagsAuto=1", "RmTagsAuto=1", "WmvTagsAuto=1"},
         [](Settings &s) {
             // These flags take 1 as true, yet "DoneToFn=5" changes nothing, while for KeepWH,
             // StartList and AutoAddMark any non-zero number such as -2 or 1.5 counts as true.
             s.doneToFn = s.mp3VolAuto = s.mp3TagsAuto = s.rmTagsAuto = s.wmvTagsAuto = true;
         }},
        {{"Mp3VolRetainDate=1", "MP3RETAINDATE=1", "RmRetainDate=1", "WmvRetainDate=1"},
         [](Settings &s) {
             s.mp3VolRetainDate = s.mp3RetainDate = s.rmRetainDate = s.wmvRetainDate = true;
         }},
        {{"DoneToFn=5"}, [](Settings &) {}},
        // Numbers beyond the int range stop at its ends.
        {{"MciVol=99999999999"}, [](Settings &s) { s.mciVol = std::numeric_limits<int>::max(); }},
        {{"StepMode=0,-99999999999,4294967296"},
         [](Settings &s) {
             // Out-of-range numbers are clamped, not wrapped: 4294967296 would wrap to 0 in 32
             // bits. The missing third size keeps its default 5, as in "StepMode=0,9".
             s.stepMode = 0;
             // By the same clamp "PlaySetting=4294967298" becomes INT_MAX and is refused, instead
             // of wrapping to the valid 2.
             s.stepSizes = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 5};
         }},
        {{"PlaySetting=4294967298"}, [](Settings &) {}},
        // A window place whose far edge lies beyond the int range is skipped.
        {{"MainRect=2147483000,0,1000,10"}, [](Settings &) {}},
        {{"MainRect=0,-2147483648,10,0"}, [](Settings &) {}},
        {{"no equals sign", "Unknown=1", "=", ""}, [](Settings &) {}},
        {{"ListDir=" + folder, "ListDirIdx=3"},
         [&](Settings &s) { s.listDir = folder; s.listDirIdx = 3; }},
        {{"ListDirIdx=3", "ListDir=" + folder}, [&](Settings &s) { s.listDir = folder; }},
        {{"ListDir=" + folder + "/missing", "ListDirIdx=3"}, [](Settings &) {}},
        {{"TagCodePage=Big5"}, [](Settings &s) { s.tagCodePage = QStringLiteral("Big5"); }},
        {{"tagcodepage= Windows-1252 "}, [](Settings &s) { s.tagCodePage = QStringLiteral("Windows-1252"); }},
        {{"TagCodePage=Shift_JIS", "TagCodePage="}, [](Settings &s) { s.tagCodePage = QStringLiteral("Shift_JIS"); }},
        {{"TagCodePage=Big5,GBK"}, [](Settings &) {}},
    };
    // ListDir is taken only for an existing folder, and ListDirIdx only after a ListDir has been
    // taken; TagCodePage is trimmed, and an empty value keeps the earlier one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines.join(QStringLiteral(" | ")).toStdString());
        Settings expected;
        c.expect(expected);
        EXPECT_EQ(applied(c.lines), expected);
    }
}

// A failed load returns false and leaves s equal to a default Settings, whose key fields are
// spelled out below.
TEST(SettingsFile, MissingFileKeepsDefaults)
{
    QTemporaryDir dir;
    Settings s;
    EXPECT_FALSE(SettingsFile::load(dir.filePath(QStringLiteral("Trimvale.ini")), s, FileObject()));
    EXPECT_EQ(s, Settings{});
    EXPECT_FALSE(s.mainRect.has_value());
    EXPECT_TRUE(s.keepWH);
    EXPECT_TRUE(s.toListEnd);
    EXPECT_FALSE(s.keepDef || s.startList || s.autoAddMark);
    EXPECT_EQ(s.stepMode, 1);
    EXPECT_EQ(s.stepSizes, (std::array<int, 3>{5, 5, 5}));
}

TEST(SettingsFile, SaveAndLoadGiveTheSameObject)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Trimvale.ini"));
    Settings s;
    s.mainRect = QRect(-120, 45, 6000, 4500);
    s.listPos = QPoint(6100, 45);
    s.capPos = QPoint(300, 400);
    s.keepWH = false;
    s.keepDef = true;
    s.mciVol = 830;
    s.listDir = dir.path();
    s.listDirIdx = 4;
    s.stepMode = 2;
    s.stepSizes = {1, 30, 10};
    s.playSetting = 2;
    s.toListEnd = false;
    s.startList = true;
    s.autoAddMark = true;
    s.lineFmt = 1;
    s.doneToFn = s.mp3TagsAuto = s.wmvRetainDate = true;
    s.snapKeyFrame = true;
    s.tagCodePage = QStringLiteral("GBK");
    // Both an edited and a default object must survive save and load; each save overwrites the
    // same file.
    for (const Settings &original : {s, Settings{}}) {
        ASSERT_TRUE(SettingsFile::save(path, original));
        Settings loaded;
        ASSERT_TRUE(SettingsFile::load(path, loaded, FileObject()));
        EXPECT_EQ(loaded, original);
    }

    ASSERT_TRUE(SettingsFile::save(path, s));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Splitting on '\n' leaves each line's '\r' in place, which the expected texts include.
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 26);  // 25 lines and the empty rest after the last CR LF
    EXPECT_EQ(lines[0], QByteArray("MainRect=-120,45,6000,4500\r"));
    // KeepWH and SnapKeyFrame are written as True/False words, while DoneToFn and WmvRetainDate
    // are written as 1.
    EXPECT_EQ(lines[3], QByteArray("KeepWH=False\r"));
    EXPECT_EQ(lines[8], QByteArray("StepMode=2,1,30,10\r"));
    EXPECT_EQ(lines[14], QByteArray("DoneToFn=1\r"));
    EXPECT_EQ(lines[22], QByteArray("WmvRetainDate=1\r"));
    EXPECT_EQ(lines[23], QByteArray("SnapKeyFrame=True\r"));
    EXPECT_EQ(lines[24], QByteArray("TagCodePage=GBK\r"));
    // Saving into a folder that does not exist returns false.
    EXPECT_FALSE(SettingsFile::save(dir.filePath(QStringLiteral("none/Trimvale.ini")), s));
}

TEST(SettingsFile, ReadsAFileWrittenInBig5)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("音樂"));
    // The folder must exist because ListDir is taken only for an existing folder.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = dir.filePath(QStringLiteral("Trimvale.ini"));
    QFile g(path);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // The folder name is written through encodeLegacy, so the test passes only if load turns those
    // bytes back into the same name.
    g.write("LineFmt=2\r\nListDir=" + QFile::encodeName(dir.path()) + "/"
            + TextFile::encodeLegacy(QStringLiteral("音樂")) + "\r\nListDirIdx=1\r\n");
    g.close();
    Settings s;
    ASSERT_TRUE(SettingsFile::load(path, s, FileObject()));
    EXPECT_EQ(s.listDir, folder);
    EXPECT_EQ(s.listDirIdx, 1);
    EXPECT_EQ(s.lineFmt, 2);
}
