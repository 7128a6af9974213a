// PositionControls: seek, step, speed and volume controls of the main window.
#include "PositionControls.h"

#include "MCI.h"
#include "PlaybackControl.h"
#include "core/Prompter.h"

#include <cmath>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Speeds in thousandths of normal, indexed by the speed menu's items 0 to 8; item 4 (1000) is
// normal speed. A custom speed of 1 to 200 is stored as value × 10, so 100 also gives 1000.
const std::array<int, 9> kSpeeds{100, 250, 500, 750, 1000, 1250, 1500, 1750, 2000};
// Names and units of the three step modes, indexed by m_stepMode: mode 0 steps by frames, mode 1
// by seconds (multiplied by frames per second), mode 2 by a percent of the file's frames.
const std::array<const char16_t *, 3> kModeNames{u"影格", u"秒數", u"比例"};
const std::array<const char16_t *, 3> kModeUnits{u"格", u"秒", u"％"};

// A typed number rounded to a whole number; false when the text is no number.
bool wholeNumber(const QString &text, int &value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Non-numbers, infinities and magnitudes above 1e9 are rejected before rounding, so roundToInt
    // only sees values that fit an int; for example " 12.6 " gives 13.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1e9)
        return false;
    value = MCI::roundToInt(v);
    return true;
}

} // namespace

PositionControls::PositionControls(PlaybackControl &playback, QObject *parent)
    : QObject(parent), m_playback(playback)
{
    // speedReset, sent when a file is opened, picks menu item 4, the 1000 entry, so each new file
    // starts at normal speed and the menu marks it.
    connect(&playback, &PlaybackControl::speedReset, this, [this] { mnuSpeed_Click(4); });
    connect(&playback, &PlaybackControl::volumeInit, this, &PositionControls::initVolume);
    // The step tooltips are built from the default mode and values before the panel is first
    // shown.
    rebuildTooltips();
}

// ---- seek ----

void PositionControls::seekPress(double x)
{
    // Clicks on the track do nothing unless the tick runs, that is, unless a file is playing or
    // paused.
    if (!m_playback.isTickEnabled())
        return;
    MCI &player = m_playback.player();
    const double unit = double(m_playback.ranges().unitWidth());
    // The pixel x becomes a frame by dividing by unitWidth, the pixels per frame; x 150 with unit
    // 0.5 gives frame 300. Play carries on after the seek unless the player is paused.
    player.setCurFrame(MCI::roundToInt(x / unit), m_playback.playState() != PlaybackControl::Paused);
    m_playback.panel().thumbCentre = x;
    afterUserSeek();
}

void PositionControls::dragMove(double centre)
{
    if (!m_playback.isTickEnabled())
        return;
    // m_dragging records that a drag began while the tick ran, so dragRelease seeks only then;
    // setThumbDragging keeps the tick from moving the thumb during the drag.
    m_dragging = true;
    m_playback.setThumbDragging(true);
    m_playback.panel().thumbCentre = std::clamp(centre, 0.0, m_playback.trackWidth());
    emit changed();
}

void PositionControls::dragRelease()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_playback.setThumbDragging(false);
    const double unit = double(m_playback.ranges().unitWidth());
    // Seeks to the thumb's final centre, converted to a frame as in seekPress.
    m_playback.player().setCurFrame(MCI::roundToInt(m_playback.panel().thumbCentre / unit),
                                    m_playback.playState() != PlaybackControl::Paused);
    afterUserSeek();
}

void PositionControls::afterUserSeek()
{
    MCI &player = m_playback.player();
    PanelState &panel = m_playback.panel();
    // A seek by hand leaves any segment run. The run is cancelled and its start reset. Segment
    // play buttons 1 and 2 become unusable, and play button 0 becomes the front one, Down while
    // playing.
    if (player.isRngPlaying()) {
        player.rngCancel();
        player.setRngStart(0);
        for (int i = 1; i < 3; ++i)
            panel.play[i] = ButtonState::Unusable;
        panel.frontPlay = 0;
        panel.play[0] = m_playback.playState() == PlaybackControl::Playing ? ButtonState::Down : ButtonState::Up;
        panel.rngStart = ButtonState::Up;
        panel.rngEnd = ButtonState::Unusable;
    }
    emit changed();
    // Both signals are sent: this object's for its own controls, and the playback's so the window
    // repaints the transport.
    emit m_playback.changed();
}

// ---- steps ----

void PositionControls::setStepSettings(int mode, const std::array<int, 3> &values)
{
    // An out-of-range mode or value is ignored and the earlier setting kept; each step value must
    // lie between 1 and 100.
    if (mode >= 0 && mode <= 2)
        m_stepMode = mode;
    for (size_t i = 0; i < 3; ++i)
        if (values[i] >= 1 && values[i] <= 100)
            m_stepValues[i] = values[i];
    rebuildTooltips();
}

