// The media split page's model: part plans of the six modes, their limits, and the texts.
#include "process/MediaSplitModel.h"

#include <gtest/gtest.h>

namespace {

using Part = MediaSplitModel::Part;

// A model for a measured file of `seconds` and `kb` KB, in `mode` with box texts.
MediaSplitModel model(double seconds, double kb, int mode, const QString &a, const QString &b = {})
{
    // kb is turned into bytes at 1024 per KB. The boxes are filled with the same index scheme as
    // the file split test: the mode, or mode - 3.
    MediaSplitModel m;
    m.setMeasured(seconds);
    m.setFileBytes(qint64(kb * 1024));
    m.setMode(mode);
    if (mode <= MediaSplitModel::EqualKb) {
        m.equal[size_t(mode)] = a;
    } else {
        m.from[size_t(mode - 3)] = a;
        m.to[size_t(mode - 3)] = b;
    }
    return m;
}

// Flattens a plan's parts to start/end pairs so that whole lists can be compared.
QList<std::pair<double, double>> pairs(const MediaSplitModel::Plan &p)
{
    QList<std::pair<double, double>> out;
    for (const Part &part : p.parts)
        out << std::pair{part.start, part.end};
    return out;
}

} // namespace

TEST(MediaSplitModel, PlansOfEveryMode)
{
    using M = MediaSplitModel;
    struct Case
    {
        const char *name;
        M m;
        bool valid;
        QList<std::pair<double, double>> parts;
    };
    // Worked numbers: 60 s in 3 gives 20 s each, and 30 s parts of 100 s leave a 10 s last part.
    // 1000 KB over 100 s is 10 KB per second, so 250 KB parts last 25 s and KB 100 to 300 is 10 s
    // to 30 s. Counts must be 2 to 20, and measured length 0 is invalid.
    const QList<Case> cases = {
        {"3 equal parts of 60 s", model(60, 1000, M::EqualCount, "3"), true, {{0, 20}, {20, 40}, {40, 60}}},
        {"20 parts is the most", model(100, 1000, M::EqualCount, "20"), true, {}},
        {"21 parts are too many", model(100, 1000, M::EqualCount, "21"), false, {}},
        {"1 part is too few", model(100, 1000, M::EqualCount, "1"), false, {}},
        {"parts of 30 s of 100 s: the last one shorter", model(100, 1000, M::EqualSeconds, "30"), true,
         {{0, 30}, {30, 60}, {60, 90}, {90, 100}}},
        {"parts as long as the file: one part", model(100, 1000, M::EqualSeconds, "100"), false, {}},
        {"parts of 0 s", model(100, 1000, M::EqualSeconds, "0"), false, {}},
        {"parts of 250 KB of 1000 KB", model(100, 1000, M::EqualKb, "250"), true,
         {{0, 25}, {25, 50}, {50, 75}, {75, 100}}},
        {"seconds 10.5 to 20", model(100, 1000, M::RangeSeconds, "10.5", "20"), true, {{10.5, 20}}},
        {"seconds past the end", model(100, 1000, M::RangeSeconds, "10", "101"), false, {}},
        {"an end before the start", model(100, 1000, M::RangeSeconds, "20", "10"), false, {}},
        {"KB 100 to 300", model(100, 1000, M::RangeKb, "100", "300"), true, {{10, 30}}},
        {"0 % to 100 %", model(100, 1000, M::RangePercent, "0", "100"), true, {{0, 100}}},
        {"50 % to 50 %", model(100, 1000, M::RangePercent, "50", "50"), false, {}},
        {"an empty box", model(100, 1000, M::RangePercent, "", "50"), false, {}},
        {"not measured", model(0, 1000, M::EqualCount, "3"), false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const M::Plan p = c.m.plan();
        EXPECT_EQ(p.valid, c.valid);
        // An empty parts list in a case means only its validity is checked.
        if (!c.parts.isEmpty()) {
            EXPECT_EQ(pairs(p), c.parts);
        }
    }
    // The 20-part case lists no parts, so its count is checked here.
    EXPECT_EQ(model(100, 1000, M::EqualCount, "20").plan().parts.size(), 20);
}

TEST(MediaSplitModel, LengthsKeepTwoDecimalsAndPartsEndAtTheFilesEnd)
{
    // 10 s in 3 parts: 3.33 s each, the last one ends at the file's end.
    const MediaSplitModel::Plan p = model(10, 100, MediaSplitModel::EqualCount, "3").plan();
    ASSERT_EQ(p.parts.size(), 3);
    EXPECT_DOUBLE_EQ(p.parts[1].start, MediaSplitModel::normalise(3.33));
    EXPECT_DOUBLE_EQ(p.parts[2].end, MediaSplitModel::normalise(9.99));
    EXPECT_DOUBLE_EQ(MediaSplitModel::normalise(1.996), MediaSplitModel::normalise(2.0));
    EXPECT_DOUBLE_EQ(MediaSplitModel::normalise(1.994), MediaSplitModel::normalise(1.99));
}

TEST(MediaSplitModel, TextsOfThePage)
{
    MediaSplitModel m = model(60, 1000, MediaSplitModel::EqualCount, "3");
    EXPECT_EQ(m.lengthLabel(), QStringLiteral("多媒體屬性：播放長度 60 秒 = 大小 1000 KB"));
    EXPECT_EQ(m.equalNote(), (QStringList{QStringLiteral("最小切割數 002"), QStringLiteral("最大切割數 020"),
                                          QStringLiteral("目前切割數 003")}));
    // The RangePercent boxes sit at index 2. 25 % to 50 % of 60 s and 1000 KB is 15 s and 250 KB.
    m.setMode(MediaSplitModel::RangePercent);
    m.from[2] = QStringLiteral("25");
    m.to[2] = QStringLiteral("50");
    EXPECT_EQ(m.stretchNote(), (QStringList{QStringLiteral("目前指定區段有"), QStringLiteral("15 秒"),
                                            QStringLiteral("250 KB"), QStringLiteral("佔全部 25.00 %")}));
    // With no measured length the label shows the unconfirmed text instead of the numbers.
    m.setMeasured(std::nullopt);
    EXPECT_EQ(m.lengthLabel(), QStringLiteral("多媒體屬性：未確認"));

    // Number boxes: digits always, a point only where the tooltip allows it.
    EXPECT_TRUE(MediaSplitModel::acceptsKey(QLatin1Char('7'), false));
    EXPECT_FALSE(MediaSplitModel::acceptsKey(QLatin1Char('.'), false));
    EXPECT_TRUE(MediaSplitModel::acceptsKey(QLatin1Char('.'), true));
    EXPECT_FALSE(MediaSplitModel::acceptsKey(QLatin1Char('-'), true));
    // U+FF11 counts as a digit in Unicode, yet the boxes must take only ASCII digits.
    EXPECT_FALSE(MediaSplitModel::acceptsKey(QChar(0xFF11), true)) << "a full-width digit";
}
