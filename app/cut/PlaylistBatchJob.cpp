// PlaylistBatchJob: the entries of a batch measured, their marks restored and each saved through
// the cut engine under the batch's busy dialog.
#include "cut/PlaylistBatchJob.h"

#include "core/FileObject.h"
#include "core/MediaCatalogue.h"
#include "core/PlayerPort.h"
#include "cut/BusyDialog.h"
#include "cut/CutEngine.h"
#include "cut/RangeList.h"
#include "cut/SaveExecution.h"
#include "cut/ToolStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

// Every line break in this job's messages is this CR LF pair.
QString crLf()
{
    return QStringLiteral("\r\n");
}

QString verb(SaveJob::Mode mode)
{
    // Any mode other than Trim is worded as a split.
    return mode == SaveJob::Mode::Trim ? QStringLiteral("裁剪") : QStringLiteral("分割");
}

// The player as the cut engine sees it for one entry: its file, never played.
class EntryPort : public PlayerPort
{
public:
    explicit EntryPort(const QString &file) : m_file(file) {}
    QString currentFile() const override { return m_file; }
    // Because the position is always 0 and isPlaying is false, setMarkEnd never replaces an end
    // below 1 with the total length.
    qint32 currentPosition() const override { return 0; }
    bool isPlaying() const override { return false; }
    // Range, pause and stop calls from RangeList and CutEngine have no effect on this port.
    void cancelRange() override {}
    void pause() override {}
    void stop() override {}

private:
    QString m_file;
};

bool taken(const QString &path)
{
    const QFileInfo info(path);
    // exists() is false for a link whose target is missing, so isSymLink is checked too; such a
    // name still counts as taken.
    return info.exists() || info.isSymLink();
}

} // namespace

PlaylistBatchJob::PlaylistBatchJob(Prompter &prompter, ToolStore &tools, TagSets &tags, Measure measure)
    : m_prompter(prompter), m_tools(tools), m_tags(tags), m_measure(std::move(measure))
{
}

QString PlaylistBatchJob::opText(SaveJob::Mode mode)
{
    return QStringLiteral("批次") + verb(mode);
}

QString PlaylistBatchJob::folderPrompt(SaveJob::Mode mode, int count)
{
    const QString naming = mode == SaveJob::Mode::Trim
        ? QStringLiteral("裁剪出的新檔案將以「原檔名_part.副檔名」儲存")
        : QStringLiteral("每個檔案分割出的新檔案將存入各自的「原檔名_split」資料夾");
    return QStringLiteral("播放清單中共有 ") + QString::number(count) + QStringLiteral(" 個附加標記的項目") + crLf()
        + naming + crLf() + QStringLiteral("請選取新檔案的儲存目錄");
}

QString PlaylistBatchJob::freeName(const QString &folder, const QString &stem, const QString &ext)
{
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    const QString dotExt = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;
    QString path = base + stem + dotExt;
    // Example: folder /out, stem a_part, ext mp3 tries /out/a_part.mp3, then /out/a_part(2).mp3,
    // /out/a_part(3).mp3 and so on, returning the first name not taken. The loop has no upper
    // bound.
    for (int n = 2; taken(path); ++n)
        path = base + stem + QLatin1Char('(') + QString::number(n) + QLatin1Char(')') + dotExt;
    return path;
}

bool PlaylistBatchJob::allDone(const QList<Result> &results)
{
    // An empty result list counts as all done.
    for (const Result &r : results) {
        if (r.outcome != SaveJob::Outcome::Done)
            return false;
    }
    return true;
}

