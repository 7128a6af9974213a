// FileSplitModel: the inputs of the page "一般檔案切割" and what they give: equal chunks of a
// byte count, or one byte range, of any file as plain bytes. QtCore only; the page shows it.
#pragma once

#include <QString>
#include <QStringList>

#include <array>

class FileSplitModel
{
public:
    enum Mode {
        EqualCount = 0,    // N equal chunks
        EqualBytes = 1,    // chunks of C bytes
        EqualKb = 2,       // chunks of K KB
        RangeBytes = 3,    // bytes a to b
        RangeKb = 4,       // KB a to b
        RangePercent = 5,  // a % to b %
    };
    static constexpr int MinParts = 2;
    static constexpr int MaxParts = 999;

    struct Plan
    {
        bool valid = false;
        bool range = false;        // modes 3-5: one stretch saved under a chosen name
        qint64 chunk = 0;          // equal modes: the chunk size C in bytes
        int count = 0;             // equal modes: chunks the numbers give (also when out of range)
        qint64 begin = 0, end = 0; // range modes: bytes
    };

    void setPath(const QString &path);
    QString path() const { return m_path; }
    // The file exists and is not empty (the run needs both).
    bool fileUsable() const { return m_exists && m_bytes > 0; }
    qint64 fileBytes() const { return m_bytes; }
    void setFileBytes(qint64 bytes) { m_bytes = bytes; m_exists = true; }

    void setMode(int mode) { m_mode = mode < EqualCount || mode > RangePercent ? EqualCount : mode; }
    int mode() const { return m_mode; }
    // txtFnSpEq 0-2, txtFnSpFrom 0-2 and txtFnSpEnd 0-2.
    std::array<QString, 3> equal, from, to;

    Plan plan() const;
    // lblFnLen.
    QString sizeLabel() const;
    // Note panel 0 (equal chunks) and 1 (range), one line an element.
    QStringList equalNote() const;
    QStringList rangeNote() const;
    // Which boxes take a decimal point: the KB and percent boxes.
    static bool equalBoxAllowsDecimals(int index) { return index == 2; }
    static bool rangeBoxAllowsDecimals(int index) { return index >= 1; }

private:
    QString m_path;
    qint64 m_bytes = 0;
    bool m_exists = false;
    int m_mode = EqualCount;
};
