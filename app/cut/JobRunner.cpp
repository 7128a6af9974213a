// JobRunner: the one loop every job runs through.
#include "cut/JobRunner.h"

#include "core/FileObject.h"
#include "core/Prompter.h"
#include "cut/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

JobRunner::JobRunner(Prompter &prompter, ToolStore &tools, ToolRunner &runner)
    : m_prompter(prompter), m_runner(runner), m_busy(prompter, tools)
{
}

JobRunner::Step JobRunner::checkStop()
{
    m_prompter.processEvents();
    return stopPressed() ? Step::Stop : Step::Next;
}

JobRunner::Step JobRunner::runTool(const ToolCommand &command, int highestGoodExit)
{
    m_runner.setStopCheck([this] { return stopPressed(); });
    const ToolRunner::Result r = m_runner.shellWait(command, false);
    m_runner.setStopCheck({});
    if (r == ToolRunner::Result::Stopped)
        return Step::Stop;
    if (r == ToolRunner::Result::NotStarted)
        return Step::Fail;
    if (m_runner.lastExitCode() < 0 || m_runner.lastExitCode() > highestGoodExit)
        return Step::Fail;
    return checkStop();
}

void JobRunner::removeTemporaries(const Plan &plan) const
{
    if (plan.keep.isEmpty()) {
        const FileObject files;
        for (const QString &pattern : plan.temporaries)
            files.DeleteFile(plan.folder + pattern);
        return;
    }
    // An input that happens to carry a temporary's name is the user's file, not ours.
    QStringList kept;
    for (const QString &path : plan.keep)
        kept << QFileInfo(path).absoluteFilePath();
    const QDir folder(plan.folder);
    for (const QString &name : folder.entryList(plan.temporaries, QDir::Files | QDir::Hidden)) {
        const QString path = folder.absoluteFilePath(name);
        if (!kept.contains(path))
            QFile::remove(path);
    }
}

JobRunner::Outcome JobRunner::run(const Plan &plan)
{
    m_enclosed = plan.enclosed;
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
    if (step == Step::Next && stopPressed())
        step = Step::Stop;
    removeTemporaries(plan);
    if (step == Step::Next && plan.resultCheck && !plan.resultCheck())
        step = Step::Fail;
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
        if (m_enclosed)
            return Outcome::Failed;
        m_busy.buzySateShow(false, plan.busyOwner);
        m_prompter.message(plan.failureText, QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok,
                           Prompter::Icon::Critical);
        return Outcome::Failed;
    }
    if (!m_enclosed)
        m_busy.buzySateShow(false, plan.busyOwner);
    if (plan.onDone)
        plan.onDone();
    return Outcome::Done;
}
