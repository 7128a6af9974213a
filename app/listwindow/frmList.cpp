// frmList: the window frame — strips, page changes, hint line, menus, keys, settings and the
// playlist port the main window's playback calls.
#include "frmList.h"

#include "core/Prompter.h"
#include "pages/FileSplitPage.h"
#include "pages/MediaSplitPage.h"
#include "pages/Mp3VolumePage.h"
#include "pages/TagPages.h"
#include "process/TagCodePage.h"
#include "process/TagsIniFile.h"
#include "core/PlayerPort.h"

#include "ListBoxView.h"
#include "core/Settings.h"
#include "cut/RangeList.h"
#include "lists/LineFormat.h"
#include "lists/ListHost.h"
#include "lists/ListModel.h"
#include "widgets/LumoButton.h"
#include "widgets/LumoTab.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTime>
#include <QVBoxLayout>

namespace {

// Window places are stored in twips and divided by this when applied. Example: a stored x of 4500
// moves the window to 300 px, and storeSettings multiplies 300 back to 4500.
constexpr int kTwips = 15;   // twips per pixel of the settings' window places

// One caption per strip; the index is the strip number, which is the WorkPage code divided by 10.
const QStringList kStripCaptions = {
    QStringLiteral("第一區／相關清單與列表"), QStringLiteral("第二區／合併與切割功能"),
    QStringLiteral("第三區／標籤內容修改"), QStringLiteral("第四區／MP3 音量調整")};

// Captions are listed in each strip's place order, because buildStrips takes a page's code as
// strip * 10 + index. Example: the second strip's fourth caption becomes code 13, FileSplit, so
// the order must follow WorkPage.
const QList<QStringList> kPageCaptions = {
    {QStringLiteral("播放清單一"), QStringLiteral("播放清單二"), QStringLiteral("播放清單三"),
     QStringLiteral("播放清單四"), QStringLiteral("標記清單"), QStringLiteral("檔案列表")},
    {QStringLiteral("多媒體合併"), QStringLiteral("多媒體切割"), QStringLiteral("一般檔案合併"),
     QStringLiteral("一般檔案切割")},
    {QStringLiteral("MP2、MP3 標籤"), QStringLiteral("RealMedia 標籤"),
     QStringLiteral("WMV、WMA、ASF 標籤")},
    {QStringLiteral("MP3 音量調整")}};

// The number of tabs in each row of each strip, indexed like kStripCaptions.
const QList<int> kTabsPerRow = {3, 2, 3, 1};

// The pages whose list the menu "加入項目到" copies from.
bool isListPage(int code)
{
    // These are playlists 0-3, the file browser (5) and the two join lists (10 and 12). The mark
    // list and the processing pages have no list to copy from.
    return WorkPage::isPlaylistPage(code) || code == WorkPage::FileBrowser || WorkPage::isJoinListPage(code);
}

} // namespace

// The random generator is seeded from the milliseconds since midnight. The order of the steps
// matters: the menus and strips must exist before pageChanged uses mnuAddTo, the button row and
// the list views.
frmList::frmList(ListModel &model, ListHost &host, Prompter &prompter, QWidget *parent)
    : QMainWindow(parent)
    , m_model(model)
    , m_host(host)
    , m_prompter(prompter)
    , m_random(quint32(QTime::currentTime().msecsSinceStartOfDay()))
    , m_tempFolder(QDir::tempPath() + QLatin1Char('/'))
{
    setObjectName(QStringLiteral("frmList"));
    // Anything the model refuses is reported as a warning box through the prompter.
    m_model.setRefusalNotice([this](const QString &text) {
        m_prompter.message(text, QStringLiteral("注意事項"), Prompter::Buttons::Ok, Prompter::Icon::Warning);
    });
    setWindowTitle(windowCaption());
    // The main window owns the program's end: this window never keeps the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(780, 480);
    buildMenus();
    buildStrips();
    // Line widths are measured with the media join list's font. This needs m_lists, which
    // buildStrips fills, so the measure is installed only after the strips are built.
    m_model.setTextMeasure([this](const QString &line) {
        return m_lists[size_t(ListModel::MediaJoinList)]->fontMetrics().horizontalAdvance(line);
    });
    // The browser starts in the home folder (the root when there is none) without a word; the
    // settings may point it elsewhere.
    if (!m_browser.setFolder(QDir::homePath()))
        m_browser.setFolder(QStringLiteral("/"));
    renderBrowser();
    // Every list is drawn once from the model before any page is chosen.
    for (int list = 0; list < ListModel::ListCount; ++list)
        renderList(list);
    // The first strip opens on the playlist last shown. pageChanged then tells the model which
    // page is current.
    m_tabs[0]->setTabNow(m_model.lastShownPlaylist());
    pageChanged();
    loadMark();
    // Marks set or cleared in the main window change what the mark list may send or reload; the
    // list follows them unless it holds edits not yet sent to the player.
    m_host.ranges().setTotalChangedHandler([this] {
        if (m_marks.edited)
            checkCmdRng();
        else
            loadMark();
    });
}

