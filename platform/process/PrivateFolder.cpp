// PrivateFolder: creating and checking the user's private temporary folder.
#include "PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace process {

bool ensurePrivate(const std::string &folder)
{
    // An entry that already exists is not an error here; whatever stands at the path is judged by
    // the checks below instead.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // lstat rather than stat, so a symbolic link at the path is seen as a link and refused instead
    // of followed to its target.
    if (::lstat(folder.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string privateFolder()
{
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string folder = std::string(runtime) + "/trimvale";
        if (ensurePrivate(folder))
            return folder + "/";
    }
    const char *tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    // Trailing slashes are dropped, so "/tmp/" gives "/tmp/trimvale-<uid>"; a lone "/" is kept as
    // it is.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string folder = base + "/trimvale-" + std::to_string(::geteuid());
    if (ensurePrivate(folder))
        return folder + "/";
    return {};
}

} // namespace process
