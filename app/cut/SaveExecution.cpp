// SaveExecution: steps 10–16 of a save, from the busy dialog to the finished files, as a job plan.
#include "cut/SaveExecution.h"

#include "core/FileObject.h"
#include "core/Prompter.h"
#include "cut/CutEngine.h"
#include "cut/RangeList.h"
#include "cut/TimeText.h"
#include "cut/ToolStore.h"
#include "process/TagSets.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <unistd.h>

#include <algorithm>

namespace {

// A function, not a static: texts are built during other files' static initialisation too.
QString crLf()
{
    return QStringLiteral("\r\n");
}

// A WAV file whose data chunk holds every byte its header declares (a writer that ran out of
// room leaves a header promising more than is there, which players read as a broken file).
bool wavDataComplete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    const auto le32 = [](const QByteArray &b, int at) {
        return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
            | quint32(quint8(b[at + 3])) << 24;
    };
    qint64 at = 12;
    while (at + 8 <= file.size()) {
        file.seek(at);
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8)
            return false;
        const qint64 size = le32(chunk, 4);
        if (chunk.startsWith("data")) {
            const qint64 present = file.size() - (at + 8);
            return present == size || (size % 2 == 1 && present == size + 1);
        }
        at += 8 + size + (size % 2);
    }
    return false;
}

// The highest exit status of a family's cutting tool that still means a part was written:
// the WAV cutter answers 1 when the input ended before the stretch did, which a segment that
// runs to the file's end meets normally.
int highestGoodCutExit(ToolFamily family)
{
    return family == ToolFamily::Wav ? 1 : 0;
}

} // namespace

bool SaveExecution::decodable(ToolFamily family, const QString &ext)
{
    return family != ToolFamily::Midi && family != ToolFamily::None && ext != QLatin1String("pcm");
}

ToolCommand SaveExecution::checkCommand(const QString &checker, const QString &path, double expected, int pieces,
                                        double slack, int framesPerPiece, const QString &source)
{
    ToolCommand c;
    if (checker.isEmpty())
        return c;
    c.program = checker;
    c.arguments = {path, QStringLiteral("--expect"), QString::number(expected, 'f', 3), QStringLiteral("--pieces"),
                   QString::number(pieces), QStringLiteral("--slack"), QString::number(slack, 'f', 3)};
    if (framesPerPiece > 1)
        c.arguments << QStringLiteral("--frames") << QString::number(framesPerPiece);
    if (!source.isEmpty())
        c.arguments << QStringLiteral("--grain-of") << source;
    c.displayText = checker + QStringLiteral(" \"") + path + QStringLiteral("\" ") + c.arguments.mid(1).join(QLatin1Char(' '));
    return c;
}

double SaveExecution::keptSeconds(ToolFamily family, const QString &ext, double start, double end, double total,
                                  const KeyFrameTimes *keys)
{
    if (total > 0)
        end = std::min(end, total);
    const double from = keys ? KeyFrames::realStart(family, ext, start, *keys) : start;
    return std::max(0.0, end - from);
}

SaveExecution::Step SaveExecution::verify(const QString &path, double expected, int pieces)
{
    if (!decodable(m_job.plan.family, m_job.plan.ext))
        return Step::Next;
    // Program streams interleave sound and pictures up to half a second apart, so a cut at a
    // picture group keeps the sound frames that belong with its pictures, not exactly their span.
    const double slack = (m_job.plan.family == ToolFamily::Mpeg ? 0.5 : 0.0) + (m_toEnd ? 0.1 : 0.0);
    // An MP3 part keeps the whole frames around its ends and the frame before its start, whose
    // bits the first kept frame may lean on: up to three frames at each cut.
    const int frames = m_job.plan.family == ToolFamily::Mp3 ? 3 : 1;
    const ToolCommand c = checkCommand(m_engine.tools().resourceSource(QStringLiteral("CHECK")), path, expected,
                                       pieces, slack, frames, m_job.plan.file);
    if (c.isEmpty())
        return Step::Fail;
    return m_runner.runTool(c);
}

SaveExecution::SaveExecution(CutEngine &engine, const SaveJob &job)
    : m_engine(engine), m_job(job), m_plan(job.plan), m_runner(engine.prompter(), engine.tools(), engine.runner())
{
}

QString SaveExecution::busyText(const QString &op, int total, int step)
{
    return QStringLiteral("Trimvale") + crLf() + crLf() + QStringLiteral("正在進行「") + op
        + QStringLiteral("」多媒體檔案") + crLf() + crLf() + QStringLiteral("共有 ") + QString::number(total)
        + QStringLiteral(" 個程序，正處理第 ") + QString::number(step) + QStringLiteral(" 個");
}

