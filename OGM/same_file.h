// Whether two paths name one file: the guard of the tools that must not write over their input.
#pragma once

#include <string>

// True when a and b name the same file: the same device and inode when both exist (hard and
// symbolic links included), else the same path once made absolute and normal, with the links of
// its existing folders resolved ("a.ogm", "./a.ogm" and "dir/../a.ogm" are one name).
bool same_file(const std::string& a, const std::string& b);
