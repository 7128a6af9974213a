// WorkPage: the playlist window's pages by work-area code, strip * 10 + the page's place on
// its strip. The codes are stored (the last page shown) and name the pages in messages and
// menus, so their values are fixed.
#pragma once

namespace WorkPage {

enum Code : int {
    Playlist1 = 0,
    Playlist2 = 1,
    Playlist3 = 2,
    Playlist4 = 3,
    MarkList = 4,
    FileBrowser = 5,
    MediaJoin = 10,
    MediaSplit = 11,
    FileJoin = 12,
    FileSplit = 13,
    Mp3Tags = 20,
    RealMediaTags = 21,
    WindowsMediaTags = 22,
    Mp3Volume = 30,
};

constexpr int stripOf(int code) { return code / 10; }
constexpr int placeOf(int code) { return code % 10; }
constexpr bool isPlaylistPage(int code) { return code >= Playlist1 && code <= Playlist4; }
constexpr bool isJoinListPage(int code) { return code == MediaJoin || code == FileJoin; }

} // namespace WorkPage
