// BusyDialog: showing and closing the busy dialog around a job.
#include "cut/BusyDialog.h"

#include "cut/ToolStore.h"

BusyDialog::BusyDialog(Prompter &prompter, ToolStore &tools) : m_prompter(prompter), m_tools(tools) {}

QString BusyDialog::initialText()
{
    return QStringLiteral(" \r\n\r\n \r\n\r\n ");
}

void BusyDialog::setText(const QString &text)
{
    m_prompter.busyText(text);
}

// Opening marks the dialog shown, gives it the initial text and pumps events once, and answers
// false. Closing reads the stop press first, while the dialog is still open. It then says so at
// most once, closes the dialog, clears m_shown, releases the carried tools, pumps events and
// answers the stop state.
bool BusyDialog::buzySateShow(bool isShow, Prompter::BusyOwner owner)
{
    if (isShow) {
        m_prompter.busyShow(owner);
        m_shown = true;
        m_prompter.busyText(initialText());
        m_prompter.processEvents();
        return false;
    }
    const bool stopped = m_prompter.busyStopPressed();
    if (stopped)
        m_prompter.message(QStringLiteral("你已經中止程序！"), QString(), Prompter::Buttons::Ok,
                           Prompter::Icon::None);
    m_prompter.busyClose();
    m_shown = false;
    m_tools.dealMyResource(1, true);
    m_prompter.processEvents();
    return stopped;
}