void PositionControls::stepMove(bool useMode, int direction)
{
    MCI &player = m_playback.player();
    PanelState &panel = m_playback.panel();
    // Any step ends a segment run first.
    player.rngCancel();
    bool endPaused = false;
    qint32 step = 0;
    // Steps with useMode false always use the frame value and always end paused. The other steps
    // use the current mode; mode 1 with 5 seconds at 25 frames per second gives 125 frames.
    if (!useMode || m_stepMode == 0) {
        step = m_stepValues[0];
        endPaused = true;
    } else if (m_stepMode == 1) {
        step = MCI::roundToInt(double(m_stepValues[1]) * double(player.getFramesPerSecond()));
    } else {
        step = MCI::roundToInt(double(m_stepValues[2]) * double(m_playback.fileFrames()) / 100.0);
    }
    const qint32 total = player.getTotalFrames();
    qint32 target = player.getCurFrame() + direction * step;
    // Past the end, the target becomes the last frame but one, or the total when that would fall
    // below 1. Reaching either end pauses the player.
    if (target >= total) {
        target = total - 1 < 1 ? total : total - 1;
        endPaused = true;
    } else if (target < 1) {
        endPaused = true;
    }
    if (endPaused) {
        player.pauseMCI();
        player.setCurFrame(target, false);
        m_playback.setPlayState(PlaybackControl::Paused);
    } else {
        player.setCurFrame(target, m_playback.playState() != PlaybackControl::Paused);
    }
    // Success is read at once, before transportUsable and the tick make further player calls.
    const bool ok = player.isSuccess();
    m_playback.transportUsable();
    // While playing, the front play button shows Down; while paused, the play button shows Up and
    // pause shows Down.
    if (m_playback.playState() != PlaybackControl::Paused) {
        panel.play[panel.frontPlay] = ButtonState::Down;
    } else {
        panel.play[panel.frontPlay] = ButtonState::Up;
        panel.pause = ButtonState::Down;
    }
    // The tick runs at once, so the thumb and time label show the new position without waiting for
    // the timer.
    m_playback.tmrCheck_Timer();
    if (!ok)
        m_playback.prompter().message(QStringLiteral("無法以指定的方式倒轉或快轉！"),
                                      QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok,
                                      Prompter::Icon::Critical);
}

QString PositionControls::modeName() const
{
    return QString::fromUtf16(kModeNames[size_t(m_stepMode)]);
}

QStringList PositionControls::fbCaptions() const
{
    QStringList captions;
    for (size_t i = 0; i < 3; ++i)
        captions << QStringLiteral("使用") + QString::fromUtf16(kModeNames[i])
                + QStringLiteral("模式 ( ") + QString::number(m_stepValues[i]) + QStringLiteral(" ")
                + QString::fromUtf16(kModeUnits[i]) + QStringLiteral(" )");
    return captions;
}

void PositionControls::mnuFB_Click(int index)
{
    // Items 0 to 2 choose the mode and item 4 asks for the current mode's value. Any other index
    // only refreshes the tooltips.
    if (index >= 0 && index <= 2) {
        m_stepMode = index;
    } else if (index == 4) {
        m_playback.pausePrFn();
        const QString prompt = QStringLiteral("請輸入倒轉與快轉的") + modeName()
            + QStringLiteral("模式數值") + kCrLf + kCrLf
            + QStringLiteral("輸入條件為介於 1 到 100 之間的整數") + kCrLf
            + QStringLiteral("例如，目前的數值是：");
        const std::optional<QString> answer = m_playback.prompter().input(
            prompt, QString(), QString::number(m_stepValues[size_t(m_stepMode)]));
        // A cancelled or blank answer keeps the old value silently. Input that is no number or
        // lies outside 1 to 100 shows an error and also keeps it.
        if (answer && !answer->trimmed().isEmpty()) {
            int value = 0;
            if (!wholeNumber(*answer, value) || value < 1 || value > 100)
                m_playback.prompter().message(QStringLiteral("你輸入了錯誤範圍的模式數值！"),
                                              QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok,
                                              Prompter::Icon::Critical);
            else
                m_stepValues[size_t(m_stepMode)] = value;
        }
    }
    rebuildTooltips();
    emit changed();
}

void PositionControls::rebuildTooltips()
{
    const QString s = QString::number(m_stepValues[size_t(m_stepMode)]) + QStringLiteral(" ")
        + QString::fromUtf16(kModeUnits[size_t(m_stepMode)]);
    // The second part always shows the frame value, because those steps ignore the mode.
    const QString f = QString::number(m_stepValues[0]) + QStringLiteral(" 格 )");
    PanelState &panel = m_playback.panel();
    panel.backwardTip = QStringLiteral("倒轉 ( PgUp 鍵：") + s + QStringLiteral("，或 ← 鍵：") + f;
    panel.forwardTip = QStringLiteral("快轉 ( PgDn 鍵：") + s + QStringLiteral("，或 → 鍵：") + f;
}