QString PlaylistBatchJob::summaryText(SaveJob::Mode mode, const QList<Result> &results)
{
    int done = 0, failed = 0, left = 0;
    QStringList lines;
    for (const Result &r : results) {
        QString line = QFileInfo(r.source).fileName() + QStringLiteral("：");
        // Stopped and Cancelled entries count as not finished and show only their reason. Refused
        // and Failed entries count as failed.
        switch (r.outcome) {
        case SaveJob::Outcome::Done:
            ++done;
            // For a split, the made name is a folder, so a slash is added after it.
            line += QStringLiteral("完成 → ") + QFileInfo(r.made).fileName()
                + (mode == SaveJob::Mode::Split ? QStringLiteral("/") : QString());
            break;
        case SaveJob::Outcome::Stopped:
        case SaveJob::Outcome::Cancelled:
            ++left;
            line += r.reason;
            break;
        case SaveJob::Outcome::Refused:
        case SaveJob::Outcome::Failed:
            ++failed;
            line += QStringLiteral("失敗，") + r.reason;
            break;
        }
        lines << line;
    }
    QString head = QStringLiteral("「") + opText(mode) + QStringLiteral("」的結果：完成 ") + QString::number(done)
        + QStringLiteral(" 個，失敗 ") + QString::number(failed) + QStringLiteral(" 個");
    // The unfinished count appears only when it is above zero.
    if (left > 0)
        head += QStringLiteral("，未完成 ") + QString::number(left) + QStringLiteral(" 個");
    return head + crLf() + crLf() + lines.join(crLf());
}

SaveJob::Outcome PlaylistBatchJob::run(const QList<Entry> &entries, SaveJob::Mode mode)
{
    // With no marked entries, only a notice is shown and nothing is asked.
    if (entries.isEmpty()) {
        m_prompter.message(QStringLiteral("目前的播放清單中，沒有附加標記的項目！"), QStringLiteral("注意事項"),
                           Prompter::Buttons::Ok, Prompter::Icon::Information);
        return SaveJob::Outcome::Refused;
    }
    const QString folder = m_prompter.chooseFolder(folderPrompt(mode, int(entries.size())), QString());
    // An empty folder means the dialog was cancelled.
    if (folder.isEmpty())
        return SaveJob::Outcome::Cancelled;
    // The interactive batch never writes tags.
    const QList<Result> results = runRequest(entries, mode, folder, false);
    const bool done = allDone(results);
    m_prompter.message(summaryText(mode, results), QString(), Prompter::Buttons::Ok,
                       done ? Prompter::Icon::Information : Prompter::Icon::Warning);
    if (done)
        return SaveJob::Outcome::Done;
    // When not everything was done, a single stopped or cancelled entry makes the whole run
    // Stopped; otherwise it is Failed.
    for (const Result &r : results) {
        if (r.outcome == SaveJob::Outcome::Stopped || r.outcome == SaveJob::Outcome::Cancelled)
            return SaveJob::Outcome::Stopped;
    }
    return SaveJob::Outcome::Failed;
}

QList<PlaylistBatchJob::Result> PlaylistBatchJob::runRequest(const QList<Entry> &entries, SaveJob::Mode mode,
                                                             const QString &folder, bool tags)
{
    // The trailing slash lets freeName and runEntry join names onto the folder directly.
    const QString into = QDir(folder).absolutePath() + QLatin1Char('/');
    const int total = int(entries.size());
    QList<Result> results;
    // One busy dialog covers the whole batch; it is hidden after the last entry.
    BusyDialog busy(m_prompter, m_tools);
    busy.buzySateShow(true, m_owner);
    bool stopped = false;
    for (int i = 0; i < total; ++i) {
        // Events are processed before each entry so that a stop press is noticed. After a stop,
        // every remaining entry is recorded as Cancelled with its "not processed" reason, and its
        // job is never started.
        if (!stopped) {
            busy.setText(SaveExecution::busyText(opText(mode), total, i + 1));
            m_prompter.processEvents();
            stopped = busy.stopPressed();
        }
        if (stopped) {
            results << Result{entries[i].path, SaveJob::Outcome::Cancelled, {}, QStringLiteral("未處理")};
            continue;
        }
        results << runEntry(entries[i], mode, into, tags);
        // Either an entry that ended Stopped or a stop pressed during it ends the batch.
        stopped = results.last().outcome == SaveJob::Outcome::Stopped || busy.stopPressed();
    }
    busy.buzySateShow(false, m_owner);
    return results;
}

