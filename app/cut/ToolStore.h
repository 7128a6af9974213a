// ToolStore: where the tools a job runs are installed, found by the names they are delivered
// under, and the numbered tool sets a job asks for.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Tools run where they are installed: our own programs in the program's tools folder (the build
// tree's bin/ during development, <prefix>/libexec/trimvale once installed), Debian's tools on
// PATH. Nothing is copied and nothing is written into any folder, so a Trimvale installed under a
// read-only prefix runs every job.
//
// A job names its tool set with dealMyResource; the accessors then give the set's tools (an
// empty path for a tool the set does not use).
class ToolStore
{
public:
    // appPath: the program's folder; sourceFolder: the folder our delivered tools lie in (the
    // program's folder when empty); tempPath: the private temporary folder. Folders keep their
    // trailing "/".
    ToolStore(const QString &appPath, const QString &tempPath, const QString &sourceFolder);

    QString appPath() const { return m_appPath; }
    QString tempPath() const { return m_tempPath; }
    QString sourceFolder() const { return m_sourceFolder; }

    QString videoClip() const { return m_videoClip; }
    QString firstTool() const { return m_firstTool; }
    QString secondTool() const { return m_secondTool; }
    QString rmTool() const { return m_rmTool; }
    QString oggCutter() const { return m_oggCutter; }
    QString oggJoiner() const { return m_oggJoiner; }

    // Finds the set's tools (delExe false): true when every one of them is installed; a missing
    // one is named on standard error. With delExe the job is over: set 0 lets the capture player
    // go of the video clip; nothing is deleted, as nothing was made. Unknown sets find nothing;
    // -1 clears the paths.
    bool dealMyResource(int nResExe, bool delExe = false);

    // The installed file of a resource ("MP3SPLT", "REELWELD" …); empty when it is missing.
    QString resourceSource(const QString &resourceName) const;
    // The program name a resource is delivered under ("trimvale-mp3splt", "ReelWelder" …).
    static QString deliveredName(const QString &resourceName);

    // Lets window events run (called twice per dealMyResource).
    void setEventPump(std::function<void()> pump) { m_pump = std::move(pump); }
    // Asks the capture player to let go of the video clip when a capture is over.
    void setClipRelease(std::function<void(const QString &)> release) { m_clipRelease = std::move(release); }

private:
    void pump() const;
    // The folders searched before PATH, in order.
    QStringList toolFolders() const;

    QString m_appPath, m_tempPath, m_sourceFolder;
    QString m_videoClip, m_firstTool, m_secondTool, m_rmTool, m_oggCutter, m_oggJoiner;
    std::function<void()> m_pump;
    std::function<void(const QString &)> m_clipRelease;
};