// Both callbacks capture this, so they are cleared before the window goes away.
frmList::~frmList()
{
    m_host.ranges().setTotalChangedHandler({});
    m_model.setTextMeasure({});
}

// A trailing slash is added so file names can be appended directly. An empty folder stays empty.
void frmList::setTempFolder(const QString &folder)
{
    m_tempFolder = folder;
    if (!m_tempFolder.isEmpty() && !m_tempFolder.endsWith(QLatin1Char('/')))
        m_tempFolder += QLatin1Char('/');
}

// Each page has a fixed hint. totalKb is used only on the two join pages, and a code with no case
// gives an empty hint.
QString frmList::hintOf(int code, const QString &totalKb)
{
    if (WorkPage::isPlaylistPage(code))
        return QStringLiteral("用滑鼠雙擊清單的指定項目，便可以播放該檔案");
    switch (code) {
    case WorkPage::MarkList:
        return QStringLiteral("用滑鼠雙擊清單的指定項目，便可以播放該標記區段");
    case WorkPage::FileBrowser:
        return QStringLiteral("用滑鼠雙擊列表的指定項目，便可以播放該檔案");
    case WorkPage::MediaJoin:
    case WorkPage::FileJoin:
        return QStringLiteral("合併清單目前所有項目的總檔案大小是：") + totalKb + QStringLiteral(" KB");
    case WorkPage::MediaSplit:
        return QStringLiteral("多媒體切割，該切割片段仍然保有原本的可播放性質");
    case WorkPage::FileSplit:
        return QStringLiteral("一般檔案切割，該切割片段並不保有原本的可執行性質");
    case WorkPage::Mp3Tags:
    case WorkPage::RealMediaTags:
    case WorkPage::WindowsMediaTags:
        return QStringLiteral(" 確定要修改標籤時，請按功能表的「執行標籤修改」");
    case WorkPage::Mp3Volume:
        return QStringLiteral(" 確定要調整音量時，請按功能表的「執行音量調整」");
    default:
        return {};
    }
}

// ---- building ----

