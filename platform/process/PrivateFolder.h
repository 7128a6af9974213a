// PrivateFolder: the user's own temporary folder, for files no other user may place or read.
#pragma once

#include <string>

namespace process {

// $XDG_RUNTIME_DIR/trimvale when the runtime folder is set, else $TMPDIR (or /tmp)
// /trimvale-<uid>; created with mode 0700 and accepted only when it is a real folder (not a
// symbolic link), owned by this user and closed to everyone else. It is kept across runs. The
// folder with a trailing "/", or empty when no safe folder can be had.
std::string privateFolder();
// The same checks for a given folder, creating it when missing.
bool ensurePrivate(const std::string &folder);

} // namespace process