QString SaveExecution::failureText(bool wav, const QString &verb)
{
    QString text = QStringLiteral("出現錯誤，無法成功處理檔案！") + crLf() + crLf()
        + QStringLiteral("可能是檔案格式不支援進一步的") + verb + QStringLiteral("！") + crLf()
        + QStringLiteral("或者，該檔案被設定為不允許被編輯！") + crLf()
        + QStringLiteral("或者，目標檔案已存在並且無法被覆蓋");
    if (wav)
        text += crLf() + crLf() + QStringLiteral("這裡不支援處理經過壓縮的 WAV 檔案");
    return text;
}

bool SaveExecution::isGood(const QString &path, bool wav)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0 && (!wav || (info.size() >= 2048 && wavDataComplete(path)));
}

QString SaveExecution::inFolder(const QString &name) const
{
    return m_runner.work(name);
}

void SaveExecution::removeFile(const QString &path, bool release)
{
    if (release)
        m_engine.closeRunFn(path);
    QFile::remove(path);
}

JobRunner::Plan SaveExecution::plan()
{
    JobRunner::Plan p;
    m_runner.makeWorkFolder(m_job.targetFolder);
    p.failureText = failureText(isWav(), m_job.failureVerb);
    if (m_job.fromPlaylistWindow)
        p.busyOwner = Prompter::BusyOwner::PlaylistWindow;
    p.enclosed = m_job.withinBatch;
    const int total = m_job.stepCount();
    p.steps.push_back({busyText(m_job.op, total, 1), [this] { return clearTarget(); }});
    for (int i = 0; i < m_job.n; ++i)
        p.steps.push_back({busyText(m_job.op, total, i + 1), [this, i] { return cutSegment(i); }});
    if (m_job.mode == SaveJob::Mode::Split)
        p.steps.push_back({QString(), [this] { return finishSplit(); }});
    else
        p.steps.push_back({QString(), [this] { return finishTrim(); }});
    p.resultCheck = [this] { return isGood(m_job.target, isWav()); };
    // A trim's target is only ever replaced whole, as the last step; the results a stopped split
    // already named go.
    p.discardOnStop = [this] {
        for (const QString &result : m_results)
            removeFile(result, true);
    };
    p.onDone = [this] {
        m_engine.announceSaved(m_job.mode == SaveJob::Mode::Split && !m_results.isEmpty() ? m_results
                                                                                        : QStringList{m_job.target});
        m_engine.doneAfterSave(m_job.target, false);
    };
    return p;
}

SaveJob::Outcome SaveExecution::run()
{
    switch (m_runner.run(plan())) {
    case JobRunner::Outcome::Done: return SaveJob::Outcome::Done;
    case JobRunner::Outcome::Failed: return SaveJob::Outcome::Failed;
    case JobRunner::Outcome::Stopped: break;
    }
    return SaveJob::Outcome::Stopped;
}

SaveExecution::Step SaveExecution::clearTarget()
{
    // A target that cannot be replaced by a file (a folder stands there) fails at once; an
    // existing file stays until the new one is complete.
    if (QFileInfo(m_job.target).isDir() || m_job.plan.family == ToolFamily::None)
        return Step::Fail;
    return Step::Next;
}

SaveExecution::Step SaveExecution::cutSegment(int i)
{
    const CutPlanner::Job &plan = m_job.plan;
    const int layout = CutPlanner::layout(plan.family);
    const float startAdj = CutPlanner::startAdjustment(plan.family, plan.ext);
    const float endAdj = CutPlanner::endAdjustment(plan.family, plan.ext);
    const bool noTags = m_job.tagAnswer == SaveJob::TagAnswer::No;
    if (m_runner.checkStop() == Step::Stop)
        return Step::Stop;
    CutPlanner::Times times;
    if (m_job.segments.isEmpty()) {
        const RangeList::RangeTexts t = m_engine.ranges().rsFormat(i, layout, startAdj, endAdj);
        times = {t.startText, t.endText, t.startSec, t.endSec};
    } else {
        float start = m_job.segments.at(i).first, end = m_job.segments.at(i).second;
        times.startText = TimeText::formatSeconds(start, layout, 2);
        times.endText = TimeText::formatSeconds(end, layout, 2);
        times.startSec = start;
        times.endSec = end;
    }
    if (i == 0 && plan.family == ToolFamily::OggMedia && !linkCutterInput())
        return Step::Fail;
    ToolCommand command = CutPlanner::cutCommand(m_plan, i, times);
    if (m_job.equalParts && plan.family == ToolFamily::WindowsMedia && !command.isEmpty()) {
        command.arguments.prepend(QStringLiteral("-istart"));
        command.displayText.replace(QStringLiteral(" -i "), QStringLiteral(" -istart -i "));
    }
    const QString part = CutPlanner::partName(i, CutPlanner::partExtension(plan.ext));
    m_parts << part;
    m_joinList += CutPlanner::joinItem(plan.family, part, i);
    if (i == 0) {
        if (!m_job.toolsInstalled)
            return Step::Fail;
        if (plan.family == ToolFamily::WindowsMedia)
            FileObject().CreateTextFile(inFolder(QStringLiteral("~tmpS.lst")), true,
                                        m_engine.tags().getWmvTagsPara(noTags));
    }
    if (command.isEmpty())
        return Step::Fail;
    const Step ran = m_runner.runTool(command, highestGoodCutExit(plan.family));
    if (ran != Step::Next)
        return ran;
    if (plan.family == ToolFamily::OggMedia)
        takeCutterOutput(part);
    if (!isGood(inFolder(part), isWav()))
        return Step::Fail;
    if (!m_keysRead && KeyFrames::startsAtKeyFrames(plan.family)) {
        m_keysRead = true;
        m_keys = KeyFrameTimes::read(plan.file);
    }
    m_kept << keptSeconds(plan.family, plan.ext, times.startSec, times.endSec, plan.totalSeconds,
                          m_keys ? &*m_keys : nullptr);
    // A container's length may run a little past where its streams end. The length a segment
    // is given to the end with may come from another reading of the file (the player's, in
    // hundredths), a few hundredths short of this one.
    if (plan.totalSeconds > 0 && times.endSec >= plan.totalSeconds - 0.05)
        m_toEnd = true;
    return verify(inFolder(part), m_kept.last(), 1);
}

