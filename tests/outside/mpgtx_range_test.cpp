// Range texts of the mpgtx role without running mpgtx.
#include <gtest/gtest.h>

#include "mpgtx_range.h"

namespace {

TEST(MpgtxRange, RewritesWhatMpgtxRefuses) {
    struct Case {
        const char* in;
        const char* out;   // nullptr: refused
    } cases[] = {
        {"[-]", "[00:00-]"},
        {"[00:00.00-]", "[00:00-]"},
        {"[00:00.00-00:07.00]", "[-00:07.00]"},
        {"[0:00:00.00-1:00:07.00]", "[-1:00:07.00]"},
        {"[00:00.10-00:07.00]", "[00:00.10-00:07.00]"},
        {"[01:02.50-]", "[01:02.50-]"},
        {"[-00:07.00]", "[-00:07.00]"},
        {"00:01-00:02", nullptr},
        {"[00:01]", nullptr},
        {"[a-00:02]", nullptr},
        {"[00:01-00::02]", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        auto r = outside::parseMpgRange(c.in);
        ASSERT_EQ(r.has_value(), c.out != nullptr);
        if (r) {
            EXPECT_EQ(outside::mpgtxRangeText(*r), c.out);
        }
    }
}

TEST(MpgtxRange, TellsAnEndPastTheFileFromMpgtxReport) {
    const std::string past = "range [00:02.50-00:30.00] results in invalid [229476-2753722] range";
    const std::string start = "range [00:00-00:07.00] results in invalid [-1-642535] range";
    EXPECT_TRUE(outside::rangeEndsPastFile(past, 1851392));
    EXPECT_FALSE(outside::rangeEndsPastFile(past, 3000000));
    EXPECT_FALSE(outside::rangeEndsPastFile(start, 1851392));
    EXPECT_FALSE(outside::rangeEndsPastFile("Invalid range [-]", 10));
}

} // namespace
