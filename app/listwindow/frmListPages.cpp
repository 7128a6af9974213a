// frmList pages: the list pages and their buttons, the mark list and the file browser.
#include "frmList.h"

#include "ListBoxView.h"
#include "core/FileObject.h"
#include "core/PlayerPort.h"
#include "core/Prompter.h"
#include "cut/RangeList.h"
#include "cut/TimeText.h"
#include "lists/ListCommands.h"
#include "lists/ListFile.h"
#include "lists/ListHost.h"
#include "lists/ListModel.h"
#include "widgets/LumoButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kTo = QStringLiteral(" 到 ");

// Start and end texts of a mark-list line ("　從 " start " 到 " end).
QPair<QString, QString> lineTimes(const QString &line)
{
    const qsizetype p = line.indexOf(kTo);
    if (p < 3)
        return {};
    return {line.mid(3, p - 3), line.mid(p + kTo.size())};
}

} // namespace

// ---- building ----

QWidget *frmList::buildListPage(int list)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *view = new ListBoxView(page);
    view->setObjectName(ListModel::isPlaylist(list) ? QStringLiteral("lstMn(%1)").arg(list)
                                                    : QStringLiteral("lstMn2(%1)").arg(list - 4));
    view->setTipSource([this, list](int row) { return listTip(list, row); });
    connect(view, &ListBoxView::selectedChanged, this, [this, list](int row) {
        m_model.box(list).selected = row;
        updateListButtons();
    });
    connect(view, &ListBoxView::rowActivated, this,
            [this, list](int row) { listDoubleClick(list, row); });
    connect(view, &ListBoxView::dataDropped, this, [this](const QMimeData *data) { dropOnList(data); });
    layout->addWidget(view);
    m_lists[size_t(list)] = view;
    return page;
}

QWidget *frmList::buildButtonRow()
{
    auto *row = new QWidget;
    auto *grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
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
        grid->addWidget(b, i / 4, i % 4);
        m_buttons.append({buttons[i].first, b});
    }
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
        connect(b, &LumoButton::Click, this, [b, fn] {
            if (b->State() < 2)
                fn();
        });
    }
    button(QStringLiteral("mbStop"))->setState(3);
    button(QStringLiteral("mbStopLoop"))->setState(3);
    return row;
}

LumoButton *frmList::button(const QString &name) const
{
    for (const auto &entry : m_buttons) {
        if (entry.first == name)
            return entry.second;
    }
    return nullptr;
}

QWidget *frmList::buildMarkPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("這個多媒體檔案的播放總長度："), page));
    m_lblTtTime = new QLabel(page);
    m_lblTtTime->setObjectName(QStringLiteral("lblTtTime"));
    totalRow->addWidget(m_lblTtTime, 1);
    layout->addLayout(totalRow);

    m_lstRng = new QListWidget(page);
    m_lstRng->setObjectName(QStringLiteral("lstRng"));
    layout->addWidget(m_lstRng, 1);
    connect(m_lstRng, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_rendering)
            return;
        m_marks.selected = row;
        renderMarks();
    });
    connect(m_lstRng, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { markDoubleClick(m_lstRng->row(item)); });

    auto *editRow = new QHBoxLayout;
    m_txtRngStart = new QLineEdit(page);
    m_txtRngStart->setObjectName(QStringLiteral("txtRngStart"));
    m_txtRngEnd = new QLineEdit(page);
    m_txtRngEnd->setObjectName(QStringLiteral("txtRngEnd"));
    editRow->addWidget(m_txtRngStart);
    editRow->addWidget(new QLabel(kTo.trimmed(), page));
    editRow->addWidget(m_txtRngEnd);
    layout->addLayout(editRow);

    auto *buttonRow = new QHBoxLayout;
    const QStringList captions = {QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("移除"),
                                  QStringLiteral("上移"), QStringLiteral("下移")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QPushButton(captions.at(i), page);
        b->setObjectName(QStringLiteral("cmdSSt(%1)").arg(i));
        connect(b, &QPushButton::clicked, this, [this, i] { cmdSSt_Click(i); });
        buttonRow->addWidget(b);
        m_cmdSSt << b;
    }
    layout->addLayout(buttonRow);

    auto *applyRow = new QHBoxLayout;
    m_cmdLoad = new QPushButton(QStringLiteral("從播放區重讀標記"), page);
    m_cmdLoad->setObjectName(QStringLiteral("cmdLoad"));
    m_cmdApply = new QPushButton(QStringLiteral("重繪標記到播放區"), page);
    m_cmdApply->setObjectName(QStringLiteral("cmdApply"));
    connect(m_cmdLoad, &QPushButton::clicked, this, [this] { cmdLoad_Click(); });
    connect(m_cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
    applyRow->addWidget(m_cmdLoad);
    applyRow->addWidget(m_cmdApply);
    layout->addLayout(applyRow);
    layout->addWidget(new QLabel(QStringLiteral("輸入標記時，請符合時間格式：hh:mm:ss.ss"), page));
    layout->addWidget(new QLabel(QStringLiteral("標記編輯後，請記得執行「重繪標記到播放區」"), page));
    return page;
}

