// JobRunner: the one loop every job runs through.
#include "cut/JobRunner.h"

#include "core/Prompter.h"
#include "cut/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdlib.h>

JobRunner::JobRunner(Prompter &prompter, ToolStore &tools, ToolRunner &runner)
    : m_prompter(prompter), m_runner(runner), m_busy(prompter, tools)
{
}

// Lets pending window events run first, so a press of the stop button is registered before it is
// read.
JobRunner::Step JobRunner::checkStop()
{
    m_prompter.processEvents();
    return stopPressed() ? Step::Stop : Step::Next;
}

JobRunner::Step JobRunner::runTool(const ToolCommand &command, int highestGoodExit)
{
    // The stop check is installed only for this one tool run and cleared right after it, so the
    // tool runner keeps no reference to this object beyond the call.
    m_runner.setStopCheck([this] { return stopPressed(); });
    const ToolRunner::Result r = m_runner.shellWait(command, false);
    m_runner.setStopCheck({});
    if (r == ToolRunner::Result::Stopped)
        return Step::Stop;
    if (r == ToolRunner::Result::NotStarted)
        return Step::Fail;
    // A negative exit code, or one above highestGoodExit, fails the step. With the default 0 only
    // exit 0 passes; with 1, both 0 and 1 pass.
    if (m_runner.lastExitCode() < 0 || m_runner.lastExitCode() > highestGoodExit)
        return Step::Fail;
    return checkStop();
}

// Removes the work folder even when run() was never called.
JobRunner::~JobRunner()
{
    removeWorkFolder();
}

bool JobRunner::makeWorkFolder(const QString &parent)
{
    // A second call replaces the earlier work folder, removing it and everything in it first.
    removeWorkFolder();
    m_workParent = parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/');
    // mkdtemp picks a name no file in the folder has and makes it with mode 0700.
    QByteArray name = QFile::encodeName(m_workParent + QStringLiteral(".~trimvale-XXXXXX"));
    // On failure m_work stays empty while m_workParent is set, which is exactly the state run()
    // checks to fail the job with folderText.
    if (::mkdtemp(name.data()) == nullptr)
        return false;
    m_work = QFile::decodeName(name) + QLatin1Char('/');
    return true;
}

void JobRunner::removeWorkFolder()
{
    if (m_work.isEmpty())
        return;
    // Everything in the folder is the job's own: nothing else knows its name.
    QDir(m_work).removeRecursively();
    m_work.clear();
}

QString JobRunner::folderText(const QString &folder)
{
    return QStringLiteral("出現錯誤，無法在目標資料夾中寫入檔案！\r\n\r\n") + QDir::toNativeSeparators(folder)
        + QStringLiteral("\r\n\r\n請確認這個資料夾存在，並且允許寫入。");
}

JobRunner::Outcome JobRunner::run(const Plan &plan)
{
    // Set first, because stopPressed and setBusyText use it to choose between the batch's dialog
    // and this one.
    m_enclosed = plan.enclosed;
    if (!m_workParent.isEmpty() && m_work.isEmpty()) {
        // Nothing was made, and nothing the user has is touched.
        if (!m_enclosed)
            m_prompter.message(folderText(m_workParent), QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok,
                               Prompter::Icon::Critical);
        return Outcome::Failed;
    }
    // The tools run in the job's own folder; the caller's folders come back at every ending.
    const QString callerFolder = QDir::currentPath();
    const QString callerToolFolder = m_runner.workingFolder();
    if (!m_work.isEmpty()) {
        QDir::setCurrent(m_work);
        m_runner.setWorkingFolder(m_work);
    }
    // Called before resultCheck, so the check and the closing steps see the results only after the
    // work folder and its temporary files are gone and the caller's folders are restored.
    const auto leaveWorkFolder = [&] {
        if (m_work.isEmpty())
            return;
        QDir::setCurrent(callerFolder);
        m_runner.setWorkingFolder(callerToolFolder);
        removeWorkFolder();
    };
    if (!m_enclosed)
        m_busy.buzySateShow(true, plan.busyOwner);
    Step step = Step::Next;
    for (const JobStep &s : plan.steps) {
        if (!s.busyText.isEmpty())
            setBusyText(s.busyText);
        step = s.run();
        if (step != Step::Next)
            break;
    }
    // A stop pressed during the last step, after that step reported Next, still stops the job.
    if (step == Step::Next && stopPressed())
        step = Step::Stop;
    leaveWorkFolder();
    if (step == Step::Next && plan.resultCheck && !plan.resultCheck())
        step = Step::Fail;
    // A stopped job gets no closing message: only discardOnStop runs and the dialog closes.
    if (step == Step::Stop) {
        if (plan.discardOnStop)
            plan.discardOnStop();
        if (!m_enclosed)
            m_busy.buzySateShow(false, plan.busyOwner);
        return Outcome::Stopped;
    }
    if (step == Step::Fail) {
        if (plan.discardOnFailure)
            plan.discardOnFailure();
        // An enclosed job fails without closing the dialog or showing a message, leaving both to
        // the batch.
        if (m_enclosed)
            return Outcome::Failed;
        m_busy.buzySateShow(false, plan.busyOwner);
        const QString left = plan.leftBehind ? plan.leftBehind() : QString();
        m_prompter.message(left.isEmpty() ? plan.failureText : plan.failureText + QStringLiteral("\r\n\r\n") + left,
                           QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return Outcome::Failed;
    }
    if (!m_enclosed)
        m_busy.buzySateShow(false, plan.busyOwner);
    if (plan.onDone)
        plan.onDone();
    return Outcome::Done;
}
