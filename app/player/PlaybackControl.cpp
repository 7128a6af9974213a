// PlaybackControl: opening and playing files, transport, position tick, segment runs, list
// continuation and play errors of the main window.
#include "PlaybackControl.h"

#include "MCI.h"
#include "core/MediaCatalogue.h"
#include "core/Prompter.h"
#include "cut/TimeText.h"
#include "lists/LineFormat.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

#include <cmath>

namespace {

// Every multi-line message below joins its lines with CR LF.
const QString kCrLf = QStringLiteral("\r\n");

} // namespace

// m_ranges is given this object while construction is still running, so it must not call back into
// members that are not yet built.
PlaybackControl::PlaybackControl(MCI &player, Prompter &prompter, QObject *parent)
    : QObject(parent), m_player(player), m_prompter(prompter), m_ranges(*this)
{
    // A tick every 333 ms drives tmrCheck_Timer once setTickEnabled starts the timer.
    m_tmrCheck.setInterval(333);
    connect(&m_tmrCheck, &QTimer::timeout, this, &PlaybackControl::tmrCheck_Timer);
    // Player messages are routed to the prompter as information boxes for as long as this object
    // lives.
    m_player.setMessageBox([this](const QString &text) {
        m_prompter.message(text, QString(), Prompter::Buttons::Ok, Prompter::Icon::Information);
    });
    // Both clocks start at zero in the two-part (mm:ss) layout until layoutScales gets a file's
    // length.
    m_panel.curTime = TimeText::format(0, 2, 0);
    m_panel.totalTime = TimeText::format(0, 2, 0);
    // When the key frame indexer finishes, the new keys are announced, the list is told, and the
    // panel is refreshed.
    connect(&m_keyFrames, &KeyFrameIndexer::ready, this, [this] {
        emit keyFramesChanged();
        m_list->keyFramesChanged();
        emit changed();
    });
    // Every start mark the segment list sets passes through snappedStart.
    m_ranges.setStartSnap([this](qint32 position) { return snappedStart(position); });
}

PlaybackControl::~PlaybackControl()
{
    // Puts back a message sink that captures nothing, so the player never calls the prompter or
    // this object after destruction.
    m_player.setMessageBox([](const QString &text) { qWarning().noquote() << text; });
}

// ---- texts ----

QString PlaybackControl::playErrorText(const QString &path, const QString &heading)
{
    // Empty strings become blank lines once joined; the heading and the path come first.
    const QStringList lines{
        heading, path, QString(),
        QStringLiteral("可能是因為檔案不存在，或者是格式不支援"),
        QStringLiteral("也有可能，這是被「授權保護」的媒體檔案"), QString(),
        QStringLiteral("請留意，當你使用的是繁體中文的作業系統"),
        QStringLiteral("無法播放可能是該檔名包含了簡體、日文字"), QString(),
        QStringLiteral("如果你無法用 Trimvale 播放多媒體檔案"),
        QStringLiteral("例如：RealMedia、AC3、AAC 或 OGG 等等"),
        QStringLiteral("但是你仍然想用 Trimvale 來切割上述的格式"),
        QStringLiteral("請使用「進階處理」的「多媒體切割」功能"), QString(),
        QStringLiteral("－－－－－－－－－－－－－－－－－－－"),
        QStringLiteral("關於多媒體的播放的格式支援問題，你可以"),
        QStringLiteral("參考說明檔的「播放功能一」，以及"),
        QStringLiteral("參考本軟體的「說明」-->「下載附加元件」")};
    // The lines are joined with CR LF.
    return lines.join(kCrLf);
}

QString PlaybackControl::newPlayQuestion(const QString &path)
{
    return QStringLiteral("某個多媒體檔案正準備接續播放") + kCrLf
        + QStringLiteral("但是你目前處於標記編輯的狀態") + kCrLf + kCrLf
        + QStringLiteral("按「是」則允許該多媒體的播放") + kCrLf
        + QStringLiteral("按「否」則取消該多媒體的播放") + kCrLf + kCrLf + path;
}

