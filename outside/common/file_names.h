// Small facts about file names that the roles pick their tool's options by.
#pragma once

#include <string>

namespace outside {

// The extension of a path, lower case, without the dot; empty when the last name has none.
std::string lowerExtension(const std::string& path);

// Both paths name one existing file (same device and inode: links and other spellings included).
bool sameFile(const std::string& a, const std::string& b);

} // namespace outside
