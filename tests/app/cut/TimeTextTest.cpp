// Tests of the time texts: the five layouts, the +0.004 truncation, and reading them back.
#include "cut/TimeText.h"

#include <gtest/gtest.h>

// Each case formats one value in layouts 0 to 4 and checks the text and the count of
// colon-separated parts. Layout 0 gives plain seconds. Layout 3 always shows hours. Layout 2 adds
// hours only past an hour. Layout 4 lets minutes pass 59 ("62:05.25"). Layout 1 leaves the last
// field unpadded ("01:02:5.25"). Rounding adds 0.004 and then truncates: 59.999 becomes 60.003 and
// shows "01:00", while 59.994 becomes 59.998 and stays "00:59".
TEST(TimeText, FormatSecondsLayouts)
{
    const struct
    {
        float seconds;
        int layout, decimals;
        const char *text;
        int parts;
    } cases[] = {
        {75.5f, 0, 2, "75.50", 1},           {75.5f, 1, 2, "01:15.50", 2},
        {75.5f, 2, 2, "01:15.50", 2},        {75.5f, 3, 2, "00:01:15.50", 3},
        {75.5f, 4, 2, "01:15.50", 2},        {3725.25f, 0, 2, "3725.25", 1},
        {3725.25f, 1, 2, "01:02:5.25", 3},   {3725.25f, 2, 2, "01:02:05.25", 3},
        {3725.25f, 3, 2, "01:02:05.25", 3},  {3725.25f, 4, 2, "62:05.25", 2},
        {59.999f, 2, 0, "01:00", 2},         {59.994f, 2, 0, "00:59", 2},
        {59.7f, 2, 0, "00:59", 2},           {5.25f, 1, 2, "5.25", 1},
        {65.25f, 1, 2, "01:5.25", 2},        {0.0f, 3, 2, "00:00:00.00", 3},
        {0.996f, 0, 2, "1.00", 1},           {7322.5f, 4, 1, "122:02.5", 2},
        {3599.999f, 3, 2, "01:00:00.00", 3}, {12.3456f, 2, 2, "00:12.34", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " layout " << c.layout);
        float value = c.seconds;
        int parts = 0;
        EXPECT_EQ(TimeText::formatSeconds(value, c.layout, c.decimals, &parts),
                  QString::fromUtf8(c.text));
        EXPECT_EQ(parts, c.parts);
    }
}

// formatSeconds writes the truncated value back into its argument: 1.2345 + 0.004 = 1.2385, cut to
// 1.23; 59.999 with no decimals becomes 60.
TEST(TimeText, CallerReceivesTheTruncatedValue)
{
    float value = 1.2345f;
    TimeText::formatSeconds(value, 2, 2);
    EXPECT_FLOAT_EQ(value, 1.23f);
    value = 59.999f;
    TimeText::formatSeconds(value, 2, 0);
    EXPECT_FLOAT_EQ(value, 60.0f);
}

// Each colon multiplies what precedes it by 60, so "1:00:00:00" is 60 × 3600 = 216000. Per these
// cases, a text with no colon ("10.50", "62.05") or an empty text reads as 0 with ok true, and an
// empty or non-numeric field sets ok false.
TEST(TimeText, ParseSeconds)
{
    const struct
    {
        const char *text;
        double seconds;
        bool ok;
    } cases[] = {
        {"00:00:10.50", 10.5, true}, {"10.50", 0.0, true},         {"01:02:05.25", 3725.25, true},
        {"62.05", 0.0, true},        {"1:30", 90.0, true},         {"1:00:00:00", 216000.0, true},
        {"", 0.0, true},             {"ab:10", 0.0, false},        {"01::02", 0.0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // ok starts opposite to the expected flag, so the check proves parseSeconds sets it in
        // both directions.
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(TimeText::parseSeconds(QString::fromUtf8(c.text), &ok), c.seconds);
        EXPECT_EQ(ok, c.ok);
    }
    // What formatSeconds writes in the hours layout reads back.
    float value = 3725.25f;
    // 3725.25 is exact in float, so the hours layout text "01:02:05.25" reads back to the same
    // value.
    EXPECT_DOUBLE_EQ(TimeText::parseSeconds(TimeText::formatSeconds(value, 3, 2)), 3725.25);
}
