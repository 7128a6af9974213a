// TagEditJob: reading tags per family, and the tag change with its questions, its copy for a new
// name, the tool run, the kept file times and the clean-up.
#include "cut/TagEditJob.h"

#include "core/FileObject.h"
#include "core/PathHelpers.h"
#include "core/PlayerPort.h"
#include "core/Prompter.h"
#include "cut/CutEngine.h"
#include "cut/JobRunner.h"
#include "cut/SaveAs.h"
#include "cut/ToolRunner.h"
#include "cut/ToolStore.h"
#include "MediaTagReader.h"
#include "process/Mp3FileTags.h"
#include "process/TagPageModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Message and busy texts break lines with CR LF, and every text built in this file uses it.
QString crLf()
{
    return QStringLiteral("\r\n");
}

// The busy text of a tag job: the program name, the action in quotes, and a step count fixed at
// one of one, which matches the single step of each tag plan here.
QString busyText(const QString &what)
{
    return QStringLiteral("Trimvale") + crLf() + crLf() + QStringLiteral("正在進行多媒體「") + what + QStringLiteral("」")
        + crLf() + crLf() + QStringLiteral("共有 1 個程序，正處理第 1 個");
}

// Tool-set numbers passed to dealMyResource: the first serves both reading and writing with
// rmTool, the second only the writing done with firstTool.
constexpr int kRmToolSet = 17;
constexpr int kAsfToolSet = 2;

} // namespace

TagEditJob::TagEditJob(CutEngine &engine, PlayerPort &player) : m_engine(engine), m_player(player) {}

// Arguments reach the tool as they are, with no shell, so only displayText quotes the file name,
// and only for showing and logging.
ToolCommand TagEditJob::readCommand(const QString &tool, const QString &file)
{
    ToolCommand c;
    c.program = tool;
    c.arguments = {QStringLiteral("-i"), file};
    c.displayText = tool + QStringLiteral(" -i \"") + file + QLatin1Char('"');
    return c;
}

QString TagEditJob::questionText(const QString &file)
{
    return QStringLiteral("你選擇要修改以下 ") + TagPageModel::typeName(file) + QStringLiteral(" 檔案的標籤：") + crLf() + crLf()
        + file + crLf() + crLf() + QStringLiteral("按「是」則直接修改指定檔案的標籤") + crLf()
        + QStringLiteral("按「否」則開啟另存新檔的檔案對話盒");
}

QString TagEditJob::saveAsOnlyText()
{
    return QStringLiteral("這個檔案類型的標籤修改只允許另存新檔") + crLf() + crLf()
        + QStringLiteral("按「確定」則開啟另存新檔的檔案對話盒");
}

QString TagEditJob::successText(const QString &file)
{
    return QStringLiteral("指定檔案的標籤已經修改成功：") + crLf() + crLf() + file + crLf() + crLf()
        + QStringLiteral("按「確定」則前往檔案列表") + crLf() + QStringLiteral("按「取消」則不前往檔案列表");
}

QString TagEditJob::failureText()
{
    return QStringLiteral("出現錯誤，無法成功修改標籤！") + crLf() + crLf() + QStringLiteral("你可能沒有權限處理這個檔案");
}

QString TagEditJob::readingBusyText()
{
    return busyText(QStringLiteral("讀取標籤"));
}

QString TagEditJob::writingBusyText()
{
    return busyText(QStringLiteral("標籤修改"));
}

// Gives nothing when the tool set is not installed, when a busy read ends Stopped, or when
// parseRmInfo cannot read tags from the output. Without `busy` the tool runs directly; with it the
// read is a one-step plan under the playlist window's busy dialog.
std::optional<RmTagSet> TagEditJob::readRealMedia(const QString &file, bool busy)
{
    const bool installed = m_engine.tools().dealMyResource(kRmToolSet, false);
    if (!installed)
        return std::nullopt;
    ToolRunner &tool = m_engine.runner();
    const ToolCommand c = readCommand(m_engine.tools().rmTool(), file);
    QString output;
    if (!busy) {
        output = tool.getCmdOutput(c);
    } else {
        JobRunner runner(m_engine.prompter(), m_engine.tools(), tool);
        JobRunner::Plan p;
        p.busyOwner = Prompter::BusyOwner::PlaylistWindow;
        p.steps.push_back({readingBusyText(), [&]() {
                               JobRunner &r = runner;
                               // While the tool runs, the shared ToolRunner asks this local runner
                               // whether stop was pressed; the check is cleared right after, so
                               // later runs of the shared ToolRunner never call into the runner
                               // once it is gone.
                               tool.setStopCheck([&r] { return r.stopPressed(); });
                               output = tool.getCmdOutput(c);
                               tool.setStopCheck({});
                               // The step's result comes from checkStop; a run that ends Stopped
                               // yields no tags, whatever output was read.
                               return r.checkStop();
                           }});
        if (runner.run(p) == JobRunner::Outcome::Stopped)
            return std::nullopt;
    }
    RmTagSet read;
    if (!TagPageModel::parseRmInfo(output, read))
        return std::nullopt;
    return read;
}

