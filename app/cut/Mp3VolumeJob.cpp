// Mp3VolumeJob: questions, the copy for a new name, the tool run and the kept times.
#include "cut/Mp3VolumeJob.h"

#include "Mp3Join.h"

#include "core/FileObject.h"
#include "core/PathHelpers.h"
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

namespace {

// Every line break in this job's messages is this CR LF pair.
QString crLf()
{
    return QStringLiteral("\r\n");
}

} // namespace

Mp3VolumeJob::Mp3VolumeJob(CutEngine &engine, PlayerPort &player) : m_engine(engine), m_player(player) {}

ToolCommand Mp3VolumeJob::command(const QString &tool, int steps, const QString &file)
{
    ToolCommand c;
    c.program = tool;
    // The argument list holds the dash forms of the options. displayText shows slash forms with
    // the file in quotes. Both carry the same step count and file.
    c.arguments = {QStringLiteral("-c"), QStringLiteral("-s"), QStringLiteral("s"), QStringLiteral("-g"),
                   QString::number(steps), file};
    c.displayText = tool + QStringLiteral(" /c /s s /g ") + QString::number(steps) + QStringLiteral(" \"") + file
        + QLatin1Char('"');
    return c;
}

QString Mp3VolumeJob::questionText(const QString &file)
{
    // The extension is shown upper-cased. The Yes/No meaning written here must match run, where
    // Yes adjusts in place and No opens the save dialog.
    return QStringLiteral("雖然本功能無法以更小的單位來調整音量") + crLf() + QStringLiteral("但是，卻能在秒內就執行完成音量的調整")
        + crLf() + QStringLiteral("你選擇要調整以下 ") + FileObject().GetExtensionName(file).toUpper()
        + QStringLiteral(" 檔案的音量：") + crLf() + crLf() + file + crLf() + crLf()
        + QStringLiteral("按「是」則直接調整指定檔案的音量") + crLf() + QStringLiteral("按「否」則開啟另存新檔的檔案對話盒");
}

QString Mp3VolumeJob::failureText()
{
    return QStringLiteral("出現錯誤，無法成功調整音量！") + crLf() + crLf() + QStringLiteral("你可能沒有權限處理這個檔案");
}

QString Mp3VolumeJob::successText(const QString &file, bool inPlace)
{
    QString text;
    // Only an in-place change adds the advice to reload the waveform before adjusting again.
    if (inPlace)
        text = QStringLiteral("如果你還想再繼續直接調整音量") + crLf() + QStringLiteral("建議你重新讀取這個 MP3 的波形") + crLf() + crLf();
    return text + QStringLiteral("指定檔案的音量已經調整成功：") + crLf() + crLf() + file + crLf() + crLf()
        + QStringLiteral("按「確定」則前往檔案列表") + crLf() + QStringLiteral("按「取消」則不前往檔案列表");
}

bool Mp3VolumeJob::isLayer3(const QString &file)
{
    // The name is converted with QFile::encodeName, so the byte path matches the file system's
    // encoding. A file whose stream shape cannot be read counts as not Layer III.
    const std::optional<mpegaudio::StreamShape> shape = mpegaudio::streamShape(QFile::encodeName(file).toStdString());
    return shape && shape->layer == 3;
}

QString Mp3VolumeJob::notLayer3Text(const QString &file)
{
    return QStringLiteral("音量調整只適用於 MP3（MPEG Layer III）檔案：") + crLf() + crLf() + file + crLf() + crLf()
        + QStringLiteral("這個檔案不是 MP3 音訊（例如 MP2），無法以此功能調整音量");
}

bool Mp3VolumeJob::refuseNotLayer3(const QString &file)
{
    if (isLayer3(file))
        return false;
    m_engine.prompter().message(notLayer3Text(file), QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok,
                                Prompter::Icon::Critical);
    return true;
}

SaveJob::Outcome Mp3VolumeJob::run(const QString &given, int steps, bool keepDate)
{
    m_player.pause();
    Prompter &prompter = m_engine.prompter();
    // The trimmed, absolute path is used for every check, for the default target and as the name
    // the save dialog must not pick.
    const QString file = QFileInfo(given.trimmed()).absoluteFilePath();
    if (!QFileInfo(file).isFile()) {
        prompter.message(QStringLiteral("你指定的檔案並不存在！"), QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok,
                         Prompter::Icon::Critical);
        return SaveJob::Outcome::Refused;
    }
    // A step count of 0 is refused without a message. refuseNotLayer3 shows its own message before
    // refusing.
    if (steps == 0 || refuseNotLayer3(file))
        return SaveJob::Outcome::Refused;
    const Prompter::Answer answer =
        prompter.message(questionText(file), QString(), Prompter::Buttons::YesNoCancel, Prompter::Icon::Question);
    if (answer == Prompter::Answer::Cancel)
        return SaveJob::Outcome::Cancelled;
    const bool inPlace = answer == Prompter::Answer::Yes;
    const FileObject files;
    const QString ext = files.GetExtensionName(file);
    QString target = file;
    if (inPlace) {
        // In place, the engine's closeRunFn is called on the source before the tool changes it.
        m_engine.closeRunFn(file);
    } else {
        Prompter::FileRequest request;
        request.filter = saveas::extensionFilter(ext);
        request.filterIndex = 1;
        // The suggested name adds _newVol before the extension, e.g. song.mp3 becomes
        // song_newVol.mp3.
        request.initialPath = files.GetBaseName(file) + QStringLiteral("_newVol.") + ext;
        // The source is the one name the dialog may not return. Any outcome other than Done, such
        // as a cancel, is passed back as is.
        const saveas::Chosen chosen = saveas::askTarget(prompter, request, {file});
        if (chosen.outcome != SaveJob::Outcome::Done)
            return chosen.outcome;
        target = chosen.target;
    }
    // askAfter is true only here, so only the interactive run gets the busy dialog owner and the
    // closing question.
    return adjust(file, steps, inPlace, target, keepDate, true);
}

