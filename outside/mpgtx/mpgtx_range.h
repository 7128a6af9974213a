// Range texts of the mpgtx command line: the cut engine writes "[S-E]" with S or E left empty for
// the file's start or end.
#pragma once

#include <optional>
#include <string>

namespace outside {

struct MpgRange {
    std::string start;   // empty: from the start of the file
    std::string end;     // empty: to the end of the file
};

// Reads "[S-E]"; nothing when the text is not of that shape or a time does not read.
std::optional<MpgRange> parseMpgRange(const std::string& text);

} // namespace outside
