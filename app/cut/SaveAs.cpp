// SaveAs: the new name of a job's result and the ending of its run.
#include "cut/SaveAs.h"

#include "core/PathHelpers.h"
#include "cut/CutEngine.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace saveas {

// Stops at the first source that names the same file, so the message appears once even when
// several sources match.
bool refuseSourceName(Prompter &prompter, const QString &target, const QStringList &sources)
{
    for (const QString &source : sources) {
        if (PathHelpers::sameFile(source, target)) {
            prompter.message(target + QStringLiteral("\r\n\r\n另存新檔的檔名，不允許覆蓋原本的檔案！"), QString(),
                             Prompter::Buttons::Ok, Prompter::Icon::None);
            return true;
        }
    }
    return false;
}

QString extensionFilter(const QString &ext)
{
    // For "mp3" this gives "MP3 檔案格式(*.mp3)|*.mp3": the upper-cased extension labels the filter,
    // and the part after "|" is the pattern.
    return ext.toUpper() + QStringLiteral(" 檔案格式(*.") + ext + QStringLiteral(")|*.") + ext;
}

Chosen askTarget(Prompter &prompter, const Prompter::FileRequest &request, const QStringList &sources)
{
    const QString answer = prompter.saveFile(request);
    // An empty answer is taken as the dialog being cancelled.
    if (answer.isEmpty())
        return {SaveJob::Outcome::Cancelled, {}};
    // Made absolute against the current folder before the source comparison and the later rename
    // use it.
    const QString target = QFileInfo(answer).absoluteFilePath();
    // A refused answer still carries its target in the result.
    if (refuseSourceName(prompter, target, sources))
        return {SaveJob::Outcome::Refused, target};
    return {SaveJob::Outcome::Done, target};
}

bool giveTargetName(CutEngine &engine, const QString &made, const QString &target)
{
    // One rename replaces an existing target: it stays whole until the made file is complete.
    engine.closeRunFn(target);
    // POSIX rename returns 0 on success; across file systems it fails, and false is returned.
    return ::rename(QFile::encodeName(made).constData(), QFile::encodeName(target).constData()) == 0;
}

SaveJob::Outcome outcomeOf(JobRunner::Outcome outcome)
{
    switch (outcome) {
    case JobRunner::Outcome::Done: return SaveJob::Outcome::Done;
    case JobRunner::Outcome::Failed: return SaveJob::Outcome::Failed;
    case JobRunner::Outcome::Stopped: break;
    }
    // Stopped, and any value no case matches, ends here.
    return SaveJob::Outcome::Stopped;
}

} // namespace saveas
