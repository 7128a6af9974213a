// PlaybackControl: the main window's playback logic around the main player — opening and
// playing files, the transport buttons, the position tick, segment runs, list continuation
// and play errors. QtCore only; the window shows `panel()` and forwards its events here.
#pragma once

#include "KeyFrameIndexer.h"
#include "PanelState.h"
#include "PlaylistPort.h"
#include "core/PlayerPort.h"
#include "cut/MarkHistory.h"
#include "cut/RangeList.h"

#include <QObject>
#include <QString>
#include <QTimer>

class MCI;
class Prompter;

// What the main player does; the values are those the state was always counted in.
enum class PlayState : int { Playing = 1, Paused = 4, Stopped = 5 };
// Whether the playlist carries on when the file (or segment run) ends: None, a file that ends
// just stops; FromList, the list continues; Single, one file or run started outside the list
// (cleared at the next list decision).
enum class ListState : int { None = 0, FromList = 2, Single = 3 };

class PlaybackControl : public QObject, public PlayerPort
{
    Q_OBJECT
public:
    static constexpr PlayState Playing = PlayState::Playing;
    static constexpr PlayState Paused = PlayState::Paused;
    static constexpr PlayState Stopped = PlayState::Stopped;
    // The main player's device alias.
    static QString mainAlias() { return QStringLiteral("Trimvale"); }

    // `player` and `prompter` are not owned and outlive this object.
    PlaybackControl(MCI &player, Prompter &prompter, QObject *parent = nullptr);
    // Hands the player's message box back to the log: the player outlives this object.
    ~PlaybackControl() override;

    MCI &player() { return m_player; }
    RangeList &ranges() { return m_ranges; }
    // The undo steps of the open file's segments; cleared whenever a file is opened.
    MarkHistory &history() { return m_history; }
    const PanelState &panel() const { return m_panel; }
    PanelState &panel() { return m_panel; }
    Prompter &prompter() { return m_prompter; }

    // The playlist window; null means none (no entries, nothing to show).
    void setPlaylist(PlaylistPort *list) { m_list = list ? list : &m_noList; }
    PlaylistPort &playlist() { return *m_list; }
    // MCI "parent" handle of the video area (0: no picture is shown).
    void setVideoHost(qint32 handle) { m_videoHost = handle; }
    // The seek track's width in pixels; recomputes the scales when a file is open.
    void setTrackWidth(double width);
    double trackWidth() const { return m_trackWidth; }

    PlayState playState() const { return m_playState; }
    void setPlayState(PlayState state) { m_playState = state; }
    ListState listState() const { return m_listState; }
    void setListState(ListState state) { m_listState = state; }
    qint32 fileFrames() const { return m_fileFrames; }
    int curPlaySeg() const { return m_curPlaySeg; }
    QString prevFile() const { return m_prevFile; }
    qint32 speed() const { return m_speed; }
    void setSpeedValue(qint32 speed) { m_speed = speed; }
    // tmrCheck runs (a file plays or is paused).
    bool isTickEnabled() const { return m_tickEnabled; }
    // The user holds the thumb: the tick leaves it where it is.
    void setThumbDragging(bool on) { m_thumbDragging = on; }
    // The mark list menu's tag ("on2" when a file is chosen from outside during editing).
    QString rngEditTag;

    // ---- operations ----
    void newPlay(const QString &path, const QString &marks);
    void playSingle(const QString &path, bool fromList);
    void playNextRS(int mode, int index, bool keepList, qint32 from, qint32 to, bool toLast);
    void failPlay(QString &path, bool flag);
    void playErrorMsg(const QString &path, const QString &heading);
    void ifStopped(bool allNone);
    void showPlaying(bool resumed);
    void fncEbCheck();
    void shareBnStop(bool allSTOP, bool noStopMCI, bool isDealRng);
    void shareBnPause();
    void pausePrFn();
    void listAdvance(int offset, bool force);
    void rngPlayCheck(bool stopFirst, int index);
    void focusMain(bool force);