TagEditJob::Read TagEditJob::readQuietly(TagFamily family, const QString &given, TagSets &into)
{
    // The path is trimmed and made absolute before the check, so a relative name resolves against
    // the current folder.
    const QString file = QFileInfo(given.trimmed()).absoluteFilePath();
    if (!QFileInfo(file).isFile())
        return Read::Missing;
    // Each branch copies values into `into` only on success, so NoTags leaves the family's earlier
    // values as they were.
    switch (family) {
    case TagFamily::Mp3:
        if (const auto read = mp3tags::read(file, into.codePage)) {
            into.mp3 = *read;
            return Read::Tags;
        }
        return Read::NoTags;
    case TagFamily::RealMedia:
        if (const auto read = readRealMedia(file, false)) {
            into.rm = *read;
            return Read::Tags;
        }
        return Read::NoTags;
    case TagFamily::WindowsMedia: break;
    }
    const auto media = mediainfo::MediaTagReader::read(QFile::encodeName(file).toStdString());
    // A file the reader cannot open and a file whose fields are all empty both count as NoTags;
    // only the five fields below are taken over.
    if (!media || media->allEmpty())
        return Read::NoTags;
    into.wmv.title = QString::fromStdString(media->title);
    into.wmv.author = QString::fromStdString(media->author);
    into.wmv.copyright = QString::fromStdString(media->copyright);
    into.wmv.description = QString::fromStdString(media->description);
    into.wmv.rating = QString::fromStdString(media->rating);
    return Read::Tags;
}

TagEditJob::Read TagEditJob::readTags(TagFamily family, const QString &given)
{
    m_player.pause();
    Prompter &prompter = m_engine.prompter();
    const QString file = QFileInfo(given.trimmed()).absoluteFilePath();
    if (!QFileInfo(file).isFile()) {
        prompter.message(QStringLiteral("你指定的檔案並不存在！"), QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok,
                         Prompter::Icon::Critical);
        return Read::Missing;
    }
    Read result = Read::NoTags;
    if (family == TagFamily::RealMedia) {
        // RealMedia reads under a busy dialog straight into the engine's tags; a stopped or
        // unreadable read falls to NoTags and so also gets the no-tags message.
        if (const auto read = readRealMedia(file, true)) {
            m_engine.tags().rm = *read;
            result = Read::Tags;
        }
    } else {
        // readQuietly resolves the path again, which gives the same absolute path.
        result = readQuietly(family, file, m_engine.tags());
    }
    if (result == Read::NoTags)
        prompter.message(TagPageModel::noTagsText(family, file), QString(), Prompter::Buttons::Ok,
                         Prompter::Icon::Information);
    return result;
}

// Returns Refused for a missing file, Cancelled when a question is cancelled, whatever askTarget
// returns when it does not end in Done, and otherwise what write returns.
SaveJob::Outcome TagEditJob::run(TagFamily family, const QString &given, bool keepDate)
{
    m_player.pause();
    Prompter &prompter = m_engine.prompter();
    const QString file = QFileInfo(given.trimmed()).absoluteFilePath();
    if (!QFileInfo(file).isFile()) {
        prompter.message(QStringLiteral("你指定的檔案並不存在！"), QStringLiteral("錯誤訊息"), Prompter::Buttons::Ok,
                         Prompter::Icon::Critical);
        return SaveJob::Outcome::Refused;
    }
    bool inPlace = false;
    // Only MP3 offers writing in place: Yes tags the file itself, No goes to the save-as dialog;
    // other families must answer Ok to reach that dialog.
    if (family == TagFamily::Mp3) {
        const Prompter::Answer answer =
            prompter.message(questionText(file), QString(), Prompter::Buttons::YesNoCancel, Prompter::Icon::Question);
        if (answer == Prompter::Answer::Cancel)
            return SaveJob::Outcome::Cancelled;
        inPlace = answer == Prompter::Answer::Yes;
    } else if (prompter.message(saveAsOnlyText(), QString(), Prompter::Buttons::OkCancel, Prompter::Icon::Information)
               != Prompter::Answer::Ok) {
        return SaveJob::Outcome::Cancelled;
    }
    QString target = file;
    if (!inPlace) {
        const FileObject files;
        const QString ext = files.GetExtensionName(file);
        Prompter::FileRequest request;
        request.filter = TagPageModel::fileFilter(family);
        request.filterIndex = 1;
        // The proposed name adds _newTag to the base name, so a base name song with extension mp3
        // is offered as song_newTag.mp3.
        request.initialPath = files.GetBaseName(file) + QStringLiteral("_newTag.") + ext;
        const saveas::Chosen chosen = saveas::askTarget(prompter, request, {file});
        if (chosen.outcome != SaveJob::Outcome::Done)
            return chosen.outcome;
        target = chosen.target;
    }
    return write(family, file, inPlace, target, keepDate);
}

