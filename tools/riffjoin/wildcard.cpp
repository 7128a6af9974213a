// Wildcard expansion of riffjoin's arguments.
#include "wildcard.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace riffjoin {

namespace {

// Matches `name` against `pattern` with "?" (one character) and "*" (any run).
bool wildMatch(const std::string& pattern, const std::string& name) {
    // starP and starN mark the last '*' and where its run ends in name; for "a*c" against "abc",
    // 'c' fails on 'b', so the star absorbs "b" and matching resumes.
    std::size_t p = 0, n = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            // Only the latest star is retried, growing its run by one character.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty run, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

void expandArgument(const std::string& arg, std::vector<std::string>& out) {
    if (arg.find_first_of("?*") == std::string::npos) {
        out.push_back(arg);
        return;
    }
    std::size_t slash = arg.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : arg.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? arg : arg.substr(slash + 1);

    std::vector<std::string> matches;
    bool matchedAny = false;
    // A folder that cannot be opened leaves matchedAny false, so the argument passes through
    // unchanged.
    if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == ".." || !wildMatch(pattern, name))
                continue;
            // Set before filtering, so a pattern matching only folders or hidden names appends
            // nothing.
            matchedAny = true;
            struct stat st {};
            std::string path = folder + name;
            if (name[0] == '.' || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
                continue;
            matches.push_back(path);
        }
        ::closedir(dir);
    }
    if (!matchedAny) {
        out.push_back(arg);
        return;
    }
    // readdir order is unspecified; sorting gives byte-wise name order.
    std::sort(matches.begin(), matches.end());
    out.insert(out.end(), matches.begin(), matches.end());
}

} // namespace riffjoin
