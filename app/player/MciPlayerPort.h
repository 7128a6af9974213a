// MciPlayerPort: the player seen by the cut engine for a file the main player does not hold (the
// headless cutter's source, an entry of a playlist batch): one file measured in position units
// as the player measures it, never played. MPEG audio is measured by the player's own frame
// count; every other file is opened through the MCI player object.
#pragma once

#include "core/PlayerPort.h"
#include "cut/PlaylistBatchJob.h"

#include <QString>

class MciPlayerPort : public PlayerPort
{
public:
    // Alone: this port is the process's only user of the MCI layer (the headless cutter): it
    // opens with silent audio and frees every device afterwards. BesidePlayer: the program's
    // own player lives on in the same layer and is left as it is.
    enum class Sharing { Alone, BesidePlayer };
    explicit MciPlayerPort(Sharing sharing = Sharing::Alone) : m_sharing(sharing) {}

    // Starts, in the background, what opening `file` will need, while the caller goes on.
    static void prepare(const QString &file);

    // Opens the file (through a link of a plain name in workFolder, since an MCI command string
    // cannot carry every file name) and measures it. False when the player cannot open it.
    bool open(const QString &file, const QString &workFolder);
    // The same through the MCI player object, whatever the file holds.
    bool openThroughPlayer(const QString &file, const QString &workFolder);
    // A playlist batch's measure: each file opened by a port of this kind, its link in workFolder.
    static PlaylistBatchJob::Measure batchMeasure(Sharing sharing, const QString &workFolder);

    qint32 totalUnits() const { return m_totalUnits; }
    float totalSeconds() const { return m_totalSeconds; }

    QString currentFile() const override { return m_file; }
    qint32 currentPosition() const override { return 0; }
    bool isPlaying() const override { return false; }
    void cancelRange() override {}
    void pause() override {}
    void stop() override {}

private:
    Sharing m_sharing;
    QString m_file;
    qint32 m_totalUnits = 0;
    float m_totalSeconds = 0;
};
