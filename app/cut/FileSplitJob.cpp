// FileSplitJob and FileJoinJob: the questions and the one-step plans of the byte-level jobs.
#include "cut/FileSplitJob.h"

#include "core/FileObject.h"
#include "core/MediaCatalogue.h"
#include "core/PlayerPort.h"
#include "core/Prompter.h"
#include "cut/CutEngine.h"
#include "cut/JobRunner.h"
#include "cut/SaveAs.h"
#include "cut/ToolRunner.h"
#include "cut/ToolStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString crLf()
{
    return QStringLiteral("\r\n");
}

// Wraps a path in double quotes for display texts only; the argument vectors carry the same paths
// bare.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The busy dialog text of both byte-level jobs. op names the operation, and the count line is
// fixed at one process, the first, because each job runs as a single step.
QString busyText(const QString &op)
{
    return QStringLiteral("Trimvale") + crLf() + crLf() + QStringLiteral("正在進行「") + op + QStringLiteral("」一般檔案")
        + crLf() + crLf() + QStringLiteral("共有 1 個程序，正處理第 1 個");
}

} // namespace

// ---- split ----

FileSplitJob::FileSplitJob(CutEngine &engine, PlayerPort &player) : m_engine(engine), m_player(player) {}

// range picks which dialog the text announces: the save-as dialog for a byte range, or the folder
// browser for equal chunks. The source path closes the text after a blank line.
QString FileSplitJob::confirmationText(const QString &file, bool range)
{
    return QStringLiteral("本軟體可以直接切割，你所指定的任何檔案") + crLf() + QStringLiteral("包括能夠將指定的檔案，切割為等份的分檔")
        + crLf() + QStringLiteral("也可以對於指定的檔案，切割出某一個特定區段") + crLf() + crLf()
        + QStringLiteral("請注意，此功能並不保有切割片段的可執行性質") + crLf()
        + QStringLiteral("如果希望切割後可以播放，請使用「多媒體切割」") + crLf()
        + (range ? QStringLiteral("下一個步驟，將會開啟另存新檔的檔案對話盒") : QStringLiteral("下一個步驟，將會開啟瀏覽資料夾的目錄對話盒"))
        + crLf() + crLf() + QStringLiteral("確定要執行「一般檔案切割」？") + crLf() + crLf() + file;
}

QString FileSplitJob::failureText()
{
    return QStringLiteral("出現錯誤，無法成功切割檔案！") + crLf() + crLf() + QStringLiteral("可能是檔案格式不支援進一步的切割！")
        + crLf() + QStringLiteral("或者，目標檔案已存在並且無法被覆蓋");
}

// Builds the argument vector and the display text from the same words: "c FILE OUTPUT -bBEGIN
// -eEND" for a range (begin 100, end 900 gives -b100 -e900), or "m FILE OUTPUT -sCHUNK" for
// chunks. Only the display text quotes FILE and OUTPUT; the tool path and flags stay bare.
ToolCommand FileSplitJob::command(const QString &tool, const QString &file, const FileSplitModel::Plan &plan,
                                  const QString &output)
{
    ToolCommand c;
    c.program = tool;
    if (plan.range) {
        const QString b = QStringLiteral("-b") + QString::number(plan.begin), e = QStringLiteral("-e") + QString::number(plan.end);
        c.arguments = {QStringLiteral("c"), file, output, b, e};
        c.displayText = tool + QStringLiteral(" c ") + quoted(file) + QLatin1Char(' ') + quoted(output) + QLatin1Char(' ') + b
            + QLatin1Char(' ') + e;
    } else {
        const QString size = QStringLiteral("-s") + QString::number(plan.chunk);
        c.arguments = {QStringLiteral("m"), file, output, size};
        c.displayText = tool + QStringLiteral(" m ") + quoted(file) + QLatin1Char(' ') + quoted(output) + QLatin1Char(' ') + size;
    }
    return c;
}

