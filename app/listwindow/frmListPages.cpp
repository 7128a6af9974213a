// frmList list pages: the playlists and join lists, their buttons, adding, drops and play.
#include "frmList.h"

#include "ListBoxView.h"
#include "core/FileObject.h"
#include "core/PlayerPort.h"
#include "core/Prompter.h"
#include "lists/ListCommands.h"
#include "lists/ListFile.h"
#include "lists/ListHost.h"
#include "lists/ListModel.h"
#include "widgets/LumoButton.h"

#include <QFile>
#include <QGridLayout>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

// ---- building ----

QWidget *frmList::buildListPage(int list)
{
    // Builds one tab page holding a single list view for list index `list`; the view is stored in
    // m_lists at that index so renderList can redraw it later.
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *view = new ListBoxView(page);
    // Playlists are named with their own index and other lists with the index minus four, so a
    // non-playlist list 5 becomes "lstMn2(1)".
    view->setObjectName(ListModel::isPlaylist(list) ? QStringLiteral("lstMn(%1)").arg(list)
                                                    : QStringLiteral("lstMn2(%1)").arg(list - 4));
    // Tooltips are computed per row when asked for, so they follow whatever the model holds at
    // that moment.
    view->setTipSource([this, list](int row) { return listTip(list, row); });
    // The row is written back into the model's box before the buttons are re-evaluated, because
    // updateListButtons reads the selection from the model, not from the view.
    connect(view, &ListBoxView::selectedChanged, this, [this, list](int row) {
        m_model.box(list).selected = row;
        updateListButtons();
    });
    // Activation goes through listDoubleClick, which selects the row in the model and then plays
    // it.
    connect(view, &ListBoxView::rowActivated, this,
            [this, list](int row) { listDoubleClick(list, row); });
    // The lambda does not pass `list`; dropOnList works on the model alone and then redraws the
    // target list.
    connect(view, &ListBoxView::dataDropped, this, [this](const QMimeData *data) { dropOnList(data); });
    layout->addWidget(view);
    // renderList indexes m_lists by list number, so each list it draws needs its view stored here.
    m_lists[size_t(list)] = view;
    return page;
}

