// MediaSplitModel: the inputs of the page "多媒體切割" and everything derived from them: the
// measured length, the six split modes with their number boxes, the part plan, its validity and
// the texts of the length line and the two note panels. QtCore only; the page shows it.
#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

class MediaSplitModel
{
public:
    enum Mode {
        EqualCount = 0,     // N equal parts
        EqualSeconds = 1,   // parts of L seconds
        EqualKb = 2,        // parts of K KB
        RangeSeconds = 3,   // one stretch from a to b seconds
        RangeKb = 4,        // one stretch from a to b KB
        RangePercent = 5,   // one stretch from a % to b %
    };
    static constexpr int MinParts = 2;
    static constexpr int MaxParts = 20;

    struct Part
    {
        double start = 0, end = 0;   // seconds, two decimals
    };
    struct Plan
    {
        bool valid = false;
        bool stretch = false;         // modes 3-5: one stretch saved under a chosen name
        int count = 0;                // parts the numbers ask for (also when out of range)
        QList<Part> parts;            // in order; one for a stretch; empty unless valid
        double stretchSeconds = 0;    // a stretch's length
        double stretchKb = 0;
        double share = 0;             // of the whole file, 0-1
    };

    // The file box. A text naming an existing file forgets the measurement.
    void setPath(const QString &path);
    QString path() const { return m_path; }
    bool fileExists() const;
    // The measurement ("取得屬性" or typed in): the total play length in seconds; nothing
    // until measured. The size is read from the file when the path is set.
    void setMeasured(std::optional<double> seconds) { m_seconds = seconds; }
    std::optional<double> measured() const { return m_seconds; }
    qint64 fileBytes() const { return m_bytes; }
    void setFileBytes(qint64 bytes) { m_bytes = bytes; }

    void setMode(int mode) { m_mode = mode < EqualCount || mode > RangePercent ? EqualCount : mode; }
    int mode() const { return m_mode; }
    // Number boxes: txtMdSpEq 0-2 (one per equal mode), txtMdSpFrom 0-2 and txtMdSpEnd 0-2
    // (one pair per stretch mode).
    std::array<QString, 3> equal, from, to;

    // Every value derived from the inputs, recomputed on each call.
    Plan plan() const;
    // lblMdLen.
    QString lengthLabel() const;
    // Note panel 0 (equal parts) and 1 (stretch), one line an element.
    QStringList equalNote() const;
    QStringList stretchNote() const;

    // A number box takes a key: digits and backspace always, "." only where decimals are
    // allowed (the boxes whose tooltip says so).
    static bool acceptsKey(QChar key, bool decimalsAllowed);
    static bool isBackspace(int key);
    // Which boxes allow a decimal point: the equal-seconds box and every stretch box.
    static bool equalBoxAllowsDecimals(int index) { return index == 1; }
    static QString decimalTooltip() { return QStringLiteral("允許有小數點"); }
    // Seconds as every length and position here is kept: 0.004 added, then truncated to
    // hundredths (the seconds form of the program's time texts).
    static double normalise(double seconds);

private:
    double totalSeconds() const { return m_seconds.value_or(0); }
    double sizeKb() const { return double(m_bytes) / 1024.0; }

    QString m_path;
    std::optional<double> m_seconds;
    qint64 m_bytes = 0;
    int m_mode = EqualCount;
};
