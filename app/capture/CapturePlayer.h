// CapturePlayer: the hidden second player (alias "Trimvale_forCapture"), opened once per run on
// the carried video clip before the first video file plays.
#pragma once

#include <QString>

#include <memory>

class MCI;
class QWidget;
class ToolStore;

// The player is never played and capture never reads it (capture copies the main window's video
// area); it is opened so the video path of the device layer is warm before the first video.
class CapturePlayer
{
public:
    static QString aliasName() { return QStringLiteral("Trimvale_forCapture"); }

    // tools writes the clip (set 0) into its temporary folder; not owned.
    explicit CapturePlayer(ToolStore &tools);
    ~CapturePlayer();

    // prepareCapture: once per run, and only for a playable file with a picture. The attempt
    // counts also when the clip is missing.
    void prepareCapture(const QString &path);
    // picCapMCI's tag is "on": the preparation was tried in this run.
    bool prepared() const { return m_prepared; }
    // True while the capture player holds the clip open.
    bool isOpen() const;
    MCI &player() { return *m_player; }
    // Closes the capture device (at exit, and before the clip is deleted).
    void close();

private:
    ToolStore &m_tools;
    std::unique_ptr<MCI> m_player;
    std::unique_ptr<QWidget> m_picCapMCI;   // hidden parent of the capture player's picture
    bool m_prepared = false;
};
