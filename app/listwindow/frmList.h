// frmList: the playlist window "Trimvale 的整合型工作區" — four tab strips, the four playlists,
// the mark list, the file browser and the two join lists, with the window's menus and keys.
#pragma once

#include "lists/FileBrowser.h"
#include "lists/MarkListEdit.h"
#include "lists/WorkPage.h"
#include "player/PlaylistPort.h"

#include <QList>
#include <QMainWindow>
#include <QRandomGenerator>

#include <array>

class LumoButton;
class LumoTab;
class FileSplitPage;
class MediaSplitPage;
class Mp3VolumePage;
class TagPage;
class ListBoxView;
class ListHost;
class ListModel;
class Prompter;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMimeData;
class QPushButton;
class QStackedWidget;
struct Settings;

// The window shows the list model and forwards every command to it, to the prompter or to the
// main window (ListHost); it keeps only view state of its own: the strip shown, the browser's
// folder, the mark list being edited. The work-area code of a page is strip * 10 + page.
class frmList : public QMainWindow, public PlaylistPort
{
    Q_OBJECT
public:
    static constexpr int StripCount = 4;

    // model, host and prompter are not owned and outlive the window.
    frmList(ListModel &model, ListHost &host, Prompter &prompter, QWidget *parent = nullptr);
    ~frmList() override;

    static QString windowCaption() { return QStringLiteral("Trimvale 的整合型工作區"); }
    // The hint line (lblNote) of a page; join pages get their total size from totalKb.
    static QString hintOf(int workArea, const QString &totalKb = {});

    // ---- window and pages ----
    // Shows the strip, selects the page (a negative page keeps the strip's current one), runs
    // the page-change handler when the shown page changed, and with focus brings the window to
    // the front with the keyboard focus.
    void changeToTab(int strip, int page, bool focus);
    // changeToTab for the page of a work-area code.
    void changeToPage(WorkPage::Code code, bool focus);
    // The page "多媒體切割".
    MediaSplitPage *mediaSplitPage() const { return m_mediaSplit; }
    // The page "一般檔案切割".
    FileSplitPage *fileSplitPage() const { return m_fileSplit; }
    // The page "MP3 音量調整".
    Mp3VolumePage *mp3VolumePage() const { return m_mp3Volume; }
    // The tag page of a work-area code (20, 21, 22); null for other codes.
    TagPage *tagPageOf(int code) const;
    // "執行多媒體合併" and "執行多媒體切割".
    void mnuRunMediaJoin_Click();
    void mnuRunMediaSplit_Click();
    // "執行一般檔案合併" and "執行一般檔案切割".
    void mnuRunFileJoin_Click();
    void mnuRunFileSplit_Click();
    // "執行音量調整".
    void mnuRunMp3Volume_Click();
    // "執行標籤修改" with the shown tag page's file.
    void mnuRunTagEdit_Click();
    // Enables each run command on its page while its inputs allow it.
    void refreshRunCommands();
    int shownStrip() const { return m_strip; }
    int workArea() const;
    LumoTab *tabStrip(int strip) const { return m_tabs.at(strip); }
    QString hintText() const;
    ListBoxView *listView(int list) const { return m_lists.at(size_t(list)); }
    // The playlist window's buttons by name ("mbAdd(0)", "mbStopLoop", …); null when unknown.
    LumoButton *button(const QString &name) const;

    // Settings of the window: its place (listrect=, in twips; without one, 30 pixels right of
    // and below the main window), the browser's folder and file (listdir=, listdiridx=) and the
    // DoneToFn box. applySettings shows the folder (a folder that is gone gives the message and
    // the home folder), and shows the playlists and options as the model now holds them.
    void applySettings(const Settings &settings, const QWidget *mainWindow);
    void storeSettings(Settings &settings) const;

