/*
 * Two helpers on path names. One takes the lower-cased extension of the last path element,
 * trusting the last dot only when no slash follows it. The other tells whether two paths reach one
 * existing file by comparing stat's device and inode numbers.
 */
#include "file_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace outside {

std::string lowerExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder name: "a.d/file" gives empty, while
    // "dir/x.MP4" gives "mp4".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot + 1);
    // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

} // namespace outside