void frmList::buildMenus()
{
    // Every menu action is wired by its index, so each caption list must keep the order that its
    // handler and the model expect.
    QMenuBar *bar = menuBar();
    QMenu *work = bar->addMenu(QStringLiteral("切換工作區"));
    for (int i = 0; i < StripCount; ++i) {
        QAction *a = work->addAction(kStripCaptions.at(i));
        // Page -1 keeps the strip on whatever page it last showed.
        connect(a, &QAction::triggered, this, [this, i] { changeToTab(i, -1, false); });
        mnuWorkArea << a;
    }

    QMenu *setting = bar->addMenu(QStringLiteral("播放清單設定"));
    QMenu *modes = setting->addMenu(QStringLiteral("清單播放模式"));
    const QStringList modeCaptions = {QStringLiteral("單次播放檔案"), QStringLiteral("循環播放檔案"),
                                      QStringLiteral("循環播放清單"), QStringLiteral("隨機播放清單")};
    for (int i = 0; i < modeCaptions.size(); ++i) {
        QAction *a = modes->addAction(modeCaptions.at(i));
        a->setCheckable(true);
        // The index is the model's play mode 0-3, which refreshMenus compares against playMode to
        // set the check.
        connect(a, &QAction::triggered, this, [this, i] { mnuPlaySetting_Click(i); });
        mnuPlaySetting << a;
    }
    QMenu *formats = setting->addMenu(QStringLiteral("清單顯示模式"));
    const QStringList formatCaptions = {QStringLiteral("目錄 → 檔名 → 標記"),
                                        QStringLiteral("檔名 → 目錄 → 標記"),
                                        QStringLiteral("檔名 → 標記 → 目錄")};
    for (int i = 0; i < formatCaptions.size(); ++i) {
        QAction *a = formats->addAction(formatCaptions.at(i));
        a->setCheckable(true);
        // The index is the model's line format 0-2.
        connect(a, &QAction::triggered, this, [this, i] { mnuLineFmt_Click(i); });
        mnuLineFmt << a;
    }
    mnuAddTo = setting->addMenu(QStringLiteral("加入項目到"));
    const QStringList listCaptions = {QStringLiteral("播放清單一"), QStringLiteral("播放清單二"),
                                      QStringLiteral("播放清單三"), QStringLiteral("播放清單四"),
                                      QStringLiteral("多媒體合併清單"), QStringLiteral("一般檔案合併清單")};
    for (int i = 0; i < listCaptions.size(); ++i) {
        QAction *a = mnuAddTo->addAction(listCaptions.at(i));
        // Index i sends the entry to model list i: the four playlists, then the media and file
        // join lists. mnuAddTo_Click ignores indexes outside ListCount.
        connect(a, &QAction::triggered, this, [this, i] { mnuAddTo_Click(i); });
        mnuAddToItem << a;
    }
    mnuToListEnd = setting->addAction(QStringLiteral("總是加到清單末尾"));
    mnuToListEnd->setCheckable(true);
    connect(mnuToListEnd, &QAction::triggered, this, [this] { mnuToListEnd_Click(); });
    setting->addSeparator();
    mnuPlayFile = setting->addAction(QStringLiteral("播放指定檔案"));
    connect(mnuPlayFile, &QAction::triggered, this, [this] { mbPlay_Click(); });
    setting->addSeparator();
    mnuBatchTrim = setting->addAction(QStringLiteral("批次裁剪"));
    connect(mnuBatchTrim, &QAction::triggered, this, [this] { mnuBatch_Click(0); });
    mnuBatchSplit = setting->addAction(QStringLiteral("批次分割"));
    connect(mnuBatchSplit, &QAction::triggered, this, [this] { mnuBatch_Click(1); });

    // The run commands sit on the menu bar itself; their pages come with the processing jobs.
    const QStringList runCaptions = {QStringLiteral("執行多媒體合併"), QStringLiteral("執行多媒體切割"),
                                     QStringLiteral("執行一般檔案合併"), QStringLiteral("執行一般檔案切割"),
                                     QStringLiteral("執行標籤修改"), QStringLiteral("執行音量調整")};
    // The run commands start disabled, and refreshRunCommands enables them by page. The
    // connections below use fixed indexes, so the order of runCaptions must not change.
    for (const QString &caption : runCaptions) {
        QAction *a = bar->addAction(caption);
        a->setEnabled(false);
        mnuRun << a;
    }
    connect(mnuRun[0], &QAction::triggered, this, [this] { mnuRunMediaJoin_Click(); });
    connect(mnuRun[1], &QAction::triggered, this, [this] { mnuRunMediaSplit_Click(); });
    connect(mnuRun[2], &QAction::triggered, this, [this] { mnuRunFileJoin_Click(); });
    connect(mnuRun[3], &QAction::triggered, this, [this] { mnuRunFileSplit_Click(); });
    connect(mnuRun[4], &QAction::triggered, this, [this] { mnuRunTagEdit_Click(); });
    connect(mnuRun[5], &QAction::triggered, this, [this] { mnuRunMp3Volume_Click(); });
}