QString PlaybackControl::faultText(const QString &path)
{
    // The suffix is shown in upper case, so "song.mp3" reads MP3 in the message.
    return QStringLiteral("這是一個編碼有問題的 ") + QFileInfo(path).suffix().toUpper()
        + QStringLiteral(" 檔案") + kCrLf + QStringLiteral("該檔案的播放總長度可能不準確") + kCrLf
        + QStringLiteral("你可以重新編碼以解決它的問題");
}

// ---- PlayerPort ----

QString PlaybackControl::currentFile() const { return m_player.FileName(); }
qint32 PlaybackControl::currentPosition() const { return m_player.getCurFrame(); }
bool PlaybackControl::isPlaying() const { return m_playState == Playing; }
void PlaybackControl::cancelRange() { m_player.rngCancel(); }
void PlaybackControl::pause() { pausePrFn(); }
// allSTOP is true, so a stop through the port never moves on in the list.
void PlaybackControl::stop() { shareBnStop(true, false, false); }

// ---- scales ----

void PlaybackControl::setTrackWidth(double width)
{
    // The width is clamped to at least 1 so thumbRatio never divides by zero; the scales are only
    // rebuilt while a file is open.
    m_trackWidth = width > 1 ? width : 1;
    if (!m_player.FileName().isEmpty())
        layoutScales();
}

void PlaybackControl::layoutScales()
{
    // With no file, the total is 0 seconds and the frame count falls to 1 below.
    float total = m_player.FileName().isEmpty() ? 0.0f : m_player.getTotalSeconds();
    m_panel.totalSeconds = total;
    int parts = 2;
    // formatSeconds reports through parts whether it needed hours (3) or not (2); the current
    // clock then uses the same layout, so both clocks match.
    m_panel.totalTime = TimeText::formatSeconds(total, 2, 0, &parts);
    m_panel.curTimeLayout = parts;
    m_panel.curTime = TimeText::format(0, parts, 0);
    m_fileFrames = m_player.FileName().isEmpty() ? 0 : m_player.getTotalFrames();
    // The frame count is clamped to at least 1, so a file with no length still gives the segment
    // list a non-zero size.
    if (m_fileFrames <= 1)
        m_fileFrames = 1;
    m_ranges.setMedia(m_fileFrames, m_panel.totalSeconds, m_trackWidth);
    // This must follow setMedia, so that it overrides the seconds per frame that setMedia worked
    // out for a single-frame file.
    if (m_fileFrames <= 1)
        m_ranges.setSecPerFrame(1.0f);
    emit changed();
}

void PlaybackControl::setTickEnabled(bool on)
{
    // The flag is kept even without an application instance, so a test can read it while it drives
    // the tick by hand.
    m_tickEnabled = on;
    // The timer needs an event loop; without one the caller drives the tick itself.
    if (!QCoreApplication::instance())
        return;
    if (on && !m_tmrCheck.isActive())
        m_tmrCheck.start();
    else if (!on)
        m_tmrCheck.stop();
}

double PlaybackControl::thumbRatio() const
{
    // Thumb centre over track width, clamped below at 0 but not above; a centre of 150 on a 300
    // pixel track gives 0.5.
    return m_trackWidth > 0 ? std::max(0.0, m_panel.thumbCentre / m_trackWidth) : 0.0;
}

void PlaybackControl::putThumb(qint32 position)
{
    // Pixels are position units times the width of one unit, taken from the segment list.
    m_panel.thumbCentre = double(position) * double(m_ranges.unitWidth());
}

// ---- key frames ----

bool PlaybackControl::cutsAtKeyFrames() const
{
    // Key frames are only asked for files of the families that cut at them.
    return !m_player.FileName().isEmpty() && m_keyFrames.current().has_value();
}

