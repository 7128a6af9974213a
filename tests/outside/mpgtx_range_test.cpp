// Range texts of the mpgtx role's command line.
#include <gtest/gtest.h>

#include "mpgtx_range.h"

namespace {

// Accepted texts are bracketed with one dash, and either end may be empty; a missing bracket or
// dash, a letter or a doubled colon is refused.
TEST(MpgtxRange, ReadsBothEndsAndRefusesOtherShapes) {
    struct Case {
        const char* in;
        // Whether the text must parse; start and end are the expected texts, empty for an open
        // end.
        bool read;
        const char* start;
        const char* end;
    } cases[] = {
        {"[-]", true, "", ""},
        {"[00:00.00-]", true, "00:00.00", ""},
        {"[-00:07.00]", true, "", "00:07.00"},
        {"[0:00:02.50-1:00:07.00]", true, "0:00:02.50", "1:00:07.00"},
        {"00:01-00:02", false, "", ""},
        {"[00:01]", false, "", ""},
        {"[a-00:02]", false, "", ""},
        {"[00:01-00::02]", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        auto r = outside::parseMpgRange(c.in);
        ASSERT_EQ(r.has_value(), c.read);
        // The ends are compared only for accepted texts; refused cases leave theirs unused.
        if (r) {
            EXPECT_EQ(r->start, c.start);
            EXPECT_EQ(r->end, c.end);
        }
    }
}

} // namespace
