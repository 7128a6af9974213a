// SaveAs: what the jobs that write a new file instead of changing their sources share — the
// refusal of a name that is one of the sources, the save dialog's answer, the temporary a copy
// is made under and the rename that gives it the chosen name, and the ending of the run.
#pragma once

#include "core/Prompter.h"
#include "cut/JobRunner.h"
#include "cut/SaveJob.h"

#include <QString>
#include <QStringList>

class CutEngine;

namespace saveas {

// True, after saying "<target>\r\n\r\n另存新檔的檔名，不允許覆蓋原本的檔案！", when the target is
// one of the sources.
bool refuseSourceName(Prompter &prompter, const QString &target, const QStringList &sources);

// "<EXT> 檔案格式(*.<ext>)|*.<ext>".
QString extensionFilter(const QString &ext);

// The save dialog's answer as an absolute path (outcome Done); Cancelled when the dialog was
// cancelled, Refused when the answer names a source.
struct Chosen
{
    SaveJob::Outcome outcome = SaveJob::Outcome::Cancelled;
    QString target;
};
Chosen askTarget(Prompter &prompter, const Prompter::FileRequest &request, const QStringList &sources);

// The made file takes the target's name in one rename that replaces an existing target (the
// player first lets go of it). False when the rename fails.
bool giveTargetName(CutEngine &engine, const QString &made, const QString &target);

SaveJob::Outcome outcomeOf(JobRunner::Outcome outcome);

} // namespace saveas
