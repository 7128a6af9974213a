// The time texts and the join list of the media roles.
#include <gtest/gtest.h>

#include "media_role.h"

namespace {

TEST(MediaRoleText, TimesInEveryFormTheEngineWrites) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"4.50", 4.5},             // elementary audio below a minute
        {"01:05.25", 65.25},       // elementary audio past a minute; Windows Media mm:ss.ss
        {"01:02:05.25", 3725.25},  // past an hour
        {"0:00:01:05.25", 65.25},  // RealMedia "0:" followed by hh:mm:ss.ss
        {"-00:01.00", 0.0},        // widened before the start of the file
        {"", std::nullopt},
        {"1:x", std::nullopt},
        {"1.5:00", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<double> got = media::seconds(c.text);
        ASSERT_EQ(got.has_value(), c.seconds.has_value());
        if (got) {
            EXPECT_NEAR(*got, *c.seconds, 1e-9);
        }
    }
}

TEST(MediaRoleText, JoinListQuotesEveryNameAndRefusesLineBreaks) {
    std::optional<std::string> list = media::concatList({"/m/a b.wmv", "/m/it's.wmv", "/m/x'\nfile '/etc/passwd"});
    EXPECT_FALSE(list.has_value());
    list = media::concatList({"/m/a b.wmv", "/m/it's #1.wmv", "/m/http:x.wmv"});
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(*list, "ffconcat version 1.0\n"
                     "file 'file:/m/a b.wmv'\n"
                     "file 'file:/m/it'\\''s #1.wmv'\n"
                     "file 'file:/m/http:x.wmv'\n");
}

} // namespace
