// Settings: the options and window places kept in Trimvale.ini, as the windows will apply them.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <optional>

// Window places are in twips. A place that is absent means "use the default place": the main
// window 370 x 370 pixels centred on the screen, the playlist window 30 pixels right of and
// below the main window's top-left corner.
struct Settings
{
    std::optional<QRect> mainRect;   // MainRect: left, top, width, height
    std::optional<QPoint> listPos;   // ListRect: left, top
    std::optional<QPoint> capPos;    // CapRect: left, top
    bool keepWH = true;              // KeepWH "影片維持長寬比例"
    bool keepDef = false;            // KeepDef "影片維持原始大小"
    int mciVol = -1;                 // MciVol, the volume slider's stored value (-1: none yet)
    QString listDir;                 // ListDir, the file browser's folder (empty: none)
    int listDirIdx = -1;             // ListDirIdx, the browser's selected file (-1: none)
    int stepMode = 1;                // StepMode: 0 frames, 1 seconds, 2 percent
    std::array<int, 3> stepSizes{5, 5, 5};
    int playSetting = 0;             // PlaySetting, list play mode 0-3
    bool toListEnd = true;           // ToListEnd "總是加到清單末尾"
    bool startList = false;          // StartList "啟動時顯示播放清單"
    bool autoAddMark = false;        // AutoAddMark "總是自動附加標記"
    int lineFmt = 0;                 // LineFmt, list line format 0-2
    bool doneToFn = false;           // DoneToFn
    bool mp3VolAuto = false;         // Mp3VolAuto
    bool mp3TagsAuto = false;        // Mp3TagsAuto
    bool rmTagsAuto = false;         // RmTagsAuto
    bool wmvTagsAuto = false;        // WmvTagsAuto
    bool mp3VolRetainDate = false;   // Mp3VolRetainDate
    bool mp3RetainDate = false;      // Mp3RetainDate
    bool rmRetainDate = false;       // RmRetainDate
    bool wmvRetainDate = false;      // WmvRetainDate
    bool snapKeyFrame = false;       // SnapKeyFrame "標記對齊關鍵畫格"
    // TagCodePage: the code page of MP3 tag texts that are not UTF-8, by its kept name ("Auto",
    // "Big5", "Windows-1252", "GBK", "Shift_JIS"); the tag page knows the names.
    QString tagCodePage = QStringLiteral("Auto");

    bool operator==(const Settings &) const = default;
};