// A range gives one entry whose size is the end, clipped to the file length, minus begin, and
// never below zero. For example, begin 100 and end 5000 in a 2500-byte file give 2400.
QList<std::pair<QString, qint64>> FileSplitJob::outputs(const FileSplitModel::Plan &plan, const QString &output, qint64 bytes)
{
    if (plan.range)
        return {{output, std::max<qint64>(0, std::min(plan.end, bytes) - plan.begin)}};
    // A chunk size of zero or less yields no entries, which also keeps the loop below from never
    // ending.
    QList<std::pair<QString, qint64>> chunks;
    if (plan.chunk <= 0)
        return chunks;
    // Chunks are numbered from .000 with three zero-padded digits, and the last one takes the
    // remainder. For example, 2500 bytes in chunks of 1000 give .000 and .001 of 1000 bytes and
    // .002 of 500 bytes; an empty file gives no chunks.
    for (qint64 at = 0, i = 0; at < bytes; at += plan.chunk, ++i)
        chunks.append({output + QStringLiteral(".%1").arg(i, 3, 10, QLatin1Char('0')), std::min(plan.chunk, bytes - at)});
    return chunks;
}

// The order matters. The player is paused first, then the source must be an existing file (a
// warning otherwise), then an invalid plan or an unusable file is refused without a message, then
// the user confirms, and only then is the target asked for.
SaveJob::Outcome FileSplitJob::run(const FileSplitModel &model)
{
    m_player.pause();
    Prompter &prompter = m_engine.prompter();
    const QString file = model.path().trimmed();
    if (!QFileInfo(file).isFile()) {
        prompter.message(QStringLiteral("你所指定處理的檔案並不存在！"), QStringLiteral("注意事項"), Prompter::Buttons::Ok,
                         Prompter::Icon::Warning);
        return SaveJob::Outcome::Refused;
    }
    const FileSplitModel::Plan plan = model.plan();
    if (!plan.valid || !model.fileUsable())
        return SaveJob::Outcome::Refused;
    if (prompter.message(confirmationText(file, plan.range), QString(), Prompter::Buttons::OkCancel, Prompter::Icon::Question)
        != Prompter::Answer::Ok)
        return SaveJob::Outcome::Cancelled;
    const FileObject files;
    QString folder, output;
    // A range asks for one target file through the save dialog, filtered to the source's extension
    // and proposing the base name followed by "_cut.". The source is in the list handed to
    // askTarget, and any outcome other than Done ends the job with that outcome.
    if (plan.range) {
        const QString ext = files.GetExtensionName(file);
        Prompter::FileRequest request;
        request.filter = saveas::extensionFilter(ext);
        request.filterIndex = 1;
        request.initialPath = files.GetBaseName(file) + QStringLiteral("_cut.") + ext;
        const saveas::Chosen chosen = saveas::askTarget(prompter, request, {file});
        if (chosen.outcome != SaveJob::Outcome::Done)
            return chosen.outcome;
        output = chosen.target;
        folder = QFileInfo(output).absolutePath();
    } else {
        // Chunk mode asks only for a folder; an empty answer counts as Cancelled.
        folder = prompter.chooseFolder(QStringLiteral("分割後的新檔案將以「檔名.編號」儲存") + crLf()
                                           + QStringLiteral("請選取分割後，這些新檔案的儲存目錄") + crLf()
                                           + QStringLiteral("但是，這裡強烈建議你新建一個資料夾！"),
                                       QString());
        if (folder.isEmpty())
            return SaveJob::Outcome::Cancelled;
        folder = QDir(folder).absolutePath();
        // The chunks take the source's file name inside the chosen folder, so the files written
        // are folder/name.000, .001 and so on, as outputs() expects.
        output = folder + QLatin1Char('/') + QFileInfo(file).fileName();
    }
    // The source is passed on as an absolute path because JobRunner::run may switch the current
    // folder to the job's own folder before the tool starts, where a relative path would no longer
    // resolve.
    return execute(QFileInfo(file).absoluteFilePath(), plan, folder, output, true);
}