// ---- speed ----

QStringList PositionControls::speedCaptions()
{
    return {QStringLiteral("10% 播放速度"),  QStringLiteral("25% 播放速度"),
            QStringLiteral("50% 播放速度"),  QStringLiteral("75% 播放速度"),
            QStringLiteral("正常播放 (100%)"), QStringLiteral("125% 播放速度"),
            QStringLiteral("150% 播放速度"), QStringLiteral("175% 播放速度"),
            QStringLiteral("200% 播放速度"), QString(),
            QStringLiteral("自訂播放速度")};
}

void PositionControls::mnuSpeed_Click(int index)
{
    qint32 speed = 0;
    // Items 0 to 8 are presets, item 9 is the separator (empty caption) and item 10 is custom; any
    // other index returns with nothing changed.
    if (index >= 0 && index <= 8) {
        speed = kSpeeds[size_t(index)];
    } else if (index == 10) {
        m_playback.pausePrFn();
        const QString prompt = QStringLiteral("請輸入目前檔案的自訂播放速度") + kCrLf + kCrLf
            + QStringLiteral("輸入條件為介於 1 到 200 之間的整數") + kCrLf
            + QStringLiteral("正常播放速度的數值為 100 ( ＝100% )") + kCrLf
            + QStringLiteral("數值越小播放速度越慢，數值越大播放速度越快");
        const std::optional<QString> answer =
            m_playback.prompter().input(prompt, QString(), QStringLiteral("100"));
        // A cancelled or blank answer leaves the speed and the menu choice as they were.
        if (!answer || answer->trimmed().isEmpty())
            return;
        int value = 0;
        if (!wholeNumber(*answer, value) || value < 1 || value > 200) {
            m_playback.prompter().message(QStringLiteral("你輸入了錯誤範圍的播放速度！"),
                                          QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok,
                                          Prompter::Icon::Critical);
            return;
        }
        speed = value * 10;
    } else {
        return;
    }
    // The speed value is always stored in the playback, but it goes to the player only when a file
    // is open.
    m_speedItem = index;
    m_playback.setSpeedValue(speed);
    if (!m_playback.player().FileName().isEmpty())
        m_playback.player().setSpeed(speed);
    emit changed();
}

// ---- volume ----

double PositionControls::knobCentre() const
{
    // Volume 0 to 1000 maps directly to the knob's pixel centre; a negative m_volume, meaning no
    // volume yet, shows at 0.
    return std::clamp(double(m_volume), 0.0, 1000.0);
}

void PositionControls::volumePress(double x)
{
    MCI &player = m_playback.player();
    // The volume changes only while sound is on (Up) and a file is open.
    if (m_playback.panel().sound != ButtonState::Up || player.FileName().isEmpty())
        return;
    qint32 vol = MCI::roundToInt(std::clamp(x, 0.0, 1000.0));
    player.setVolume(vol);
    // The volume is read back from the player, so the knob shows what the player accepted.
    m_volume = player.getVolume();
    emit changed();
}

void PositionControls::mbSound_Click()
{
    PanelState &panel = m_playback.panel();
    if (panel.sound == ButtonState::Unusable)
        return;
    // Down means muted and sends 0; Up sends the stored m_volume back. Without an open file only
    // the button changes.
    panel.sound = panel.sound == ButtonState::Down ? ButtonState::Up : ButtonState::Down;
    MCI &player = m_playback.player();
    if (player.FileName().isEmpty()) {
        emit changed();
        return;
    }
    qint32 vol = panel.sound == ButtonState::Down ? 0 : m_volume;
    // A negative m_volume, meaning no volume is known yet, is not sent.
    if (vol >= 0)
        player.setVolume(vol);
    emit changed();
}

void PositionControls::initVolume(bool disable)
{
    PanelState &panel = m_playback.panel();
    MCI &player = m_playback.player();
    // With disable set, sound becomes unusable and an unset volume gets 800. A video-only file
    // also makes sound unusable. Otherwise an unusable button returns to Up and a Down (muted)
    // button stays Down.
    if (disable) {
        panel.sound = ButtonState::Unusable;
        if (m_volume < 0)
            m_volume = 800;
    } else if (!player.FileName().isEmpty() && player.isVideoOnly()) {
        panel.sound = ButtonState::Unusable;
    } else if (panel.sound == ButtonState::Unusable) {
        panel.sound = ButtonState::Up;
    }
    // The mute state or the stored volume, capped at 1000, is applied only when a file is open and
    // sound is usable.
    if (!player.FileName().isEmpty() && panel.sound != ButtonState::Unusable) {
        qint32 vol = panel.sound == ButtonState::Down ? 0 : m_volume;
        if (vol > 1000)
            vol = 1000;
        if (vol >= 0)
            player.setVolume(vol);
    }
    emit changed();
}