SaveJob::Outcome TagEditJob::write(TagFamily family, const QString &file, bool inPlace, const QString &target,
                                   bool keepDate)
{
    Prompter &prompter = m_engine.prompter();
    const FileObject files;
    // The target's folder becomes both the process's current folder and the ToolRunner's working
    // folder, so bare names the tools receive resolve there.
    const QString folder = QFileInfo(target).absolutePath();
    // The tagged file is made under a temporary name and only then given the target's name, so a
    // failed or stopped run never leaves a half-written target.
    QDir::setCurrent(folder);
    m_engine.runner().setWorkingFolder(folder + QLatin1Char('/'));
    FileTimes times;
    // File times are read before anything is written; when reading them fails the job still runs
    // and the times are simply not restored.
    const bool timesRead = keepDate && PathHelpers::getFileTimes(file, times);
    const TagSets &tags = m_engine.tags();

    JobRunner runner(prompter, m_engine.tools(), m_engine.runner());
    JobRunner::Plan p;
    // MP3 tags are written into the file itself; everything else is made in the job's own folder
    // and renamed into place when done.
    if (!inPlace || family != TagFamily::Mp3)
        runner.makeWorkFolder(folder);
    // made is the tagged result under a temporary name with the target's extension; list holds the
    // tag list that firstTool reads for the WindowsMedia family.
    const QString made = runner.work(QStringLiteral("~tmpCvt.") + files.GetExtensionName(target));
    const QString list = runner.work(QStringLiteral("~tmpCvt.lst"));
    p.failureText = failureText();
    p.busyOwner = Prompter::BusyOwner::PlaylistWindow;
    p.steps.push_back({writingBusyText(), [&]() {
                           if (family == TagFamily::Mp3) {
                               const QString tagged = inPlace ? file : made;
                               if (!inPlace) {
                                   // A leftover temporary file is removed before the copy, and an
                                   // empty copy fails the step just as a failed copy does.
                                   QFile::remove(made);
                                   if (!QFile::copy(file, made) || QFileInfo(made).size() == 0)
                                       return JobRunner::Step::Fail;
                               }
                               // mp3tags::write receives a callback that has the engine close a
                               // given path through closeRunFn.
                               const auto release = [this](const QString &path) { m_engine.closeRunFn(path); };
                               if (!mp3tags::write(tagged, tags.mp3, tags.codePage, release))
                                   return JobRunner::Step::Fail;
                           } else {
                               const bool rm = family == TagFamily::RealMedia;
                               // A tool set that is not installed fails the step before any tool
                               // starts.
                               if (!m_engine.tools().dealMyResource(rm ? kRmToolSet : kAsfToolSet, false))
                                   return JobRunner::Step::Fail;
                               ToolCommand c;
                               if (rm) {
                                   c.program = m_engine.tools().rmTool();
                                   c.arguments = QStringList{QStringLiteral("-i"), file, QStringLiteral("-o"), made}
                                       + tags.rmTagsArguments(false);
                                   c.displayText = c.program + QStringLiteral(" -i \"") + file + QStringLiteral("\" -o ")
                                       + made + tags.getRmTagsPara(false);
                               } else {
                                   // The tag list is written first and handed to the tool with -a;
                                   // the display text names it only by its bare name.
                                   files.CreateTextFile(list, true, tags.getWmvTagsPara(false));
                                   c.program = m_engine.tools().firstTool();
                                   c.arguments = {QStringLiteral("-i"), file, QStringLiteral("-o"), made,
                                                  QStringLiteral("-a"), list};
                                   c.displayText = c.program + QStringLiteral(" -i \"") + file + QStringLiteral("\" -o ")
                                       + made + QStringLiteral(" -a ~tmpCvt.lst");
                               }
                               // Removing the old result first keeps a leftover file from passing
                               // the size check below when the tool writes nothing.
                               QFile::remove(made);
                               const JobRunner::Step ran = runner.runTool(c);
                               if (ran != JobRunner::Step::Next)
                                   return ran;
                               // A missing result also reports size 0, so no output and empty
                               // output both fail.
                               if (QFileInfo(made).size() == 0)
                                   return JobRunner::Step::Fail;
                           }
                           // Only a copy is renamed onto the target; an in-place MP3 already is
                           // the target.
                           if (!inPlace && !saveas::giveTargetName(m_engine, made, target))
                               return JobRunner::Step::Fail;
                           // For a copy the target exists under its name only after the rename, so
                           // the times are set last, on the final name.
                           if (timesRead)
                               PathHelpers::setFileTimes(target, times);
                           return JobRunner::Step::Next;
                       }});
    // On failure or stop the temporary result is removed; for a copy the target keeps what it had,
    // since only the rename replaces it.
    p.discardOnFailure = [&] { QFile::remove(made); };
    p.discardOnStop = p.discardOnFailure;
    // outcomeOf maps the runner's outcome; anything but Done returns before the saved announcement
    // and the success message.
    const SaveJob::Outcome o = saveas::outcomeOf(runner.run(p));
    if (o != SaveJob::Outcome::Done)
        return o;
    m_engine.announceSaved({target});
    // Ok on the success message calls doneAfterSave for the target; Cancel still ends as Done.
    if (prompter.message(successText(target), QString(), Prompter::Buttons::OkCancel, Prompter::Icon::Information)
        == Prompter::Answer::Ok)
        m_engine.doneAfterSave(target, true);
    return SaveJob::Outcome::Done;
}
