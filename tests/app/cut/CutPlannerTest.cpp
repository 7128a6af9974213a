// Command lines of the nine tool families: display texts as the program shows them, and the
// argument vectors the runner executes.
#include "cut/CutPlanner.h"
#include "cut/RangeList.h"
#include "process/TagSets.h"

#include "FakePlayer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Tool paths in ToolPaths order; the texts below show which families use each, for instance the
// second appears only in the WAV and MIDI joins and the third in every RM command.
const CutPlanner::ToolPaths kTools{QStringLiteral("/usr/libexec/trimvale/tool1"), QStringLiteral("/usr/libexec/trimvale/tool2"),
                                   QStringLiteral("/usr/libexec/trimvale/trimvale-rmeditor"), QStringLiteral("/usr/libexec/trimvale/ReelSlicer"),
                                   QStringLiteral("/usr/libexec/trimvale/ReelWelder")};

// Per-segment display texts and program-plus-argument lists, the join list built item by item, and
// the join command.
struct Planned
{
    QStringList cuts;
    QList<QStringList> cutArgs;
    QString joinList;
    ToolCommand join;
};

// Marks the segments (seconds) on a file of 100 position units per second and plans a trim
// into "/out/t." + ext, exactly as a save does.
Planned plan(const QString &file, float total, const std::vector<std::pair<float, float>> &segments)
{
    FakePlayer player;
    RangeList ranges(player);
    // Seconds become position units rounded to nearest, so 99.6 s gives 9960 and 1.5 s gives 150.
    const qint32 units = qint32(total * 100 + 0.5f);
    ranges.setMedia(units, total, units);
    ranges.clearMarks();
    for (const auto &[s, e] : segments)
        ranges.setMark(qint32(s * 100 + 0.5f), qint32(e * 100 + 0.5f));
    CutPlanner::Job job;
    job.file = file;
    // The extension is the text after the last dot, so "/m/a b.mp3" gives "mp3".
    job.ext = file.mid(file.lastIndexOf(QLatin1Char('.')) + 1);
    job.family = MediaCatalogue::toolFamily(file);
    job.shortPath = file;
    job.totalSeconds = total;
    job.tools = kTools;
    TagSets tags;
    // The RM tags come from a default TagSets, in both argument and text form.
    job.rmTags = tags.rmTagsArguments(true);
    job.rmTagsText = tags.getRmTagsPara(true);
    Planned p;
    QStringList parts;
    // lastIndex is inclusive; each range is formatted with its family's layout and its start and
    // end adjustments before its cut command is built.
    for (int i = 0; i <= ranges.lastIndex(); ++i) {
        const auto t = ranges.rsFormat(i, CutPlanner::layout(job.family),
                                       CutPlanner::startAdjustment(job.family, job.ext),
                                       CutPlanner::endAdjustment(job.family, job.ext));
        const ToolCommand c = CutPlanner::cutCommand(job, i, {t.startText, t.endText, t.startSec, t.endSec});
        p.cuts << c.displayText;
        p.cutArgs << (QStringList{c.program} + c.arguments);
        // Each part name is kept for the join and also added to the join list text through
        // joinItem.
        parts << CutPlanner::partName(i, CutPlanner::partExtension(job.ext));
        p.joinList += CutPlanner::joinItem(job.family, parts.last(), i);
    }
    // The join combines the list text, all part names and the output path.
    p.join = CutPlanner::joinCommand(job, p.joinList, parts, QStringLiteral("/out/t.") + job.ext);
    return p;
}

struct FamilyCase
{
    const char *file;
    float total;
    std::vector<std::pair<float, float>> segments;
    const char *firstCut;
    const char *secondCut;
    const char *join;
};

// The first tool path, for argument comparisons.
const QString T1 = QStringLiteral("/usr/libexec/trimvale/tool1");

} // namespace

