// Scratch folders of the outside roles.
#include "scratch_dir.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace outside {

ScratchDir::ScratchDir() {
    // mkdtemp overwrites the six X's in place, so it needs this writable copy. The name it leaves
    // is relative, so it is made absolute at once, before the current folder can change.
    std::string tmpl = ".~tmpRole.XXXXXX";
    if (::mkdtemp(tmpl.data()))
        path_ = fs::absolute(tmpl).string();
}

ScratchDir::~ScratchDir() {
    // A folder that was never made has nothing to remove. remove_all takes an error code so that
    // the destructor never throws.
    if (path_.empty())
        return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string ScratchDir::onlyFile() const {
    std::string found;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(path_, ec)) {
        if (!e.is_regular_file(ec))
            continue;
        // A second regular file makes the answer ambiguous, so the loop stops at once with empty.
        // Subfolders and other entries are passed over.
        if (!found.empty())
            return {};
        found = e.path().string();
    }
    return found;
}

bool moveNonEmpty(const std::string& from, const std::string& to) {
    std::error_code ec;
    // A missing or empty result counts as a failed tool run and leaves `to` as it was.
    if (from.empty() || !fs::is_regular_file(from, ec) || fs::file_size(from, ec) == 0)
        return false;
    fs::rename(from, to, ec);
    return !ec;
}

} // namespace outside
