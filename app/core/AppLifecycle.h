// AppLifecycle: the start-up and exit sequences of the main program, in their order, over a
// host that carries out each step (the main window in the program, a recorder in tests).
#pragma once

#include "core/Prompter.h"

#include <QString>
#include <QStringList>

class LifecycleHost
{
public:
    virtual ~LifecycleHost() = default;

    // Start-up steps.
    // Hands the command text to a running instance; true when one took it (this process ends).
    virtual bool sendToRunning(const QString &text) = 0;
    virtual void showSplash(bool shown) = 0;
    // Program and temporary folders (appPath, tempPath).
    virtual void settlePaths() = 0;
    // The window laid out, the position timer prepared (333 ms, off), the file label emptied.
    virtual void layoutWindow() = 0;
    virtual void drawProgramIcon() = 0;
    // Devices left over under the aliases "Trimvale" and "Trimvale_forCapture".
    virtual void closeLeftoverDevices() = 0;
    // Step mode 1, step sizes 5; the volume "not read yet" (-1).
    virtual void resetControlDefaults() = 0;
    // The tool set's installed tools (-1: none yet); with delExe the job, or the capture (set 0),
    // is over.
    virtual void dealMyResource(int set, bool delExe) = 0;
    // Reads Trimvale.ini and List.ini; false when Trimvale.ini was not there.
    virtual bool loadSettings() = 0;
    virtual void applyWindowPlace() = 0;
    // Play state 5, play setting 0, the shared file dialog configured, no marks, the menus of
    // the state without a file, the list navigation and the player state reset.
    virtual void resetPlayState() = 0;
    virtual void playSingle(const QString &text) = 0;
    // Entries given together (several files or addresses on the command line) go to the end of
    // the current playlist, in the order given.
    virtual void addToCurrentList(const QStringList &entries) = 0;
    // The help file exists / open it.
    virtual bool helpExists() = 0;
    virtual void openHelp() = 0;
    // "啟動時顯示播放清單" is ticked / start the one-shot timer that opens the playlist.
    virtual bool startListChecked() = 0;
    virtual void startListTimer() = 0;
    virtual void installHook() = 0;

    // Exit steps.
    virtual bool segmentsEdited() = 0;
    virtual void pausePlayback() = 0;
    virtual void setClosing() = 0;
    virtual void closeDevices() = 0;
    virtual void unloadCapture() = 0;
    virtual void saveSettings() = 0;
    virtual void unloadPlaylist() = 0;

    // Starts a program without waiting (the filter registration).
    virtual void startDetached(const QStringList &command) = 0;
    virtual bool fileExists(const QString &path) = 0;
};

class AppLifecycle
{
public:
    // The outside filter that disturbs MP3 playback: unregistered while the program runs.
    static QString mp3SourcePath();
    // "RegSvr32.exe" with "/u" (unregister) or without, "/s" and the quoted path.
    static QStringList regMp3SourceCommand(bool reg, const QString &path);
    static void regMp3Source(LifecycleHost &host, bool reg);

    // The command line as one entry text: every double quote removed.
    static QString commandText(const QString &commandLine);
    // The arguments the program was started with as its command text: each argument is one
    // entry (a path with blanks given as one argument stays whole), one per line; file:
    // addresses become paths, other addresses stay as they are.
    static QString commandTextOf(const QStringList &arguments);
    // The entries of a command text: one per line.
    static QStringList commandEntries(const QString &commandText);

    // Runs the start-up steps; false when a running instance took the command line (the
    // process ends without showing anything). The first entry plays; several entries all go to
    // the current playlist too.
    static bool startup(LifecycleHost &host, const QString &commandLine);

    // mnuEnd's tag: "noSaveINI" after "結束 ( 不儲存設定 )".
    // Hands a command text to the host: the first entry plays, and when there are several all
    // go to the current playlist.
    static void openEntries(LifecycleHost &host, const QString &commandText);

    static QString noSaveTag() { return QStringLiteral("noSaveINI"); }
    // Runs the exit steps; false when the person chose to keep working (nothing changed).
    // Settings are saved unless endTag is "noSaveINI".
    static bool exit(LifecycleHost &host, Prompter &prompter, const QString &endTag);

    static QString exitQuestion();
    // A program folder that is a Debian package's bin folder is removed with the package tools;
    // any other is a folder of files the person deletes.
    static QString uninstallText(bool packaged = false);
    static QString helpMissingText(const QString &helpFile)
    {
        return QStringLiteral("找不到說明檔 ") + helpFile + QStringLiteral("！");
    }
    static QString savedText() { return QStringLiteral("已經成功儲存播放清單與其它組態設定！"); }
};