QWidget *frmList::buildBrowserPage()
{
    auto *page = new QWidget;
    auto *layout = new QGridLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    m_drv1 = new QComboBox(page);
    m_drv1->setObjectName(QStringLiteral("Drv1"));
    m_dir1 = new QListWidget(page);
    m_dir1->setObjectName(QStringLiteral("Dir1"));
    m_fn1 = new ListBoxView(page);
    m_fn1->setObjectName(QStringLiteral("Fn1"));
    m_fn1->setAcceptDrops(false);
    m_chkDoneToFn = new QCheckBox(QStringLiteral("裁剪、分割、合併等等檔案處理後，自動指向檔案列表"), page);
    m_chkDoneToFn->setObjectName(QStringLiteral("chkDoneToFn"));
    layout->addWidget(m_drv1, 0, 0);
    layout->addWidget(m_dir1, 1, 0);
    layout->addWidget(m_fn1, 0, 1, 2, 1);
    layout->addWidget(m_chkDoneToFn, 2, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);

    connect(m_drv1, &QComboBox::activated, this, [this](int index) {
        if (!m_rendering)
            showFolder(m_drv1->itemText(index));
    });
    connect(m_dir1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        showFolder(item->data(Qt::UserRole).toString());
    });
    m_fn1->setTipSource([this](int row) {
        const QString path = m_browser.getFnFn(row);
        return path.isEmpty() ? QString() : m_browser.files().at(row) + FileBrowser::sizeText(path);
    });
    connect(m_fn1, &ListBoxView::selectedChanged, this, [this](int row) {
        m_browser.selected = row;
        updateListButtons();
    });
    connect(m_fn1, &ListBoxView::rowActivated, this, [this](int row) {
        selectBrowserFile(row);
        mbPlay_Click();
    });
    connect(m_chkDoneToFn, &QCheckBox::toggled, this, &frmList::doneToFnChanged);
    return page;
}

// ---- lists ----

void frmList::renderList(int list)
{
    if (list < 0 || list >= ListModel::ListCount)
        return;
    m_lists[size_t(list)]->render(m_model.box(list));
}

void frmList::renderTarget()
{
    renderList(m_model.targetList());
    updateListButtons();
    refreshHint();
}

