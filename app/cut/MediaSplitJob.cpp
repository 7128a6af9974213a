// MediaSplitJob: the media split run's questions around the common job plan.
#include "cut/MediaSplitJob.h"

#include "core/MediaCatalogue.h"
#include "core/PathHelpers.h"
#include "core/PlayerPort.h"
#include "core/Prompter.h"
#include "cut/CutEngine.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Every line break in this job's messages is this CR LF pair.
QString crLf()
{
    return QStringLiteral("\r\n");
}

} // namespace

MediaSplitJob::MediaSplitJob(CutEngine &engine, PlayerPort &player) : m_engine(engine), m_player(player) {}

QString MediaSplitJob::missingText()
{
    // Shown by run when the trimmed path is not a regular file or MediaCatalogue does not accept
    // its extension for cutting.
    return QStringLiteral("你所指定處理的檔案並不存在，或是") + crLf() + QStringLiteral("你選擇了不支援切割的多媒體格式！");
}

QString MediaSplitJob::confirmationText(const QString &file, bool stretch)
{
    // The stretch flag only chooses which dialog the text announces next: a save-file dialog for
    // one stretch, a folder dialog for equal parts. The file path always ends the main text.
    QString text = QStringLiteral("本軟體可以不經轉檔而直接切割以下多媒體檔案：") + crLf() + MediaCatalogue::formatsText()
        + QStringLiteral("不但能夠將指定的多媒體檔案，切割為等份的分檔") + crLf()
        + QStringLiteral("也可以對於指定的多媒體檔案，切割出某個特定區段") + crLf() + crLf()
        + QStringLiteral("「多媒體切割」的切割片段仍然保有可播放的性質") + crLf()
        + QStringLiteral("但如果切割的單位或區段過小，可能導致切割失敗") + crLf()
        + QStringLiteral("如果你切割的是串流媒體，可能有切割不準確的情形") + crLf()
        + (stretch ? QStringLiteral("下一個步驟，將會開啟另存新檔的檔案對話盒")
                   : QStringLiteral("下一個步驟，將會開啟瀏覽資料夾的目錄對話盒"))
        + crLf() + crLf() + QStringLiteral("確定要執行「多媒體切割」？") + crLf() + crLf() + file;
    // Files that MediaCatalogue sees as the RM or WMV kind get an extra warning block after a rule
    // of 23 repeated characters. Other formats end with the path.
    if (MediaCatalogue::isRmExt(file) || MediaCatalogue::isWmvExt(file)) {
        text += crLf() + crLf() + QString(23, QChar(0xFF0D)) + crLf()
            + QStringLiteral("對串流多媒體：RMVB、RM、WMV、ASF 等的切割") + crLf()
            + QStringLiteral("必然有切割點無法絕對準確，會有些許差異的問題") + crLf()
            + QStringLiteral("除此之外，尤其是 RMVB、RM，切割後的新檔案") + crLf()
            + QStringLiteral("起始部分或多或少有畫面靜止的現象，持續零到幾秒") + crLf()
            + QStringLiteral("對串流多媒體，這問題是任何剪輯軟體所無法避免的");
    }
    return text;
}

SaveJob MediaSplitJob::jobOf(const QString &file, double totalSeconds, const MediaSplitModel::Plan &plan)
{
    SaveJob job;
    // A stretch plan becomes a Trim job. Any other plan becomes a Split job flagged as equal
    // parts.
    job.mode = plan.stretch ? SaveJob::Mode::Trim : SaveJob::Mode::Split;
    job.op = QStringLiteral("切割");
    job.failureVerb = QStringLiteral("切割");
    job.equalParts = !plan.stretch;
    // Each part's start and end are narrowed to a float pair. n is set from the resulting count,
    // so refuseSource checks as many result names as the plan has parts.
    for (const MediaSplitModel::Part &part : plan.parts)
        job.segments << std::pair{float(part.start), float(part.end)};
    job.n = int(job.segments.size());
    // The source is passed as an absolute path. refuseSource later compares against job.plan.file,
    // which settleFile fills.
    m_engine.settleFile(job, QFileInfo(file).absoluteFilePath(), float(totalSeconds));
    return job;
}

