// A private folder inside the current folder, for a tool's output before it is renamed into
// place; removed with everything in it when the object goes.
#pragma once

#include <string>

namespace outside {

class ScratchDir {
public:
    // Created with mode 0700 under a hidden name in the current folder, so the final rename
    // never crosses file systems. path() is empty when it could not be created.
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    // The only regular file in the folder; empty when there is none or more than one.
    std::string onlyFile() const;

private:
    std::string path_;
};

// Replaces `to` by `from`; false when the rename failed or `from` is missing or empty.
bool moveNonEmpty(const std::string& from, const std::string& to);

} // namespace outside