QWidget *frmList::buildButtonRow()
{
    // Builds the sixteen command buttons in a four-column grid, then wires each one to its handler
    // by object name.
    auto *row = new QWidget;
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    // Each pair is object name and caption; the name is also the key that button() and
    // updateListButtons look up, so renaming one here means renaming it in the handler table and
    // the set calls too.
    const QList<QPair<QString, QString>> buttons = {
        {QStringLiteral("mbAdd(0)"), QStringLiteral("加入檔案 ( 可複選 )")},
        {QStringLiteral("mbAdd(1)"), QStringLiteral("加入清單檔案")},
        {QStringLiteral("mbDel(0)"), QStringLiteral("移除指定項目")},
        {QStringLiteral("mbDel(1)"), QStringLiteral("移除全部項目")},
        {QStringLiteral("mbMove(0)"), QStringLiteral("上移指定項目")},
        {QStringLiteral("mbMove(1)"), QStringLiteral("下移指定項目")},
        {QStringLiteral("mbSortItem"), QStringLiteral("依序排列項目")},
        {QStringLiteral("mbRevItem"), QStringLiteral("依表倒序項目")},
        {QStringLiteral("mbRndItem"), QStringLiteral("隨機打亂項目")},
        {QStringLiteral("mbSave(0)"), QStringLiteral("另存指定檔案")},
        {QStringLiteral("mbSave(1)"), QStringLiteral("另存清單 ( 預設副檔名 plt )")},
        {QStringLiteral("mbToFile"), QStringLiteral("指定項目前往檔案列表")},
        {QStringLiteral("mbPlay"), QStringLiteral("播放指定項目")},
        {QStringLiteral("mbRndPlay"), QStringLiteral("隨機播放某一項目")},
        {QStringLiteral("mbStop"), QStringLiteral("停止目前播放")},
        {QStringLiteral("mbStopLoop"), QStringLiteral("停止全部播放")},
    };
    for (int i = 0; i < buttons.size(); ++i) {
        auto *b = new LumoButton(row);
        b->setObjectName(buttons[i].first);
        b->setStyle(1);
        b->setCaption(buttons[i].second);
        b->setMinimumSize(140, 24);
        // Buttons fill row by row: entry i goes to row i / 4, column i % 4, so "mbSortItem" (i =
        // 6) lands at row 1, column 2.
        grid->addWidget(b, i / 4, i % 4);
        // m_buttons keeps name and button pairs in creation order; button() searches it.
        m_buttons.append({buttons[i].first, b});
    }
    // Handlers are matched to buttons by name, not by position, so the two tables may be ordered
    // differently.
    const QList<QPair<QString, std::function<void()>>> handlers = {
        {QStringLiteral("mbAdd(0)"), [this] { mbAdd_Click(0); }},
        {QStringLiteral("mbAdd(1)"), [this] { mbAdd_Click(1); }},
        {QStringLiteral("mbDel(0)"), [this] { mbDel_Click(0); }},
        {QStringLiteral("mbDel(1)"), [this] { mbDel_Click(1); }},
        {QStringLiteral("mbMove(0)"), [this] { mbMove_Click(0); }},
        {QStringLiteral("mbMove(1)"), [this] { mbMove_Click(1); }},
        {QStringLiteral("mbSortItem"), [this] { mbSortItem_Click(); }},
        {QStringLiteral("mbRevItem"), [this] { mbRevItem_Click(); }},
        {QStringLiteral("mbRndItem"), [this] { mbRndItem_Click(); }},
        {QStringLiteral("mbSave(0)"), [this] { mbSave_Click(0); }},
        {QStringLiteral("mbSave(1)"), [this] { mbSave_Click(1); }},
        {QStringLiteral("mbToFile"), [this] { mbToFile_Click(); }},
        {QStringLiteral("mbPlay"), [this] { mbPlay_Click(); }},
        {QStringLiteral("mbRndPlay"), [this] { mbRndPlay_Click(); }},
        {QStringLiteral("mbStop"), [this] { mbStop_Click(); }},
        {QStringLiteral("mbStopLoop"), [this] { mbStopLoop_Click(); }},
    };
    for (const auto &h : handlers) {
        LumoButton *b = button(h.first);
        const auto fn = h.second;
        // The state is read at click time, so a press runs its handler only when acts() accepts
        // the state the button has then.
        connect(b, &LumoButton::Click, this, [b, fn] {
            if (acts(b->State()))
                fn();
        });
    }
    // updateListButtons does not set these two names, so this start state is not overwritten
    // there.
    button(QStringLiteral("mbStop"))->setState(ButtonState::Unusable);
    button(QStringLiteral("mbStopLoop"))->setState(ButtonState::Unusable);
    return row;
}

LumoButton *frmList::button(const QString &name) const
{
    // Linear search by object name; an unknown name gives nullptr, which the set lambda in
    // updateListButtons checks.
    for (const auto &entry : m_buttons) {
        if (entry.first == name)
            return entry.second;
    }
    return nullptr;
}

// ---- lists ----

void frmList::renderList(int list)
{
    // Out-of-range indices are ignored, so callers may pass targetList() without checking it.
    if (list < 0 || list >= ListModel::ListCount)
        return;
    m_lists[size_t(list)]->render(m_model.box(list));
}

void frmList::renderTarget()
{
    // Every list-changing command ends here: redraw the target list first, then re-evaluate the
    // buttons and the hint from the new contents.
    renderList(m_model.targetList());
    updateListButtons();
    refreshHint();
}

QString frmList::listTip(int list, int row) const
{
    // An empty path gives an empty tip string.
    const QString path = m_model.pathOfLine(list, row);
    if (path.isEmpty())
        return {};
    return FileObject::namePart(path, 2, NativePathStyle) + FileBrowser::sizeText(path);
}

void frmList::pauseMain()
{
    m_host.player().pause();
}