PlaylistBatchJob::Result PlaylistBatchJob::runEntry(const Entry &entry, SaveJob::Mode mode, const QString &folder,
                                                    bool tags)
{
    Result result;
    result.source = entry.path;
    // Each refusal returns a copy of the result, with the outcome and reason filled in.
    const auto refuse = [&result](const QString &reason) {
        result.outcome = SaveJob::Outcome::Refused;
        result.reason = reason;
        return result;
    };
    const QFileInfo source(entry.path);
    if (!source.isFile())
        return refuse(QStringLiteral("檔案不存在"));
    if (!MediaCatalogue::isCutExt(entry.path))
        return refuse(QStringLiteral("這類檔案無法") + verb(mode));
    // Without a measure function, every entry is refused. !(seconds > 0) also refuses a NaN
    // length.
    const std::optional<Length> length = m_measure ? m_measure(entry.path) : std::nullopt;
    if (!length || length->units <= 0 || !(length->seconds > 0))
        return refuse(QStringLiteral("無法取得檔案的播放長度"));

    // The marks become segments exactly as when the entry is opened in the player.
    EntryPort port(source.absoluteFilePath());
    RangeList ranges(port);
    // The bar width equals the unit count, so each unit is one screen unit. setMark's width check
    // then needs a segment of at least half a unit.
    ranges.setMedia(length->units, length->seconds, length->units);
    ranges.clearMarks();
    // Fails when a mark starts past the file's units, or when no segment survives.
    if (!ranges.applyMarksText(entry.marks, length->units))
        return refuse(QStringLiteral("標記不在檔案的長度之內"));

    // Said for the entry in plain words, not as a failed cut.
    const QString into = QDir::cleanPath(QDir(folder).absolutePath());
    // The folder's write and search access is checked before any name is chosen or folder made.
    if (::access(QFile::encodeName(into).constData(), W_OK | X_OK) != 0)
        return refuse(QStringLiteral("無法寫入資料夾 ") + QDir::toNativeSeparators(into));

    CutEngine::SaveRequest request;
    request.mode = mode;
    request.tags = tags;
    request.withinBatch = true;
    if (mode == SaveJob::Mode::Trim) {
        const QString name = CutEngine::trimmedName(entry.path);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // The trimmed name is split at its last dot into stem and extension, so freeName can put
        // (2), (3) and so on before the extension.
        request.target = freeName(folder, name.left(dot), name.mid(dot + 1));
    } else {
        request.folder = freeName(folder, FileObject().GetBaseName(entry.path) + QStringLiteral("_split"), QString());
        // mkdir fails when the folder cannot be made; the entry is then refused with the folder's
        // name.
        if (!QDir().mkdir(request.folder))
            return refuse(QStringLiteral("無法建立資料夾 ") + QFileInfo(request.folder).fileName());
    }

    {
        // The engine lives only in this block, so it is destroyed before the event pump is reset
        // below.
        CutEngine engine(ranges, port, m_prompter, m_tools, m_tags);
        engine.runner().setPassOutput(m_passOutput);
        result.outcome = engine.saveRequest(request);
    }
    // The engine pointed the tool store's event pump at itself; the store outlives it, so the
    // pump goes straight to the prompter the engine pumped.
    Prompter &prompter = m_prompter;
    m_tools.setEventPump([&prompter] { prompter.processEvents(); });
    switch (result.outcome) {
    case SaveJob::Outcome::Done:
        result.made = mode == SaveJob::Mode::Trim ? request.target : request.folder;
        return result;
    case SaveJob::Outcome::Stopped:
        result.reason = QStringLiteral("已中止");
        break;
    case SaveJob::Outcome::Failed:
        result.reason = verb(mode) + QStringLiteral("時出現錯誤");
        break;
    // A refusal or cancel from the engine is reported as Refused.
    case SaveJob::Outcome::Refused:
    case SaveJob::Outcome::Cancelled:
        result.outcome = SaveJob::Outcome::Refused;
        result.reason = QStringLiteral("無法讀取標記");
        break;
    }
    // A split's folder was made for this entry; an ending without results leaves it empty.
    if (!request.folder.isEmpty())
        QDir().rmdir(request.folder);
    return result;
}
