// Small facts about file names that the roles pick their tool's options by.
#pragma once

#include <string>

namespace outside {

// The extension of a path, lower case, without the dot; empty when the last name has none.
std::string lowerExtension(const std::string& path);

} // namespace outside
