// Tokenizer of MCI command strings.
#include "MciCommand.h"

#include "MciErrors.h"

#include <cctype>
#include <charconv>

namespace mci {

// Casts through unsigned char because std::tolower is undefined for negative char values, which
// bytes above 127 give where char is signed.
std::string toLower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// All tokens are collected before `out` is touched, so on an error code `out` keeps whatever it
// held before.
int MciCommand::parse(const std::string& text, MciCommand& out)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= n)
            break;
        std::string word;
        if (text[i] == '"') {
            // Inside quotes a doubled quote stands for one quote character, so that any file
            // name (on this system a name may contain quotes) reads back exactly.
            bool closed = false;
            // Example: `"a""b"` yields the word a"b; the closing quote ends the word even when a
            // non-blank follows it.
            for (++i; i < n; ++i) {
                if (text[i] != '"') {
                    word += text[i];
                } else if (i + 1 < n && text[i + 1] == '"') {
                    word += '"';
                    ++i;
                } else {
                    closed = true;
                    ++i;
                    break;
                }
            }
            // An unclosed quote such as `open "clip.mpg` fails the whole command instead of taking
            // the rest as a word.
            if (!closed)
                return kErrNoClosingQuote;
        } else {
            while (i < n && !std::isspace(static_cast<unsigned char>(text[i])))
                word += text[i++];
        }
        // An empty quoted run `""` still gives an empty word, so positions of later words stay
        // put.
        tokens.push_back(std::move(word));
    }
    if (tokens.empty())
        return kErrMissingCommandString;
    out.verb = toLower(tokens[0]);
    out.device.clear();
    out.words.clear();
    // With only a verb, device stays empty and words stay empty.
    if (tokens.size() > 1)
        out.device = tokens[1];
    for (size_t k = 2; k < tokens.size(); ++k)
        out.words.push_back(std::move(tokens[k]));
    return kOk;
}

std::string MciCommand::lowerWord(size_t i) const
{
    return i < words.size() ? toLower(words[i]) : std::string();
}

bool MciCommand::isWord(size_t i, const char* keyword) const
{
    return i < words.size() && toLower(words[i]) == keyword;
}

std::optional<int64_t> parseInteger(const std::string& word)
{
    int64_t v = 0;
    const char* b = word.data();
    const char* e = b + word.size();
    auto [p, ec] = std::from_chars(b, e, v);
    // From_chars takes no leading blank or '+': "+5", " 5" and "12x" all fail, as do values beyond
    // int64_t.
    if (ec != std::errc() || p != e || word.empty())
        return std::nullopt;
    return v;
}

}  // namespace mci