QList<double> PlaybackControl::keyFrameSeconds() const
{
    // Empty when the open file does not cut at key frames.
    return cutsAtKeyFrames() ? m_keyFrames.current()->keys : QList<double>();
}

double PlaybackControl::realStart(double markedStart) const
{
    // Files without key frames begin their cut exactly at the mark.
    if (!cutsAtKeyFrames())
        return markedStart;
    return KeyFrames::realStart(m_keyFamily, m_keyExt, markedStart, *m_keyFrames.current());
}

// Moves a start mark back to the first position whose real cut begins at the nearest key frame at
// or before it. Example: with 0.04 s per unit, position 250 is 10 s; a key at 9.6 s gives
// floor(240) minus 2, or 238, so positions 238 to 250 are scanned.
qint32 PlaybackControl::snappedStart(qint32 position) const
{
    const double spf = double(m_ranges.secPerFrame());
    // The position is returned unchanged when snapping is off, there are no key frames, the unit
    // length is not positive, or the position is 0 or less.
    if (!m_snapToKeyFrames || !cutsAtKeyFrames() || spf <= 0 || position <= 0)
        return position;
    const std::optional<double> key = m_keyFrames.current()->atOrBefore(double(position) * spf);
    if (!key)
        return position;
    // The first position whose cut begins at that key frame; where the tool starts earlier than
    // any mark can say (a start handed over early), the position of the key frame itself.
    const qint32 from = std::max<qint32>(0, qint32(std::floor(*key / spf)) - 2);
    for (qint32 p = from; p <= position; ++p)
        if (realStart(double(p) * spf) >= *key - 1e-6)
            return p;
    // Fallback scan: the first position at or past the key itself.
    for (qint32 p = from; p <= position; ++p)
        if (double(p) * spf >= *key - 1e-6)
            return p;
    return position;
}

// ---- opening ----

void PlaybackControl::newPlay(const QString &path, const QString &marks)
{
    // While marks are being edited, playback is paused and the user is asked first; any answer but
    // Yes leaves the current file as it is.
    if (m_ranges.checkDealRng()) {
        if (m_player.getStatus() == QLatin1String("playing"))
            pausePrFn();
        if (m_prompter.message(newPlayQuestion(path), QStringLiteral("注意事項"),
                               Prompter::Buttons::YesNo, Prompter::Icon::Question)
            != Prompter::Answer::Yes)
            return;
        // The list state is cleared during the stop so the stop itself never moves the list on. It
        // is then restored from the tag playSingle set, so the new file keeps its single or list
        // origin.
        m_listState = ListState::None;
        shareBnStop(true, true, false);
        m_listState = rngEditTag == QLatin1String("on2") ? ListState::Single : ListState::FromList;
    }
    // Announced before any state is reset.
    emit capturePrepare(path);
    rngEditTag.clear();
    m_ranges.clearMarks();
    m_history.clear();
    m_panel.faultVisible = false;
    // The file open until now becomes the previous file, and play-last is only enabled when there
    // was one.
    m_prevFile = m_player.FileName();
    m_panel.playLastEnabled = !m_prevFile.isEmpty();
    m_ranges.setMarksChanged(false);
    m_fileFrames = 0;
    m_panel.thumbCentre = 0;
    // The old device is closed before the new open, and the audio-only flag is reset so the new
    // file sets it afresh.
    m_player.closeMCI();
    m_player.setIsAudioOnly(false);

    const QString name = QFileInfo(path).fileName();
    m_panel.fileName = name;
    m_panel.caption = QStringLiteral(" ") + name + QStringLiteral(" - Trimvale");
    m_panel.status = QStringLiteral("正在播放，進度 0 ％，播速 100 ％");
    emit speedReset();

    // Opened in the window's video host under the main alias.
    m_player.openMCI(path, m_videoHost, mainAlias());
    bool ok = m_player.isSuccess();
    // Only the families whose cuts begin at key frames need them read.
    m_keyFamily = MediaCatalogue::toolFamily(path);
    m_keyExt = QFileInfo(path).suffix().toLower();
    // Key frames are requested only when the open succeeded and the file's family starts cuts at
    // key frames; otherwise an empty path is requested.
    m_keyFrames.request(ok && KeyFrames::startsAtKeyFrames(m_keyFamily) ? path : QString());
    // Run after the open, so totals, frames and scales come from the new file.
    layoutScales();
    // The window places the picture; a file without one fails that placement harmlessly, so
    // the outcome is the open's and then the play's, never the placement's.
    emit mediaOpened();
    // applyFileMarks is what starts playback, so success is read again after it.
    if (ok) {
        applyFileMarks(marks);
        ok = m_player.isSuccess();
    }

    if (ok) {
        // A length the player had to correct shows the fault text.
        if (m_player.lengthCorrected) {
            m_panel.faultText = faultText(path);
            m_panel.faultVisible = true;
        }
        m_panel.noteVisible = false;
        showPlaying(false);
        // A file with no positive length stops the list loop and cannot be played or marked.
        if (!(m_panel.totalSeconds > 0)) {
            m_list->stopListLoop();
            m_panel.play[0] = ButtonState::Unusable;
            m_panel.rngStart = ButtonState::Unusable;
            m_panel.rngEnd = ButtonState::Unusable;
        }
        m_list->reloadMarkList();
        m_panel.fileMenus = true;
        m_panel.captureEnabled = !m_player.isAudioOnly();
        emit changed();
    } else {
        // failPlay takes a modifiable path; an empty one makes it use the player's current file.
        QString none;
        failPlay(none, true);
    }
}

