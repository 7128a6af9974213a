// The file split page's model: chunk sizes and byte ranges of the six modes and their limits.
#include "process/FileSplitModel.h"

#include <gtest/gtest.h>

namespace {

// Builds a model for a file of `bytes` in `mode` with the box texts filled in. It uses the mode
// itself as an index into `equal`, and mode - 3 as an index into `from` and `to`. So the equal
// modes must number from zero up to EqualKb, and the range modes must start at 3.
FileSplitModel model(qint64 bytes, int mode, const QString &a, const QString &b = {})
{
    FileSplitModel m;
    m.setFileBytes(bytes);
    m.setMode(mode);
    if (mode <= FileSplitModel::EqualKb) {
        m.equal[size_t(mode)] = a;
    } else {
        m.from[size_t(mode - 3)] = a;
        m.to[size_t(mode - 3)] = b;
    }
    return m;
}

} // namespace

TEST(FileSplitModel, PlansOfEveryMode)
{
    using M = FileSplitModel;
    struct Case
    {
        const char *name;
        M m;
        bool valid;
        qint64 chunk, begin, end;
        int count;
    };
    // Worked numbers: 10 bytes in 3 parts gives chunks of 4 (10 / 3 rounded up), and 100000 bytes
    // in 999 parts gives chunks of 101. A chunk as large as the whole file is expected to be
    // invalid. 1.4 KB is cut down to 1024 bytes, and 4096 / 1024 gives 4 parts. 101 % of 1000
    // bytes ends at 1010, which is past the end.
    const QList<Case> cases = {
        {"10 bytes in 3 parts: chunks of 4", model(10, M::EqualCount, "3"), true, 4, 0, 0, 3},
        {"999 parts is the most", model(100000, M::EqualCount, "999"), true, 101, 0, 0, 999},
        {"1000 parts are too many", model(100000, M::EqualCount, "1000"), false, 100, 0, 0, 1000},
        {"chunks as large as the file", model(10, M::EqualBytes, "10"), false, 10, 0, 0, 1},
        {"chunks of 4 bytes", model(10, M::EqualBytes, "4"), true, 4, 0, 0, 3},
        {"chunks of 1.4 KB are of 1 KB", model(4096, M::EqualKb, "1.4"), true, 1024, 0, 0, 4},
        {"bytes 0 to the end", model(10, M::RangeBytes, "0", "10"), true, 0, 0, 10, 0},
        {"a range of no length", model(10, M::RangeBytes, "5", "5"), false, 0, 5, 5, 0},
        {"KB 1 to 2", model(4096, M::RangeKb, "1", "2"), true, 0, 1024, 2048, 0},
        {"25 % to 50 %", model(1000, M::RangePercent, "25", "50"), true, 0, 250, 500, 0},
        {"past the end", model(1000, M::RangePercent, "25", "101"), false, 0, 250, 1010, 0},
        {"an empty file", model(0, M::EqualCount, "3"), false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const M::Plan p = c.m.plan();
        EXPECT_EQ(p.valid, c.valid);
        // Range plans are checked only on begin and end, and equal plans only on chunk and count.
        // So the zeros in the unused columns of each row are never compared.
        if (p.range) {
            EXPECT_EQ(p.begin, c.begin);
            EXPECT_EQ(p.end, c.end);
        } else {
            EXPECT_EQ(p.chunk, c.chunk);
            EXPECT_EQ(p.count, c.count);
        }
    }
}

TEST(FileSplitModel, TextsOfThePage)
{
    // 10240 bytes is exactly 10 KB, and the count 4 is shown padded to three digits.
    FileSplitModel m = model(10240, FileSplitModel::EqualCount, "4");
    EXPECT_EQ(m.sizeLabel(), QStringLiteral("指定檔案的大小：10240 Byte = 10 KB"));
    EXPECT_EQ(m.equalNote(), (QStringList{QStringLiteral("最小切割數 002"), QStringLiteral("最大切割數 999"),
                                          QStringLiteral("目前切割數 004")}));
    // A count of 1 is below the minimum of 2, so the current count shows a question mark padded to
    // the same width.
    m.equal[0] = QStringLiteral("1");
    EXPECT_EQ(m.equalNote().last(), QStringLiteral("目前切割數  ？"));
    // The RangeKb boxes sit at index 1. From 2.5 KB to 5 KB is 2.5 KB of the 10 KB file, which
    // gives 25.00 %.
    m.setMode(FileSplitModel::RangeKb);
    m.from[1] = QStringLiteral("2.5");
    m.to[1] = QStringLiteral("5");
    EXPECT_EQ(m.rangeNote(), (QStringList{QStringLiteral("目前指定區段有"), QStringLiteral("2.5 KB"),
                                          QStringLiteral("佔全部 25.00 %")}));
}
