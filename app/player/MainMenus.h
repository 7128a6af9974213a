// MainMenus: the main window's menu bar with its captions, and the actions other code enables,
// checks or triggers.
#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

class MainMenus : public QObject
{
    Q_OBJECT
public:
    // Builds the whole tree into `bar`.
    explicit MainMenus(QMenuBar *bar, QObject *parent = nullptr);

    // "檔案"
    QAction *mnuOpen, *mnuPlayLast, *mnuSaveFile, *mnuMyExplorer, *mnuExplorer;
    QAction *mnuUninstall, *mnuOpenApp, *mnuSaveNow;
    QList<QAction *> mnuEnd;          // 0 "結束 ( 儲存設定 )", 1 "結束 ( 不儲存設定 )"
    // "播放"
    QAction *mnuList;
    QMenu *mnuAddToList;
    QList<QAction *> mnuToList;       // 0-5
    QAction *mnuAutoAddMark, *mnuToListEnd, *mnuStartList, *mnuKeepWH, *mnuKeepDef, *mnuScnFull;
    QList<QAction *> mnuSpeed;        // 0-10, 9 a separator
    QList<QAction *> mnuFB;           // 0-4, 3 a separator
    // "標記剪輯"
    QAction *mnuSaveCap, *mnuSaveRng, *mnuSaveCut, *mnuRngEdit, *mnuRngClear;
    QAction *mnuSnapKey;   // "標記對齊關鍵畫格"
    QList<QAction *> mnuRngPlay;      // 0 once, 1 looping
    QAction *mnuRngUndo, *mnuRngRedo; // "復原", "重做" of the segment edits
    // "進階處理"
    QAction *mnuMediaJoin, *mnuMediaSplit, *mnuFileJoin, *mnuFileSplit, *mnuMp3Vol;
    QList<QAction *> mnuFnTags;       // 0-2
    // "說明"
    QAction *mnuMoney, *mnuNotice, *mnuCantPlayMp3, *mnuDiscuss, *mnuHelp, *mnuLearn, *mnuUpdate;
    QList<QAction *> mnuDlPlus;       // 0
    QList<QAction *> mnuDlFamily;     // 0-6, 2 a separator
    QAction *mnuAbout;

    // The top-level menus in order: 檔案, 播放, 標記剪輯, 進階處理, 說明.
    QList<QMenu *> topMenus;
};