bool MediaSplitJob::refuseSource(const SaveJob &job)
{
    bool hit = false;
    // A Trim compares its single chosen target with the source. A Split checks each name
    // CutPlanner::resultName(i, ext) inside targetFolder, for i from 0 to n-1, and stops at the
    // first match. True means the message was shown and the job must not run.
    if (job.mode == SaveJob::Mode::Trim) {
        hit = PathHelpers::sameFile(job.target, job.plan.file);
    } else {
        for (int i = 0; i < job.n && !hit; ++i)
            hit = PathHelpers::sameFile(job.targetFolder + CutPlanner::resultName(i, job.plan.ext), job.plan.file);
    }
    if (hit)
        m_engine.prompter().message(job.plan.file + crLf() + crLf() + QStringLiteral("另存新檔的檔名，不允許覆蓋原本的檔案！"),
                                    QString(), Prompter::Buttons::Ok, Prompter::Icon::None);
    return hit;
}

SaveJob::Outcome MediaSplitJob::run(const MediaSplitModel &model)
{
    // The player is paused before the first dialog can open.
    m_player.pause();
    Prompter &prompter = m_engine.prompter();
    const QString file = model.path().trimmed();
    if (!QFileInfo(file).isFile() || !MediaCatalogue::isCutExt(file)) {
        prompter.message(missingText(), QStringLiteral("注意事項"), Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return SaveJob::Outcome::Refused;
    }
    const MediaSplitModel::Plan plan = model.plan();
    if (!plan.valid)
        return SaveJob::Outcome::Refused;
    if (prompter.message(confirmationText(file, plan.stretch), QString(), Prompter::Buttons::OkCancel,
                         Prompter::Icon::Question)
        != Prompter::Answer::Ok)
        return SaveJob::Outcome::Cancelled;
    // A length that was never measured is passed as 0 seconds.
    SaveJob job = jobOf(file, model.measured().value_or(0), plan);
    job.fromPlaylistWindow = true;
    // The target is only known after this dialog, so the overwrite check must come after it.
    if (!m_engine.chooseTarget(job))
        return SaveJob::Outcome::Cancelled;
    if (refuseSource(job))
        return SaveJob::Outcome::Refused;
    if (!m_engine.askTags(job))
        return SaveJob::Outcome::Cancelled;
    return m_engine.runStretches(job, job.targetFolder);
}

SaveJob::Outcome MediaSplitJob::runRequest(const QString &file, double totalSeconds, const MediaSplitModel::Plan &plan,
                                           const QString &folder, const QString &target, bool tags)
{
    if (!plan.valid)
        return SaveJob::Outcome::Refused;
    SaveJob job = jobOf(file, totalSeconds, plan);
    // Parts go into the given folder. For a stretch, the folder is replaced by the folder of the
    // absolute target file.
    QString where = QDir(folder).absolutePath();
    if (plan.stretch) {
        job.target = QFileInfo(target).absoluteFilePath();
        where = QFileInfo(job.target).absolutePath();
    }
    // The trailing slash is needed because refuseSource appends result names straight onto
    // targetFolder.
    if (!where.endsWith(QLatin1Char('/')))
        where += QLatin1Char('/');
    job.targetFolder = where;
    if (refuseSource(job))
        return SaveJob::Outcome::Refused;
    // tagAnswer is only filled when the job has tags to write; otherwise it keeps its default.
    if (CutEngine::hasTags(job))
        job.tagAnswer = tags ? SaveJob::TagAnswer::Yes : SaveJob::TagAnswer::No;
    return m_engine.runStretches(job, where);
}
