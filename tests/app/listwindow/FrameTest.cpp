// The window frame: caption, strips and pages, hint lines, menus, F1-F3 and its place.
#include "ListBoxView.h"
#include "ListWindowKit.h"

#include "core/Settings.h"
#include "lists/ListIniFile.h"
#include "widgets/LumoButton.h"
#include "widgets/LumoTab.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// Collects the top-level menu titles in menu bar order.
QStringList menuBarCaptions(QMainWindow &w)
{
    QStringList captions;
    for (QAction *a : w.menuBar()->actions())
        captions << a->text();
    return captions;
}

} // namespace

TEST_F(ListWindowTest, CaptionStripsAndMenusReadAsShown)
{
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Trimvale 的整合型工作區"));
    const QStringList strips = {
        QStringLiteral("播放清單一≡播放清單二≡播放清單三≡播放清單四≡標記清單≡檔案列表"),
        QStringLiteral("多媒體合併≡多媒體切割≡一般檔案合併≡一般檔案切割"),
        QStringLiteral("MP2、MP3 標籤≡RealMedia 標籤≡WMV、WMA、ASF 標籤"),
        QStringLiteral("MP3 音量調整")};
    // Each strip's caption joins its page captions with ≡; the loop reads strips[s], so it needs
    // one string per strip.
    for (int s = 0; s < frmList::StripCount; ++s)
        EXPECT_EQ(win->tabStrip(s)->All_Caption(), strips[s]) << s;

    EXPECT_EQ(menuBarCaptions(*win),
              (QStringList{QStringLiteral("切換工作區"), QStringLiteral("播放清單設定"),
                           QStringLiteral("執行多媒體合併"), QStringLiteral("執行多媒體切割"),
                           QStringLiteral("執行一般檔案合併"), QStringLiteral("執行一般檔案切割"),
                           QStringLiteral("執行標籤修改"), QStringLiteral("執行音量調整")}));
    QStringList work;
    for (QAction *a : win->mnuWorkArea)
        work << a->text();
    EXPECT_EQ(work, (QStringList{QStringLiteral("第一區／相關清單與列表"), QStringLiteral("第二區／合併與切割功能"),
                                 QStringLiteral("第三區／標籤內容修改"), QStringLiteral("第四區／MP3 音量調整")}));
    QStringList modes, formats, targets;
    for (QAction *a : win->mnuPlaySetting)
        modes << a->text();
    for (QAction *a : win->mnuLineFmt)
        formats << a->text();
    for (QAction *a : win->mnuAddToItem)
        targets << a->text();
    EXPECT_EQ(modes, (QStringList{QStringLiteral("單次播放檔案"), QStringLiteral("循環播放檔案"),
                                  QStringLiteral("循環播放清單"), QStringLiteral("隨機播放清單")}));
    EXPECT_EQ(formats, (QStringList{QStringLiteral("目錄 → 檔名 → 標記"), QStringLiteral("檔名 → 目錄 → 標記"),
                                    QStringLiteral("檔名 → 標記 → 目錄")}));
    EXPECT_EQ(targets, (QStringList{QStringLiteral("播放清單一"), QStringLiteral("播放清單二"),
                                    QStringLiteral("播放清單三"), QStringLiteral("播放清單四"),
                                    QStringLiteral("多媒體合併清單"), QStringLiteral("一般檔案合併清單")}));
    EXPECT_EQ(win->mnuAddTo->title(), QStringLiteral("加入項目到"));
    EXPECT_EQ(win->mnuToListEnd->text(), QStringLiteral("總是加到清單末尾"));
    EXPECT_EQ(win->mnuPlayFile->text(), QStringLiteral("播放指定檔案"));
}

TEST_F(ListWindowTest, EachPageSetsItsCodeHintMenusAndTarget)
{
    const QString playlists = QStringLiteral("用滑鼠雙擊清單的指定項目，便可以播放該檔案");
    const QString tags = QStringLiteral(" 確定要修改標籤時，請按功能表的「執行標籤修改」");
    const QString join0 = QStringLiteral("合併清單目前所有項目的總檔案大小是：0 KB");
    // The code is strip times ten plus page, as in strip 1 page 3 giving 13; the rows run in
    // order, because target carries over from the row before.
    struct Row
    {
        int strip, page, code;
        QString hint;
        bool addToShown;
        int target;   // the list the list operations act on afterwards
    };
    // Target changes on the playlist pages and the two merge-list pages (to 4 and 5); the mark
    // list, file list, split and later pages keep the one set before.
    const QList<Row> rows = {
        {0, 2, 2, playlists, true, 2},
        {0, 4, 4, QStringLiteral("用滑鼠雙擊清單的指定項目，便可以播放該標記區段"), false, 2},
        {0, 5, 5, QStringLiteral("用滑鼠雙擊列表的指定項目，便可以播放該檔案"), true, 2},
        {1, 0, 10, join0, true, 4},
        {1, 1, 11, QStringLiteral("多媒體切割，該切割片段仍然保有原本的可播放性質"), false, 4},
        {1, 2, 12, join0, true, 5},
        {1, 3, 13, QStringLiteral("一般檔案切割，該切割片段並不保有原本的可執行性質"), false, 5},
        {2, 0, 20, tags, false, 5},
        {2, 2, 22, tags, false, 5},
        {3, 0, 30, QStringLiteral(" 確定要調整音量時，請按功能表的「執行音量調整」"), false, 5},
        {0, 0, 0, playlists, true, 0},
    };
    for (const Row &r : rows) {
        win->changeToTab(r.strip, r.page, false);
        EXPECT_EQ(win->workArea(), r.code) << r.code;
        EXPECT_EQ(model.workArea(), r.code) << r.code;
        EXPECT_EQ(win->tabStrip(r.strip)->TabNow(), r.page) << r.code;
        EXPECT_EQ(win->hintText(), r.hint) << r.code;
        EXPECT_EQ(win->mnuAddTo->menuAction()->isVisible(), r.addToShown) << r.code;
        EXPECT_EQ(model.targetList(), r.target) << r.code;
        // Only the file list page, code 5, makes the file browser active.
        EXPECT_EQ(win->fileBrowserActive(), r.code == 5) << r.code;
        for (QAction *run : win->mnuRun)
            EXPECT_FALSE(run->isEnabled()) << r.code << run->text().toStdString();
    }
    // Ending on playlist one leaves it as the last shown playlist.
    EXPECT_EQ(model.lastShownPlaylist(), 0);
}

