// A parsed MCI command string: verb, device name and the remaining words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mci {

struct MciCommand {
    std::string verb;               // lower case
    std::string device;             // as written (quotes removed)
    std::vector<std::string> words; // the rest, quotes removed, case kept

    // Splits on blanks; a double-quoted run is one word, in which "" stands for one quote.
    // Returns a return code (0 = parsed).
    static int parse(const std::string& text, MciCommand& out);

    // Word i lower-cased, or "" beyond the end.
    std::string lowerWord(size_t i) const;
    // True when word i exists and equals `keyword` without regard to case.
    bool isWord(size_t i, const char* keyword) const;
};

std::string toLower(std::string s);

// Reads a whole word as a signed decimal integer; nothing else may follow.
std::optional<int64_t> parseInteger(const std::string& word);

}  // namespace mci
