// Range texts for Debian's mpgtx: the cut engine writes "[S-E]" with S or E left empty for the
// file's start or end; mpgtx refuses "[-]" and a start written as zero when an end follows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace outside {

struct MpgRange {
    std::string start;   // empty: from the start of the file
    std::string end;     // empty: to the end of the file
};

// Reads "[S-E]"; nothing when the text is not of that shape or a time does not read.
std::optional<MpgRange> parseMpgRange(const std::string& text);

// The range as mpgtx accepts it: a zero start is left empty, and a range open at both ends
// is written "[00:00-]".
std::string mpgtxRangeText(const MpgRange& range);

// True when mpgtx's report says the range ends beyond the file ("results in invalid [A-B]
// range" with B at or past `fileSize`).
bool rangeEndsPastFile(const std::string& report, std::int64_t fileSize);

} // namespace outside
