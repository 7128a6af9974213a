// MciPlayerPort: the player seen by the cut engine in the headless cutter: one file measured
// in position units as the player measures it, never played. MPEG audio is measured by the
// player's own frame count; every other file is opened through the MCI player object.
#pragma once

#include "core/PlayerPort.h"

#include <QString>

class MciPlayerPort : public PlayerPort
{
public:
    // Starts, in the background, what opening `file` will need, while the caller goes on.
    static void prepare(const QString &file);

    // Opens the file (through a link of a plain name in workFolder, since an MCI command string
    // cannot carry every file name) and measures it. False when the player cannot open it.
    bool open(const QString &file, const QString &workFolder);
    // The same through the MCI player object, whatever the file holds.
    bool openThroughPlayer(const QString &file, const QString &workFolder);

    qint32 totalUnits() const { return m_totalUnits; }
    float totalSeconds() const { return m_totalSeconds; }

    QString currentFile() const override { return m_file; }
    qint32 currentPosition() const override { return 0; }
    bool isPlaying() const override { return false; }
    void cancelRange() override {}
    void pause() override {}
    void stop() override {}

private:
    QString m_file;
    qint32 m_totalUnits = 0;
    float m_totalSeconds = 0;
};
