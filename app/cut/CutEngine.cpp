// CutEngine: preparation of a trim or split (confirmation, target, tags question) and the
// operations that surround a save.
#include "cut/CutEngine.h"

#include "core/FileObject.h"
#include "core/MediaCatalogue.h"
#include "core/PathHelpers.h"
#include "core/PlayerPort.h"
#include "core/Prompter.h"
#include "cut/MediaJoinJob.h"
#include "cut/RangeList.h"
#include "cut/SaveExecution.h"
#include "cut/ToolStore.h"
#include "process/Mp3FileTags.h"
#include "process/TagSets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A function, not a static: texts are built during other files' static initialisation too.
QString crLf()
{
    return QStringLiteral("\r\n");
}

QString separatorLine()
{
    return QString(23, QChar(0xFF0D));   // "－"
}


} // namespace

CutEngine::CutEngine(RangeList &ranges, PlayerPort &player, Prompter &prompter, ToolStore &tools,
                     TagSets &tags)
    : m_ranges(ranges), m_player(player), m_prompter(prompter), m_tools(tools), m_tags(tags)
{
    // The runner and the tool store both get the prompter's event processing, which they can call
    // while a tool works.
    m_runner.setEventPump([this] { m_prompter.processEvents(); });
    m_tools.setEventPump([this] { m_prompter.processEvents(); });
}

void CutEngine::pump()
{
    m_prompter.processEvents();
}

QString CutEngine::downloadNotice()
{
    return QStringLiteral("同一作者的其他軟體，可以從功能表「說明」的「下載其他軟體」取得");
}

QString CutEngine::confirmationText(const SaveJob &job) const
{
    // The text is built in order: the operation and the formats, the mode's sentence, the question
    // with the source file, the streaming warning, then a separator and the download notice.
    const bool trim = job.mode == SaveJob::Mode::Trim;
    QString text = QStringLiteral("本軟體可以不經轉檔而直接") + job.op + QStringLiteral("以下的多媒體檔案：")
        + crLf() + MediaCatalogue::formatsText();
    text += trim ? QStringLiteral("裁剪功能，可以將所有的標記區段接合為單一的新檔案")
                 : QStringLiteral("分割功能，可以將所有的標記區段分別存檔為新的檔案");
    text += crLf();
    text += trim ? QStringLiteral("下一個步驟，將會開啟另存新檔的檔案對話盒")
                 : QStringLiteral("下一個步驟，將會開啟瀏覽資料夾的目錄對話盒");
    text += crLf() + crLf() + QStringLiteral("確定要進行「另存") + job.op + QStringLiteral("」？") + crLf()
        + crLf() + job.plan.file;
    // Only the RealMedia and Windows Media families get the warning about inexact cut points.
    if (job.plan.family == ToolFamily::RealMedia || job.plan.family == ToolFamily::WindowsMedia) {
        text += crLf() + crLf() + separatorLine() + crLf() + QStringLiteral("對串流多媒體：RMVB、RM、WMV、ASF 等的")
            + job.op + crLf() + QStringLiteral("必然有切割點無法絕對準確，會有些許差異的問題") + crLf()
            + QStringLiteral("除此之外，尤其是 RMVB、RM，") + job.op + QStringLiteral("後的新檔案") + crLf()
            + QStringLiteral("起始部分或多或少有畫面靜止的現象，持續零到幾秒") + crLf()
            + QStringLiteral("對串流多媒體，這問題是任何剪輯軟體所無法避免的");
    }
    text += crLf() + crLf() + separatorLine() + crLf() + downloadNotice();
    return text;
}

bool CutEngine::refuseSourceAsTarget(const SaveJob &job)
{
    bool hit = false;
    // A trim checks its one target. A split checks each result name the job will write; for n = 3
    // and ext "mp3" these are split_001.mp3, split_002.mp3 and split_003.mp3 in targetFolder. The
    // loop stops at the first match, so the message appears once, and true means refuse.
    if (job.mode == SaveJob::Mode::Trim) {
        hit = PathHelpers::sameFile(job.target, job.plan.file);
    } else {
        // A split replaces split_001 … split_n in the folder: none of them may be the source.
        for (int i = 0; i < job.n && !hit; ++i)
            hit = PathHelpers::sameFile(job.targetFolder + CutPlanner::resultName(i, job.plan.ext), job.plan.file);
    }
    if (hit)
        m_prompter.message(QStringLiteral("另存新檔的檔名，不允許覆蓋原本的檔案！") + crLf() + crLf()
                               + job.plan.file,
                           QString(), Prompter::Buttons::Ok, Prompter::Icon::None);
    return hit;
}

