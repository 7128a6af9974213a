// PanelState: what the main window shows of playback — button states, texts and the thumb —
// kept by the playback model so a test can read it without a window.
#pragma once

#include <QString>

#include <array>

// Button states are those of the custom buttons: 0 up (usable), 1 hot, 2 held down,
// 3 unusable. A key or click acts only when the button's state is below 2.
struct PanelState
{
    std::array<int, 3> play{3, 3, 3};  // mbPlay(0) normal, (1) segments once, (2) looping
    int frontPlay = 0;                 // which of the three look-alike play buttons is in front
    int pause = 3;
    int stop = 3;
    int backward = 3;
    int forward = 3;
    int rngStart = 3;
    int rngEnd = 3;
    int sound = 3;
    int lastItem = 0;
    int nextItem = 0;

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