TEST(CutPlannerTest, DisplayTextsOfTheNineFamilies)
{
    // Eleven extensions. MP3 times read minutes.seconds.hundredths, so 1.5 s prints 00.01.50, and
    // MP2 parts take the .mp3 part extension; 3725.25 s prints for RM as 0:01:02:05.25; the WMV
    // and WMA end of 99.6 s prints 01:39.60; the MPG range 0.05 to 100 s covers the whole file and
    // prints as [-]; MIDI paths stay unquoted, and its join writes ~tmpCvt.mid rather than the
    // output.
    const std::vector<FamilyCase> cases = {
        {"/m/a b.mp3", 200, {{1.5f, 60}, {75, 90.25f}},
         "/usr/libexec/trimvale/tool1 -n \"/m/a b.mp3\" 00.01.50 01.00.00 -o ~tmpS001.mp3",
         "/usr/libexec/trimvale/tool1 -n \"/m/a b.mp3\" 01.15.00 01.30.25 -o ~tmpS002.mp3",
         "cmd /C copy /B ~tmpS001.mp3+~tmpS002.mp3 \"/out/t.mp3\""},
        {"/m/a.mp2", 200, {{1, 2}, {3, 4}},
         "/usr/libexec/trimvale/tool1 -n \"/m/a.mp2\" 00.01.00 00.02.00 -o ~tmpS001.mp3",
         "/usr/libexec/trimvale/tool1 -n \"/m/a.mp2\" 00.03.00 00.04.00 -o ~tmpS002.mp3",
         "cmd /C copy /B ~tmpS001.mp3+~tmpS002.mp3 \"/out/t.mp2\""},
        {"/m/a.ogg", 200, {{61.5f, 125}, {0, 1}},
         "/usr/libexec/trimvale/tool1 -n \"/m/a.ogg\" 01.01.50 02.05.00 -o ~tmpS001.ogg",
         "/usr/libexec/trimvale/tool1 -n \"/m/a.ogg\" 00.00.00 00.01.00 -o ~tmpS002.ogg",
         "/usr/libexec/trimvale/ReelWelder -o \"/out/t.ogg\"  ~tmpS001.ogg ~tmpS002.ogg"},
        {"/m/a.ogm", 200, {{65.25f, 70.5f}, {80, 90}},
         "/usr/libexec/trimvale/ReelSlicer -f \"00:01:05.25000 00:01:10.50000\" \"/m/a.ogm\"",
         "/usr/libexec/trimvale/ReelSlicer -f \"00:01:20.00000 00:01:30.00000\" \"/m/a.ogm\"",
         "/usr/libexec/trimvale/ReelWelder -o \"/out/t.ogm\"  ~tmpS001.ogm ~tmpS002.ogm"},
        {"/m/a.rm", 4000, {{3725.25f, 3730}, {10, 20}},
         "/usr/libexec/trimvale/trimvale-rmeditor -i \"/m/a.rm\" -o ~tmpS001.rm -s 0:01:02:05.25 -e 0:01:02:10.00"
         " -t \"\" -a \"\" -c \"\" -q \"\" -C \"\" -R 1",
         "/usr/libexec/trimvale/trimvale-rmeditor -i \"/m/a.rm\" -o ~tmpS002.rm -s 0:00:00:10.00 -e 0:00:00:20.00"
         " -t \"\" -a \"\" -c \"\" -q \"\" -C \"\" -R 1",
         "/usr/libexec/trimvale/trimvale-rmeditor -i ~tmpS001.rm -i ~tmpS002.rm  -o \"/out/t.rm\""
         " -t \"\" -a \"\" -c \"\" -q \"\" -C \"\" -R 1"},
        {"/m/a.wmv", 100, {{0.5f, 10}, {95, 99.6f}},
         "/usr/libexec/trimvale/tool1 -i \"/m/a.wmv\" -y -o ~tmpS001.wmv -start 00:00.50 -stop 00:10.00 -a ~tmpS.lst",
         "/usr/libexec/trimvale/tool1 -i \"/m/a.wmv\" -y -o ~tmpS002.wmv -start 01:35.00 -stop 01:39.60 -a ~tmpS.lst",
         "/usr/libexec/trimvale/tool1 -i ~tmpS001.wmv -i ~tmpS002.wmv  -y -o \"/out/t.wmv\" -a ~tmpS.lst"},
        {"/m/a.wma", 100, {{0.5f, 10}, {95, 99.6f}},
         "/usr/libexec/trimvale/tool1 -i \"/m/a.wma\" -y -o ~tmpS001.wma -start 00:00.50 -stop 00:10.00 -a ~tmpS.lst",
         "/usr/libexec/trimvale/tool1 -i \"/m/a.wma\" -y -o ~tmpS002.wma -start 01:35.00 -stop 01:39.60 -a ~tmpS.lst",
         "/usr/libexec/trimvale/tool1 -i ~tmpS001.wma -i ~tmpS002.wma  -y -o \"/out/t.wma\" -a ~tmpS.lst"},
        {"/m/a.mpg", 100, {{0.05f, 100}, {30, 45.5f}, {0, 20}, {90, 100}},
         "/usr/libexec/trimvale/tool1 -s \"/m/a.mpg\" [-] -f -o ~tmpS001.mpg",
         "/usr/libexec/trimvale/tool1 -s \"/m/a.mpg\" [00:30.00-00:45.50] -f -o ~tmpS002.mpg",
         "/usr/libexec/trimvale/tool1 -j --force ~tmpS001.mpg ~tmpS002.mpg ~tmpS003.mpg ~tmpS004.mpg "
         " -f -o \"/out/t.mpg\""},
        {"/m/a.wav", 100, {{1.5f, 3}, {0, 1}},
         "/usr/libexec/trimvale/tool1 \"/m/a.wav\" ~tmpS001.wav -start 1.50 -end 3.00",
         "/usr/libexec/trimvale/tool1 \"/m/a.wav\" ~tmpS002.wav -start 0.00 -end 1.00",
         "/usr/libexec/trimvale/tool2  ~tmpS001.wav ~tmpS002.wav \"/out/t.wav\""},
        {"/m/a.ac3", 100, {{1, 2}, {3, 4}},
         "/usr/libexec/trimvale/tool1 -core( -input \"/m/a.ac3\" -output ~tmpS001.ac3 -type ac3 -a )  -split( 1.00 2.00 )",
         "/usr/libexec/trimvale/tool1 -core( -input \"/m/a.ac3\" -output ~tmpS002.ac3 -type ac3 -a )  -split( 3.00 4.00 )",
         "/usr/libexec/trimvale/tool1 -core( -input ~tmpS.lst -prefix \"/out/t.ac3\" -type ac3 -join )"},
        {"/m/a.mid", 100, {{1, 2}, {3, 4}},
         "/usr/libexec/trimvale/tool1 -from 1.00 -till 2.00 /m/a.mid ~tmpS001.mid",
         "/usr/libexec/trimvale/tool1 -from 3.00 -till 4.00 /m/a.mid ~tmpS002.mid",
         "/usr/libexec/trimvale/tool2  ~tmpS001.mid ~tmpS002.mid ~tmpCvt.mid"},
    };
    for (const FamilyCase &c : cases) {
        SCOPED_TRACE(c.file);
        const Planned p = plan(QString::fromUtf8(c.file), c.total, c.segments);
        // ASSERT_GE ends the whole test, not just this row, when fewer than two cuts come back, so
        // the indexing below never reads past the list.
        ASSERT_GE(p.cuts.size(), 2);
        EXPECT_EQ(p.cuts[0], QString::fromUtf8(c.firstCut));
        EXPECT_EQ(p.cuts[1], QString::fromUtf8(c.secondCut));
        EXPECT_EQ(p.join.displayText, QString::fromUtf8(c.join));
    }
}

