// HelpWindow: page list, text browser and the links between pages.
#include "HelpWindow.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>

// A static list built once. Its order is the order of the page list, and each file name is
// relative to the help folder.
const QList<HelpWindow::Page> &HelpWindow::pages()
{
    static const QList<Page> list = {
        {QStringLiteral("index.html"), QStringLiteral("說明目錄")},
        {QStringLiteral("start.html"), QStringLiteral("開始與播放")},
        {QStringLiteral("marking.html"), QStringLiteral("標記區段與另存")},
        {QStringLiteral("playlists.html"), QStringLiteral("播放清單與標記清單")},
        {QStringLiteral("media-split-join.html"), QStringLiteral("多媒體切割與合併")},
        {QStringLiteral("file-split-join.html"), QStringLiteral("一般檔案切割與合併")},
        {QStringLiteral("tags.html"), QStringLiteral("標籤內容修改")},
        {QStringLiteral("mp3-volume.html"), QStringLiteral("MP3 音量調整")},
        {QStringLiteral("capture.html"), QStringLiteral("另存畫面")},
        {QStringLiteral("keys.html"), QStringLiteral("按鍵")},
        {QStringLiteral("console.html"), QStringLiteral("命令列程式")},
        {QStringLiteral("tutorial.html"), QStringLiteral("Trimvale 教學")},
        {QStringLiteral("mp3.html"), QStringLiteral("不能播放 MP3？")},
        {QStringLiteral("news.html"), QStringLiteral("最新公告")},
    };
    return list;
}

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Trimvale 說明"));
    resize(900, 640);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *split = new QSplitter(this);
    m_list = new QListWidget(split);
    m_list->setObjectName(QStringLiteral("lstHelpPages"));
    m_browser = new QTextBrowser(split);
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    // Pages of the help stay here; anything else (a web address) goes to the desktop's handler.
    m_browser->setOpenLinks(false);
    split->addWidget(m_list);
    split->addWidget(m_browser);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 700});
    layout->addWidget(split);
    // Row -1 (a cleared list) is ignored. Every other row holds its file name under Qt::UserRole.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            showPage(m_list->item(row)->data(Qt::UserRole).toString());
    });
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        // Links with no scheme or with a file URL stay inside the help. Only the file name is
        // kept, so the page is looked up in the help folder. A fragment-only link such as "#top"
        // scrolls the current page.
        if (url.scheme().isEmpty() || url.isLocalFile()) {
            const QString name = QFileInfo(url.path()).fileName();
            if (name.isEmpty() && url.hasFragment())
                m_browser->scrollToAnchor(url.fragment());
            else
                showPage(name + (url.hasFragment() ? QLatin1Char('#') + url.fragment() : QString()));
        } else {
            QDesktopServices::openUrl(url);
        }
    });
}

void HelpWindow::setFolder(const QString &folder)
{
    // The folder is joined to file names directly, so it must end with a separator.
    m_folder = folder;
    m_browser->setSearchPaths({folder});
    // Signals are blocked while the list is rebuilt, so clearing and refilling it loads no page.
    // Pages whose file is missing get no row.
    m_list->blockSignals(true);
    m_list->clear();
    for (const Page &page : pages()) {
        if (!QFileInfo::exists(folder + page.file))
            continue;
        auto *item = new QListWidgetItem(page.caption, m_list);
        item->setData(Qt::UserRole, page.file);
    }
    m_list->blockSignals(false);
}

bool HelpWindow::showPage(const QString &name)
{
    // For "keys.html#top", file becomes "keys.html" and the fragment becomes "top". An empty file
    // part or a missing file returns false without showing the window.
    const int hash = int(name.indexOf(QLatin1Char('#')));
    const QString file = hash < 0 ? name : name.left(hash);
    const QString path = m_folder + file;
    if (file.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QUrl url = QUrl::fromLocalFile(path);
    if (hash >= 0)
        url.setFragment(name.mid(hash + 1));
    // The source is set only when the URL differs, so showing the page already open does not
    // reload it.
    if (m_browser->source() != url)
        m_browser->setSource(url);
    selectInList(file);
    show();
    raise();
    activateWindow();
    return true;
}

QString HelpWindow::currentPage() const
{
    // Only the file name of the current source, without its fragment.
    return QFileInfo(m_browser->source().path()).fileName();
}

void HelpWindow::selectInList(const QString &file)
{
    m_list->blockSignals(true);
    // The selection is cleared first, so a page that has no row in the list leaves nothing
    // selected. Signals stay blocked so that selecting a row does not load the page again.
    m_list->setCurrentRow(-1);
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->data(Qt::UserRole).toString() == file)
            m_list->setCurrentRow(i);
    }
    m_list->blockSignals(false);
}