// Marks are space-separated pairs. With none, or with text the segment list rejects, the whole
// file plays; otherwise the first segment plays once and the list origin is kept.
void PlaybackControl::applyFileMarks(const QString &marks)
{
    const QStringList pairs = marks.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pairs.isEmpty()) {
        m_player.playMCI();
        return;
    }
    m_fileFrames = m_player.getTotalFrames();
    if (!m_ranges.applyMarksText(marks, m_fileFrames)) {
        m_player.playMCI();
        return;
    }
    // Marks that came with the entry are not edits: the next file opens without a question.
    m_ranges.setMarksChanged(false);
    playNextRS(0, 0, true, -1, -1, false);
    syncMarkButtons();
}

void PlaybackControl::playSingle(const QString &path, bool fromList)
{
    // Quote characters are stripped from the path before it is used.
    QString clean = path;
    clean.remove(QLatin1Char('"'));
    // The tag tells newPlay, after its question, to restore the Single state rather than FromList.
    if (m_ranges.checkDealRng() && !fromList)
        rngEditTag = QStringLiteral("on2");
    m_listState = fromList ? ListState::FromList : ListState::Single;
    playEntry(clean);
    emit showWindow();
}

void PlaybackControl::playEntry(const QString &entry)
{
    // An empty entry means the list's selected entry; nothing happens when that is empty too.
    const QString text = entry.isEmpty() ? m_list->selectedEntry() : entry;
    if (text.isEmpty())
        return;
    const LineFormat::EntryParts parts = LineFormat::splitEntryText(text);
    newPlay(parts.path, parts.marks);
}

void PlaybackControl::mnuPlayLast_Click()
{
    if (m_prevFile.isEmpty())
        return;
    m_listState = ListState::Single;
    // A copy: newPlay replaces prevFile with the file open now before it opens its path.
    const QString last = m_prevFile;
    newPlay(last, QString());
}

// ---- looks ----

int PlaybackControl::currentPlayKind() const
{
    if (!m_player.isRngPlaying())
        return 0;
    return m_player.rngRepeat() ? 2 : 1;
}

void PlaybackControl::transportUsable()
{
    m_panel.pause = ButtonState::Up;
    m_panel.stop = ButtonState::Up;
    m_panel.backward = ButtonState::Up;
    m_panel.forward = ButtonState::Up;
}