SaveJob::Outcome Mp3VolumeJob::runRequest(const QString &given, int steps, const QString &givenTarget, bool keepDate)
{
    const QString file = QFileInfo(given.trimmed()).absoluteFilePath();
    if (!QFileInfo(file).isFile() || steps == 0 || refuseNotLayer3(file))
        return SaveJob::Outcome::Refused;
    // An empty target means the source itself is changed.
    const bool inPlace = givenTarget.isEmpty();
    const QString target = inPlace ? file : QFileInfo(givenTarget).absoluteFilePath();
    // A separate target is checked against the source's name before anything is touched.
    if (!inPlace && saveas::refuseSourceName(m_engine.prompter(), target, {file}))
        return SaveJob::Outcome::Refused;
    if (inPlace)
        m_engine.closeRunFn(file);
    return adjust(file, steps, inPlace, target, keepDate, false);
}

SaveJob::Outcome Mp3VolumeJob::adjust(const QString &file, int steps, bool inPlace, const QString &target, bool keepDate,
                                      bool askAfter)
{
    Prompter &prompter = m_engine.prompter();
    const QString ext = FileObject().GetExtensionName(file);
    const QString folder = QFileInfo(target).absolutePath();
    // Both the process's current folder and the runner's working folder (with a trailing slash)
    // are set to the target's folder.
    QDir::setCurrent(folder);
    m_engine.runner().setWorkingFolder(folder + QLatin1Char('/'));
    FileTimes times;
    // Times are read only with keepDate. If reading fails, timesRead stays false and the later
    // setFileTimes is skipped.
    const bool timesRead = keepDate && PathHelpers::getFileTimes(file, times);
    // The result lets the step go on without the executable check.
    const bool installed = m_engine.tools().dealMyResource(3, false);

    JobRunner runner(prompter, m_engine.tools(), m_engine.runner());
    JobRunner::Plan p;
    // A new file is made as a copy in the job's own folder and renamed into place when done.
    if (!inPlace)
        runner.makeWorkFolder(folder);
    // In place, the tool works on the source directly. Otherwise it works on a copy named
    // ~tmpCvt.<ext> in the work folder, so the source is never modified.
    const QString adjusted = inPlace ? file : runner.work(QStringLiteral("~tmpCvt.") + ext);
    const ToolCommand c = command(m_engine.tools().secondTool(), steps, adjusted);
    p.failureText = failureText();
    if (askAfter)
        p.busyOwner = Prompter::BusyOwner::PlaylistWindow;
    p.steps.push_back({QStringLiteral("Trimvale") + crLf() + crLf() + QStringLiteral("正在進行 MP3「音量調整」") + crLf() + crLf()
                           + QStringLiteral("共有 1 個程序，正處理第 1 個"),
                       [&]() {
                           if (!installed && !QFileInfo(m_engine.tools().secondTool()).isExecutable())
                               return JobRunner::Step::Fail;
                           if (!inPlace) {
                               // Any stale work copy is removed first. A failed copy, or a copy of
                               // size zero, fails the step before the tool runs.
                               QFile::remove(adjusted);
                               if (!QFile::copy(file, adjusted) || QFileInfo(adjusted).size() == 0)
                                   return JobRunner::Step::Fail;
                           }
                           // A stop or failure reported by the runner is returned unchanged.
                           const JobRunner::Step ran = runner.runTool(c);
                           if (ran != JobRunner::Step::Next)
                               return ran;
                           // An empty file after the tool counts as a failure.
                           if (QFileInfo(adjusted).size() == 0)
                               return JobRunner::Step::Fail;
                           // The adjusted copy is given the target's name, which moves it out of
                           // the work folder.
                           if (!inPlace && !saveas::giveTargetName(m_engine, adjusted, target))
                               return JobRunner::Step::Fail;
                           // Times are set on the target after the rename. In place, the target is
                           // the source itself.
                           if (timesRead)
                               PathHelpers::setFileTimes(target, times);
                           return JobRunner::Step::Next;
                       }});
    // Only the work copy is ever discarded. An in-place source is left as the tool left it.
    p.discardOnFailure = [&] {
        if (!inPlace)
            QFile::remove(adjusted);
    };
    // A stop cleans up exactly as a failure does.
    p.discardOnStop = p.discardOnFailure;
    const SaveJob::Outcome o = saveas::outcomeOf(runner.run(p));
    if (o != SaveJob::Outcome::Done)
        return o;
    // The new file is announced before the success question.
    m_engine.announceSaved({target});
    // OK on the success question leads to doneAfterSave for the target; Cancel just ends with
    // Done.
    if (askAfter
        && prompter.message(successText(target, inPlace), QString(), Prompter::Buttons::OkCancel, Prompter::Icon::Information)
               == Prompter::Answer::Ok)
        m_engine.doneAfterSave(target, true);
    return SaveJob::Outcome::Done;
}