void frmList::buildStrips()
{
    // Each strip is one LumoTab in the stack, and the stack index equals the strip number, which
    // changeToTab relies on.
    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(4, 4, 4, 4);
    m_stripStack = new QStackedWidget(client);
    for (int s = 0; s < StripCount; ++s) {
        auto *tab = new LumoTab(m_stripStack);
        tab->setObjectName(QStringLiteral("LumoTab%1").arg(s));
        const QStringList captions = kPageCaptions.at(s);
        tab->setTabs(int(captions.size()));
        tab->setTabsPerRow(kTabsPerRow.at(s));
        tab->setAll_Caption(captions.join(LumoTab::CaptionSeparator));
        QList<QWidget *> pages;
        for (int p = 0; p < captions.size(); ++p) {
            // Example: s = 1 and p = 2 give code 12, FileJoin, which becomes a list page for the
            // file join list.
            const int code = s * 10 + p;
            QWidget *page = nullptr;
            if (WorkPage::isPlaylistPage(code))
                page = buildListPage(code);
            else if (code == WorkPage::MarkList)
                page = buildMarkPage();
            else if (code == WorkPage::FileBrowser)
                page = buildBrowserPage();
            else if (code == WorkPage::MediaJoin)
                page = buildListPage(ListModel::MediaJoinList);
            else if (code == WorkPage::MediaSplit) {
                // The split and volume pages report each change so the run commands can be enabled
                // or disabled again.
                page = m_mediaSplit = new MediaSplitPage(m_prompter, tab);
                connect(m_mediaSplit, &MediaSplitPage::changed, this, [this] { refreshRunCommands(); });
            } else if (code == WorkPage::FileSplit) {
                page = m_fileSplit = new FileSplitPage(m_prompter, tab);
                connect(m_fileSplit, &FileSplitPage::changed, this, [this] { refreshRunCommands(); });
            } else if (code == WorkPage::Mp3Volume) {
                page = m_mp3Volume = new Mp3VolumePage(m_prompter, tab);
                connect(m_mp3Volume, &Mp3VolumePage::changed, this, [this] { refreshRunCommands(); });
            } else if (code == WorkPage::Mp3Tags || code == WorkPage::RealMediaTags
                       || code == WorkPage::WindowsMediaTags) {
                // All three tag pages edit the host's shared TagSets. m_tagPages is indexed by
                // place: 0 MP3, 1 RealMedia, 2 Windows Media. tagPageOf and the settings arrays
                // depend on this order.
                TagSets &tags = m_host.tagSets();
                TagPage *tagPage = nullptr;
                if (code == WorkPage::Mp3Tags)
                    tagPage = new Mp3TagsPage(tags, m_prompter, tab);
                else if (code == WorkPage::RealMediaTags)
                    tagPage = new RmTagsPage(tags, m_prompter, tab);
                else
                    tagPage = new WmvTagsPage(tags, m_prompter, tab);
                connect(tagPage, &TagPage::changed, this, [this] { refreshRunCommands(); });
                // The host reads the tags into the shared sets first, then the page shows them.
                connect(tagPage, &TagPage::readRequested, this, [this, tagPage] {
                    m_host.readTags(tagPage->family(), tagPage->model().path());
                    tagPage->showValues();
                });
                m_tagPages[size_t(p)] = tagPage;
                page = tagPage;
            } else if (code == WorkPage::FileJoin)
                page = buildListPage(ListModel::FileJoinList);
            else
                page = new QWidget(tab);   // filled by the processing pages
            page->setObjectName(QStringLiteral("picTab%1(%2)").arg(s).arg(p));
            pages << page;
        }
        tab->setPages(pages);
        // Clicks on a strip that is not shown are ignored. When changeToTab brings that strip
        // forward, it calls pageChanged itself.
        connect(tab, &LumoTab::Click, this, [this, s](int) {
            if (s == m_strip)
                pageChanged();
        });
        m_stripStack->addWidget(tab);
        m_tabs << tab;
    }
    layout->addWidget(m_stripStack, 1);
    m_lblNote = new QLabel(client);
    m_lblNote->setObjectName(QStringLiteral("lblNote"));
    layout->addWidget(m_lblNote);
    // The button row sits under the hint line and is shown only on list pages.
    m_buttonRow = buildButtonRow();
    m_buttonRow->setParent(client);
    layout->addWidget(m_buttonRow);
    setCentralWidget(client);
}

// ---- strips and pages ----

int frmList::workArea() const
{
    // Example: strip 1 showing its second tab gives 11, MediaSplit.
    return m_strip * 10 + m_tabs.at(m_strip)->TabNow();   // WorkPage codes
}

void frmList::changeToPage(WorkPage::Code code, bool focus)
{
    changeToTab(WorkPage::stripOf(code), WorkPage::placeOf(code), focus);
}

