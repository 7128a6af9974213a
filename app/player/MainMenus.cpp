// MainMenus: the menu tree of the main window, captions exactly as the program shows them.
#include "MainMenus.h"

#include "PositionControls.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Adds an action with the given caption to the menu, which parents and owns it, and sets its
// object name from the Latin-1 name so other code can look the action up by name.
QAction *item(QMenu *menu, const QString &caption, const char *name)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// Built on item(); setCheckable must come before setChecked, because Qt ignores setChecked on an
// action that is not checkable, so the initial state would be lost.
QAction *checkable(QMenu *menu, const QString &caption, const char *name, bool checked)
{
    QAction *action = item(menu, caption, name);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

} // namespace

// Builds the five top-level menus in menu-bar order and keeps each action in a public member for
// other code to enable, check or connect. The bar owns the menus, and the menus own the actions,
// not this object.
MainMenus::MainMenus(QMenuBar *bar, QObject *parent) : QObject(parent)
{
    QMenu *file = bar->addMenu(QStringLiteral("檔案"));
    mnuOpen = item(file, QStringLiteral("開啟新的檔案"), "mnuOpen");
    mnuPlayLast = item(file, QStringLiteral("開啟上次檔案"), "mnuPlayLast");
    // Starts disabled and stays so until other code enables it.
    mnuPlayLast->setEnabled(false);
    mnuSaveFile = item(file, QStringLiteral("另存目前檔案"), "mnuSaveFile");
    file->addSeparator();
    mnuMyExplorer = item(file, QStringLiteral("前往檔案列表　　F3"), "mnuMyExplorer");
    mnuExplorer = item(file, QStringLiteral("前往檔案總管"), "mnuExplorer");
    file->addSeparator();
    mnuUninstall = item(file, QStringLiteral("移除本軟體"), "mnuUninstall");
    mnuOpenApp = item(file, QStringLiteral("開啟安裝目錄"), "mnuOpenApp");
    mnuSaveNow = item(file, QStringLiteral("立即儲存設定"), "mnuSaveNow");
    file->addSeparator();
    // The two exit entries go into mnuEnd at index 0 and 1, told apart by the digit ending their
    // object names.
    mnuEnd << item(file, QStringLiteral("結束 ( 儲存設定 )"), "mnuEnd0")
           << item(file, QStringLiteral("結束 ( 不儲存設定 )"), "mnuEnd1");

    QMenu *play = bar->addMenu(QStringLiteral("播放"));
    mnuList = item(play, QStringLiteral("前往播放清單　　　F1"), "mnuList");
    mnuAddToList = play->addMenu(QStringLiteral("加入目前檔案到"));
    mnuAddToList->setObjectName(QStringLiteral("mnuAddToList"));
    // All six entries share the object name "mnuToList", so they can only be told apart by their
    // index in mnuToList, which follows this order.
    const QStringList lists{QStringLiteral("播放清單一"), QStringLiteral("播放清單二"),
                            QStringLiteral("播放清單三"), QStringLiteral("播放清單四"),
                            QStringLiteral("多媒體合併清單"), QStringLiteral("一般檔案合併清單")};
    for (const QString &caption : lists)
        mnuToList << item(mnuAddToList, caption, "mnuToList");
    mnuAddToList->addSeparator();
    // Both options sit in the submenu below its separator; only the end-of-list option starts
    // checked.
    mnuAutoAddMark = checkable(mnuAddToList, QStringLiteral("總是自動附加標記"), "mnuAutoAddMark", false);
    mnuToListEnd = checkable(mnuAddToList, QStringLiteral("總是加到清單末尾"), "mnuToListEnd", true);
    play->addSeparator();
    mnuStartList = checkable(play, QStringLiteral("啟動時顯示播放清單"), "mnuStartList", false);
    play->addSeparator();
    // Aspect keeping starts checked and original size unchecked; no action group is set, so Qt
    // does not make them exclusive.
    mnuKeepWH = checkable(play, QStringLiteral("影片維持長寬比例"), "mnuKeepWH", true);
    mnuKeepDef = checkable(play, QStringLiteral("影片維持原始大小"), "mnuKeepDef", false);
    play->addSeparator();
    mnuScnFull = item(play, QStringLiteral("切換畫面最大化　　Esc"), "mnuScnFull");
    play->addSeparator();
    QMenu *speed = play->addMenu(QStringLiteral("設定播放速度"));
    // An empty caption in the list stands for a separator. Both branches append to mnuSpeed, so an
    // index in mnuSpeed always equals the index of its caption in speeds.
    const QStringList speeds = PositionControls::speedCaptions();
    for (int i = 0; i < speeds.size(); ++i) {
        if (speeds[i].isEmpty()) {
            mnuSpeed << speed->addSeparator();
            continue;
        }
        // Only the caption at index 4 starts checked; the checkable entries are not grouped, so Qt
        // does not keep them exclusive.
        mnuSpeed << checkable(speed, speeds[i], "mnuSpeed", i == 4);
    }
    QMenu *fb = play->addMenu(QStringLiteral("設定倒轉快轉"));
    // Five entries with the separator kept at index 3 so positions match the menu; the seconds
    // mode starts checked, and all share the object name "mnuFB".
    mnuFB << checkable(fb, QStringLiteral("使用影格模式 ( 5 格 )"), "mnuFB", false)
          << checkable(fb, QStringLiteral("使用秒數模式 ( 5 秒 )"), "mnuFB", true)
          << checkable(fb, QStringLiteral("使用比例模式 ( 5 ％ )"), "mnuFB", false)
          << fb->addSeparator()
          << item(fb, QStringLiteral("自訂目前模式的數值"), "mnuFB");

    QMenu *marks = bar->addMenu(QStringLiteral("標記剪輯"));
    mnuSaveCap = item(marks, QStringLiteral("另存畫面　　　　　Home"), "mnuSaveCap");
    mnuSaveRng = item(marks, QStringLiteral("另存裁剪"), "mnuSaveRng");
    mnuSaveCut = item(marks, QStringLiteral("另存分割"), "mnuSaveCut");
    marks->addSeparator();
    mnuRngEdit = item(marks, QStringLiteral("前往標記清單　　 　F2"), "mnuRngEdit");
    mnuRngClear = item(marks, QStringLiteral("清除所有標記"), "mnuRngClear");
    mnuSnapKey = checkable(marks, QStringLiteral("標記對齊關鍵畫格"), "mnuSnapKey", false);
    marks->addSeparator();
    mnuRngPlay << item(marks, QStringLiteral("單次播放標記　　 　Enter"), "mnuRngPlay0")
               << item(marks, QStringLiteral("循環播放標記　   Ctr+Enter"), "mnuRngPlay1");
    marks->addSeparator();
    mnuRngUndo = item(marks, QStringLiteral("復原　　　　　　　Ctrl+Z"), "mnuRngUndo");
    mnuRngRedo = item(marks, QStringLiteral("重做　　　　　　　Ctrl+Y"), "mnuRngRedo");
    // Undo and redo start disabled, since there is nothing to undo when the menu is first built.
    mnuRngUndo->setEnabled(false);
    mnuRngRedo->setEnabled(false);

    QMenu *advanced = bar->addMenu(QStringLiteral("進階處理"));
    mnuMediaJoin = item(advanced, QStringLiteral("多媒體合併"), "mnuMediaJoin");
    mnuMediaSplit = item(advanced, QStringLiteral("多媒體切割"), "mnuMediaSplit");
    mnuFileJoin = item(advanced, QStringLiteral("一般檔案合併"), "mnuFileJoin");
    mnuFileSplit = item(advanced, QStringLiteral("一般檔案切割"), "mnuFileSplit");
    advanced->addSeparator();
    QMenu *tags = advanced->addMenu(QStringLiteral("標籤內容修改"));
    mnuFnTags << item(tags, QStringLiteral("MP2、MP3"), "mnuFnTags")
              << item(tags, QStringLiteral("RealMedia 類型"), "mnuFnTags")
              << item(tags, QStringLiteral("WMV、WMA、ASF"), "mnuFnTags");
    advanced->addSeparator();
    mnuMp3Vol = item(advanced, QStringLiteral("MP3 音量調整"), "mnuMp3Vol");

    QMenu *help = bar->addMenu(QStringLiteral("說明"));
    mnuMoney = item(help, QStringLiteral("捐助 ......"), "mnuMoney");
    mnuNotice = item(help, QStringLiteral("最新公告"), "mnuNotice");
    mnuCantPlayMp3 = item(help, QStringLiteral("不能播放 MP3？"), "mnuCantPlayMp3");
    mnuDiscuss = item(help, QStringLiteral("作者的部落格"), "mnuDiscuss");
    mnuHelp = item(help, QStringLiteral("說明主題"), "mnuHelp");
    help->addSeparator();
    mnuLearn = item(help, QStringLiteral("Trimvale 教學"), "mnuLearn");
    mnuUpdate = item(help, QStringLiteral("查看最新版本"), "mnuUpdate");
    help->addSeparator();
    QMenu *plus = help->addMenu(QStringLiteral("下載附加元件"));
    // mnuDlPlus is a list even though it holds one entry.
    mnuDlPlus << item(plus, QStringLiteral("K-Lite Mega Codec Pack ( 播放非 Windows Media Files 與特殊格式所需 )"),
                      "mnuDlPlus");
    // The family of programs delivered beside Trimvale.
    QMenu *family = help->addMenu(QStringLiteral("下載家族軟體"));
    // The separator is kept in mnuDlFamily at index 2, so the entries after it are at indices 3 to
    // 6.
    mnuDlFamily << item(family, QStringLiteral("ReelSlicer"), "mnuDlFamily")
                << item(family, QStringLiteral("ReelWelder"), "mnuDlFamily")
                << family->addSeparator()
                << item(family, QStringLiteral("chipsaw"), "mnuDlFamily")
                << item(family, QStringLiteral("riffclip"), "mnuDlFamily")
                << item(family, QStringLiteral("riffjoin"), "mnuDlFamily")
                << item(family, QStringLiteral("mcish"), "mnuDlFamily");
    help->addSeparator();
    mnuAbout = item(help, QStringLiteral("關於 Trimvale"), "mnuAbout");

    // Kept in the same order as the bar shows them.
    topMenus << file << play << marks << advanced << help;
}