void PlaybackControl::syncMarkButtons()
{
    // During a segment run both mark buttons are unusable. Otherwise the start button needs more
    // than one frame, and the end button follows the segment list.
    if (m_player.isRngPlaying()) {
        m_panel.rngStart = ButtonState::Unusable;
        m_panel.rngEnd = ButtonState::Unusable;
        return;
    }
    m_panel.rngStart = m_fileFrames > 1 ? ButtonState::Up : ButtonState::Unusable;
    m_panel.rngEnd = m_ranges.controls().endButton;
}

// A fresh start (resumed false) raises play[0] and the transport. Then only the button of the
// current kind is pressed: any other pressed one is raised, and unusable ones stay unusable.
void PlaybackControl::showPlaying(bool resumed)
{
    if (!resumed) {
        m_panel.play[0] = ButtonState::Up;
        transportUsable();
        m_panel.seekEnabled = true;
    }
    const int kind = currentPlayKind();
    for (int i = 0; i < 3; ++i)
        if (i != kind && m_panel.play[i] == ButtonState::Down)
            m_panel.play[i] = ButtonState::Up;
    m_panel.frontPlay = kind;
    m_panel.play[kind] = ButtonState::Down;
    syncMarkButtons();
    emit volumeInit(false);
    // The state must be Playing before fncEbCheck, which reads it.
    m_playState = Playing;
    fncEbCheck();
    setTickEnabled(true);
    emit changed();
}

void PlaybackControl::ifStopped(bool allNone)
{
    setTickEnabled(false);
    m_panel.seekEnabled = false;
    m_panel.status = m_panel.fileName.isEmpty() ? QStringLiteral("請開啟新的檔案")
                                                : QStringLiteral("結束播放");
    // The handle and the clock show where the device now stands: the start after a stop, the
    // place a segment run or a list advance left it otherwise.
    if (m_ranges.unitWidth() != 1.0f) {
        if (!m_thumbDragging)
            putThumb(m_panel.fileName.isEmpty() ? 0 : std::max<qint32>(0, m_player.getCurFrame()));
        m_panel.curTime = TimeText::format(float(double(m_panel.totalSeconds) * thumbRatio()),
                                           m_panel.curTimeLayout, 0);
    }
    m_panel.rngStart = ButtonState::Unusable;
    m_panel.rngEnd = ButtonState::Unusable;
    m_panel.pause = ButtonState::Unusable;
    m_panel.backward = ButtonState::Unusable;
    m_panel.forward = ButtonState::Unusable;
    // Play stays usable unless allNone, and Stop is shown pressed.
    m_panel.play = {allNone ? ButtonState::Unusable : ButtonState::Up, ButtonState::Unusable, ButtonState::Unusable};
    m_panel.frontPlay = 0;
    m_panel.stop = allNone ? ButtonState::Unusable : ButtonState::Down;
    m_playState = Stopped;
    fncEbCheck();
    emit changed();
}

// The current-stop button is usable only while not stopped and with a list state. The all-stop
// button needs a list play mode other than 0 and playback from the list.
void PlaybackControl::fncEbCheck()
{
    const ButtonState current = (m_playState == Stopped || m_listState == ListState::None) ? ButtonState::Unusable : ButtonState::Up;
    const ButtonState all = (m_list->playMode() == 0 || m_listState != ListState::FromList) ? ButtonState::Unusable : ButtonState::Up;
    m_list->setStopButtons(current, all);
}

// ---- transport ----

void PlaybackControl::mbPlay_Click()
{
    // The state before is kept for the check after the play, since only a play that started from a
    // stop switches to list playback.
    const PlayState before = m_playState;
    transportUsable();
    m_panel.play[0] = ButtonState::Down;
    m_panel.frontPlay = 0;
    if (m_playState != Paused) {
        // From a stop the whole file plays, and any segment run is cancelled. If that fails, the
        // file is opened afresh through playSingle instead.
        m_player.playMCI(0, m_fileFrames);
        m_player.rngCancel();
        if (!m_player.isSuccess()) {
            playSingle(m_player.FileName(), false);
            return;
        }
    } else {
        m_player.resumeMCI();
    }
    if (m_player.isSuccess()) {
        if (before == Stopped)
            m_listState = ListState::FromList;
        // A stop or the file's end left the seek track off; playing again takes it back.
        m_panel.seekEnabled = true;
        showPlaying(true);
        tmrCheck_Timer();
    } else {
        QString none;
        failPlay(none, true);
    }
}

