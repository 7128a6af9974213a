// ToolStore: the carried tools, their fixed names and folders, the numbered tool sets a job asks
// for, and their removal after the job.
#pragma once

#include <QString>

#include <functional>

// The tools are files delivered beside the program (our own builds) or found on PATH (Debian's
// mp3gain). Before a job, dealMyResource copies the set's tools to their fixed names; when the
// busy dialog closes they are deleted again. Tool files are created exclusively (never through
// a file or link that is already there) with mode 0700; where the folder cannot run programs
// (mounted noexec) a symbolic link to the delivered tool takes the copy's place.
//
// Paths: tempPath must be a private folder (PrivateTempFolder); appPath is the folder whose
// "tools/" subfolder takes the Ogg tools and which holds the RealMedia tool. Both keep their
// trailing "/".
class ToolStore
{
public:
    // sourceFolder: where the delivered tools lie (the program's own folder).
    ToolStore(const QString &appPath, const QString &tempPath, const QString &sourceFolder);

    QString appPath() const { return m_appPath; }
    QString tempPath() const { return m_tempPath; }
    QString sourceFolder() const { return m_sourceFolder; }

    // The fixed names (set by every dealMyResource call, and at construction).
    QString videoClip() const { return m_videoClip; }
    QString firstTool() const { return m_firstTool; }
    QString secondTool() const { return m_secondTool; }
    QString rmTool() const { return m_rmTool; }
    QString oggCutter() const { return m_oggCutter; }
    QString oggJoiner() const { return m_oggJoiner; }

    // Writes the set's tools (delExe false), or deletes every carried tool and renames the
    // RealMedia libraries back (delExe true, set not 0), or deletes the video clip (set 0).
    // Unknown sets write nothing; -1 only settles the paths.
    void dealMyResource(int nResExe, bool delExe = false);
    // One resource to one file: an existing file at path is deleted first. False when the
    // resource is not delivered or the file cannot be written.
    bool writeResourceFile(const QString &resourceName, const QString &path);

    // The delivered file that holds a resource ("MP3SPLT", "REELWELD" …); empty when missing.
    QString resourceSource(const QString &resourceName) const;
    // The program name a resource is delivered under ("trimvale-mp3splt", "ReelWelder" …).
    static QString deliveredName(const QString &resourceName);

    // Lets window events run (called twice per dealMyResource).
    void setEventPump(std::function<void()> pump) { m_pump = std::move(pump); }
    // Asks the capture player to let go of the video clip before it is deleted.
    void setClipRelease(std::function<void(const QString &)> release) { m_clipRelease = std::move(release); }

private:
    void settlePaths();
    void pump() const;
    void renameLibraries(bool toWorkingNames) const;

    QString m_appPath, m_tempPath, m_sourceFolder;
    QString m_videoClip, m_firstTool, m_secondTool, m_rmTool, m_oggCutter, m_oggJoiner;
    std::function<void()> m_pump;
    std::function<void(const QString &)> m_clipRelease;
};