void frmList::updateListButtons()
{
    // Each button's state comes from the current work page, the target list's line count n and
    // selection, and the file browser's selection.
    const int code = workArea();
    const bool listPage = WorkPage::isPlaylistPage(code) || WorkPage::isJoinListPage(code);
    const ListBox &box = m_model.box(m_model.targetList());
    const int n = int(box.lines.size());
    // Any selection outside 0..n-1, such as -1, counts as none; with n = 3 and row 0 selected,
    // move up is off and move down is on.
    const bool sel = box.selected >= 0 && box.selected < n;
    const bool fileSel = m_browser.selected >= 0 && m_browser.selected < m_browser.files().size();
    const auto set = [this](const char *name, bool usable) {
        if (LumoButton *b = button(QLatin1String(name)))
            b->setState(usable ? ButtonState::Up : ButtonState::Unusable);
    };
    set("mbAdd(0)", listPage);
    set("mbAdd(1)", listPage);
    set("mbDel(0)", listPage && sel);
    set("mbDel(1)", listPage && n > 0);
    set("mbMove(0)", listPage && sel && box.selected > 0);
    set("mbMove(1)", listPage && sel && box.selected < n - 1);
    set("mbSortItem", listPage && n > 1);
    set("mbRevItem", listPage && n > 1);
    set("mbRndItem", listPage && n > 1);
    // Saving one item and playing also work on the file browser page from its selected file, while
    // the list-editing buttons stay off there.
    const bool browser = code == WorkPage::FileBrowser;
    set("mbSave(0)", (listPage && sel) || (browser && fileSel));
    set("mbSave(1)", listPage && n > 0);
    set("mbToFile", listPage && sel);
    // Play and random play need a playlist page; join-list pages can add, edit and save but not
    // play from these buttons.
    const bool playlist = WorkPage::isPlaylistPage(code);
    set("mbPlay", (playlist && sel) || (browser && fileSel));
    set("mbRndPlay", (playlist && n > 0) || (browser && !m_browser.files().isEmpty()));
    // Run commands are re-read after every button update.
    refreshRunCommands();
}

void frmList::addCurrentFileTo(int list)
{
    if (list < 0 || list >= ListModel::ListCount)
        return;
    // noMarks is true for every list that is not a playlist.
    const bool noMarks = !ListModel::isPlaylist(list);
    const QString entry = ListCommands::currentFileEntry(noMarks, m_host.player(), m_host.ranges(),
                                                         m_model, m_prompter);
    // An empty entry adds nothing and leaves the current tab unchanged.
    if (!entry.isEmpty())
        mnToList(list, entry);
}

void frmList::addToCurrentPlaylist(const QStringList &entries)
{
    if (entries.isEmpty())
        return;
    // When the target is a join list, entries go to the last shown playlist, so this path always
    // fills a playlist.
    const int list = ListModel::isPlaylist(m_model.targetList()) ? m_model.targetList() : m_model.lastShownPlaylist();
    // addToList takes no list index, so the tab switch comes first to aim it at the chosen list.
    changeToTab(0, list, false);
    // The last flag is true only for the final entry; three entries pass false, false, true.
    for (int i = 0; i < entries.size(); ++i)
        m_model.addToList(entries.at(i), false, i + 1 == entries.size());
    renderTarget();
}

// Playlists are reached by tab and join lists by work page: MediaJoinList opens the media join
// page, any other non-playlist list the file join page.
void frmList::mnToList(int list, const QString &entry)
{
    if (ListModel::isPlaylist(list))
        changeToTab(0, list, false);
    else
        changeToPage(list == ListModel::MediaJoinList ? WorkPage::MediaJoin : WorkPage::FileJoin, false);
    // addAsUser also takes no list index, so it relies on the switch above.
    m_model.addAsUser(entry, true);
    renderTarget();
}

void frmList::mbAdd_Click(int index)
{
    if (index == 0)
        ListCommands::addFilesWithDialog(m_model, m_host.player(), m_prompter);
    else
        ListCommands::addListFileWithDialog(m_model, m_host.player(), m_prompter);
    // The target is redrawn even when the dialog was cancelled.
    renderTarget();
}

