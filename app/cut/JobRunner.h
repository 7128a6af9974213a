// JobRunner: runs one job's plan under the busy dialog: its steps in order with their progress
// texts, the stop button, the clean-up of temporary files and of what a failed or stopped job
// made, and the one closing message. Every tool-running feature hands it a plan.
#pragma once

#include "core/Prompter.h"
#include "cut/BusyDialog.h"
#include "cut/ToolCommand.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class Prompter;
class ToolRunner;
class ToolStore;

class JobRunner
{
public:
    enum class Step { Next, Fail, Stop };
    enum class Outcome { Done, Failed, Stopped };

    struct JobStep
    {
        QString busyText;              // shown before the step runs; empty keeps the text shown
        std::function<Step()> run;
    };

    struct Plan
    {
        std::vector<JobStep> steps;
        // After the steps, with the job's own folder gone: false fails the job.
        std::function<bool()> resultCheck;
        // What a failed, or a stopped, job made and must not leave behind.
        std::function<void()> discardOnFailure;
        std::function<void()> discardOnStop;
        QString failureText;           // the closing message of a failed job ("錯誤訊息")
        // After a failure, when the job keeps what it finished: the lines that name it, added
        // to the closing message (empty when nothing is left).
        std::function<QString()> leftBehind;
        std::function<void()> onDone;  // after the busy dialog closed on a finished job
        // The window the job was started from: the busy dialog lies over it.
        Prompter::BusyOwner busyOwner = Prompter::BusyOwner::MainWindow;
        // One job of a batch whose busy dialog is already up: the dialog is neither shown nor
        // closed here, its text stays the batch's, its stop button still stops this job, and a
        // failure is left to the batch to report (no closing message).
        bool enclosed = false;
    };

    JobRunner(Prompter &prompter, ToolStore &tools, ToolRunner &runner);
    ~JobRunner();
    JobRunner(const JobRunner &) = delete;
    JobRunner &operator=(const JobRunner &) = delete;

    // The job's own folder, for every file it makes on its way (parts, lists, links, copies): a
    // new folder inside `parent` (so results are renamed, not copied, into place) that nothing
    // else uses, open to this user only. The tools run in it, so the bare names of their
    // commands land there; every ending removes it with everything in it. A job therefore
    // never removes files by a pattern, and never one it did not make, whatever the user's
    // files are called. False when `parent` cannot take it; run() then fails the job at once
    // with a message that names the folder.
    bool makeWorkFolder(const QString &parent);
    // `name` in the job's own folder (the folder itself, with its trailing "/", for "").
    QString work(const QString &name = QString()) const { return m_work + name; }
    // The message of a job whose target folder cannot be written.
    static QString folderText(const QString &folder);

    Outcome run(const Plan &plan);

    // For steps: runs a tool in the job's folder with the stop button watched. NotStarted fails,
    // and so does an exit status above `highestGoodExit` (a tool that reports a failed write
    // may leave a file that looks good on disk); after the tool the stop button is looked at
    // once more.
    Step runTool(const ToolCommand &command, int highestGoodExit = 0);
    // Lets window events run; Stop when the stop button was pressed.
    Step checkStop();
    bool stopPressed() const { return m_enclosed ? m_prompter.busyStopPressed() : m_busy.stopPressed(); }
    void setBusyText(const QString &text)
    {
        if (!m_enclosed)
            m_busy.setText(text);
    }

private:
    void removeWorkFolder();

    Prompter &m_prompter;
    ToolRunner &m_runner;
    BusyDialog m_busy;
    bool m_enclosed = false;   // the plan running is Plan::enclosed
    QString m_work;            // the job's own folder (trailing "/"), empty when none
    QString m_workParent;      // where makeWorkFolder was asked to make it
};