// The entry without questions: no player pause, no confirmation and no dialogs, and only an
// invalid plan is refused up front. A range target that refuseSourceName rejects against the
// source is refused; chunks go into folder under the source's file name.
SaveJob::Outcome FileSplitJob::runRequest(const QString &file, const FileSplitModel::Plan &plan, const QString &folder,
                                          const QString &target)
{
    if (!plan.valid)
        return SaveJob::Outcome::Refused;
    const QString source = QFileInfo(file).absoluteFilePath();
    if (plan.range) {
        const QString output = QFileInfo(target).absoluteFilePath();
        if (saveas::refuseSourceName(m_engine.prompter(), output, {source}))
            return SaveJob::Outcome::Refused;
        return execute(source, plan, QFileInfo(output).absolutePath(), output, false);
    }
    const QString where = QDir(folder).absolutePath();
    return execute(source, plan, where, where + QLatin1Char('/') + QFileInfo(source).fileName(), false);
}

SaveJob::Outcome FileSplitJob::execute(const QString &file, const FileSplitModel::Plan &plan, const QString &folder,
                                       const QString &output, bool fromWindow)
{
    // Both the process's current folder and the tool runner's working folder point at the target
    // folder. JobRunner::run records these as the folders to return to, and for a range job it
    // switches to its own folder in the meantime.
    QDir::setCurrent(folder);
    m_engine.runner().setWorkingFolder(folder + QLatin1Char('/'));
    // The result is only consulted inside the step, so a resource that is not installed fails the
    // job under the busy dialog with the usual failure message.
    const bool installed = m_engine.tools().dealMyResource(19, false);
    JobRunner runner(m_engine.prompter(), m_engine.tools(), m_engine.runner());
    // A stretch is cut into the job's own folder and takes its name in one rename when complete,
    // so a file of that name stays as it was until then. Chunks are written where they go.
    if (plan.range)
        runner.makeWorkFolder(folder);
    // The makeWorkFolder result above is not checked here: if the folder cannot be made, run()
    // fails the job with a message naming the folder before any step runs. made is the temporary
    // stretch name for a range; for chunks the tool writes straight to output.
    const QString made = plan.range ? runner.work(QStringLiteral("~tmpCvt.") + FileObject().GetExtensionName(output)) : output;
    const ToolCommand c = command(m_engine.tools().firstTool(), file, plan, made);
    // The first file the tool writes tells whether it worked.
    const QString first = plan.range ? output : output + QStringLiteral(".000");
    // Every chunk, or the one stretch, complete: a tool that ran out of room part way leaves
    // short or missing chunks behind.
    const qint64 bytes = QFileInfo(file).size();
    const QList<std::pair<QString, qint64>> expected = outputs(plan, output, bytes);
    JobRunner::Plan p;
    p.failureText = failureText();
    if (fromWindow)
        p.busyOwner = Prompter::BusyOwner::PlaylistWindow;
    // The lambdas capture locals by reference, which holds because runner.run executes them before
    // execute returns. After a clean tool exit in range mode, the stretch must have exactly the
    // expected size before it is renamed to output; a short file fails and leaves output
    // untouched.
    p.steps.push_back({busyText(QStringLiteral("切割")), [&]() {
                           if (!installed)
                               return JobRunner::Step::Fail;
                           const JobRunner::Step ran = runner.runTool(c);
                           if (ran != JobRunner::Step::Next || !plan.range)
                               return ran;
                           if (QFileInfo(made).size() != expected.first().second)
                               return JobRunner::Step::Fail;
                           return saveas::giveTargetName(m_engine, made, output) ? JobRunner::Step::Next
                                                                                 : JobRunner::Step::Fail;
                       }});
    // Runs after the work folder is gone: each chunk, or the renamed stretch, must be a file of
    // exactly the expected size. isFile is needed because a missing file reads as size 0, which
    // would match a zero-byte stretch such as begin 3000 in a 2500-byte file.
    p.resultCheck = [&] {
        for (const auto &[path, size] : expected)
            if (QFileInfo(path).size() != size || !QFileInfo(path).isFile())
                return false;
        return true;
    };
    // Chunks already written stay where they are (the user may want them); the message names them.
    p.leftBehind = [&] {
        // Only chunk mode reports leftovers; a range's temporary stretch lived in the work folder,
        // which is removed with everything in it.
        QStringList left;
        if (!plan.range)
            for (const auto &item : expected)
                if (QFileInfo(item.first).isFile())
                    left << item.first;
        return left.isEmpty() ? QString() : QStringLiteral("已留下的分檔：") + crLf() + left.join(crLf());
    };
    // Announces and finishes with the first file written: output itself for a range, or output.000
    // for chunks.
    p.onDone = [&] {
        m_engine.announceSaved({first});
        m_engine.doneAfterSave(first, false);
    };
    return saveas::outcomeOf(runner.run(p));
}