void frmList::mbDel_Click(int index)
{
    if (index == 0)
        m_model.removeSelected();
    else
        m_model.removeAll(m_prompter);
    // removeAll gets the prompter and removeSelected does not, so only clearing everything can
    // prompt.
    renderTarget();
}

void frmList::mbMove_Click(int index)
{
    if (index == 0)
        m_model.moveUp();
    else
        m_model.moveDown();
    renderTarget();
}

void frmList::mbSortItem_Click()
{
    m_model.sortItems();
    renderTarget();
}

void frmList::mbRevItem_Click()
{
    m_model.reverseItems();
    renderTarget();
}

void frmList::mbRndItem_Click()
{
    m_model.shuffleItems();
    renderTarget();
}

void frmList::mbSave_Click(int index)
{
    // Playback is paused before any save dialog opens.
    pauseMain();
    const int code = workArea();
    // Index 0 saves one item's file: the browser's selected file, a playlist line's path, or the
    // target join list's entry text for row -1.
    if (index == 0) {
        QString path;
        if (code == WorkPage::FileBrowser)
            path = m_browser.getFnFn();
        else if (ListModel::isPlaylist(code))
            path = m_model.pathOfLine();
        else
            path = m_model.entryTextOfLine(m_model.targetList(), -1);
        // An empty path means nothing to save, and no dialog is shown.
        if (!path.isEmpty())
            m_host.saveFile(path);
        return;
    }
    // The whole target list is written as a .plt file in m_tempFolder and passed to saveFile; it
    // is removed right afterwards whether the write succeeded or not, so saveFile must finish with
    // it before returning.
    const QString temp = m_tempFolder + QStringLiteral("~tmpS.plt");
    if (ListFile::writePlt(temp, m_model, m_model.targetList()))
        m_host.saveFile(temp);
    QFile::remove(temp);
}

void frmList::mbToFile_Click()
{
    const int code = workArea();
    // Same choice of path as saving one item, without the file browser case.
    const QString path = ListModel::isPlaylist(code)
        ? m_model.pathOfLine()
        : m_model.entryTextOfLine(m_model.targetList(), -1);
    if (!path.isEmpty())
        doneAfterSave(path, true);
}

void frmList::mbPlay_Click()
{
    // An empty selected entry plays nothing.
    const QString entry = selectedEntry();
    if (!entry.isEmpty())
        m_host.playEntry(entry, true);
}

void frmList::mbRndPlay_Click()
{
    // Plays only when selectRandom yields a row of 0 or more; mbPlay_Click then plays whatever
    // selectedEntry returns.
    if (selectRandom() >= 0)
        mbPlay_Click();
}

void frmList::mbStop_Click()
{
    m_host.stopCurrent();
}

void frmList::mbStopLoop_Click()
{
    m_host.stopAll();
}

void frmList::dropOnList(const QMimeData *data)
{
    const FileObject files;
    // URLs win over text, and non-local URLs are dropped, so a drop of only remote URLs passes an
    // empty path list.
    if (data->hasUrls()) {
        QStringList paths;
        for (const QUrl &url : data->urls()) {
            if (url.isLocalFile())
                paths << url.toLocalFile();
        }
        ListCommands::addDroppedFiles(paths, m_model, files);
    } else if (data->hasText()) {
        ListCommands::addDroppedText(data->text(), m_model, files);
    }
    // Redraws even when the drop carried neither URLs nor text.
    renderTarget();
}

void frmList::listDoubleClick(int list, int row)
{
    if (row < 0 || row >= m_model.box(list).lines.size())
        return;
    // mbPlay_Click takes no row, so the row is stored as the selection before it is called.
    m_model.box(list).selected = row;
    if (ListModel::isPlaylist(list)) {
        mbPlay_Click();
        return;
    }
    // Join-list rows are played straight from their line text, with false as the second argument
    // where the play button passes true.
    m_host.playEntry(m_model.box(list).lines.at(row), false);
}
