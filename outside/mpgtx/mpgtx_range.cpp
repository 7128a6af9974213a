// Range texts of the mpgtx command line.
#include "mpgtx_range.h"

#include "time_text.h"

namespace outside {

std::optional<MpgRange> parseMpgRange(const std::string& text) {
    // The shortest text accepted is "[-]", three characters, which leaves both sides empty and so
    // means the whole file.
    if (text.size() < 3 || text.front() != '[' || text.back() != ']')
        return std::nullopt;
    std::string inner = text.substr(1, text.size() - 2);
    // Only the first dash splits the range, so any further dash stays in the end text and is left
    // to colonSeconds.
    std::size_t dash = inner.find('-');
    if (dash == std::string::npos)
        return std::nullopt;
    MpgRange r{inner.substr(0, dash), inner.substr(dash + 1)};
    // An empty side is kept as it is.
    for (const std::string* t : {&r.start, &r.end})
        if (!t->empty() && !colonSeconds(*t))
            return std::nullopt;
    return r;
}

} // namespace outside