std::optional<SaveJob> CutEngine::prepareJob(SaveJob::Mode mode)
{
    const FileObject files;
    // 1. An open segment is closed at the player's position first.
    const auto &marks = m_ranges.segments();
    // An open segment, one whose last state is "start", is closed before the segment count is
    // read, so lastIndex includes it.
    if (marks.last().markState == QLatin1String("start"))
        m_ranges.mbRngEnd_Click();
    SaveJob job;
    job.mode = mode;
    job.op = job.mode == SaveJob::Mode::Trim ? QStringLiteral("裁剪") : QStringLiteral("分割");
    job.plan.file = m_player.currentFile();
    // The extension is kept in lower case, so "MP3" becomes "mp3" in result names and dialog
    // filters.
    job.plan.ext = files.GetExtensionName(job.plan.file).toLower();
    // The player is paused before the checks, so a refused job still leaves playback paused.
    m_player.pause();

    // 2. Preconditions.
    if (!(m_ranges.secPerFrame() > 0) || !m_ranges.hasSegments() || job.plan.file.isEmpty()
        || !QFileInfo(job.plan.file).isFile()) {
        m_prompter.message(QStringLiteral("你要處理的檔案並不存在於本地硬碟") + crLf()
                               + QStringLiteral("或者，這是來源於網際網路的檔案！") + crLf()
                               + QStringLiteral("或是其他的原因導致無法讀取標記！"),
                           QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return std::nullopt;
    }
    // n counts segments from a zero-based last index, so a last index of 2 gives three segments.
    job.n = m_ranges.lastIndex() + 1;
    // settleFile sets file and ext again and adds the family, the tool set, the total time and the
    // installed tools.
    settleFile(job, job.plan.file, m_ranges.totalSeconds());
    // A MIDI file is refused with its own message only after settleFile has set its family.
    if (job.plan.family == ToolFamily::Midi && MediaJoinJob::isMidiFormat2(job.plan.file)) {
        m_prompter.message(MediaJoinJob::midiFormat2Text(job.plan.file), QStringLiteral("錯誤訊息"),
                           Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return std::nullopt;
    }
    return job;
}

void CutEngine::settleFile(SaveJob &job, const QString &file, float totalSeconds)
{
    const FileObject files;
    // File and extension are set here because a caller may settle a file other than the player's.
    job.plan.file = file;
    job.plan.ext = files.GetExtensionName(file).toLower();
    job.plan.family = MediaCatalogue::toolFamily(file);
    job.toolSet = MediaCatalogue::toolSet(job.plan.family);
    job.plan.totalSeconds = totalSeconds;
    job.plan.shortPath = files.ShortPath(file);
    // The commands name the installed tools of the job's set.
    job.toolsInstalled = m_tools.dealMyResource(job.toolSet, false);
    job.plan.tools = {m_tools.firstTool(), m_tools.secondTool(), m_tools.rmTool(),
                      m_tools.oggCutter(), m_tools.oggJoiner()};
}

SaveJob::Outcome CutEngine::runStretches(SaveJob &job, const QString &folder)
{
    // n comes from the given stretches, not from the range list. The job then runs without any
    // question.
    job.n = int(job.segments.size());
    settleTarget(job, folder);
    return execute(job);
}

bool CutEngine::hasTags(const SaveJob &job)
{
    // The decision rests on the source file's extension, not on the family.
    return MediaCatalogue::isMp3Ext(job.plan.file) || MediaCatalogue::isRmExt(job.plan.file)
        || MediaCatalogue::isWmvExt(job.plan.file);
}

void CutEngine::settleTarget(SaveJob &job, const QString &folder)
{
    job.targetFolder = folder;
    // The trailing slash lets names be appended directly, so "C:/out" plus split_001.mp3 gives
    // "C:/out/split_001.mp3".
    if (!job.targetFolder.endsWith(QLatin1Char('/')))
        job.targetFolder += QLatin1Char('/');
    // A split's target is its first result name. A trim's target must already be set by the
    // caller.
    if (job.mode == SaveJob::Mode::Split)
        job.target = job.targetFolder + CutPlanner::resultName(0, job.plan.ext);
}

SaveJob::Outcome CutEngine::execute(SaveJob &job)
{
    // 7. The target folder becomes the current folder; the tools run there.
    QDir::setCurrent(job.targetFolder);
    m_runner.setWorkingFolder(job.targetFolder);
    // noTags is true only for an explicit No. A job whose tags question was never asked keeps its
    // default answer.
    const bool noTags = job.tagAnswer == SaveJob::TagAnswer::No;
    if (job.plan.family == ToolFamily::RealMedia) {
        job.plan.rmTags = m_tags.rmTagsArguments(noTags);
        job.plan.rmTagsText = m_tags.getRmTagsPara(noTags);
    }
    // The job is copied into m_job and the run works on that copy. lastJob then reports the run,
    // and the caller's job does not see changes made during it.
    m_job = job;
    // 9. The plan runs under the busy dialog.
    return SaveExecution(*this, m_job).run();
}

SaveJob::Outcome CutEngine::saveRanges(int mode)
{
    // Mode 1 is a split; any other value is a trim.
    std::optional<SaveJob> prepared = prepareJob(mode == 1 ? SaveJob::Mode::Split : SaveJob::Mode::Trim);
    // prepareJob has already shown its message when it returns nothing.
    if (!prepared)
        return SaveJob::Outcome::Refused;
    SaveJob &job = *prepared;

    // 4. Confirmation.
    if (m_prompter.message(confirmationText(job), QString(), Prompter::Buttons::OkCancel,
                           Prompter::Icon::Question)
        != Prompter::Answer::Ok)
        return SaveJob::Outcome::Cancelled;

    // The order matters. The target is chosen first, then checked against the source, and only
    // after that is the tags question asked, so a refused target never reaches it.
    if (!chooseTarget(job))
        return SaveJob::Outcome::Cancelled;
    if (refuseSourceAsTarget(job))
        return SaveJob::Outcome::Refused;
    if (!askTags(job))
        return SaveJob::Outcome::Cancelled;
    return execute(job);
}

bool CutEngine::chooseTarget(SaveJob &job)
{
    const QString ext = job.plan.ext;
    if (job.mode == SaveJob::Mode::Trim) {
        // The target file.
        Prompter::FileRequest request;
        // For ext "mp3" the filter is "MP3 檔案格式(*.mp3)|*.mp3", and it is the only entry.
        request.filter = ext.toUpper() + QStringLiteral(" 檔案格式(*.") + ext + QStringLiteral(")|*.") + ext;
        request.filterIndex = 1;
        request.initialPath = trimmedName(job.plan.file);
        QString answer = m_prompter.saveFile(request);
        if (answer.isEmpty())
            return false;
        // A name typed without an extension gets the source's, so "clip" becomes "clip.mp3".
        // Nothing is added when the source has no extension.
        if (!ext.isEmpty() && QFileInfo(answer).suffix().isEmpty())
            answer += QLatin1Char('.') + ext;   // the dialog's default extension
        // The target is made absolute first, and its folder becomes the job's target folder.
        job.target = QFileInfo(answer).absoluteFilePath();
        settleTarget(job, QFileInfo(job.target).absolutePath());
    } else {
        // The target folder.
        const QString folder = m_prompter.chooseFolder(
            QStringLiteral("分割出的檔案將以「split_編號.") + ext + QStringLiteral("」儲存") + crLf()
                + QStringLiteral("請選取分割出的新檔案的儲存目錄") + crLf()
                + QStringLiteral("這裡，強烈建議你新建一個資料夾！"),
            QString());
        if (folder.isEmpty())
            return false;
        settleTarget(job, QDir(folder).absolutePath());
    }
    return true;
}

QString CutEngine::trimmedName(const QString &file)
{
    const FileObject files;
    // A file with base name Song and extension MP3 is proposed as Song_part.mp3.
    return files.GetBaseName(file) + QStringLiteral("_part.") + files.GetExtensionName(file).toLower();
}

bool CutEngine::askTags(SaveJob &job)
{
    // Families without tags pass without a question, and their tagAnswer is left unchanged.
    if (!hasTags(job))
        return true;
    const Prompter::Answer a = m_prompter.message(
        QStringLiteral("本軟體可以直接設定多媒體檔案的標籤") + crLf() + crLf()
            + QStringLiteral("按「是」則依「標籤內容修改」來重設標籤") + crLf()
            + QStringLiteral("按「否」則") + job.op + QStringLiteral("出的新檔案將不具有任何標籤") + crLf()
            + crLf() + QStringLiteral("「標籤內容修改」位於功能表「進階處理」") + crLf()
            + QStringLiteral("如果你不清楚標籤的相關內容，請先前往設定") + crLf()
            + QStringLiteral("或者是按「否」，在") + job.op + QStringLiteral("過程不添加任何標籤"),
        QString(), Prompter::Buttons::YesNoCancel, Prompter::Icon::Question);
    // Cancel aborts the save. Yes and No become the job's answer.
    if (a == Prompter::Answer::Cancel)
        return false;
    job.tagAnswer = a == Prompter::Answer::Yes ? SaveJob::TagAnswer::Yes : SaveJob::TagAnswer::No;
    return true;
}

SaveJob::Outcome CutEngine::saveRequest(const SaveRequest &request)
{
    std::optional<SaveJob> prepared = prepareJob(request.mode);
    if (!prepared)
        return SaveJob::Outcome::Refused;
    SaveJob &job = *prepared;
    // No confirmation or dialog is shown. The target is made absolute the same way chooseTarget
    // does it, and the same source check follows.
    if (job.mode == SaveJob::Mode::Trim) {
        job.target = QFileInfo(request.target).absoluteFilePath();
        settleTarget(job, QFileInfo(job.target).absolutePath());
    } else {
        settleTarget(job, QDir(request.folder).absolutePath());
    }
    if (refuseSourceAsTarget(job))
        return SaveJob::Outcome::Refused;
    // The request's tags flag matters only for families that carry tags; other jobs keep the
    // default answer.
    if (hasTags(job))
        job.tagAnswer = request.tags ? SaveJob::TagAnswer::Yes : SaveJob::TagAnswer::No;
    job.withinBatch = request.withinBatch;
    return execute(job);
}

void CutEngine::closeRunFn(const QString &path)
{
    // Only an exact match of the two absolute path strings counts. An empty path, or an empty
    // current file, changes nothing.
    if (path.isEmpty())
        return;
    const QString full = QFileInfo(path).absoluteFilePath();
    const QString current = m_player.currentFile();
    if (current.isEmpty() || QFileInfo(current).absoluteFilePath() != full)
        return;
    // Playback stops before the marks are cleared. The device-close callback is optional and
    // receives the label text.
    m_player.stop();
    m_ranges.clearMarks();
    if (m_deviceClose)
        m_deviceClose(QStringLiteral("關閉播放，因為此檔案經過重新讀取"));
}

bool CutEngine::resetFnTags(const QString &tagFn, const QString &source, bool useTagSet)
{
    // A missing file or a non-MP3 name counts as success, because there is nothing to tag.
    if (!QFileInfo(tagFn).isFile() || !MediaCatalogue::isMp3Ext(tagFn))
        return true;
    // A result keeps the tags of what it was cut from; values set on the tag page replace theirs.
    // Nothing set and no source: the file keeps what the tool gave it.
    const Mp3TagSet none;
    // With no source, the file supplies its own tags. Without useTagSet an empty set is passed, so
    // no value replaces them. closeRunFn goes along so the player can let go of a file before it
    // is rewritten.
    return mp3tags::carry(source.isEmpty() ? tagFn : source, tagFn, useTagSet ? m_tags.mp3 : none, m_tags.codePage,
                          [this](const QString &p) { closeRunFn(p); });
}

void CutEngine::announceSaved(const QStringList &paths)
{
    if (m_savedNotice && !paths.isEmpty())
        m_savedNotice(paths);
}

bool CutEngine::doneAfterSave(const QString &path, bool force)
{
    // Nothing is shown when the file is missing, when the option is off and not forced, or when no
    // browser callback is set.
    if (!QFileInfo(path).isFile() || !(force || m_doneToFn) || !m_browserShow)
        return false;
    pump();
    QDir::setCurrent(QFileInfo(path).absolutePath());
    m_browserShow(path);
    return true;
}

void CutEngine::saveFile(const QString &path, bool fromList)
{
    if (path.isEmpty())
        return;
    (void)fromList;   // the dialog's owner window; the prompter places it
    const FileObject files;
    const QString ext = files.GetExtensionName(path).toLower();
    Prompter::FileRequest request;
    // A "plt" file gets the preset list filter name; any other extension gets "<EXT> 檔案格式".
    request.filter = (ext == QLatin1String("plt") ? QStringLiteral("預設清單檔")
                                                  : ext.toUpper() + QStringLiteral(" 檔案格式"))
        + QStringLiteral("(*.") + ext + QStringLiteral(")|*.") + ext;
    request.filterIndex = 1;
    QString answer = m_prompter.saveFile(request);
    if (answer.isEmpty())
        return;
    if (!ext.isEmpty() && QFileInfo(answer).suffix().isEmpty())
        answer += QLatin1Char('.') + ext;
    // Saving onto the source itself counts as a failure and leads to the error message.
    bool ok = QFileInfo(path).isFile() && !PathHelpers::sameFile(answer, path);
    if (ok) {
        // The player is moved off the target before the target is replaced.
        closeRunFn(answer);
        // Copied beside the target first, so a failed copy leaves an existing file as it was.
        const QString partial = answer + QStringLiteral(".~tmpCopy");
        // A leftover partial copy is removed because QFile::copy does not overwrite an existing
        // file.
        QFile::remove(partial);
        ok = QFile::copy(path, partial);
        if (ok) {
            // The old target is removed first because QFile::rename fails when the new name
            // already exists.
            QFile::remove(answer);
            ok = QFile::rename(partial, answer);
        }
        if (!ok)
            QFile::remove(partial);
    }
    if (!ok) {
        m_prompter.message(QStringLiteral("出現錯誤，無法成功儲存檔案！"), QStringLiteral("錯誤訊息"),
                           Prompter::Buttons::Ok, Prompter::Icon::Critical);
        return;
    }
    // The browser is shown only when the DoneToFn option is on, since force is false here.
    doneAfterSave(answer, false);
}
