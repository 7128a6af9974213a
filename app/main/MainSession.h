// MainSession: the running program — every window and object the main program holds, the
// start-up and exit sequences over them, the single instance, settings, saving and capture.
#pragma once

#include "core/AppLifecycle.h"
#include "core/AppPaths.h"
#include "core/FileObject.h"
#include "core/Settings.h"
#include "lists/ListModel.h"
#include "process/TagSets.h"

#include <QObject>
#include <QString>

#include <memory>

class CapturePlayer;
class HelpWindow;
class CutEngine;
class MCI;
class PlaybackHost;
class QSplashScreen;
class QtPrompter;
class SingleInstance;
class ToolStore;
class frmCap;
class frmList;
class frmMain;

// One per process. The program folder holds Trimvale.ini, List.ini, the delivered tools and the
// help pages; the carried tools are written to the user's private temporary folder.
class MainSession : public QObject, public LifecycleHost
{
    Q_OBJECT
public:
    struct Options
    {
        QString appFolder;          // the program folder (trailing "/"); empty: the executable's
        QString toolSource;         // where the delivered tools lie; empty: the program folder
        QString configFolder;       // settings and lists; empty: the user's configuration folder
        QString instanceName = QStringLiteral("Trimvale");   // the single-instance channel
        bool useInstanceChannel = true;
        bool openHelpPages = true;  // false: first-run help is only recorded (tests)
    };

    explicit MainSession(Options options);
    ~MainSession() override;

    // Start-up with the command text (the arguments joined by blanks); false when a running
    // instance took it and this process should end at once.
    bool start(const QString &commandLine);

    frmMain &mainWindow() { return *m_main; }
    frmList *playlistWindow() { return m_list.get(); }
    frmCap &captureWindow() { return *m_cap; }
    QtPrompter &prompter() { return *m_prompter; }
    CutEngine &engine() { return *m_engine; }
    CapturePlayer &capture() { return *m_capture; }
    const AppPaths &paths() const { return m_paths; }
    Settings &settings() { return m_settings; }
    ListModel &listModel() { return m_listModel; }
    bool closing() const { return m_closing; }
    // The help pages opened so far (first run, help command).
    int helpOpened() const { return m_helpOpened; }

    // Menu commands of the session.
    void mnuEnd_Click(int index);
    void mnuSaveNow_Click();
    void mnuUninstall_Click();
    void mnuOpenApp_Click();
    void mnuHelp_Click();
    // The main window's "另存畫面" / Home: the video area as shown into the capture window.
    void captureFrame();
    // A later start's command text (single instance): the window comes forward and plays it.
    void commandFromAnotherStart(const QString &text);
    // The help file: the index page of the help pages (beside the program, or installed under
    // share/trimvale/help).
    QString helpFile() const { return m_paths.helpFolder() + QStringLiteral("index.html"); }
    // Shows a help page ("keys.html", "family.html#chipsaw") in the program's help window;
    // false when it is not there.
    bool showHelpPage(const QString &name);
    // The help window (made on first use); null before.
    HelpWindow *helpWindow() const { return m_help.get(); }

    // LifecycleHost
    bool sendToRunning(const QString &text) override;
    void showSplash(bool shown) override;
    void settlePaths() override;
    void layoutWindow() override;
    void drawProgramIcon() override;
    void closeLeftoverDevices() override;
    void resetControlDefaults() override;
    void dealMyResource(int set, bool delExe) override;
    bool loadSettings() override;
    void applyWindowPlace() override;
    void resetPlayState() override;
    void playSingle(const QString &text) override;
    void addToCurrentList(const QStringList &entries) override;
    bool helpExists() override;
    void openHelp() override;
    bool startListChecked() override;
    void startListTimer() override;
    void installHook() override;
    bool segmentsEdited() override;
    void pausePlayback() override;
    void setClosing() override;
    void closeDevices() override;
    void unloadCapture() override;
    void saveSettings() override;
    void unloadPlaylist() override;
    void startDetached(const QStringList &command) override;
    bool fileExists(const QString &path) override;

signals:
    // The exit sequence ran to its end: the program ends.
    void exited();

private:
    bool writeSettings();
    void takeSettingsFromWindows();
    void connectMenus();
    bool closeGuard();

    Options m_options;
    AppPaths m_paths;
    FileObject m_files;
    Settings m_settings;
    ListModel m_listModel;
    TagSets m_tags;
    std::unique_ptr<MCI> m_player;
    std::unique_ptr<QtPrompter> m_prompter;
    std::unique_ptr<ToolStore> m_tools;
    std::unique_ptr<frmMain> m_main;
    std::unique_ptr<PlaybackHost> m_listHost;
    std::unique_ptr<frmList> m_list;
    std::unique_ptr<frmCap> m_cap;
    std::unique_ptr<CapturePlayer> m_capture;
    std::unique_ptr<CutEngine> m_engine;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<QSplashScreen> m_splash;
    std::unique_ptr<HelpWindow> m_help;
    QString m_endTag;      // mnuEnd(0)'s tag: "noSaveINI" after "結束 ( 不儲存設定 )"
    bool m_closing = false;
    bool m_exited = false;
    int m_helpOpened = 0;
};