    // ---- menus (captions as shown) ----
    QList<QAction *> mnuWorkArea;     // "切換工作區" items 0-3
    QList<QAction *> mnuPlaySetting;  // "清單播放模式" 0-3
    QList<QAction *> mnuLineFmt;      // "清單顯示模式" 0-2
    QMenu *mnuAddTo = nullptr;        // "加入項目到"
    QList<QAction *> mnuAddToItem;    // 0-5
    QAction *mnuToListEnd = nullptr;  // "總是加到清單末尾"
    QAction *mnuPlayFile = nullptr;   // "播放指定檔案"
    QAction *mnuBatchTrim = nullptr;  // "批次裁剪"
    QAction *mnuBatchSplit = nullptr; // "批次分割"
    QList<QAction *> mnuRun;          // the six run commands, in the order of their strips
    void mnuPlaySetting_Click(int index);
    void mnuLineFmt_Click(int index);
    void mnuAddTo_Click(int index);
    void mnuToListEnd_Click();
    // "批次裁剪" (mode 0) and "批次分割" (mode 1) of the current playlist's marked entries.
    void mnuBatch_Click(int mode);
    // Re-reads the menu ticks and enabled states from the model and the page shown.
    void refreshMenus();

    // ---- lists ----
    // Main window "加入目前檔案到" item 0-5: the current file's entry (asking about its marks)
    // goes to that list.
    void addCurrentFileTo(int list);
    // Shows the list's page (no focus) and adds the entry as the user.
    void mnToList(int list, const QString &entry);
    // Entries given together (the command line's files) at the end of the current playlist (the
    // last one shown when a join list is the target), in the order given.
    void addToCurrentPlaylist(const QStringList &entries);
    void mbAdd_Click(int index);
    void mbDel_Click(int index);
    void mbMove_Click(int index);
    void mbSortItem_Click();
    void mbRevItem_Click();
    void mbRndItem_Click();
    void mbSave_Click(int index);
    void mbToFile_Click();
    void mbPlay_Click();
    void mbRndPlay_Click();
    void mbStop_Click();
    void mbStopLoop_Click();
    // Files or text dropped on the target list.
    void dropOnList(const QMimeData *data);
    // A double-click on a line of list (0-5).
    void listDoubleClick(int list, int row);
    void updateListButtons();
    // The folder that "~tmpS.plt" is written to before it is saved.
    void setTempFolder(const QString &folder);

    // ---- mark list (page 4) ----
    void loadMark();
    void checkCmdRng();
    // cmdSSt 0 "新增", 1 "修改", 2 "移除", 3 up, 4 down.
    void cmdSSt_Click(int index);
    void cmdLoad_Click();
    void cmdApply_Click();
    void markDoubleClick(int row);
    // "匯出標記" in the form of SegmentExchange::kExportForms[index]; "匯入標記" and "貼上區段"
    // replace the lines, which "重繪標記到播放區" then sends to the player.
    void mnuExportMarks_Click(int index);
    void cmdImportMarks_Click();
    void cmdPasteRanges_Click();
    // "匯入章節": the open file's chapters as the mark list's lines.
    void cmdImportChapters_Click();
    // Ctrl+Z / Ctrl+Y on the page: the line edits not yet sent to the player are taken back
    // or replayed first; without any, the player's segment edits (which the page then shows).
    void markUndo();
    void markRedo();
    const MarkListEdit &markList() const { return m_marks; }
    QListWidget *lstRng() const { return m_lstRng; }
    QLineEdit *txtRngStart() const { return m_txtRngStart; }
    QLineEdit *txtRngEnd() const { return m_txtRngEnd; }
    QPushButton *cmdLoad() const { return m_cmdLoad; }
    QPushButton *cmdApply() const { return m_cmdApply; }
    QPushButton *cmdExportMarks() const { return m_cmdExportMarks; }
    QPushButton *cmdImportMarks() const { return m_cmdImportMarks; }
    QPushButton *cmdPasteRanges() const { return m_cmdPasteRanges; }
    QPushButton *cmdImportChapters() const { return m_cmdImportChapters; }
    QLabel *lblTtTime() const { return m_lblTtTime; }