void frmList::changeToTab(int strip, int page, bool focus)
{
    // Strip numbers outside the strips are ignored, and page -1 keeps the strip's current tab.
    if (strip < 0 || strip >= StripCount)
        return;
    m_strip = strip;
    m_stripStack->setCurrentIndex(strip);
    LumoTab *tab = m_tabs.at(strip);
    if (page >= 0 && page != tab->TabNow())
        tab->setTabNow(page);   // raises the handler through the strip's Click
    // If the Click has already run pageChanged, the model's work area matches and this second call
    // is skipped. If neither the strip nor the page changed, nothing is refreshed.
    if (workArea() != m_model.workArea())
        pageChanged();   // another strip with its page unchanged
    // focus also shows a hidden window and brings it to the front.
    if (focus) {
        show();
        raise();
        activateWindow();
        setFocus(Qt::OtherFocusReason);
    }
}

void frmList::pageChanged()
{
    const int code = workArea();
    // The model learns the new page first, because the steps below read its state.
    m_model.showPage(code);
    m_browserActive = code == WorkPage::FileBrowser;
    // If the browser's folder is no longer a directory when the browser page opens, showFolder is
    // called with it again.
    if (m_browserActive && !m_browser.folder().isEmpty() && !QFileInfo(m_browser.folder()).isDir())
        showFolder(m_browser.folder());
    // The add-to menu and the list buttons appear only on pages that have a list to copy from.
    mnuAddTo->menuAction()->setVisible(isListPage(code));
    m_buttonRow->setVisible(isListPage(code));
    if (ListModel::isPlaylist(code))
        renderList(code);
    // The hint, the list buttons and the menus are refreshed last, after the model and the list
    // reflect the new page.
    refreshHint();
    updateListButtons();
    refreshMenus();
}

QString frmList::hintText() const
{
    // This is the text last set by refreshHint.
    return m_lblNote->text();
}

void frmList::refreshHint()
{
    const int code = workArea();
    QString kb;
    // A size total is needed only on the two join pages; other pages pass an empty string.
    if (code == WorkPage::MediaJoin)
        kb = joinTotalKb(ListModel::MediaJoinList);
    else if (code == WorkPage::FileJoin)
        kb = joinTotalKb(ListModel::FileJoinList);
    m_lblNote->setText(hintOf(code, kb));
}

QString frmList::joinTotalKb(int list) const
{
    qint64 bytes = 0;
    // Only lines that are existing files are counted. Missing paths and folders add 0, so the
    // total can be smaller than the list suggests.
    for (const QString &path : m_model.box(list).lines) {
        const QFileInfo info(path);
        if (info.isFile())
            bytes += info.size();
    }
    return FileBrowser::kbText(bytes);
}

void frmList::refreshMenus()
{
    // The checks follow the model, whether the change came from a menu, the settings or the
    // playback port.
    for (int i = 0; i < mnuPlaySetting.size(); ++i)
        mnuPlaySetting[i]->setChecked(i == m_model.playMode);
    for (int i = 0; i < mnuLineFmt.size(); ++i)
        mnuLineFmt[i]->setChecked(i == m_model.lineFormat());
    mnuToListEnd->setChecked(m_model.addAtEnd);
    refreshRunCommands();
}

void frmList::refreshRunCommands()
{
    // Each run command only on its page and while its inputs allow it.
    const int code = workArea();
    // Everything is disabled first, so leaving a page always disables its command.
    for (QAction *a : mnuRun)
        a->setEnabled(false);
    mnuRun[0]->setEnabled(code == WorkPage::MediaJoin && !m_model.box(ListModel::MediaJoinList).lines.isEmpty());
    mnuRun[1]->setEnabled(code == WorkPage::MediaSplit && m_mediaSplit && m_mediaSplit->canRun());
    mnuRun[2]->setEnabled(code == WorkPage::FileJoin && !m_model.box(ListModel::FileJoinList).lines.isEmpty());
    mnuRun[3]->setEnabled(code == WorkPage::FileSplit && m_fileSplit && m_fileSplit->canRun());
    mnuRun[5]->setEnabled(code == WorkPage::Mp3Volume && m_mp3Volume && m_mp3Volume->canRun());
    const TagPage *tags = tagPageOf(code);
    // tagPageOf returns null away from the three tag pages, which keeps this command disabled
    // there.
    mnuRun[4]->setEnabled(tags && tags->canRun());
}

