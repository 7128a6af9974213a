// BusyDialog: the busy dialog's part in a job (buzySateShow): showing it, its progress text,
// the stop press, and what closing it does.
#pragma once

#include "core/Prompter.h"

#include <QString>

class ToolStore;

// The window itself is the prompter's; this class keeps the rules: the initial text, the
// one "你已經中止程序！" message after a stopped job, and the removal of the carried tools
// when the dialog closes.
class BusyDialog
{
public:
    BusyDialog(Prompter &prompter, ToolStore &tools);

    // " " CR LF CR LF " " CR LF CR LF " ": the text before the job writes its own.
    static QString initialText();

    // true: shows the dialog over owner (result false). false: closes it, deletes the carried
    // tools, and answers whether the stop button had been pressed (then after saying so once).
    bool buzySateShow(bool isShow, Prompter::BusyOwner owner = Prompter::BusyOwner::MainWindow);
    bool isShown() const { return m_shown; }
    void setText(const QString &text);
    bool stopPressed() const { return m_shown && m_prompter.busyStopPressed(); }

private:
    Prompter &m_prompter;
    ToolStore &m_tools;
    bool m_shown = false;
};
