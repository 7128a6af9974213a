// PanelState: what the main window shows of playback — button states, texts and the thumb —
// kept by the playback model so a test can read it without a window.
#pragma once

#include "core/ButtonState.h"

#include <QString>

#include <array>

// Button states are those of the custom buttons (ButtonState).
struct PanelState
{
    std::array<ButtonState, 3> play{ButtonState::Unusable, ButtonState::Unusable, ButtonState::Unusable};  // mbPlay(0) normal, (1) segments once, (2) looping
    int frontPlay = 0;                 // which of the three look-alike play buttons is in front
    ButtonState pause = ButtonState::Unusable;
    ButtonState stop = ButtonState::Unusable;
    ButtonState backward = ButtonState::Unusable;
    ButtonState forward = ButtonState::Unusable;
    ButtonState rngStart = ButtonState::Unusable;
    ButtonState rngEnd = ButtonState::Unusable;
    ButtonState sound = ButtonState::Unusable;
    ButtonState lastItem = ButtonState::Up;
    ButtonState nextItem = ButtonState::Up;

    bool seekEnabled = false;
    double thumbCentre = 0;            // thumb centre from the track's left edge, in pixels

    QString status;                    // lblFnName, the status line
    QString fileName;                  // lblFnName's tag: the open file's name part
    QString caption;                   // the window caption
    QString curTime;                   // lblCurTime
    QString totalTime;                 // lblTtTime
    int curTimeLayout = 2;             // lblCurTime's tag: 2 for mm:ss, 3 with hours
    float totalSeconds = 0;            // lblTtTime's tag

    bool faultVisible = false;         // lblFaultMP3
    QString faultText;

    bool captureEnabled = false;       // "另存畫面"
    bool playLastEnabled = false;      // "開啟上次檔案"
    bool fileMenus = false;            // refreshFileMenus' fileOpen
    bool noteVisible = true;           // the introduction panel

    QString backwardTip;               // mbBackward's tooltip
    QString forwardTip;                // mbForward's tooltip
};
