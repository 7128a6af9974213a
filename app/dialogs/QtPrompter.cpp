// QtPrompter: message and input boxes, file dialogs through CommDialog, and the busy dialog with
// the hiding and restoring of the other main window.
#include "QtPrompter.h"

#include "CommDialog.h"
#include "frmBuzy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>

const QString QtPrompter::ErrorTitle = QStringLiteral("錯誤訊息");
const QString QtPrompter::NoticeTitle = QStringLiteral("注意事項");

namespace {
// This works on a copy, since replace() changes the string in place and the argument is const.
QString shownText(const QString &text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
}

QtPrompter::QtPrompter(QWidget *mainWindow, CommDialog *dialog)
    : m_mainWindow(mainWindow), m_dialog(dialog ? dialog : &CommDialog::shared())
{
}

QtPrompter::~QtPrompter()
{
    // This deletes a busy dialog that is still open but does not show again a window that busyShow
    // hid; busyClose does that.
    delete m_buzy;
}

// The owner is chosen in priority order: an open modal box, then the visible busy dialog, then the
// active window, and last the main window, so a new box stacks over whatever is on top.
QWidget *QtPrompter::dialogOwner() const
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (m_buzy && m_buzy->isVisible())
        return m_buzy;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return m_mainWindow;
}

QString QtPrompter::shownTitle(const QString &title) const
{
    // An empty title shows the program name instead.
    return title.isEmpty() ? m_programName : title;
}