// ---- join ----

FileJoinJob::FileJoinJob(CutEngine &engine, PlayerPort &player) : m_engine(engine), m_player(player) {}

// The paths close the text one per line, in list order, which is the order execute concatenates
// them in.
QString FileJoinJob::confirmationText(const QStringList &paths)
{
    QString text = QStringLiteral("本軟體可以直接合併，清單裡任何格式的檔案") + crLf() + QStringLiteral("包括能夠將不同類型的檔案，合併為單一的新檔")
        + crLf() + QStringLiteral("也可以將同類型的分檔系列，合併回原本的檔案") + crLf() + crLf()
        + QStringLiteral("請注意，清單裡的項目順序將會影響合併的結果") + crLf()
        + QStringLiteral("下一個步驟，將會開啟另存新檔的檔案對話盒") + crLf() + crLf()
        + QStringLiteral("確定要執行「一般檔案合併」？") + crLf();
    for (const QString &p : paths)
        text += crLf() + p;
    return text;
}

QString FileJoinJob::failureText()
{
    return QStringLiteral("出現錯誤，無法成功合併檔案！") + crLf() + crLf() + QStringLiteral("可能是檔案格式不支援進一步的合併！")
        + crLf() + QStringLiteral("或者，目標檔案已存在並且無法被覆蓋");
}

// Only a suffix of exactly three digits counts as a chunk number. "movie.avi.001" proposes
// "movie.avi", while "movie.avi.0001" or "song.mp3" take the _join form built from GetBaseName and
// GetExtensionName.
QString FileJoinJob::proposedName(const QString &first)
{
    const QFileInfo info(first);
    static const QRegularExpression digits(QStringLiteral("^[0-9]{3}$"));
    if (digits.match(info.suffix()).hasMatch())
        return info.completeBaseName();
    const FileObject files;
    return files.GetBaseName(first) + QStringLiteral("_join.") + files.GetExtensionName(first);
}

// Every path must be an existing file before anything is asked. An empty list passes that loop and
// is then refused without a message.
SaveJob::Outcome FileJoinJob::run(const QStringList &paths)
{
    m_player.pause();
    Prompter &prompter = m_engine.prompter();
    for (const QString &p : paths) {
        if (!QFileInfo(p).isFile()) {
            prompter.message(QStringLiteral("清單裡包含了不存在的檔案！"), QStringLiteral("注意事項"), Prompter::Buttons::Ok,
                             Prompter::Icon::Warning);
            return SaveJob::Outcome::Refused;
        }
    }
    if (paths.isEmpty())
        return SaveJob::Outcome::Refused;
    if (prompter.message(confirmationText(paths), QString(), Prompter::Buttons::OkCancel, Prompter::Icon::Question)
        != Prompter::Answer::Ok)
        return SaveJob::Outcome::Cancelled;
    Prompter::FileRequest request;
    request.filter = MediaCatalogue::openFilter();
    request.filterIndex = 4;   // "所有檔案"
    request.initialPath = proposedName(paths.first());
    // The whole list goes to askTarget with the request, and any outcome other than Done is
    // returned as it is.
    const saveas::Chosen chosen = saveas::askTarget(prompter, request, paths);
    if (chosen.outcome != SaveJob::Outcome::Done)
        return chosen.outcome;
    return execute(paths, chosen.target, true);
}

