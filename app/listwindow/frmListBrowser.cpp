// frmList file browser page: roots, folders and files, the missing-folder fall-back and
// doneAfterSave.
#include "frmList.h"

#include "ListBoxView.h"
#include "core/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QListWidget>

// Builds the browser page. The root combo sits above the folder list on the left, the file list
// spans both rows on the right, and the DoneToFn box runs across the bottom; both columns stretch
// equally.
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

    // The m_rendering guard ignores activations that happen while renderBrowser refills the combo.
    connect(m_drv1, &QComboBox::activated, this, [this](int index) {
        if (!m_rendering)
            showFolder(m_drv1->itemText(index));
    });
    connect(m_dir1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // The item text is indented and shortened, so the full folder path is read from the
        // Qt::UserRole data that renderBrowser stores.
        showFolder(item->data(Qt::UserRole).toString());
    });
    m_fn1->setTipSource([this](int row) {
        // When getFnFn gives an empty path the row gets no tip; otherwise the tip is the file's
        // name followed by its size text.
        const QString path = m_browser.getFnFn(row);
        return path.isEmpty() ? QString() : m_browser.files().at(row) + FileBrowser::sizeText(path);
    });
    connect(m_fn1, &ListBoxView::selectedChanged, this, [this](int row) {
        // The selection is kept in m_browser.selected, which renderBrowser restores on every
        // redraw.
        m_browser.selected = row;
        updateListButtons();
    });
    connect(m_fn1, &ListBoxView::rowActivated, this, [this](int row) {
        // The row is selected first, so mbPlay_Click acts on the activated file.
        selectBrowserFile(row);
        mbPlay_Click();
    });
    connect(m_chkDoneToFn, &QCheckBox::toggled, this, &frmList::doneToFnChanged);
    return page;
}

bool frmList::showFolder(const QString &folder)
{
    // If the folder is gone, the browser falls back to the home folder, or to "/" when that also
    // fails. It is re-rendered either way, and false tells the caller it fell back.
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
    // indexOf gives -1 when the browser's root is not among the listed roots, which leaves the
    // combo with no current item.
    m_drv1->setCurrentIndex(int(roots.indexOf(m_browser.root())));
    m_dir1->clear();
    for (const FileBrowser::FolderLine &line : m_browser.folderLines()) {
        // A depth-0 line is a root and shows its whole path. Deeper lines show only the last name,
        // and chopped(1) first drops the trailing separator, so "/home/user/" shows as "user",
        // indented two spaces per level.
        const QString name = line.depth == 0 ? line.path : QFileInfo(line.path.chopped(1)).fileName();
        auto *item = new QListWidgetItem(QString(line.depth * 2, QLatin1Char(' ')) + name, m_dir1);
        item->setData(Qt::UserRole, line.path);
        if (line.path == m_browser.folder())
            m_dir1->setCurrentItem(item);
    }
    ListBox files;
    files.lines = m_browser.files();
    files.selected = m_browser.selected;
    // The top row is set to the selected file so that it is scrolled into view.
    files.topIndex = m_browser.selected;
    m_fn1->render(files);
    m_rendering = false;
    updateListButtons();
}

void frmList::selectBrowserFile(int index)
{
    // -1 (no selection) is accepted; any other out-of-range index is ignored.
    if (index < -1 || index >= m_browser.files().size())
        return;
    m_browser.selected = index;
    // When the view already holds as many rows as the browser has files, only the current row
    // changes; otherwise the whole page is drawn again.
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
    // The result of setFolder is not checked; selectFile then looks the name up in whatever folder
    // the browser now holds.
    m_browser.setFolder(info.absolutePath());
    m_browser.selectFile(info.fileName());
    renderBrowser();
    changeToPage(WorkPage::FileBrowser, true);
}

bool frmList::doneAfterSave(const QString &path, bool force)
{
    // False for a path that is not a regular file, or when neither force nor the ticked box asks
    // for the browser.
    if (!QFileInfo(path).isFile() || !(force || m_chkDoneToFn->isChecked()))
        return false;
    m_prompter.processEvents();
    // Besides pointing the browser there, this moves the process's current directory to the file's
    // folder.
    QDir::setCurrent(QFileInfo(path).absolutePath());
    showFileInBrowser(path);
    return true;
}
