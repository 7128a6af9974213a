// MarkControls: the enabled states and texts that the segment operations leave for the window.
#pragma once

#include "core/ButtonState.h"

#include <QString>

struct MarkControls
{
    bool goMarkList = true;   // "前往標記清單"
    bool clearAll = false;    // "清除所有標記"
    bool playOnce = false;    // "單次播放標記"
    bool playLoop = false;    // "循環播放標記"
    bool saveTrim = false;    // "另存裁剪"
    bool saveSplit = false;   // "另存分割"
    ButtonState startButton = ButtonState::Unusable;   // "標記開始"
    ButtonState endButton = ButtonState::Unusable;     // "標記結束"
    bool stripVisible = false;
    QString stripTooltip;     // "N 個標記的總時間是 … 秒"
};