TEST(CutPlannerTest, MpegRangesOpenAtTheFileEnds)
{
    // Starts of 0.1 s (and 0.05 s above) lose their start while 0.2 s keeps it; an end at the full
    // 100 s loses its end while 99.9 s keeps it.
    const Planned p = plan(QStringLiteral("/m/a.mpg"), 100, {{0.1f, 50}, {20, 100}, {0.2f, 99.9f}});
    EXPECT_TRUE(p.cuts[0].contains(QStringLiteral(" [-00:50.00] ")));
    EXPECT_TRUE(p.cuts[1].contains(QStringLiteral(" [00:20.00-] ")));
    EXPECT_TRUE(p.cuts[2].contains(QStringLiteral(" [00:00.20-01:39.90] ")));
}

TEST(CutPlannerTest, ArgumentsCarryTheSameWordsWithoutQuoting)
{
    const QString odd = QStringLiteral("/m/say \"hi\" $HOME 中文.mp3");
    const Planned mp3 = plan(odd, 200, {{1.5f, 60}, {75, 90.25f}});
    // The quotes, $HOME and the non-ASCII name pass through as one unquoted argument; only the
    // display text wraps the path in quotes.
    EXPECT_EQ(mp3.cutArgs[0], (QStringList{T1, "-n", odd, "00.01.50", "01.00.00", "-o", "~tmpS001.mp3"}));
    // The MP3 join's displayed copy command becomes a Concatenate command whose arguments are only
    // the part names, with the output in target.
    EXPECT_EQ(mp3.join.kind, ToolCommand::Kind::Concatenate);
    EXPECT_EQ(mp3.join.arguments, (QStringList{"~tmpS001.mp3", "~tmpS002.mp3"}));
    EXPECT_EQ(mp3.join.target, QStringLiteral("/out/t.mp3"));

    const Planned ogm = plan(QStringLiteral("/m/a.ogm"), 200, {{65.25f, 70.5f}});
    // The -f value stays one argument with its inner space.
    EXPECT_EQ(ogm.cutArgs[0], (QStringList{"/usr/libexec/trimvale/ReelSlicer", "-f", "00:01:05.25000 00:01:10.50000", "/m/a.ogm"}));

    const Planned mpg = plan(QStringLiteral("/m/a.mpg"), 100, {{0.05f, 100}, {30, 45.5f}});
    EXPECT_EQ(mpg.join.arguments,
              (QStringList{"-j", "--force", "~tmpS001.mpg", "~tmpS002.mpg", "-f", "-o", "/out/t.mpg"}));

    const Planned rm = plan(QStringLiteral("/m/a.rm"), 100, {{1, 2}, {3, 4}});
    EXPECT_EQ(rm.join.arguments.mid(0, 6), (QStringList{"-i", "~tmpS001.rm", "-i", "~tmpS002.rm", "-o", "/out/t.rm"}));
    // The RM join ends with the tag arguments, unchanged.
    EXPECT_EQ(rm.join.arguments.mid(6), TagSets().rmTagsArguments(true));

    const Planned ac3 = plan(QStringLiteral("/m/a.ac3"), 100, {{1, 2}, {3, 4}});
    // AC3 list items are joined by CR LF, with none after the last.
    EXPECT_EQ(ac3.joinList, QStringLiteral("~tmpS001.ac3\r\n~tmpS002.ac3"));
}