void PlaybackControl::shareBnPause()
{
    m_player.pauseMCI();
    m_playState = Paused;
    // Only the play button in front is raised.
    m_panel.play[m_panel.frontPlay] = ButtonState::Up;
}

void PlaybackControl::mbPause_Click()
{
    transportUsable();
    m_panel.pause = ButtonState::Down;
    // Lets the pressed pause button paint before the device pauses.
    m_prompter.processEvents();
    shareBnPause();
    tmrCheck_Timer();
    emit changed();
}

void PlaybackControl::pausePrFn()
{
    if (m_playState == Playing)
        mbPause_Click();
}

void PlaybackControl::mbStop_Click()
{
    const int mode = m_list->playMode();
    const bool moveOn = m_listState == ListState::FromList && (mode == 2 || mode == 3);
    // Only repeat-list and random play move on with Stop; in repeat-file play the common stop
    // would start the same entry again, so the list is left first and Stop stops.
    if (!moveOn)
        m_listState = ListState::None;
    shareBnStop(false, moveOn, false);
}

// An open last segment is ended through the segment list first. The list counts as ended when it
// is empty or in mode 0.
void PlaybackControl::shareBnStop(bool allSTOP, bool noStopMCI, bool isDealRng)
{
    const QList<RangeSegment> &segs = m_ranges.segments();
    if (segs.last().isOpen())
        m_ranges.mbRngEnd_Click();
    m_player.rngCancel();
    const bool listEnded = !(m_list->count() > 0 && m_list->playMode() != 0);
    if (listEnded)
        m_listState = ListState::None;
    // The device is left running only when the stop was asked not to stop it, it is not CD audio
    // and the list goes on, since the next entry replaces it.
    if (!(noStopMCI && !m_player.isCDa() && !listEnded))
        m_player.stopMCI();
    ifStopped(false);
    // After a failed play with edited marks, the mark check runs instead of a list advance or
    // focus.
    if (isDealRng && m_ranges.marksChanged()) {
        rngPlayCheck(true, -1);
        return;
    }
    if (!allSTOP)
        listAdvance(+1, false);
    focusMain(false);
}

void PlaybackControl::focusMain(bool force)
{
    if (force || m_list->isForeground())
        emit focusWindow();
}

void PlaybackControl::mbLastItem_Click()
{
    listAdvance(-1, true);
    focusMain(true);
}

void PlaybackControl::mbNextItem_Click()
{
    listAdvance(+1, true);
    focusMain(true);
}

void PlaybackControl::listAdvance(int offset, bool force)
{
    setTickEnabled(false);
    const int count = m_list->count();
    // Any offset but +1 becomes -1.
    if (offset != 1)
        offset = -1;
    if (force)
        m_listState = ListState::FromList;
    if ((force || m_listState == ListState::FromList) && count > 0) {
        // Forced moves (the previous and next buttons) always step through the list as in mode 2,
        // whatever the play mode.
        const int mode = force ? 2 : m_list->playMode();
        if (mode == 0) {
            m_listState = ListState::None;
        } else if (mode == 1) {
            playEntry(QString());
        } else if (mode == 2) {
            int next = m_list->selectedIndex() + offset;
            // Wraps at both ends: with 5 entries, +1 from index 4 gives 0, and -1 from index 0
            // gives 4.
            if (next >= count)
                next = 0;
            else if (next < 0)
                next = count - 1;
            m_list->select(next);
            playEntry(QString());
        } else {
            m_list->selectRandom();
            playEntry(QString());
        }
    }
    // A single file, or an empty list, ends list playback after the step.
    if (m_listState == ListState::Single || count == 0)
        m_listState = ListState::None;
}