    // ---- file browser (page 5) ----
    // Shows the folder; a folder that is gone gives "你想要瀏覽的目錄已經不存在！" and the home
    // folder instead. False when it fell back.
    bool showFolder(const QString &folder);
    // Points the browser at the file's folder with the file selected and shows the page.
    void showFileInBrowser(const QString &path);
    // When the file exists and (force or the DoneToFn box is ticked): the file's folder becomes
    // the current folder and the browser shows it with the file selected. True when shown.
    bool doneAfterSave(const QString &path, bool force);
    const FileBrowser &browser() const { return m_browser; }
    bool fileBrowserActive() const { return m_browserActive; }
    void selectBrowserFile(int index);
    QComboBox *drv1() const { return m_drv1; }
    QListWidget *dir1() const { return m_dir1; }
    ListBoxView *fn1() const { return m_fn1; }
    QCheckBox *chkDoneToFn() const { return m_chkDoneToFn; }

    // ---- PlaylistPort ----
    int count() const override;
    int selectedIndex() const override;
    void select(int index) override;
    int selectRandom() override;
    QString selectedEntry() const override;
    int playMode() const override;
    void setPlayMode(int mode) override;
    void showPlaylist() override;
    void showMarkList() override;
    void showWorkPage(int code) override;
    void showFileList(const QString &path) override;
    void doneAfterSave(const QString &path) override;
    void reloadMarkList() override;
    void keyFramesChanged() override { renderMarks(); }
    // A mark list line as its row shows it: with the real start when a cut begins earlier.
    QString markRowText(const QString &line);
    void setStopButtons(ButtonState current, ButtonState all) override;
    void stopListLoop() override;
    bool isForeground() const override;

signals:
    // The DoneToFn box changed (the save engine points the browser only while it is ticked).
    void doneToFnChanged(bool on);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildStrips();
    QWidget *buildListPage(int list);
    QWidget *buildMarkPage();
    QWidget *buildBrowserPage();
    QWidget *buildButtonRow();
    void pageChanged();
    void renderList(int list);
    void renderTarget();
    void renderMarks();
    void renderBrowser();
    void refreshHint();
    QString joinTotalKb(int list) const;
    QString listTip(int list, int row) const;
    void pauseMain();
    // Imported or pasted lines replace the mark list's.
    void takeImportedLines(const QStringList &lines);
    // The mark list after its own undo or redo.
    void showRestoredLines();

    ListModel &m_model;
    ListHost &m_host;
    Prompter &m_prompter;
    FileBrowser m_browser;
    MarkListEdit m_marks;
    QRandomGenerator m_random;
    QString m_tempFolder;
    bool m_browserActive = false;
    int m_strip = 0;
    bool m_rendering = false;

    QStackedWidget *m_stripStack = nullptr;
    QList<LumoTab *> m_tabs;
    MediaSplitPage *m_mediaSplit = nullptr;
    FileSplitPage *m_fileSplit = nullptr;
    Mp3VolumePage *m_mp3Volume = nullptr;
    std::array<TagPage *, 3> m_tagPages{};
    std::array<ListBoxView *, 6> m_lists{};
    QLabel *m_lblNote = nullptr;
    QWidget *m_buttonRow = nullptr;
    QList<QPair<QString, LumoButton *>> m_buttons;

    QListWidget *m_lstRng = nullptr;
    QLineEdit *m_txtRngStart = nullptr;
    QLineEdit *m_txtRngEnd = nullptr;
    QList<QPushButton *> m_cmdSSt;
    QPushButton *m_cmdLoad = nullptr;
    QPushButton *m_cmdApply = nullptr;
    QPushButton *m_cmdExportMarks = nullptr;
    QPushButton *m_cmdImportMarks = nullptr;
    QPushButton *m_cmdPasteRanges = nullptr;
    QPushButton *m_cmdImportChapters = nullptr;
    QLabel *m_lblTtTime = nullptr;

    QComboBox *m_drv1 = nullptr;
    QListWidget *m_dir1 = nullptr;
    ListBoxView *m_fn1 = nullptr;
    QCheckBox *m_chkDoneToFn = nullptr;
};