// A page of -1 means the strip's own current page, so after showing strip 1 page 3 and strip 0
// page 4 each strip returns to the page it was last on.
TEST_F(ListWindowTest, ANegativePageKeepsTheStripsOwnPage)
{
    win->changeToTab(1, 3, false);
    win->changeToTab(0, 4, false);
    win->mnuWorkArea[1]->trigger();   // "第二區／合併與切割功能"
    EXPECT_EQ(win->workArea(), 13);
    win->changeToTab(0, -1, false);
    EXPECT_EQ(win->workArea(), 4);
}

TEST_F(ListWindowTest, FunctionKeysShowTheLastPlaylistTheMarkListAndTheFileList)
{
    win->changeToTab(0, 3, false);
    win->changeToTab(2, 1, false);
    // Playlist four (code 3) was the last playlist shown, so F1 returns there after F2 has shown
    // the mark list and F3 the file list.
    const QList<QPair<int, int>> keys = {{Qt::Key_F2, 4}, {Qt::Key_F3, 5}, {Qt::Key_F1, 3}};
    for (const auto &k : keys) {
        QTest::keyClick(win.get(), Qt::Key(k.first));
        EXPECT_EQ(win->workArea(), k.second) << k.first;
        EXPECT_TRUE(win->isVisible());
    }
}

TEST_F(ListWindowTest, ThePlaceIsKeptInTwipsOrFollowsTheMainWindow)
{
    Settings settings;
    settings.listPos = QPoint(1500, 3000);
    win->applySettings(settings, nullptr);
    // The stored place is in twips; 1500 and 3000 reading as 100 and 200 pixels means 15 twips a
    // pixel here.
    EXPECT_EQ(win->pos(), QPoint(100, 200));
    Settings stored;
    win->storeSettings(stored);
    // Stored back in twips, unchanged from what was read.
    EXPECT_EQ(stored.listPos, std::optional<QPoint>(QPoint(1500, 3000)));

    QWidget mainWindow;
    mainWindow.move(50, 60);
    // With no stored place the window sits at an offset of 30 and 30 from the main window, 50 and
    // 60 giving 80 and 90.
    win->applySettings(Settings{}, &mainWindow);
    EXPECT_EQ(win->pos(), QPoint(80, 90));
}

TEST_F(ListWindowTest, PlayModeMenuTicksOneItemAndRechecksTheStopButtons)
{
    // Modes are triggered out of order so each trigger is seen to untick the one before.
    for (int mode : {2, 0, 3, 1}) {
        win->mnuPlaySetting[mode]->trigger();
        EXPECT_EQ(model.playMode, mode);
        EXPECT_EQ(win->playMode(), mode);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(win->mnuPlaySetting[i]->isChecked(), i == mode) << mode << i;
    }
    // Nothing plays: both stop buttons are unusable whatever the mode.
    EXPECT_EQ(win->button(QStringLiteral("mbStop"))->State(), ButtonState::Unusable);
    EXPECT_EQ(win->button(QStringLiteral("mbStopLoop"))->State(), ButtonState::Unusable);
}

TEST_F(ListWindowTest, SettingsReadAfterTheWindowWasMadeAreShownWhenApplied)
{
    QStringList ini = {QStringLiteral("1"), QStringLiteral("0∥清單編號∥0∥-1"),
                       QStringLiteral("1∥清單編號∥2∥1"), QStringLiteral("/s/a.mp3∥4-8"),
                       QStringLiteral("/s/b.mp3")};
    model.setLineFormatValue(2);
    model.playMode = 3;
    model.addAtEnd = false;
    // The lines are applied to the model only; the window shows none of them until applySettings
    // runs.
    ListIniFile::applyLines(ini, model);
    win->applySettings(Settings{}, nullptr);
    EXPECT_EQ(win->workArea(), 1);
    ASSERT_EQ(win->listView(1)->count(), 2);
    // Line format 2 is "檔名 → 標記 → 目錄", so the item reads name, marks and folder, tab-separated.
    EXPECT_EQ(win->listView(1)->item(0)->text(), QStringLiteral("a.mp3\t標記 4-8\t/s/"));
    EXPECT_EQ(win->listView(1)->currentRow(), 1);
    EXPECT_TRUE(win->mnuLineFmt[2]->isChecked());
    EXPECT_TRUE(win->mnuPlaySetting[3]->isChecked());
    EXPECT_FALSE(win->mnuToListEnd->isChecked());
    // With items in the list, its delete button is usable.
    EXPECT_EQ(win->button(QStringLiteral("mbDel(0)"))->State(), ButtonState::Up);
}