QString frmList::listTip(int list, int row) const
{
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
    const int code = workArea();
    const bool listPage = code <= 3 || code == 10 || code == 12;
    const ListBox &box = m_model.box(m_model.targetList());
    const int n = int(box.lines.size());
    const bool sel = box.selected >= 0 && box.selected < n;
    const bool fileSel = m_browser.selected >= 0 && m_browser.selected < m_browser.files().size();
    const auto set = [this](const char *name, bool usable) {
        if (LumoButton *b = button(QLatin1String(name)))
            b->setState(usable ? 0 : 3);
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
    set("mbSave(0)", (listPage && sel) || (code == 5 && fileSel));
    set("mbSave(1)", listPage && n > 0);
    set("mbToFile", listPage && sel);
    set("mbPlay", (code <= 3 && sel) || (code == 5 && fileSel));
    set("mbRndPlay", (code <= 3 && n > 0) || (code == 5 && !m_browser.files().isEmpty()));
}

void frmList::addCurrentFileTo(int list)
{
    if (list < 0 || list >= ListModel::ListCount)
        return;
    const bool noMarks = !ListModel::isPlaylist(list);
    const QString entry = ListCommands::currentFileEntry(noMarks, m_host.player(), m_host.ranges(),
                                                         m_model, m_prompter);
    if (!entry.isEmpty())
        mnToList(list, entry);
}

void frmList::mnToList(int list, const QString &entry)
{
    if (ListModel::isPlaylist(list))
        changeToTab(0, list, false);
    else
        changeToTab(1, list == ListModel::MediaJoinList ? 0 : 2, false);
    m_model.addAsUser(entry, true);
    renderTarget();
}

void frmList::mbAdd_Click(int index)
{
    if (index == 0)
        ListCommands::addFilesWithDialog(m_model, m_host.player(), m_prompter);
    else
        ListCommands::addListFileWithDialog(m_model, m_host.player(), m_prompter);
    renderTarget();
}

void frmList::mbDel_Click(int index)
{
    if (index == 0)
        m_model.removeSelected();
    else
        m_model.removeAll(m_prompter);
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
    pauseMain();
    const int code = workArea();
    if (index == 0) {
        QString path;
        if (code == 5)
            path = m_browser.getFnFn();
        else if (ListModel::isPlaylist(code))
            path = m_model.pathOfLine();
        else
            path = m_model.entryTextOfLine(m_model.targetList(), -1);
        if (!path.isEmpty())
            m_host.saveFile(path);
        return;
    }
    const QString temp = m_tempFolder + QStringLiteral("~tmpS.plt");
    if (ListFile::writePlt(temp, m_model, m_model.targetList()))
        m_host.saveFile(temp);
    QFile::remove(temp);
}

void frmList::mbToFile_Click()
{
    const int code = workArea();
    const QString path = ListModel::isPlaylist(code)
        ? m_model.pathOfLine()
        : m_model.entryTextOfLine(m_model.targetList(), -1);
    if (!path.isEmpty())
        doneAfterSave(path, true);
}

void frmList::mbPlay_Click()
{
    const QString entry = selectedEntry();
    if (!entry.isEmpty())
        m_host.playEntry(entry, true);
}

void frmList::mbRndPlay_Click()
{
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
    renderTarget();
}

void frmList::listDoubleClick(int list, int row)
{
    if (row < 0 || row >= m_model.box(list).lines.size())
        return;
    m_model.box(list).selected = row;
    if (ListModel::isPlaylist(list)) {
        mbPlay_Click();
        return;
    }
    m_host.playEntry(m_model.box(list).lines.at(row), false);
}

// ---- mark list ----

void frmList::loadMark()
{
    RangeList &ranges = m_host.ranges();
    const bool open = !m_host.player().currentFile().isEmpty();
    m_marks.lines = open ? ranges.markListLines() : QStringList();
    m_marks.selected = m_marks.lines.isEmpty() ? -1 : 0;
    m_marks.totalText = TimeText::format(open ? ranges.totalSeconds() : 0.0f, 3, 2);
    renderMarks();
    checkCmdRng();
}

void frmList::renderMarks()
{
    m_rendering = true;
    m_lblTtTime->setText(m_marks.totalText);
    if (m_lstRng->count() != m_marks.lines.size()) {
        m_lstRng->clear();
        m_lstRng->addItems(m_marks.lines);
    } else {
        for (int i = 0; i < m_marks.lines.size(); ++i)
            m_lstRng->item(i)->setText(m_marks.lines.at(i));
    }
    m_lstRng->setCurrentRow(m_marks.selected);
    const int n = int(m_marks.lines.size());
    const bool sel = m_marks.selected >= 0 && m_marks.selected < n;
    if (sel) {
        const auto times = lineTimes(m_marks.lines.at(m_marks.selected));
        m_txtRngStart->setText(times.first);
        m_txtRngEnd->setText(times.second);
    }
    const bool open = !m_host.player().currentFile().isEmpty();
    m_cmdSSt[0]->setEnabled(open);
    m_cmdSSt[1]->setEnabled(sel);
    m_cmdSSt[2]->setEnabled(sel);
    m_cmdSSt[3]->setEnabled(sel && m_marks.selected > 0);
    m_cmdSSt[4]->setEnabled(sel && m_marks.selected < n - 1);
    m_rendering = false;
}

void frmList::checkCmdRng()
{
    const bool on = !m_host.player().currentFile().isEmpty() && m_host.ranges().hasSegments();
    m_cmdApply->setEnabled(on);
    m_cmdLoad->setEnabled(on);
}

void frmList::cmdSSt_Click(int index)
{
    const QString start = m_txtRngStart->text().trimmed();
    const QString end = m_txtRngEnd->text().trimmed();
    QString error;
    switch (index) {
    case 0:
        error = m_marks.add(start, end);
        break;
    case 1:
        error = m_marks.change(start, end);
        break;
    case 2:
        m_marks.remove();
        break;
    case 3:
        m_marks.move(-1);
        break;
    case 4:
        m_marks.move(+1);
        break;
    default:
        return;
    }
    if (!error.isEmpty())
        m_prompter.message(error, QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok,
                           Prompter::Icon::Critical);
    renderMarks();
}

void frmList::cmdLoad_Click()
{
    loadMark();
}

void frmList::cmdApply_Click()
{
    m_host.applyMark(m_marks.lines);
    loadMark();
}

void frmList::markDoubleClick(int row)
{
    if (row < 0 || row >= m_marks.lines.size())
        return;
    const RangeList::StartEnd se = m_host.ranges().getStartEnd(m_marks.lines.at(row));
    if (se.start >= 0 && se.end >= 0)
        m_host.playRangeOnce(row, se.start, se.end);
}

// ---- file browser ----

bool frmList::showFolder(const QString &folder)
{
    if (m_browser.setFolder(folder)) {
        renderBrowser();
        return true;
    }
    m_prompter.message(QStringLiteral("你想要瀏覽的目錄已經不存在！"), QStringLiteral("錯誤訊息"),
                       Prompter::Buttons::Ok, Prompter::Icon::Critical);
    if (!m_browser.setFolder(QDir::homePath()))
        m_browser.setFolder(QStringLiteral("/"));
    renderBrowser();
    return false;
}

void frmList::renderBrowser()
{
    m_rendering = true;
    const QStringList roots = FileBrowser::roots();
    m_drv1->clear();
    m_drv1->addItems(roots);
    m_drv1->setCurrentIndex(int(roots.indexOf(m_browser.root())));
    m_dir1->clear();
    for (const FileBrowser::FolderLine &line : m_browser.folderLines()) {
        const QString name = line.depth == 0 ? line.path : QFileInfo(line.path.chopped(1)).fileName();
        auto *item = new QListWidgetItem(QString(line.depth * 2, QLatin1Char(' ')) + name, m_dir1);
        item->setData(Qt::UserRole, line.path);
        if (line.path == m_browser.folder())
            m_dir1->setCurrentItem(item);
    }
    ListBox files;
    files.lines = m_browser.files();
    files.selected = m_browser.selected;
    files.topIndex = m_browser.selected;
    m_fn1->render(files);
    m_rendering = false;
    updateListButtons();
}

void frmList::selectBrowserFile(int index)
{
    if (index < -1 || index >= m_browser.files().size())
        return;
    m_browser.selected = index;
    if (m_fn1->count() == m_browser.files().size()) {
        m_fn1->setCurrentRow(index);
        updateListButtons();
    } else {
        renderBrowser();
    }
}

void frmList::showFileInBrowser(const QString &path)
{
    const QFileInfo info(path);
    m_browser.setFolder(info.absolutePath());
    m_browser.selectFile(info.fileName());
    renderBrowser();
    changeToTab(0, 5, true);
}

bool frmList::doneAfterSave(const QString &path, bool force)
{
    if (!QFileInfo(path).isFile() || !(force || m_chkDoneToFn->isChecked()))
        return false;
    m_prompter.processEvents();
    QDir::setCurrent(QFileInfo(path).absolutePath());
    showFileInBrowser(path);
    return true;
}