// ---- menus ----

void frmList::mnuPlaySetting_Click(int index)
{
    // Out-of-range modes are ignored, so the model only sees 0-3. The host is told after the menus
    // change, so playback rechecks with the new mode.
    if (index < 0 || index > 3)
        return;
    m_model.mnuPlaySetting_Click(index);
    refreshMenus();
    m_host.playModeChanged();
}

void frmList::mnuLineFmt_Click(int index)
{
    // Only the last-shown playlist is redrawn here; pageChanged redraws a playlist when it is
    // shown.
    if (index < 0 || index > 2)
        return;
    m_model.setLineFormat(index);
    refreshMenus();
    renderList(m_model.lastShownPlaylist());
}

void frmList::mnuAddTo_Click(int index)
{
    // The index is bounded before any source is taken, so a bad index does nothing.
    if (index < 0 || index >= ListModel::ListCount)
        return;
    const int code = workArea();
    QString source;
    // The source depends on the page. The browser gives the selected file's full path, and a join
    // page gives its selected line. A playlist gives the full entry text when the target is a
    // playlist, but only the path when the target is a join list. Any other page, or no selection,
    // gives an empty source, and nothing is added.
    if (code == WorkPage::FileBrowser)
        source = m_browser.getFnFn();
    else if (WorkPage::isJoinListPage(code))
        source = m_model.entryTextOfLine(m_model.targetList(), -1);
    else if (ListModel::isPlaylist(code))
        source = ListModel::isPlaylist(index) ? m_model.entryTextOfLine() : m_model.pathOfLine();
    if (!source.isEmpty())
        mnToList(index, source);
}

void frmList::mnuToListEnd_Click()
{
    // The option is toggled, the check mark updated, and the new value handed to the host.
    m_model.addAtEnd = !m_model.addAtEnd;
    refreshMenus();
    m_host.addAtEndChanged(m_model.addAtEnd);
}

// ---- keys and closing ----

void frmList::keyPressEvent(QKeyEvent *event)
{
    // F1, F2 and F3 always focus the window: the last playlist, the mark list and the file
    // browser.
    switch (event->key()) {
    case Qt::Key_F1:
        changeToTab(0, m_model.lastShownPlaylist(), true);
        return;
    case Qt::Key_F2:
        changeToPage(WorkPage::MarkList, true);
        return;
    case Qt::Key_F3:
        changeToPage(WorkPage::FileBrowser, true);
        return;
    case Qt::Key_Z:
    case Qt::Key_Y:
        // Undo and redo apply only with exactly Ctrl held and only on the mark list. Every other
        // key, including Z and Y, goes to the base handler.
        if (event->modifiers() == Qt::ControlModifier && workArea() == WorkPage::MarkList) {
            if (event->key() == Qt::Key_Z)
                markUndo();
            else
                markRedo();
            return;
        }
        QMainWindow::keyPressEvent(event);
        return;
    default:
        QMainWindow::keyPressEvent(event);
    }
}

void frmList::closeEvent(QCloseEvent *event)
{
    // The window stays loaded for the whole run; closing only hides it.
    hide();
    // Ignoring the event keeps the window and its state alive for the next show.
    event->ignore();
}

// ---- settings ----

