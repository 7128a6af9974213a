// PrivateTempFolder: the user's own temporary folder, for files other users must not place or read.
#pragma once

#include <QString>

// Fixed names must not sit in a folder that other users of the machine can write: one of them
// could place a file under such a name first. The folder used is
// $XDG_RUNTIME_DIR/trimvale when the runtime folder is set, else $TMPDIR (or /tmp)/trimvale-<uid>;
// it is created with mode 0700 and accepted only when it is a real folder (not a symbolic
// link), owned by this user and closed to everyone else. It is kept across runs.
class PrivateTempFolder
{
public:
    // The folder with a trailing "/", or an empty text when no safe folder can be had.
    static QString settle();
    // The same checks for a given folder, creating it when missing.
    static bool ensure(const QString &folder);
};
