// Prompter: everything a person answers (message boxes, input boxes, file and folder dialogs,
// the busy dialog).
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The model asks through this interface only; the window layer shows real dialogs and the
// tests play back scripted answers. Texts and titles are shown exactly as given.
class Prompter
{
public:
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Icon { None, Information, Question, Warning, Critical };
    enum class Answer { Ok, Cancel, Yes, No };

    // A file dialog request; filter is "caption|patterns|caption|patterns…", filterIndex
    // counts from 1.
    struct FileRequest
    {
        QString title;
        QString filter;
        int filterIndex = 1;
        QString initialPath;
        bool multiSelect = false;
    };

    virtual ~Prompter() = default;

    // A message box; an empty title shows the program's name.
    virtual Answer message(const QString &text, const QString &title, Buttons buttons,
                           Icon icon) = 0;
    // An input box; no value when the person cancels.
    virtual std::optional<QString> input(const QString &prompt, const QString &title,
                                         const QString &defaultText) = 0;
    // Chosen files, empty when cancelled.
    virtual QStringList openFiles(const FileRequest &request) = 0;
    // The chosen target, empty when cancelled.
    virtual QString saveFile(const FileRequest &request) = 0;
    // The chosen folder, empty when cancelled.
    virtual QString chooseFolder(const QString &title, const QString &startFolder) = 0;

    // The busy dialog (frmBuzy), laid over the window that started a job while its tools run.
    // The window layer hides the other main window while it is up and shows it again when it
    // closes. Prompters that never run jobs keep the defaults, which show nothing.
    enum class BusyOwner { MainWindow, PlaylistWindow };
    virtual void busyShow(BusyOwner) {}
    // The progress text (lblBuzy).
    virtual void busyText(const QString &) {}
    // True once the stop button ("中止程序") has been pressed since busyShow.
    virtual bool busyStopPressed() const { return false; }
    virtual void busyClose() {}
    // Lets pending window events run, so texts repaint and a stop press is taken in.
    virtual void processEvents() {}
};