void frmList::applySettings(const Settings &settings, const QWidget *mainWindow)
{
    // Without a stored place, the window opens 30 px down and right of the main window. With no
    // main window either, its place is left unchanged.
    if (settings.listPos)
        move(settings.listPos->x() / kTwips, settings.listPos->y() / kTwips);
    else if (mainWindow)
        move(mainWindow->pos() + QPoint(30, 30));
    m_chkDoneToFn->setChecked(settings.doneToFn);
    if (m_mp3Volume)
        m_mp3Volume->setOptions(settings.mp3VolAuto, settings.mp3VolRetainDate);
    const bool tagsAuto[3] = {settings.mp3TagsAuto, settings.rmTagsAuto, settings.wmvTagsAuto};
    const bool tagsKeepDate[3] = {settings.mp3RetainDate, settings.rmRetainDate, settings.wmvRetainDate};
    // The window loads: every tag page shows the defaults stored in Tags.ini, which are also the
    // values the jobs' tags answer writes until the user changes them.
    TagsIniFile::read(m_host.tagsIniPath(), m_host.tagSets());
    m_host.tagSets().codePage = tagtext::fromKey(settings.tagCodePage).value_or(TagCodePage::Auto);
    // Index i is the same tag family in both arrays and in m_tagPages: 0 MP3, 1 RealMedia, 2
    // Windows Media. An empty slot is skipped.
    for (size_t i = 0; i < m_tagPages.size(); ++i) {
        if (TagPage *page = m_tagPages[i]) {
            page->setOptions(tagsAuto[i], tagsKeepDate[i]);
            page->setTagsIniPath(m_host.tagsIniPath());
            page->takeStoredDefaults();
        }
    }
    // The stored browser index is selected only when the folder could be shown and the index falls
    // inside its file list.
    if (!settings.listDir.isEmpty()) {
        if (showFolder(settings.listDir) && settings.listDirIdx >= 0
            && settings.listDirIdx < m_browser.files().size())
            selectBrowserFile(settings.listDirIdx);
    }
    // The playlists may have been read after the window was made: show them as they are now.
    for (int list = 0; list < ListModel::ListCount; ++list)
        renderList(list);
    // If a playlist is on screen, the first strip switches to the playlist the model last showed,
    // which may have changed when List.ini was read.
    if (m_strip == 0 && ListModel::isPlaylist(workArea()))
        changeToTab(0, m_model.lastShownPlaylist(), false);
    pageChanged();
}

void frmList::storeSettings(Settings &settings) const
{
    // Positions are stored in twips. Example: x = 300 px is stored as 4500.
    settings.listPos = QPoint(pos().x() * kTwips, pos().y() * kTwips);
    settings.listDir = m_browser.folder();
    settings.listDirIdx = m_browser.selected;
    settings.doneToFn = m_chkDoneToFn->isChecked();
    if (m_mp3Volume) {
        settings.mp3VolAuto = m_mp3Volume->autoTake();
        settings.mp3VolRetainDate = m_mp3Volume->keepDate();
    }
    settings.tagCodePage = tagtext::key(m_host.tagSets().codePage);
    bool *tagsAuto[3] = {&settings.mp3TagsAuto, &settings.rmTagsAuto, &settings.wmvTagsAuto};
    bool *tagsKeepDate[3] = {&settings.mp3RetainDate, &settings.rmRetainDate, &settings.wmvRetainDate};
    // Only pages that exist write their options; missing pages leave the values the settings
    // already held.
    for (size_t i = 0; i < m_tagPages.size(); ++i) {
        if (const TagPage *page = m_tagPages[i]) {
            *tagsAuto[i] = page->autoTake();
            *tagsKeepDate[i] = page->keepDate();
        }
    }
}

// ---- PlaylistPort ----

int frmList::count() const
{
    // The playback port works on the browser's files while the browser page is active. Otherwise
    // it works on the last-shown playlist, even when another page is on screen.
    if (m_browserActive)
        return int(m_browser.files().size());
    return int(m_model.box(m_model.lastShownPlaylist()).lines.size());
}

int frmList::selectedIndex() const
{
    if (m_browserActive)
        return m_browser.selected;
    return m_model.box(m_model.lastShownPlaylist()).selected;
}

void frmList::select(int index)
{
    if (m_browserActive) {
        selectBrowserFile(index);
        return;
    }
    const int list = m_model.lastShownPlaylist();
    ListBox &box = m_model.box(list);
    // -1 clears the selection; any other index outside the list is ignored.
    if (index < -1 || index >= box.lines.size())
        return;
    box.selected = index;
    ListBoxView *view = m_lists[size_t(list)];
    // When the view's row count no longer matches the model, the whole list is redrawn so the
    // index is applied to the current lines.
    if (view->count() == box.lines.size())
        view->setCurrentRow(index);
    else
        renderList(list);   // the model changed behind the view
    updateListButtons();
}

int frmList::selectRandom()
{
    const int n = count();
    // An empty list gives -1 and leaves the selection unchanged.
    if (n <= 0)
        return -1;
    // bounded(n) gives 0 to n-1; for n = 5 the index is 0-4.
    const int index = int(m_random.bounded(quint32(n)));
    select(index);
    return index;
}