bool SaveExecution::linkCutterInput()
{
    // The cutter writes its part beside the file it reads: it reads the source through a name
    // in the job's own folder, so that part lands there too and never beside the source (whose
    // folder may be read-only, or hold a file of that name). A symbolic link where the file
    // system has them, else a hard link, else a copy.
    const QString link = inFolder(CutPlanner::oggCutterLink());
    const QByteArray source = QFile::encodeName(QFileInfo(m_plan.file).absoluteFilePath());
    if (!QFile::link(m_plan.file, link) && ::link(source.constData(), QFile::encodeName(link).constData()) != 0
        && !QFile::copy(m_plan.file, link))
        return false;
    m_plan.cutterInput = link;
    return true;
}

void SaveExecution::takeCutterOutput(const QString &part)
{
    const QString made = inFolder(CutPlanner::oggCutterOutput(m_plan.oggInput()));
    QFile::remove(inFolder(part));
    QFile::rename(made, inFolder(part));
}

SaveExecution::Step SaveExecution::finishSplit()
{
    for (int i = 0; i < m_job.n; ++i) {
        const QString result = m_job.targetFolder + CutPlanner::resultName(i, m_job.plan.ext);
        // Tags go into the part before it takes its name, so a result is whole when it appears.
        if (!m_engine.resetFnTags(inFolder(m_parts[i]), m_job.plan.file, m_job.tagAnswer == SaveJob::TagAnswer::Yes))
            return Step::Fail;
        if (!giveName(inFolder(m_parts[i]), result))
            return Step::Fail;
        m_results << result;
    }
    return Step::Next;
}

bool SaveExecution::giveName(const QString &made, const QString &target)
{
    // One rename replaces what stood there: until then an existing file is untouched, and a stop
    // or failure before it leaves it as it was.
    m_engine.closeRunFn(target);
    return ::rename(QFile::encodeName(made).constData(), QFile::encodeName(target).constData()) == 0;
}

SaveExecution::Step SaveExecution::finishTrim()
{
    const CutPlanner::Job &plan = m_job.plan;
    // The result is made in the job's own folder and takes the target's name only when it is
    // complete, checked and tagged.
    QString made = inFolder(m_parts[0]);
    if (m_job.n > 1) {
        m_runner.setBusyText(busyText(m_job.op, m_job.n + 1, m_job.n + 1));
        if (m_runner.checkStop() == Step::Stop)
            return Step::Stop;
        if (plan.family == ToolFamily::ElementaryAudio)
            FileObject().CreateTextFile(inFolder(QStringLiteral("~tmpS.lst")), true, m_joinList);
        made = plan.family == ToolFamily::Midi ? inFolder(QStringLiteral("~tmpCvt.mid"))
                                               : inFolder(QStringLiteral("~tmpT.") + plan.ext);
        const Step ran = m_runner.runTool(CutPlanner::joinCommand(m_plan, m_joinList, m_parts, made));
        if (ran != Step::Next)
            return ran;
        if (!isGood(made, isWav()))
            return Step::Fail;
        double sum = 0;
        for (double kept : m_kept)
            sum += kept;
        if (const Step checked = verify(made, sum, m_job.n); checked != Step::Next)
            return checked;
    }
    if (!m_engine.resetFnTags(made, m_job.plan.file, m_job.tagAnswer == SaveJob::TagAnswer::Yes))
        return Step::Fail;
    if (m_runner.checkStop() == Step::Stop)
        return Step::Stop;
    return giveName(made, m_job.target) ? Step::Next : Step::Fail;
}
