// QtPrompter: the prompter that shows real windows: message boxes, input boxes, the shared file
// dialogs and the busy dialog.
#pragma once

#include "core/Prompter.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class CommDialog;
class frmBuzy;

// Message boxes carry the title the caller gives (ErrorTitle for errors, NoticeTitle for
// questions and warnings) or the program's name when the title is empty. File requests go
// through the shared CommDialog with then_NoUse_InitDir set, so each dialog starts in the folder
// of the last choice. The busy dialog covers the window that started the job and hides the other main window
// (busyHidden: 0 none, 1 main window, 2 playlist window) until it closes.
class QtPrompter : public Prompter
{
public:
    static const QString ErrorTitle;     // "錯誤訊息"
    static const QString NoticeTitle;    // "注意事項"

    explicit QtPrompter(QWidget *mainWindow = nullptr, CommDialog *dialog = nullptr);
    ~QtPrompter() override;

    void setMainWindow(QWidget *window) { m_mainWindow = window; }
    void setPlaylistWindow(QWidget *window) { m_playlistWindow = window; }
    // The main window's lblFaultMP3, hidden while the busy dialog is up.
    void setFaultLabel(QWidget *label) { m_faultLabel = label; }
    QString programName() const { return m_programName; }
    void setProgramName(const QString &name) { m_programName = name; }

    Answer message(const QString &text, const QString &title, Buttons buttons, Icon icon) override;
    std::optional<QString> input(const QString &prompt, const QString &title,
                                 const QString &defaultText) override;
    QStringList openFiles(const FileRequest &request) override;
    QString saveFile(const FileRequest &request) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;

    void busyShow(BusyOwner owner) override;
    void busyText(const QString &text) override;
    bool busyStopPressed() const override;
    void busyClose() override;
    void processEvents() override;

    int busyHidden() const { return m_busyHidden; }
    frmBuzy *busyDialog() const { return m_buzy; }
    // "*.ext" of the filter entry at index (from 1), without "*."; empty when not a single pattern.
    static QString defaultExtension(const QString &filter, int index);

private:
    QWidget *dialogOwner() const;
    QString shownTitle(const QString &title) const;
    void prepareFileDialog(const FileRequest &request);

    QPointer<QWidget> m_mainWindow;
    QPointer<QWidget> m_playlistWindow;
    QPointer<QWidget> m_faultLabel;
    QPointer<QWidget> m_busyOwner;
    CommDialog *m_dialog;
    QString m_programName = QStringLiteral("Trimvale");
    frmBuzy *m_buzy = nullptr;
    int m_busyHidden = 0;
};
