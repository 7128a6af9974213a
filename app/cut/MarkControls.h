// MarkControls: the enabled states and texts that the segment operations leave for the window.
#pragma once

#include <QString>

// Button states are those of the custom buttons: 0 up (usable), 3 unusable.
struct MarkControls
{
    bool goMarkList = true;   // "前往標記清單"
    bool clearAll = false;    // "清除所有標記"
    bool playOnce = false;    // "單次播放標記"
    bool playLoop = false;    // "循環播放標記"
    bool saveTrim = false;    // "另存裁剪"
    bool saveSplit = false;   // "另存分割"
    int startButton = 3;      // "標記開始"
    int endButton = 3;        // "標記結束"
    bool stripVisible = false;
    QString stripTooltip;     // "N 個標記的總時間是 … 秒"
};