// ---- marks and segment runs ----

void PlaybackControl::mbRngStart_Click()
{
    // Ignored unless the button is currently usable.
    if (!acts(m_panel.rngStart))
        return;
    // Each edit goes through the history so it can be undone.
    m_history.edit([this] { m_ranges.mbRngStart_Click(); });
    syncMarkButtons();
    emit changed();
}

void PlaybackControl::mbRngEnd_Click()
{
    if (!acts(m_panel.rngEnd))
        return;
    m_history.edit([this] { m_ranges.mbRngEnd_Click(); });
    syncMarkButtons();
    emit changed();
}

bool PlaybackControl::canUndoMarks() const
{
    return m_history.canUndo() && !m_player.FileName().isEmpty();
}

bool PlaybackControl::canRedoMarks() const
{
    return m_history.canRedo() && !m_player.FileName().isEmpty();
}

bool PlaybackControl::undoMarks()
{
    return canUndoMarks() && stepMarks(&MarkHistory::undo);
}

bool PlaybackControl::redoMarks()
{
    return canRedoMarks() && stepMarks(&MarkHistory::redo);
}

bool PlaybackControl::stepMarks(bool (MarkHistory::*step)())
{
    // A segment run is stopped first, since the marks it plays are about to change.
    if (m_player.isRngPlaying())
        stop();
    (m_history.*step)();
    syncMarkButtons();
    emit changed();
    return true;
}

void PlaybackControl::mnuRngPlay_Click(int index)
{
    rngPlayCheck(false, index);
}

void PlaybackControl::rngPlayCheck(bool stopFirst, int index)
{
    // Nothing happens when the mark strip is hidden, or when called after a stop (index -1) with
    // unchanged marks.
    if (!m_ranges.controls().stripVisible || (index == -1 && !m_ranges.marksChanged()))
        return;
    // Edited marks force the list into mode 0, first stopping the device or pausing playback, and
    // telling the user.
    if (m_list->playMode() != 0) {
        if (stopFirst)
            m_player.stopMCI();
        else
            pausePrFn();
        m_prompter.message(QStringLiteral("由於你針對目前的檔案進行了標記編輯") + kCrLf
                               + QStringLiteral("清單播放模式將改為「單次播放檔案」"),
                           QStringLiteral("注意事項"), Prompter::Buttons::Ok,
                           Prompter::Icon::Information);
        m_list->setPlayMode(0);
    }
    // With index -1 only the mode check runs, and no segment plays.
    if (index != -1)
        playNextRS(index, 0, false, -1, -1, false);
}

void PlaybackControl::playNextRS(int mode, int index, bool keepList, qint32 from, qint32 to,
                                 bool toLast)
{
    // An open segment that is still being marked is deleted before a run starts.
    if (m_ranges.segments().last().isOpen())
        m_ranges.deleteMark(m_ranges.curMark());
    const QList<RangeSegment> &segs = m_ranges.segments();
    // An index out of range falls back to the first segment.
    if (index < 0 || index >= segs.size())
        index = 0;
    const RangeSegment &box = segs[index];
    if (from == -1)
        from = box.startPos;
    if (to == -1)
        to = box.startPos + box.lengthPos;
    m_player.playMCI(from, to, mode == 1);
    if (m_player.isSuccess()) {
        // A run started from a stop, without keepList, counts as single playback.
        if (!keepList && m_playState == Stopped)
            m_listState = ListState::Single;
        putThumb(from);
        if (m_panel.play[0] == ButtonState::Unusable)
            m_panel.play[0] = ButtonState::Up;
        transportUsable();
        m_panel.seekEnabled = true;
        showPlaying(true);
        // toLast records the last segment as the one playing, so the tick treats the run as
        // finished after it.
        m_curPlaySeg = toLast ? m_ranges.lastIndex() : index;
    } else {
        QString none;
        failPlay(none, true);
    }
}