TEST(CutPlannerTest, NamesOfPartsAndResults)
{
    // Part numbers have at least three digits and count from one, so index 999 gives 1000; result
    // names use the same numbering; the OGM output keeps the file name up to its last dot; a
    // fraction is padded to five digits.
    EXPECT_EQ(CutPlanner::partName(0, CutPlanner::partExtension(QStringLiteral("mp2"))), QStringLiteral("~tmpS001.mp3"));
    EXPECT_EQ(CutPlanner::partName(999, QStringLiteral("wav")), QStringLiteral("~tmpS1000.wav"));
    EXPECT_EQ(CutPlanner::resultName(2, QStringLiteral("mp2")), QStringLiteral("split_003.mp2"));
    EXPECT_EQ(CutPlanner::oggCutterOutput(QStringLiteral("/a/b c.d.ogm")), QStringLiteral("b c.d - Part 1.ogm"));
    EXPECT_EQ(CutPlanner::fiveDigitFraction(QStringLiteral("00:01:30.5")), QStringLiteral("00:01:30.50000"));
}

TEST(CutPlannerTest, ExtensionWithoutFamilyGetsNoCommand)
{
    // An unknown extension gives an empty display text and an argument list holding one empty
    // program and no arguments.
    const Planned p = plan(QStringLiteral("/m/a.mpv"), 100, {{1, 2}});
    EXPECT_TRUE(p.cuts[0].isEmpty());
    EXPECT_EQ(p.cutArgs[0], QStringList{QString()});
}
