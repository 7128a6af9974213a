// HelpWindow: the program's own help reader — the help pages listed on the left, the chosen
// page on the right in a text browser. Help works on a machine without a web browser: pages and
// their pictures are local files, and links between pages stay in this window.
#pragma once

#include <QString>
#include <QWidget>

class QListWidget;
class QTextBrowser;

class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    // The pages of the list, in the order shown: file name and caption.
    struct Page
    {
        QString file;
        QString caption;
    };
    static const QList<Page> &pages();

    explicit HelpWindow(QWidget *parent = nullptr);

    // The folder the pages lie in (trailing "/").
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    // Shows the page ("keys.html", "family.html#chipsaw") and brings the window forward; false
    // when the page is not there.
    bool showPage(const QString &name);
    // The page shown now (file name only).
    QString currentPage() const;

    QListWidget *pageList() const { return m_list; }
    QTextBrowser *browser() const { return m_browser; }

private:
    void selectInList(const QString &file);

    QString m_folder;
    QListWidget *m_list = nullptr;
    QTextBrowser *m_browser = nullptr;
};
