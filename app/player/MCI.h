// MCI: the player object. Drives one MCI device under one alias with command strings and turns
// the replies into numbers and words. Positions are the device's units ("frames": video frames,
// or milliseconds for media without a picture and for CD tracks); convert with
// getFramesPerSecond.
#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <functional>

class MciSink;

class MCI
{
public:
    // Seconds of MPEG audio measured independently of the device; <= 0 when unknown.
    using LengthProbe = std::function<float(const QString &path)>;
    // Shows a message box with an OK button and no title.
    using MessageBox = std::function<void(const QString &text)>;

    // `sink` (not owned) receives the command strings; null means the platform device layer.
    explicit MCI(MciSink *sink = nullptr);

    // Default: full scan with platform/mpegaudio.
    void setLengthProbe(LengthProbe probe) { m_lengthProbe = std::move(probe); }
    // Default: a warning on the log; the main window routes it to its prompter.
    void setMessageBox(MessageBox box) { m_messageBox = std::move(box); }

    // The length came from the independent check and positions are being corrected.
    bool lengthCorrected = false;

    QString FileName() const { return m_FileName; }
    void setFileName(const QString &name) { m_FileName = name; }
    bool isCDa() const;
    bool isAudioOnly() const { return m_isAudioOnly; }
    void setIsAudioOnly(bool on) { m_isAudioOnly = on; }
    // Switches sound on and answers whether that failed (the media has no sound).
    bool isVideoOnly();
    bool isSuccess() const { return m_isSuccess; }
    void setIsSuccess(bool on) { m_isSuccess = on; }

    // hWnd 0 keeps the parent window; an empty aliasName keeps the alias.
    void openMCI(const QString &FileName, qint32 hWnd = 0, const QString &aliasName = QString());
    void playMCI(qint32 fromWhere = 0, qint32 toWhere = 0, bool rngRepeat = false,
                 bool isNotRng = false, bool isRepeat = false);
    void putMCI(qint32 movWidth, qint32 movHeight, bool toCenter, qint32 plrLeft, qint32 plrTop,
                qint32 plrWdt, qint32 plrHgt);
    void rngCancel();
    bool isRngPlaying() const;
    qint32 rngStart() const { return m_rngStart; }
    void setRngStart(qint32 nFrame) { m_rngStart = nFrame; }
    qint32 rngEnd() const { return m_rngEnd; }
    void setRngEnd(qint32 nFrame) { m_rngEnd = nFrame; }
    bool rngRepeat() const { return m_rngRepeat; }
    void setRngRepeat(bool isOn) { m_rngRepeat = isOn; }
    void pauseMCI();
    void resumeMCI();
    void stepMCI(qint32 nFrames);
    // An empty aliasName is replaced by the player's alias, which the caller's variable receives.
    void stopMCI(QString &aliasName, qint32 toWhere = 0);
    void stopMCI();
    void closeMCI(QString &aliasName);
    void closeMCI();
    void closeAllMCI();
    // The device's mode word ("playing", "paused", "stopped" …), or "error".
    QString getStatus();
    qint32 getStartFrame();
    qint32 getTotalFrames();
    float getTotalSeconds();
    void setCurFrame(qint32 toWhere, bool andPlay = false);
    qint32 getCurFrame();
    float getFramesPerSecond();
    float getFramesRateMPG();
    void getCurSize(qint32 &Width, qint32 &Height);
    // The picture at the current position as decoded, at the video's own size (no subtitles,
    // no scaling to the window); a null image for sound only or when nothing is open.
    QImage captureFrame();
    void getDefaultSize(qint32 &Width, qint32 &Height);
    qint32 getVolume();
    // Clamps vol to 0…1000 in the caller's variable before sending it.
    void setVolume(qint32 &vol);
    void setAudioShow(bool isOn);
    QString getAudioOnOff();
    void setSpeed(qint32 speed);
    qint32 getSpeed();

    // Read-only views of the remaining fields, for callers and tests.
    QString playerAlias() const { return m_playerAlias; }
    qint32 lastResult() const { return m_lastResult; }
    qint32 parentWnd() const { return m_parentWnd; }
    QString cdTrack() const { return m_cdTrack; }
    QString deviceType() const { return m_deviceType; }
    qint32 totalFrames() const { return m_totalFrames; }
    float totalSeconds() const { return m_totalSeconds; }
    qint32 startOffset() const { return m_startOffset; }
    qint32 mapFrom() const { return m_mapFrom; }
    qint32 mapTo() const { return m_mapTo; }

    // Reply text rules, public because other parts read replies the same way.
    // Lower-cased leading run of letters a–z and digits 0–9.
    static QString firstWord(const QString &reply);
    // The leading decimal number of the text; blanks before it are skipped; otherwise 0.
    static double replyNumber(const QString &reply);
    // To 32-bit integer: nearest, halves to the even neighbour.
    static qint32 roundToInt(double value);

private:
    int send(const QString &command);
    int query(const QString &command, QString &reply);
    void recordSuccess(int rc);
    void setTimeFormat(const QString &format);
    QString fromToClause(qint32 from, qint32 to);
    void parseSizeReply(const QString &reply, qint32 &Width, qint32 &Height);
    void checkLength();
    void showMessage(const QString &text);

    MciSink *m_sink;
    LengthProbe m_lengthProbe;
    MessageBox m_messageBox;

    QString m_playerAlias = QStringLiteral("MyPlayer");
    qint32 m_lastResult = 0;
    QString m_FileName;
    qint32 m_parentWnd = 0;
    QString m_cdTrack;
    QString m_deviceType;
    qint32 m_totalFrames = 0;
    float m_totalSeconds = 0;
    bool m_rngRepeat = false;
    bool m_isSuccess = false;
    bool m_isAudioOnly = false;
    qint32 m_rngStart = 0;
    qint32 m_rngEnd = 0;
    qint32 m_startOffset = 0;
    qint32 m_mapFrom = 0;
    qint32 m_mapTo = 0;
};
