// The player object: MCI command strings for every playback operation.
#include "MCI.h"

#include "MciSink.h"
#include "MpegAudioLength.h"
#include "PlatformMciSink.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// File-name part of a path written with "\" or "/" separators.
QString fileNamePart(const QString &path)
{
    // The later of the last "\" and the last "/" is the cut, so mixed separators work:
    // "C:\a/b.mp3" gives "b.mp3"; with neither, cut is -1 and the whole path comes back.
    const int cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

QString lowerExtension(const QString &path)
{
    const QString name = fileNamePart(path);
    // Only the name part is searched, so a dot in a folder name is ignored: "d.x\clip.MP3" gives
    // "mp3", "README" gives an empty string.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

// The drive a CD track lives on: "E:" for "E:\Track03.cda". A path without a drive letter
// names the folder it lies in (the disc's mount point).
QString drivePart(const QString &path)
{
    // "/media/cd/Track03.cda" gives "/media/cd"; a bare name, or one whose only separator is the
    // first character, gives an empty string.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
        return path.left(2);
    const int cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut > 0 ? path.left(cut) : QString();
}

// MPEG audio files are the ones whose length the device may misjudge.
bool isMpegAudio(const QString &path)
{
    const QString ext = lowerExtension(path);
    return ext == QLatin1String("mp2") || ext == QLatin1String("mp3");
}

}  // namespace

MCI::MCI(MciSink *sink)
    : m_sink(sink ? sink : &PlatformMciSink::shared())
    , m_lengthProbe([](const QString &path) {
        // The path is handed on as a UTF-8 standard string.
        return static_cast<float>(mpegaudio::MpegAudioLength::seconds(path.toStdString()));
    })
    , m_messageBox([](const QString &text) { qWarning().noquote() << text; })
{
}

// ---- reply text rules ----

QString MCI::firstWord(const QString &reply)
{
    QString word;
    // Stops at the first character that is not a letter a–z or digit once lowered: "Playing now"
    // gives "playing", a reply starting with a blank gives an empty word.
    for (const QChar c : reply) {
        const QChar lower = c.toLower();
        const ushort u = lower.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
            word += lower;
        else
            break;
    }
    return word;
}

double MCI::replyNumber(const QString &reply)
{
    // Only blanks and tabs are skipped: "  12.5 ms" gives 12.5, ".5" gives 0.5, "-3x" gives -3,
    // "x12" gives 0.
    static const QRegularExpression leading(QStringLiteral("^[ \\t]*([+-]?(\\d+(\\.\\d*)?|\\.\\d+))"));
    const auto m = leading.match(reply);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

qint32 MCI::roundToInt(double value)
{
    // Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4; results beyond the 32-bit range are
    // clamped to its ends.
    const double r = std::nearbyint(value);  // the default rounding mode sends halves to even
    if (r >= std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (r <= std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(r);
}

// ---- sending ----

int MCI::send(const QString &command)
{
    // Each command's code overwrites m_lastResult, which several callers read afterwards instead
    // of the return value.
    m_lastResult = m_sink->sendString(command, nullptr);
    return m_lastResult;
}

int MCI::query(const QString &command, QString &reply)
{
    reply.clear();
    // The reply is cleared first, so text left from an earlier query cannot be mistaken for this
    // one's.
    m_lastResult = m_sink->sendString(command, &reply);
    return m_lastResult;
}

QImage MCI::captureFrame()
{
    // With no file open the sink is not asked at all.
    if (m_FileName.isEmpty())
        return {};
    return m_sink->captureFrame(m_playerAlias);
}

void MCI::recordSuccess(int rc)
{
    m_lastResult = rc;
    m_isSuccess = rc == 0;
}

// The format set here decides the unit of every later position and length reply, so the getters
// set it immediately before their queries.
void MCI::setTimeFormat(const QString &format)
{
    // Its result is deliberately recorded nowhere.
    m_sink->sendString(QStringLiteral("set ") + m_playerAlias + QStringLiteral(" time format ") + format,
                       nullptr);
}

void MCI::showMessage(const QString &text)
{
    if (m_messageBox)
        m_messageBox(text);
}

// ---- plain state ----

bool MCI::isCDa() const
{
    return m_deviceType == QLatin1String("cdaudio");
}

bool MCI::isVideoOnly()
{
    // Has the side effect of turning sound on; the answer comes from the success that setAudioShow
    // records.
    setAudioShow(true);
    return !m_isSuccess;
}

void MCI::rngCancel()
{
    m_rngStart = 0;
    m_rngEnd = 0;
    m_rngRepeat = false;
}

bool MCI::isRngPlaying() const
{
    // Either end at 1 or more counts as a range; rngCancel's zeros mean none.
    return m_rngStart >= 1 || m_rngEnd >= 1;
}

// ---- opening and closing ----

void MCI::openMCI(const QString &FileName, qint32 hWnd, const QString &aliasName)
{
    // Taken before m_deviceType changes, to tell whether a CD track follows a CD track.
    const bool wasCD = isCDa();
    m_FileName = FileName;
    // Lengths and the correction are reset so the getters query the new file instead of returning
    // the last file's values.
    m_totalFrames = 0;
    m_totalSeconds = 0;
    lengthCorrected = false;
    m_mapFrom = 0;
    m_mapTo = 0;

    // Parent window and alias persist across calls; a message is shown while either is still
    // unset, but the open goes ahead.
    if (hWnd != 0)
        m_parentWnd = hWnd;
    if (m_parentWnd == 0)
        showMessage(QStringLiteral("務必指定 hWnd 參數"));
    if (!aliasName.isEmpty())
        m_playerAlias = aliasName;
    if (m_playerAlias.isEmpty())
        showMessage(QStringLiteral("務必指定 aliasName 參數"));

    m_deviceType = QStringLiteral("mpegvideo");
    static const QRegularExpression cdTrackName(QStringLiteral("^track[0-9][0-9]\\.cda$"));
    if (cdTrackName.match(fileNamePart(FileName).toLower()).hasMatch()
        && lowerExtension(FileName) == QLatin1String("cda")) {
        bool isNumber = false;
        // For "Track07.cda" the two characters before ".cda" are "07", so the track becomes "7"
        // and the device cdaudio; any other name opens as mpegvideo.
        const int track = FileName.mid(FileName.size() - 6, 2).toInt(&isNumber);
        if (isNumber) {
            m_cdTrack = QString::number(track);
            m_deviceType = QStringLiteral("cdaudio");
        }
    }
    m_deviceType = m_deviceType.toLower();

    // Stop and close are skipped only from CD to CD, so the disc stays open when the track
    // changes.
    if (!(wasCD && isCDa())) {
        send(QStringLiteral("stop ") + m_playerAlias);
        send(QStringLiteral("close ") + m_playerAlias);
    }
    if (isCDa()) {
        // CD tracks use milliseconds; audio-only is set here only when the open succeeded.
        const int rc = send(QStringLiteral("open ") + drivePart(FileName) + QStringLiteral(" type cdaudio alias ")
                            + m_playerAlias + QStringLiteral(" wait shareable"));
        setTimeFormat(QStringLiteral("ms"));
        if (rc == 0)
            m_isAudioOnly = true;
    } else {
        // A quote inside the name is doubled, so the name cannot end early and add words of
        // its own to the command (names with quotes exist here, though not on the original
        // platform; every other name is sent exactly as it is).
        QString quotedName = FileName;
        quotedName.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        // A file a"b.mpg becomes: open "a""b.mpg" type mpegvideo alias MyPlayer parent 100 style
        // child.
        send(QStringLiteral("open \"") + quotedName + QStringLiteral("\" type ") + m_deviceType
             + QStringLiteral(" alias ") + m_playerAlias + QStringLiteral(" parent ")
             + QString::number(m_parentWnd) + QStringLiteral(" style child"));
        setTimeFormat(QStringLiteral("frames"));
    }
    // For other media getStartFrame sends nothing and setTimeFormat records nothing, so
    // m_lastResult still holds the open's code.
    m_startOffset = getStartFrame();
    // For a CD track this is the track-start query's result, so that moving between tracks of
    // the open disc succeeds although the repeated open fails.
    m_isSuccess = m_lastResult == 0;
    // The independent length check runs only for .mp2 and .mp3 files that opened.
    if (m_isSuccess && isMpegAudio(FileName))
        checkLength();
}

void MCI::checkLength()
{
    // Failures here are silent: the device's own length then stays in force.
    const float bassSeconds = m_lengthProbe ? m_lengthProbe(m_FileName) : 0.0f;
    const float mciSeconds = getTotalSeconds();
    // Both lengths must be known and differ by more than a second: device 180 s with probe 200 s
    // is corrected, probe 180.5 s is not.
    if (bassSeconds > 0 && mciSeconds > 0 && std::fabs(bassSeconds - mciSeconds) > 1.0f) {
        m_totalSeconds = bassSeconds;
        // lengthCorrected is still false here, so this reads the device's count; setting it
        // afterwards makes both getters return the stored values. With 180000 device units over
        // 180 s and 200 s probed, m_mapTo is 200000.
        m_totalFrames = getTotalFrames();
        m_mapTo = roundToInt(static_cast<double>(bassSeconds) * m_totalFrames / mciSeconds);
        lengthCorrected = true;
    }
}

void MCI::closeMCI(QString &aliasName)
{
    // The caller's empty variable receives the player's alias; only the close's code is recorded,
    // the stop's is ignored.
    if (aliasName.isEmpty())
        aliasName = m_playerAlias;
    lengthCorrected = false;
    m_mapFrom = 0;
    m_mapTo = 0;
    send(QStringLiteral("stop ") + aliasName);
    recordSuccess(send(QStringLiteral("close ") + aliasName));
}

void MCI::closeMCI()
{
    QString alias;
    closeMCI(alias);
}

void MCI::closeAllMCI()
{
    // Before every device is closed, a CD is stopped first; other media are closed without a stop.
    if (isCDa())
        send(QStringLiteral("stop ") + m_playerAlias);
    recordSuccess(send(QStringLiteral("Close All")));
}

// ---- lengths and positions ----

qint32 MCI::getStartFrame()
{
    // The track's start on the disc in milliseconds; 0 for other media or when the query fails.
    if (!isCDa())
        return 0;
    setTimeFormat(QStringLiteral("ms"));
    QString reply;
    if (query(QStringLiteral("status ") + m_playerAlias + QStringLiteral(" position track ") + m_cdTrack, reply) != 0)
        return 0;
    return roundToInt(replyNumber(reply));
}

qint32 MCI::getTotalFrames()
{
    // A CD track's length is asked in milliseconds, other media in the frames format; a failed
    // query stores and returns 0.
    if (lengthCorrected)
        return m_totalFrames;
    QString reply;
    int rc;
    if (isCDa()) {
        setTimeFormat(QStringLiteral("ms"));
        rc = query(QStringLiteral("status ") + m_playerAlias + QStringLiteral(" length track ") + m_cdTrack, reply);
    } else {
        setTimeFormat(QStringLiteral("frames"));
        rc = query(QStringLiteral("status ") + m_playerAlias + QStringLiteral(" length"), reply);
    }
    m_totalFrames = rc == 0 ? roundToInt(replyNumber(reply)) : 0;
    return m_totalFrames;
}

float MCI::getTotalSeconds()
{
    if (lengthCorrected)
        return m_totalSeconds;
    // Always asked in milliseconds; other media get the frames format back afterwards, a CD stays
    // in milliseconds. A reply of 5000 gives 5 s.
    setTimeFormat(QStringLiteral("ms"));
    QString reply;
    int rc;
    if (isCDa()) {
        rc = query(QStringLiteral("status ") + m_playerAlias + QStringLiteral(" length track ") + m_cdTrack, reply);
    } else {
        rc = query(QStringLiteral("status ") + m_playerAlias + QStringLiteral(" length"), reply);
        setTimeFormat(QStringLiteral("frames"));
    }
    m_totalSeconds = rc == 0 ? static_cast<float>(replyNumber(reply) / 1000.0) : 0.0f;
    return m_totalSeconds;
}

float MCI::getFramesPerSecond()
{
    // CD positions are milliseconds, so 1000 per second. Otherwise missing totals are fetched
    // first: 9000 frames over 360 s gives 25; unknown seconds give -1.
    if (isCDa())
        return 1000.0f;
    if (m_totalFrames < 1)
        m_totalFrames = getTotalFrames();
    if (!(m_totalSeconds > 0))
        m_totalSeconds = getTotalSeconds();
    return m_totalSeconds > 0 ? m_totalFrames / m_totalSeconds : -1.0f;
}

float MCI::getFramesRateMPG()
{
    QString reply;
    if (query(QStringLiteral("status ") + m_playerAlias + QStringLiteral(" frame rate"), reply) != 0)
        return -1.0f;
    // The reply is taken as thousandths: 25000 gives 25; a failed query gives -1.
    return static_cast<float>(replyNumber(reply) / 1000.0);
}

qint32 MCI::getCurFrame()
{
    setTimeFormat(isCDa() ? QStringLiteral("ms") : QStringLiteral("frames"));
    QString reply;
    qint32 pos = 0;
    // Positions are made relative to m_startOffset, the track start for a CD and 0 otherwise; a
    // failed query leaves 0.
    if (query(QStringLiteral("status ") + m_playerAlias + QStringLiteral(" position"), reply) == 0)
        pos = roundToInt(replyNumber(reply) - m_startOffset);
    if (lengthCorrected && m_mapTo != m_mapFrom) {
        // Device positions between the play start and the true end are stretched onto the
        // device's own (misjudged) length, which is the unit every caller works in.
        const float ratio = static_cast<float>(m_totalFrames - m_mapFrom) / static_cast<float>(m_mapTo - m_mapFrom);
        // With m_mapFrom 0, m_mapTo 200000 and m_totalFrames 180000 the ratio is 0.9, so device
        // position 100000 is reported as 90000.
        pos = roundToInt(m_mapFrom + (pos - m_mapFrom) * static_cast<double>(ratio));
    }
    return pos;
}

// ---- playing ----

QString MCI::fromToClause(qint32 from, qint32 to)
{
    qint32 start = from;
    qint32 end = to;
    if (isCDa()) {
        // A CD range is shifted by the track start, and an end of 0 means the track's end.
        start = m_startOffset + from;
        end = m_startOffset + (to == 0 ? m_totalFrames : to);
    }
    if (lengthCorrected && m_totalFrames > 0) {
        m_mapFrom = start;
        // The true end is projected from the start: total 180000, 200 s probed, start 90000 gives
        // 90000 + 0.5 × 200000 = 190000, and getCurFrame then maps 140000 to 135000.
        m_mapTo = roundToInt(start + (1.0 - static_cast<double>(start) / m_totalFrames) * m_totalSeconds * 1000.0);
    }
    // With no positive end no clause is added, and the device plays from where it stands.
    if (end > 0)
        return QStringLiteral(" from ") + QString::number(start) + QStringLiteral(" to ") + QString::number(end);
    return QString();
}

void MCI::playMCI(qint32 fromWhere, qint32 toWhere, bool rngRepeat, bool isNotRng, bool isRepeat)
{
    const qint32 from = std::max(fromWhere, 0);
    if (m_totalFrames < 1)
        m_totalFrames = getTotalFrames();
    // From is at least 0 and to at most the total; with total 9000, from 100 and to 0 becomes to
    // 9000.
    qint32 to = toWhere;
    if (to > m_totalFrames)
        to = m_totalFrames;
    else if (from > 0 && to <= 0)
        to = m_totalFrames;
    // A range is remembered only when isNotRng is false and one end is set; otherwise it is
    // cleared, while rngRepeat is stored either way.
    if (!isNotRng && (from > 0 || to > 0)) {
        m_rngStart = from;
        m_rngEnd = to;
    } else {
        m_rngStart = 0;
        m_rngEnd = 0;
    }
    m_rngRepeat = rngRepeat;
    recordSuccess(send(QStringLiteral("play ") + m_playerAlias + fromToClause(from, to)
                       + (isRepeat ? QStringLiteral(" repeat") : QString())));
}

void MCI::setCurFrame(qint32 toWhere, bool andPlay)
{
    qint32 target = std::max(toWhere, 0);
    if (m_totalFrames < 1)
        m_totalFrames = getTotalFrames();
    // The target is held between 0 and the total; with andPlay the device plays from it to the
    // end.
    if (target > m_totalFrames)
        target = m_totalFrames;
    const QString play = QStringLiteral("play ") + m_playerAlias;
    if (andPlay) {
        recordSuccess(send(play + fromToClause(target, m_totalFrames)));
        return;
    }
    // Pause, play from the target, pause again: the device ends paused at the target.
    send(QStringLiteral("pause ") + m_playerAlias);
    const int rc = send(play + fromToClause(target, m_totalFrames));
    send(QStringLiteral("pause ") + m_playerAlias);
    // Success comes from the middle play only; the pauses' codes are ignored for it, though the
    // last one is in m_lastResult.
    m_isSuccess = rc == 0;
}

void MCI::stopMCI(QString &aliasName, qint32 toWhere)
{
    // Without a positive toWhere the target is the range start, which is 0 when no range is set.
    const qint32 target = toWhere >= 1 ? toWhere : m_rngStart;
    // Clearing the map stops getCurFrame from stretching positions until the next fromToClause.
    m_mapFrom = 0;
    m_mapTo = 0;
    if (aliasName.isEmpty())
        aliasName = m_playerAlias;
    if (m_rngRepeat) {
        // A repeating range starts over instead of stopping.
        playMCI(m_rngStart, m_rngEnd, true, false, false);
    } else if (isCDa() && target == 0) {
        // A CD stopped at target 0 pauses instead of seeking to the track start.
        pauseMCI();
    } else {
        // A non-CD target of 300 sends "seek MyPlayer to 300", the start offset being 0.
        send(QStringLiteral("seek ") + aliasName + QStringLiteral(" to ") + QString::number(m_startOffset + target));
    }
    // Success is judged from whichever command ran last.
    m_isSuccess = m_lastResult == 0;
}

void MCI::stopMCI()
{
    QString alias;
    stopMCI(alias);
}

void MCI::pauseMCI()
{
    recordSuccess(send(QStringLiteral("pause ") + m_playerAlias));
}

void MCI::resumeMCI()
{
    recordSuccess(send(QStringLiteral("resume ") + m_playerAlias));
}

void MCI::stepMCI(qint32 nFrames)
{
    send(QStringLiteral("step ") + m_playerAlias + QStringLiteral(" by ") + QString::number(nFrames));
    // The step's code stays in m_lastResult, but success is reported regardless.
    m_isSuccess = true;
}

// ---- status words ----

QString MCI::getStatus()
{
    QString reply;
    // A failed query gives "error"; otherwise the reply's leading word in lower case.
    if (query(QStringLiteral("status ") + m_playerAlias + QStringLiteral(" mode"), reply) != 0)
        return QStringLiteral("error");
    return firstWord(reply);
}

QString MCI::getAudioOnOff()
{
    QString reply;
    if (query(QStringLiteral("status ") + m_playerAlias + QStringLiteral(" audio"), reply) != 0)
        return QStringLiteral("error");
    return firstWord(reply);
}

// ---- picture ----

void MCI::parseSizeReply(const QString &reply, qint32 &Width, qint32 &Height)
{
    // Reads m_lastResult from the query just made; on failure both sizes become 0.
    if (m_lastResult != 0) {
        m_isSuccess = false;
        Width = 0;
        Height = 0;
        return;
    }
    m_isSuccess = true;
    // "left top width height": the width stands after the second blank, the height after the third.
    const int first = reply.indexOf(QLatin1Char(' '));
    const int second = first < 0 ? -1 : reply.indexOf(QLatin1Char(' '), first + 1);
    const QString rest = second < 0 ? QString() : reply.mid(second + 1);
    const int blank = rest.indexOf(QLatin1Char(' '));
    // "0 0 640 480" gives width 640 and height 480; with fewer words the missing numbers become 0.
    Width = roundToInt(replyNumber(blank < 0 ? rest : rest.left(blank)));
    // rest.mid(blank) keeps the leading blank, which replyNumber skips.
    Height = roundToInt(replyNumber(blank < 0 ? QString() : rest.mid(blank)));
}

void MCI::getCurSize(qint32 &Width, qint32 &Height)
{
    QString reply;
    query(QStringLiteral("where ") + m_playerAlias + QStringLiteral(" destination max"), reply);
    parseSizeReply(reply, Width, Height);
}

void MCI::getDefaultSize(qint32 &Width, qint32 &Height)
{
    QString reply;
    query(QStringLiteral("where ") + m_playerAlias + QStringLiteral(" source"), reply);
    parseSizeReply(reply, Width, Height);
}

void MCI::putMCI(qint32 movWidth, qint32 movHeight, bool toCenter, qint32 plrLeft, qint32 plrTop,
                 qint32 plrWdt, qint32 plrHgt)
{
    if (isCDa()) {
        // A CD track has no window, so placing it fails.
        m_isSuccess = false;
        return;
    }
    // Without a parent window nothing is sent and m_isSuccess keeps its earlier value.
    if (m_parentWnd == 0)
        return;
    qint32 x = 0;
    qint32 y = 0;
    if (toCenter) {
        // Centred in the player area, halves to even: 800 wide with 640 gives 80, 801 gives 80; a
        // movie wider than the area, 1000 in 800, gets -200, lining up their right edges.
        x = roundToInt((plrWdt - movWidth) / 2.0);
        if (x < 0)
            x = plrWdt - movWidth;
        y = roundToInt((plrHgt - movHeight) / 2.0);
        if (y < 0)
            y = plrHgt - movHeight;
    }
    x += plrLeft;
    y += plrTop;
    const int rc = send(QStringLiteral("put ") + m_playerAlias + QStringLiteral(" window at ") + QString::number(x)
                        + QLatin1Char(' ') + QString::number(y) + QLatin1Char(' ') + QString::number(movWidth)
                        + QLatin1Char(' ') + QString::number(movHeight));
    m_isAudioOnly = false;
    if (rc != 0) {
        // No window to place: the medium has no picture. It is audio only when sound can be on.
        setAudioShow(true);
        m_isAudioOnly = m_isSuccess;
        m_isSuccess = false;
    } else {
        m_isSuccess = true;
    }
}

// ---- sound and speed ----

qint32 MCI::getVolume()
{
    QString reply;
    if (query(QStringLiteral("status ") + m_playerAlias + QStringLiteral(" volume"), reply) != 0)
        return -1;
    // A failed query gives -1, below the 0 to 1000 range setVolume sends.
    return roundToInt(replyNumber(reply));
}

void MCI::setVolume(qint32 &vol)
{
    // The caller's variable is clamped too: 1500 becomes 1000, -5 becomes 0.
    vol = std::clamp(vol, 0, 1000);
    recordSuccess(send(QStringLiteral("setaudio ") + m_playerAlias + QStringLiteral(" volume to ") + QString::number(vol)));
}

void MCI::setAudioShow(bool isOn)
{
    // isVideoOnly and putMCI read the success this records.
    recordSuccess(send(QStringLiteral("set ") + m_playerAlias + QStringLiteral(" audio all ")
                       + (isOn ? QStringLiteral("on") : QStringLiteral("off"))));
}

void MCI::setSpeed(qint32 speed)
{
    // The speed is sent unchecked.
    recordSuccess(send(QStringLiteral("set ") + m_playerAlias + QStringLiteral(" speed ") + QString::number(speed)));
}

qint32 MCI::getSpeed()
{
    QString reply;
    if (query(QStringLiteral("status ") + m_playerAlias + QStringLiteral(" speed"), reply) != 0)
        return -1;
    return roundToInt(replyNumber(reply));
}
