// RangeSegment: one marked segment of the current file.
#pragma once

#include <QString>
#include <QtGlobal>

// Positions and lengths are in the player's position units.
struct RangeSegment
{
    qint32 startPos = 0;
    qint32 lengthPos = 0;   // 1 while the segment is open
    QString markState;      // "start" open, "end" closed, empty for the unused slot 0
    QString tooltip;        // markText once closed; empty while open or unused
    bool visible = false;   // its box is shown on the strip
    bool asked = false;     // shown red while the double-click question is up

    bool isOpen() const { return markState == QLatin1String("start"); }
    bool isClosed() const { return markState == QLatin1String("end"); }
};