Prompter::Answer QtPrompter::message(const QString &text, const QString &title, Buttons buttons,
                                     Icon icon)
{
    QMessageBox box(dialogOwner());
    box.setWindowTitle(shownTitle(title));
    box.setText(shownText(text));
    switch (icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    // The first button is the default; Escape answers Cancel, or No where there is no Cancel.
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
        break;
    case Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // Qt's zh_TW catalogue writes Yes and No as "是(&Y)" and "否(&N)": the buttons read "是" and
    // "否", as the program's boxes always did, and keep Alt+Y and Alt+N.
    for (QAbstractButton *button : box.buttons()) {
        // For example "是(&Y)" becomes "是" with the shortcut Alt+Y; a button whose text does not
        // have this form keeps its text.
        static const QRegularExpression mnemonic(QStringLiteral("^(.+)\\(&(\\w)\\)$"));
        const QRegularExpressionMatch m = mnemonic.match(button->text());
        if (m.hasMatch()) {
            button->setText(m.captured(1));
            button->setShortcut(QKeySequence(QStringLiteral("Alt+") + m.captured(2)));
        }
    }
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // When no standard button was clicked, for example when the box is closed some other way, the
    // answer is No for Yes/No boxes and Cancel for the other boxes.
    default: return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
}

std::optional<QString> QtPrompter::input(const QString &prompt, const QString &title,
                                         const QString &defaultText)
{
    QInputDialog box(dialogOwner());
    box.setWindowTitle(shownTitle(title));
    box.setLabelText(shownText(prompt));
    box.setTextValue(defaultText);
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

QString QtPrompter::defaultExtension(const QString &filter, int index)
{
    const QStringList pieces = filter.split(QLatin1Char('|'));
    // Index n reads piece 2n-1, and indexes below 1 count as 1. With "Bitmap|*.bmp|All|*.*", index
    // 1 reads "*.bmp" and gives "bmp", while index 2 reads "*.*" and gives nothing.
    const QString pattern = pieces.value(2 * qMax(1, index) - 1).trimmed();
    static const QRegularExpression single(QStringLiteral("^\\*\\.([A-Za-z0-9_]+)$"));
    const QRegularExpressionMatch m = single.match(pattern);
    // Only one plain "*.ext" pattern yields an extension; lists such as "*.bmp;*.jpg", wildcards
    // and out-of-range indexes give an empty string.
    return m.hasMatch() ? m.captured(1) : QString();
}

void QtPrompter::prepareFileDialog(const FileRequest &request)
{
    m_dialog->hwndOwner = dialogOwner();
    m_dialog->DialogTitle = request.title;
    m_dialog->setFilter(request.filter);
    m_dialog->setFilterIndex(request.filterIndex);
    // A folder is where the dialog starts; anything else is the proposed name.
    if (!request.initialPath.isEmpty() && QFileInfo(request.initialPath).isDir()) {
        m_dialog->InitDir = request.initialPath;
        m_dialog->FileName.clear();
    } else {
        // Here InitDir is not touched, so the dialog starts from the previous start folder, or
        // from the current directory if that was emptied.
        m_dialog->FileName = request.initialPath;
    }
}

QStringList QtPrompter::openFiles(const FileRequest &request)
{
    prepareFileDialog(request);
    // Passing true empties InitDir after a choice, so the next dialog starts in the current
    // directory, which the open dialog may have moved to the chosen file's folder.
    const QString result = m_dialog->ShowOpen(true, request.multiSelect);
    if (result.isEmpty())
        return {};
    // In multiple selection the result text is only the count, so the paths are taken from
    // FileArray.
    return request.multiSelect ? m_dialog->FileArray() : QStringList{result};
}

QString QtPrompter::saveFile(const FileRequest &request)
{
    prepareFileDialog(request);
    m_dialog->DefaultExt = defaultExtension(request.filter, request.filterIndex);
    return m_dialog->ShowSave(true);
}

QString QtPrompter::chooseFolder(const QString &title, const QString &startFolder)
{
    m_dialog->hwndOwner = dialogOwner();
    m_dialog->DialogTitle = title;
    // An empty start folder keeps whatever InitDir the shared dialog already holds.
    if (!startFolder.isEmpty())
        m_dialog->InitDir = startFolder;
    return m_dialog->ShowDir(true);
}

void QtPrompter::busyShow(BusyOwner owner)
{
    if (m_buzy)
        busyClose();   // at most one dialog
    // m_busyHidden records which window was hidden: 1 is the main window, 2 is the playlist
    // window, and 0 is neither.
    m_busyHidden = 0;
    // When the playlist window was requested but is not set, the busy dialog falls back to the
    // main window.
    QWidget *started = owner == BusyOwner::PlaylistWindow && m_playlistWindow ? m_playlistWindow.data()
                                                                               : m_mainWindow.data();
    if (started != m_mainWindow) {
        if (m_mainWindow && m_mainWindow->isVisible()) {
            m_busyHidden = 1;
            m_mainWindow->hide();
        }
    } else if (m_playlistWindow && m_playlistWindow->isVisible()) {
        m_busyHidden = 2;
        m_playlistWindow->hide();
    }
    m_busyOwner = started;
    m_buzy = new frmBuzy(started, m_faultLabel);
    m_buzy->showOver();
    // Pending events are handled here so the busy dialog is drawn before the caller's long work
    // starts.
    processEvents();
}

void QtPrompter::busyText(const QString &text)
{
    if (m_buzy)
        m_buzy->setProgressText(text);
}

bool QtPrompter::busyStopPressed() const
{
    return m_buzy && m_buzy->stopPressed();
}

void QtPrompter::busyClose()
{
    if (m_buzy) {
        m_buzy->finish();
        delete m_buzy;
        m_buzy = nullptr;
    }
    if (m_busyHidden == 1 && m_mainWindow)
        m_mainWindow->show();
    else if (m_busyHidden == 2 && m_playlistWindow)
        m_playlistWindow->show();
    // Focus goes back to the window the busy dialog was shown over, even when no window was
    // hidden.
    if (m_busyOwner) {
        m_busyOwner->activateWindow();
        m_busyOwner->setFocus();
    }
    m_busyHidden = 0;
    // The restored window is shown and activated before control returns to the caller.
    processEvents();
}

void QtPrompter::processEvents()
{
    QCoreApplication::processEvents();
}