// The join without questions: a missing file, or a target that refuseSourceName rejects against
// the inputs, ends as Refused, and an empty list is refused last.
SaveJob::Outcome FileJoinJob::runRequest(const QStringList &paths, const QString &target)
{
    const QString output = QFileInfo(target).absoluteFilePath();
    for (const QString &p : paths) {
        if (!QFileInfo(p).isFile())
            return SaveJob::Outcome::Refused;
    }
    if (saveas::refuseSourceName(m_engine.prompter(), output, paths))
        return SaveJob::Outcome::Refused;
    return paths.isEmpty() ? SaveJob::Outcome::Refused : execute(paths, output, false);
}

SaveJob::Outcome FileJoinJob::execute(const QStringList &given, const QString &target, bool fromWindow)
{
    // paths holds the absolute forms the tool gets, because the job runs in its own folder where
    // relative names would resolve elsewhere. shown keeps the spelling as given, quoted, for the
    // display text.
    QStringList paths, shown;
    for (const QString &p : given) {
        paths << QFileInfo(p).absoluteFilePath();
        shown << quoted(p);
    }
    const QString folder = QFileInfo(target).absolutePath();
    QDir::setCurrent(folder);
    m_engine.runner().setWorkingFolder(folder + QLatin1Char('/'));
    JobRunner runner(m_engine.prompter(), m_engine.tools(), m_engine.runner());
    // The join is made in the job's own folder and takes the target's name in one rename when
    // complete: an existing target stays as it was until then.
    runner.makeWorkFolder(folder);
    const QString made = runner.work(QStringLiteral("~tmpCvt.") + FileObject().GetExtensionName(target));
    ToolCommand c;
    c.kind = ToolCommand::Kind::Concatenate;
    c.arguments = paths;
    c.target = made;
    // The display text shows the copy form with the user's target, although the command writes to
    // made and only the later rename gives that file the target's name.
    c.displayText = QStringLiteral("cmd /C copy /B ") + shown.join(QLatin1Char('+')) + QLatin1Char(' ') + quoted(target);
    JobRunner::Plan p;
    p.failureText = failureText();
    if (fromWindow)
        p.busyOwner = Prompter::BusyOwner::PlaylistWindow;
    // The joined file must be exactly the sum of its inputs: files of 10, 20 and 5 bytes must give
    // 35. A write cut short therefore fails before the rename.
    qint64 bytes = 0;
    for (const QString &path : paths)
        bytes += QFileInfo(path).size();
    p.steps.push_back({busyText(QStringLiteral("合併")), [&]() {
                           const JobRunner::Step ran = runner.runTool(c);
                           if (ran != JobRunner::Step::Next)
                               return ran;
                           if (QFileInfo(made).size() != bytes)
                               return JobRunner::Step::Fail;
                           return saveas::giveTargetName(m_engine, made, target) ? JobRunner::Step::Next
                                                                                 : JobRunner::Step::Fail;
                       }});
    // After the rename only existence is checked, since the size was already checked on the
    // temporary file inside the step.
    p.resultCheck = [&] { return QFileInfo(target).isFile(); };
    p.onDone = [&] {
        m_engine.announceSaved({target});
        m_engine.doneAfterSave(target, false);
    };
    return saveas::outcomeOf(runner.run(p));
}