QString frmList::selectedEntry() const
{
    if (m_browserActive)
        return m_browser.getFnFn();
    return m_model.entryTextOfLine();
}

int frmList::playMode() const
{
    return m_model.playMode;
}

void frmList::setPlayMode(int mode)
{
    // Going through the menu handler keeps the check marks and the host in step, and an
    // out-of-range mode is ignored.
    mnuPlaySetting_Click(mode);
}

void frmList::showPlaylist()
{
    changeToTab(0, m_model.lastShownPlaylist(), true);
}

void frmList::mnuRunMediaJoin_Click()
{
    // The paths are copied, so the job is not affected by later edits to the list.
    const QStringList paths = m_model.box(ListModel::MediaJoinList).lines;
    // Before selecting the row the job names, the window switches to the media join page without
    // taking focus.
    m_host.runMediaJoin(paths, [this](int index) {
        changeToPage(WorkPage::MediaJoin, false);
        select(index);
    });
}

void frmList::mnuRunMediaSplit_Click()
{
    if (m_mediaSplit)
        m_host.runMediaSplit(m_mediaSplit->model());
}

void frmList::mnuBatch_Click(int mode)
{
    // The main playback is paused before the marked entries of the last-shown playlist go to the
    // batch, with 0 for trim and 1 for split.
    pauseMain();
    m_host.runBatch(m_model.markedEntries(m_model.lastShownPlaylist()), mode);
}

void frmList::mnuRunFileJoin_Click()
{
    m_host.runFileJoin(m_model.box(ListModel::FileJoinList).lines);
}

void frmList::mnuRunFileSplit_Click()
{
    if (m_fileSplit)
        m_host.runFileSplit(m_fileSplit->model());
}

void frmList::mnuRunMp3Volume_Click()
{
    if (m_mp3Volume)
        m_host.runMp3Volume(m_mp3Volume->model().path(), m_mp3Volume->model().steps(), m_mp3Volume->keepDate());
}

void frmList::mnuRunTagEdit_Click()
{
    if (TagPage *page = tagPageOf(workArea())) {
        m_host.runTagEdit(page->family(), page->model().path(), page->keepDate());
        // The page is redrawn after the job, so it shows the shared tag values as they are now.
        page->showValues();
    }
}

TagPage *frmList::tagPageOf(int code) const
{
    // Example: code 22 gives index 2, the Windows Media page. Codes outside 20-22, or an empty
    // slot, give null.
    const int index = code - WorkPage::Mp3Tags;
    return index >= 0 && index < int(m_tagPages.size()) ? m_tagPages[size_t(index)] : nullptr;
}

void frmList::showWorkPage(int code)
{
    changeToTab(WorkPage::stripOf(code), WorkPage::placeOf(code), true);
}

void frmList::showMarkList()
{
    changeToPage(WorkPage::MarkList, true);
    loadMark();
}

void frmList::showFileList(const QString &path)
{
    // The file browser is shown when there is no path, or when doneAfterSave(path, true) returns
    // false.
    if (path.isEmpty() || !doneAfterSave(path, true))
        changeToPage(WorkPage::FileBrowser, true);
}

void frmList::doneAfterSave(const QString &path)
{
    doneAfterSave(path, false);
}

void frmList::reloadMarkList()
{
    // The mark list is reloaded before the volume and tag pages are told which file the player now
    // has open.
    loadMark();
    // A newly opened MP3 goes to the volume page when its auto box is set.
    const QString opened = m_host.player().currentFile();
    if (m_mp3Volume)
        m_mp3Volume->playerOpened(opened);
    for (TagPage *page : m_tagPages) {
        if (page)
            page->playerOpened(opened);
    }
}

void frmList::setStopButtons(ButtonState current, ButtonState all)
{
    // Buttons are found by object name, and a button that is not found is skipped.
    if (LumoButton *b = button(QStringLiteral("mbStop")))
        b->setState(current);
    if (LumoButton *b = button(QStringLiteral("mbStopLoop")))
        b->setState(all);
}

void frmList::stopListLoop()
{
    // The host clears the list state and runs its check, so list playback ends without a direct
    // stop call here.
    m_host.endListPlay();
}

bool frmList::isForeground() const
{
    // The window counts as foreground only while it is the active window.
    return isActiveWindow();
}