// ---- the tick ----

void PlaybackControl::updateTickDisplay(qint32 cur)
{
    if (!m_thumbDragging)
        putThumb(cur);
    const double ratio = thumbRatio();
    // Progress comes from the thumb ratio. The speed is stored in tenths of a percent: 1000 shows
    // as 100 %.
    m_panel.status = (m_playState == Paused ? QStringLiteral("暫停") : QStringLiteral("正在"))
        + QStringLiteral("播放，進度 ") + QString::number(qRound(ratio * 100))
        + QStringLiteral(" ％，播速 ") + QString::number(qRound(double(m_speed) / 10.0))
        + QStringLiteral(" ％");
    m_panel.curTime = TimeText::format(float(double(m_panel.totalSeconds) * ratio),
                                       m_panel.curTimeLayout, 0);
    const QList<RangeSegment> &segs = m_ranges.segments();
    const int cm = m_ranges.curMark();
    // Only forward: a position before the start would make the segment list drop the mark.
    if (cm >= 0 && cm < segs.size() && segs[cm].isOpen() && cur != m_lastTickFrame
        && cur > segs[cm].startPos)
        m_ranges.setMarkEnd(false, cur);
}

void PlaybackControl::tmrCheck_Timer()
{
    const qint32 cur = m_player.getCurFrame();
    // The display only updates when the position moved, or while paused, and only for files longer
    // than one frame.
    if ((cur != m_lastTickFrame || m_playState == Paused) && m_fileFrames > 1)
        updateTickDisplay(cur);

    bool segmentEnded = false;
    if (m_player.isRngPlaying() && m_playState != Paused) {
        const qint32 end = m_player.rngEnd();
        // A segment ends at its end position (when one is set) or when the position has not moved
        // since the last tick.
        segmentEnded = (cur >= end && end > 0) || cur == m_lastTickFrame;
    }
    if ((m_playState != Paused && m_player.getStatus() == QLatin1String("stopped"))
        || segmentEnded) {
        const int last = m_ranges.lastIndex();
        // Looping runs wrap from the last segment to the first. A once-run steps to the next
        // segment, and after the last one playback stops, keeping the device running while a list
        // mode is on.
        if (m_player.rngRepeat()) {
            const int next = m_curPlaySeg + 1 > last ? 0 : m_curPlaySeg + 1;
            playNextRS(1, next, false, -1, -1, false);
        } else if (m_player.rngEnd() > 0 && m_curPlaySeg < last) {
            playNextRS(0, m_curPlaySeg + 1, false, -1, -1, false);
        } else {
            m_player.rngCancel();
            shareBnStop(false, m_list->playMode() != 0, false);
        }
    }
    // Kept for the next tick's movement and stall checks.
    m_lastTickFrame = cur;
    emit changed();
}

// ---- errors ----

void PlaybackControl::failPlay(QString &path, bool flag)
{
    m_listState = ListState::None;
    m_list->reloadMarkList();
    m_panel.fileMenus = false;
    // The caller's string is filled in with the current file.
    if (path.isEmpty())
        path = m_player.FileName();
    // The busy indicator is closed before the error box opens.
    m_prompter.busyClose();
    // allSTOP is true so the list never moves on; flag decides whether edited marks are checked.
    shareBnStop(true, true, flag);
    m_panel.status = QStringLiteral("無法播放");
    m_panel.captureEnabled = false;
    // The panel shows the failure before the modal error message.
    emit changed();
    playErrorMsg(path, QStringLiteral("出現錯誤，無法播放指定的檔案："));
}

void PlaybackControl::playErrorMsg(const QString &path, const QString &heading)
{
    m_prompter.message(playErrorText(path, heading), QStringLiteral("錯誤訊息"),
                       Prompter::Buttons::Ok, Prompter::Icon::Critical);
}