    void mbPlay_Click();
    void mbPause_Click();
    void mbStop_Click();
    void mbLastItem_Click();
    void mbNextItem_Click();
    void mnuRngPlay_Click(int index);
    void mbRngStart_Click();
    void mbRngEnd_Click();
    void tmrCheck_Timer();
    // Ctrl+Z / Ctrl+Y and "復原" / "重做": the segments before the last edit, or again after it.
    // A segment run in progress stops first. False when there is no open file or no step.
    bool undoMarks();
    bool redoMarks();
    bool canUndoMarks() const;
    bool canRedoMarks() const;

    // The layout's share of the scales: time labels, fileFrames, secPerFrame and unitWidth.
    void layoutScales();
    // The transport made usable without touching mbPlay(0) (pause and steps use it).
    void transportUsable();
    // Which play button stands for the current kind of play: 0, 1 (segments once), 2 (loop).
    int currentPlayKind() const;
    // Copies the mark buttons' states from the segment list.
    void syncMarkButtons();
    // "開啟上次檔案".
    void mnuPlayLast_Click();

    // ---- key frames of the open file ----
    KeyFrameIndexer &keyFrameIndexer() { return m_keyFrames; }
    // "標記對齊關鍵畫格": a new start mark moves to the key frame at or before it.
    bool snapToKeyFrames() const { return m_snapToKeyFrames; }
    void setSnapToKeyFrames(bool on) { m_snapToKeyFrames = on; }
    // Whether the open file's cuts begin at key frames and those are known.
    bool cutsAtKeyFrames() const;
    // The open file's key frame times in seconds; empty unless cutsAtKeyFrames().
    QList<double> keyFrameSeconds() const;
    // Where a segment marked from `markedStart` seconds really begins in a trim or split of the
    // open file: the marked start itself unless cutsAtKeyFrames().
    double realStart(double markedStart) const;
    // The position a start mark at `position` is moved to by "標記對齊關鍵畫格".
    qint32 snappedStart(qint32 position) const;

    // PlayerPort, for the segment list.
    QString currentFile() const override;
    qint32 currentPosition() const override;
    bool isPlaying() const override;
    void cancelRange() override;
    void pause() override;
    void stop() override;

    static QString playErrorText(const QString &path, const QString &heading);
    static QString newPlayQuestion(const QString &path);
    static QString faultText(const QString &path);

signals:
    // The panel changed; the window repaints from panel().
    void changed();
    // A file was opened: the window places the video (myPutSize) and refreshes its menus.
    void mediaOpened();
    // The frame-capture player prepares for this file.
    void capturePrepare(const QString &path);
    // The window comes to the front (playSingle) / the keyboard focus goes to it.
    void showWindow();
    void focusWindow();
    // The open file's key frames became known (or known to be none).
    void keyFramesChanged();
    // Speed back to normal (newPlay); the controls answer it.
    void speedReset();
    // The sound controls are prepared (showPlaying).
    void volumeInit(bool disable);

private:
    void playEntry(const QString &entry);
    void applyFileMarks(const QString &marks);
    // One undo or redo step of the segments, with a segment run stopped first.
    bool stepMarks(bool (MarkHistory::*step)());
    // Where the thumb stands on the track, 0 to 1.
    double thumbRatio() const;
    void putThumb(qint32 position);
    void updateTickDisplay(qint32 cur);
    void setTickEnabled(bool on);

    MCI &m_player;
    Prompter &m_prompter;
    RangeList m_ranges;
    MarkHistory m_history{m_ranges};
    PlaylistPort m_noList;
    PlaylistPort *m_list = &m_noList;
    PanelState m_panel;
    QTimer m_tmrCheck;

    qint32 m_videoHost = 0;
    double m_trackWidth = 300;
    PlayState m_playState = PlayState::Stopped;
    ListState m_listState = ListState::None;
    qint32 m_fileFrames = 0;
    qint32 m_lastTickFrame = 0;
    int m_curPlaySeg = 0;
    QString m_prevFile;
    qint32 m_speed = 1000;
    bool m_thumbDragging = false;
    bool m_tickEnabled = false;
    bool m_snapToKeyFrames = false;
    KeyFrameIndexer m_keyFrames;
    // The family and extension of the file whose key frames were asked for (at opening).
    ToolFamily m_keyFamily = ToolFamily::None;
    QString m_keyExt;
};
