// Range texts for mpgtx.
#include "mpgtx_range.h"

#include <cstdlib>

#include "time_text.h"

namespace outside {

std::optional<MpgRange> parseMpgRange(const std::string& text) {
    if (text.size() < 3 || text.front() != '[' || text.back() != ']')
        return std::nullopt;
    std::string inner = text.substr(1, text.size() - 2);
    std::size_t dash = inner.find('-');
    if (dash == std::string::npos)
        return std::nullopt;
    MpgRange r{inner.substr(0, dash), inner.substr(dash + 1)};
    for (const std::string* t : {&r.start, &r.end})
        if (!t->empty() && !colonSeconds(*t))
            return std::nullopt;
    return r;
}

std::string mpgtxRangeText(const MpgRange& range) {
    std::string start = range.start;
    if (!start.empty() && *colonSeconds(start) <= 0.0)
        start.clear();
    if (start.empty() && range.end.empty())
        return "[00:00-]";
    return "[" + start + "-" + range.end + "]";
}

bool rangeEndsPastFile(const std::string& report, std::int64_t fileSize) {
    const std::string marker = "results in invalid [";
    std::size_t at = report.find(marker);
    if (at == std::string::npos)
        return false;
    const char* p = report.c_str() + at + marker.size();
    char* next = nullptr;
    std::strtoll(p, &next, 10);   // the start byte, -1 for a start before the file
    if (next == p || *next != '-')
        return false;
    p = next + 1;
    long long endByte = std::strtoll(p, &next, 10);
    return next != p && endByte >= fileSize;
}

} // namespace outside
