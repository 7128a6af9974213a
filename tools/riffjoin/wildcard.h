// Wildcard expansion of riffjoin's arguments.
#pragma once

#include <string>
#include <vector>

namespace riffjoin {

// Appends `arg` to `out`, or, when it holds "?" or "*", the files its last path component
// matches: folders and hidden files left out, sorted by name, each under the pattern's folder.
// A pattern that matches nothing is appended unchanged. "?" and "*" are the only wildcards;
// every other character, "[" and "\" among them, stands for itself.
void expandArgument(const std::string& arg, std::vector<std::string>& out);

} // namespace riffjoin
