// frmMain: the main window — video area, bottom panel (seek track, segment strip, transport
// and mark buttons, sound panel, status row), introduction lines, the menu bar, drops and keys.
// It shows the playback model's state and forwards every event to it; start-up, exit, settings
// and saving live in MainSession.
#pragma once

#include "KeyMap.h"
#include "PlaybackControl.h"
#include "PositionControls.h"

#include <QList>
#include <QMainWindow>

#include <functional>

class LumoButton;
class MainMenus;
class QLabel;
class QTimer;
class QMimeData;
class SeekTrack;
class SegmentStrip;
class VolumeTrack;

class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    // Height of the bottom panel (picPlusBk) in pixels.
    static constexpr int PanelHeight = 86;
    // Minimum video area: width and height in pixels.
    static constexpr int MinVideoW = 320;
    static constexpr int MinVideoH = 10;

    // `player` (alias "Trimvale") and `prompter` are not owned and outlive the window.
    frmMain(MCI &player, Prompter &prompter, QWidget *parent = nullptr);
    ~frmMain() override;

    PlaybackControl &playback() { return m_playback; }
    PositionControls &controls() { return m_controls; }
    KeyMap &keys() { return m_keys; }
    MainMenus &menus() { return *m_menus; }
    Prompter &prompter() { return m_prompter; }
    MCI &player() { return m_player; }

    // Asked when the window is about to close; false keeps it open (the exit sequence).
    void setCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }
    // Frame capture ("另存畫面", Home), answered by the capture window.
    void setCaptureHandler(std::function<void()> capture) { m_capture = std::move(capture); }
    // The playlist window; null leaves the empty stand-in.
    void setPlaylist(PlaylistPort *list);

    // ---- layout ----
    void myPutSize();
    void layoutPanel();
    // Keeps the window at least at its minimum; with a size, sets the video area to it.
    void limitWindowSize(int videoWidth = 0, int videoHeight = 0);
    void refreshFileMenus(bool fileOpen);
    static void getMediaNewSize(int areaW, int areaH, qint32 &w, qint32 &h);
    int videoW() const { return m_videoW; }
    int videoH() const { return m_videoH; }
    // The picture size of the last myPutSize, as given to putMCI.
    QSize pictureSize() const { return m_pictureSize; }
    void toggleFullScreen();
    // The status line names what a job saved ("已儲存：" and the first file; the count when
    // there are more) for a few seconds, then shows the player's status again.
    void showSavedNotice(const QStringList &paths);
    // Shows the panel state (buttons, texts, thumb, strip, menus).
    void render();

    // ---- elements, for the playlist window and tests ----
    QWidget *videoArea() const { return m_video; }
    LumoButton *button(const QString &name) const;
    QList<LumoButton *> playButtons() const { return m_mbPlay; }
    SeekTrack *seekTrack() const { return m_track; }
    SegmentStrip *segmentStrip() const { return m_strip; }
    VolumeTrack *volumeTrack() const { return m_volume; }
    QLabel *statusLine() const { return m_lblFnName; }
    QLabel *curTimeLabel() const { return m_lblCurTime; }
    QLabel *totalTimeLabel() const { return m_lblTtTime; }
    QLabel *faultLabel() const { return m_lblFaultMP3; }
    QWidget *notePanel() const { return m_picNote; }
    QWidget *panel() const { return m_picPlusBk; }

    // "關於": the version, the libraries with their licences, and where the help pages lie.
    static QString aboutText(const QString &helpFolder);
    // A page of the help ("<name>" in the help folder): shown by the help opener when there is
    // one (the program's help window), otherwise handed to the desktop.
    void openHelpPage(const QString &name);
    // The program folder; its help pages lie in "help/" beside it or in the installed
    // share/trimvale/help.
    void setHelpFolder(const QString &folder) { m_helpFolder = folder; }
    void setHelpOpener(std::function<bool(const QString &)> opener) { m_helpOpener = std::move(opener); }
    // Drops: the first file, or the text, played as a list entry.
    void dropData(const QMimeData *data);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildPanel();
    void buildNote();
    void connectMenus();
    LumoButton *makeButton(const QString &name, const QString &caption, int width);
    void onResize();
    void mnuOpen_Click();
    void segmentDoubleClicked(int index);

    MCI &m_player;
    Prompter &m_prompter;
    PlaybackControl m_playback;
    PositionControls m_controls;
    KeyMap m_keys;
    PlaylistPort *m_list = nullptr;

    MainMenus *m_menus = nullptr;
    QWidget *m_client = nullptr;
    QWidget *m_video = nullptr;
    QWidget *m_picPlusBk = nullptr;
    QWidget *m_picBnBk = nullptr;
    QWidget *m_picSndBk = nullptr;
    QWidget *m_picMsgBk = nullptr;
    QWidget *m_picNote = nullptr;
    SeekTrack *m_track = nullptr;
    SegmentStrip *m_strip = nullptr;
    VolumeTrack *m_volume = nullptr;
    QList<LumoButton *> m_mbPlay;
    LumoButton *m_mbPause = nullptr, *m_mbStop = nullptr, *m_mbBackward = nullptr,
               *m_mbForward = nullptr, *m_mbLastItem = nullptr, *m_mbNextItem = nullptr,
               *m_mbRngStart = nullptr, *m_mbRngEnd = nullptr, *m_mbSound = nullptr;
    QLabel *m_picAssIcon = nullptr;
    QLabel *m_lblFnName = nullptr;
    QLabel *m_lblCurTime = nullptr;
    QLabel *m_lblSplit = nullptr;
    QLabel *m_lblTtTime = nullptr;
    QLabel *m_lblFaultMP3 = nullptr;

    QString m_helpFolder;
    std::function<bool(const QString &)> m_helpOpener;
    std::function<bool()> m_closeGuard;
    std::function<void()> m_capture;
    QString m_savedNotice;   // shown in the status line instead of the player's status while set
    QTimer *m_noticeTimer = nullptr;
    QString m_iconFile;   // the file whose icon the status row shows
    bool m_layoutBusy = false;
    int m_videoW = 0;
    int m_videoH = 0;
    QSize m_pictureSize;
};
