// PlaylistPort: what the main window's playback needs from the playlist window.
#pragma once

#include "core/ButtonState.h"

#include <QString>

// The active list is the file list while the file browser is shown, otherwise the current
// playlist. The default does nothing and holds no entries, for a program without that window.
class PlaylistPort
{
public:
    virtual ~PlaylistPort() = default;

    virtual int count() const { return 0; }
    virtual int selectedIndex() const { return -1; }
    virtual void select(int /*index*/) {}
    // Selects a random entry (the list's own choice) and answers its index.
    virtual int selectRandom() { return -1; }
    // The selected entry's text: a path, optionally "∥" and marks.
    virtual QString selectedEntry() const { return {}; }

    // List play mode 0 single file, 1 repeat file, 2 repeat list, 3 random.
    virtual int playMode() const { return 0; }
    // The play-setting menu of the playlist window.
    virtual void setPlayMode(int /*mode*/) {}

    // The window and its pages: F1 (last shown playlist), F2 (mark list), F3 (file list; with
    // a path the browser points at that file).
    virtual void showPlaylist() {}
    virtual void showMarkList() {}
    virtual void showFileList(const QString & /*path*/) {}
    // Any page by its work-area code (WorkPage), brought to the front with the focus.
    virtual void showWorkPage(int /*code*/) {}
    // After a save: point the file browser at the new file.
    virtual void doneAfterSave(const QString & /*path*/) {}
    // A new file was opened or playing failed: the mark list reloads.
    virtual void reloadMarkList() {}
    // The open file's key frames became known: the real starts shown change.
    virtual void keyFramesChanged() {}
    // "停止目前播放" and "停止全部播放" button states (0 usable, 3 unusable).
    virtual void setStopButtons(ButtonState /*current*/, ButtonState /*all*/) {}
    // The list loop is stopped (a file without a length).
    virtual void stopListLoop() {}
    // Its foreground state, for focusMain.
    virtual bool isForeground() const { return false; }
};
