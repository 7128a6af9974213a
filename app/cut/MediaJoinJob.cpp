// MediaJoinJob: validation, questions and the one-step job plan of a media join.
#include "cut/MediaJoinJob.h"

#include "core/FileObject.h"
#include "core/MediaCatalogue.h"
#include "core/PlayerPort.h"
#include "core/Prompter.h"
#include "cut/CutEngine.h"
#include "cut/JobRunner.h"
#include "cut/SaveAs.h"
#include "cut/SaveExecution.h"
#include "cut/ToolRunner.h"
#include "cut/ToolStore.h"
#include "process/Id3v1.h"
#include "process/TagSets.h"

#include "Mp3Join.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <algorithm>

namespace {

// Line breaks in the message texts are CR LF.
QString crLf()
{
    return QStringLiteral("\r\n");
}

// Wraps the text in double quotes as it stands; quotes inside it are not escaped.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString quotedPaths(const QStringList &paths)
{
    QStringList q;
    for (const QString &p : paths)
        q << quoted(p);
    return q.join(QLatin1Char(' '));
}

// These extensions are joined by plain byte concatenation instead of a tool; the comparison is
// exact, so it expects a lowercase extension.
bool concatenated(const QString &ext)
{
    return ext == QLatin1String("mp2") || ext == QLatin1String("mp3") || ext == QLatin1String("mpv");
}


} // namespace

MediaJoinJob::MediaJoinJob(CutEngine &engine, PlayerPort &player) : m_engine(engine), m_player(player) {}

// Only the first entry is exempt from the extension check. For example, ["a.MP3", "b.mp3",
// "c.wav"] gives 2, because extensions are compared after lowercasing and "wav" differs from
// "mp3".
int MediaJoinJob::firstInvalid(const QStringList &paths)
{
    const FileObject files;
    QString previous;
    for (int i = 0; i < paths.size(); ++i) {
        const QString &path = paths[i];
        const QString ext = files.GetExtensionName(path).toLower();
        // Any of three failures marks the entry: the path is not an existing regular file, the
        // catalogue does not cut its type, or its extension differs from the previous entry's.
        if (!QFileInfo(path).isFile() || !MediaCatalogue::isCutExt(path) || (i > 0 && ext != previous))
            return i;
        previous = ext;
    }
    return -1;
}

QString MediaJoinJob::invalidText()
{
    return QStringLiteral("合併清單裡的檔案類型不一致，或是") + crLf() + QStringLiteral("清單裡包含不支援合併的多媒體格式") + crLf()
        + QStringLiteral("或是，清單裡包含了不存在的檔案！") + crLf() + crLf()
        + QStringLiteral("「多媒體合併」僅支援同類型的檔案") + crLf() + QStringLiteral("而「一般檔案合併」功能則不在此限");
}

namespace {

// Sample rate and channels of an Ogg Vorbis file's first identification header; {0, 0} when
// none is found in its first pages.
std::pair<int, int> vorbisShape(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {0, 0};
    const QByteArray head = file.read(64 * 1024);
    // The 7-byte pattern is the packet type byte 1 followed by "vorbis", which starts a Vorbis
    // identification header. After it come a 4-byte version, then the channel count and the sample
    // rate.
    const int at = head.indexOf(QByteArray("\x01vorbis", 7));
    // The range check makes sure bytes at+11 through at+15 exist before they are read.
    if (at < 0 || at + 16 > head.size())
        return {0, 0};
    const auto u = [&head](int i) { return quint32(quint8(head[i])); };
    const int channels = int(u(at + 11));
    // The sample rate is a little-endian 32-bit value taken from the four bytes after the channel
    // count.
    const int rate = int(u(at + 12) | u(at + 13) << 8 | u(at + 14) << 16 | u(at + 15) << 24);
    return {rate, channels};
}

QString channelText(int channels)
{
    // Gives mono for 1 channel and stereo for 2; any other count is shown as a number of channels.
    return channels == 1 ? QStringLiteral("單聲道")
                         : channels == 2 ? QStringLiteral("立體聲") : QStringLiteral("%1 聲道").arg(channels);
}

QString mismatchMessage(const QString &first, const QString &firstShape, const QString &second,
                        const QString &secondShape, const QStringList &differ)
{
    // Puts each file's quoted path and shape on its own lines, then lists the differences joined
    // with the ideographic comma.
    return QStringLiteral("以下兩個檔案的音訊格式不同，無法合併為單一的串流：") + crLf() + crLf() + quoted(first) + crLf()
        + firstShape + crLf() + crLf() + quoted(second) + crLf() + secondShape + crLf() + crLf()
        + QStringLiteral("不同之處：") + differ.join(QStringLiteral("、"));
}

// Ogg Vorbis files of different sample rates or channel counts: no reader plays them as one
// file without re-encoding.
QString vorbisMismatchText(const QStringList &paths)
{
    const std::pair<int, int> first = vorbisShape(paths.first());
    // If the first file's header cannot be found, no check is made at all; later files whose shape
    // is unknown (rate 0) are skipped at the next test.
    if (first.first <= 0)
        return {};
    for (int i = 1; i < paths.size(); ++i) {
        const std::pair<int, int> other = vorbisShape(paths[i]);
        // Every file is compared with the first one, not with its neighbour, and only the first
        // mismatching pair is reported.
        if (other.first <= 0 || other == first)
            continue;
        QStringList differ;
        if (other.first != first.first)
            differ << QStringLiteral("取樣頻率");
        if (other.second != first.second)
            differ << QStringLiteral("聲道數");
        const auto shape = [](std::pair<int, int> s) {
            return QStringLiteral("Ogg Vorbis，%1 Hz，%2").arg(s.first).arg(channelText(s.second));
        };
        return mismatchMessage(paths.first(), shape(first), paths[i], shape(other), differ);
    }
    return {};
}

// The format chunk of a WAV file as "WAV PCM 16 位元，44100 Hz，立體聲"; empty when the file has
// none in its first 64 KiB.
QString wavShape(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(64 * 1024);
    // The file must start with a 12-byte RIFF header whose form type is WAVE; chunks are then
    // walked from offset 12.
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return {};
    const auto u16 = [&head](int i) { return quint32(quint8(head[i])) | quint32(quint8(head[i + 1])) << 8; };
    const auto u32 = [&u16](int i) { return u16(i) | u16(i + 2) << 16; };
    // Each chunk has a 4-byte id and a 4-byte little-endian size, followed by its body. The loop
    // stops once a header would run past the 64 KiB read.
    for (qint64 at = 12; at + 8 <= head.size();) {
        const quint32 size = u32(int(at) + 4);
        // The fmt chunk must declare at least the 16 basic bytes, and all 16 of them must lie
        // within the bytes that were read.
        if (head.mid(int(at), 4) == "fmt " && size >= 16 && at + 8 + 16 <= head.size()) {
            const int f = int(at) + 8;
            quint32 tag = u16(f);
            // In an extensible chunk the real format code is the first two bytes of the sub-format
            // field, 24 bytes into the chunk body.
            if (tag == 0xFFFE && size >= 40 && f + 26 <= head.size())
                tag = u16(f + 24);   // the sub-format of an extensible chunk
            const QString coding = tag == 1 ? QStringLiteral("PCM")
                                   : tag == 3 ? QStringLiteral("浮點")
                                              : QStringLiteral("壓縮格式（格式代碼 %1）").arg(tag);
            // The fields used are channels at +2, sample rate at +4 and bits per sample at +14.
            // For example, 16-bit PCM stereo at 44100 Hz gives "WAV PCM 16 位元，44100 Hz，立體聲".
            return QStringLiteral("WAV %1 %2 位元，%3 Hz，%4")
                .arg(coding)
                .arg(u16(f + 14))
                .arg(u32(f + 4))
                .arg(channelText(int(u16(f + 2))));
        }
        // Moves past the header and the body, plus one pad byte when the size is odd, as RIFF
        // requires.
        at += 8 + qint64(size) + (size & 1);
    }
    return {};
}

// Whether the sample format of a wavShape() text ("WAV PCM 24 位元") is one whose samples the
// join converts exactly into a common format: PCM of at most 32 bits, 32- or 64-bit floats.
bool widenableSamples(const QString &sampleFormat)
{
    // The words are "WAV", the coding and the bit count. A compressed coding has no PCM or float
    // word in second place, so it is never widenable.
    const QStringList words = sampleFormat.split(QLatin1Char(' '));
    const int bits = words.value(2).toInt();
    if (words.value(1) == QLatin1String("PCM"))
        return bits >= 1 && bits <= 32;
    return words.value(1) == QStringLiteral("浮點") && (bits == 32 || bits == 64);
}

// WAV files of different sample rates or channel counts cannot be one data chunk. Files that
// differ only in how their samples are written (PCM sizes, floating point) are joined in a
// format that holds all their samples exactly (riffjoin -w); compressed data is not converted.
QString wavMismatchText(const QStringList &paths)
{
    const QString first = wavShape(paths.first());
    if (first.isEmpty())
        return {};
    for (int i = 1; i < paths.size(); ++i) {
        const QString other = wavShape(paths[i]);
        if (other.isEmpty() || other == first)
            continue;
        // Splitting on the full-width comma yields sample format, rate and channels in that order.
        // For example, "WAV PCM 16 位元" is compared against "WAV PCM 24 位元".
        const QStringList a = first.split(QStringLiteral("，")), b = other.split(QStringLiteral("，"));
        QStringList differ;
        if (a.value(0) != b.value(0))
            differ << QStringLiteral("樣本格式");
        if (a.value(1) != b.value(1))
            differ << QStringLiteral("取樣頻率");
        if (a.value(2) != b.value(2))
            differ << QStringLiteral("聲道數");
        // If the only difference is the sample format and both formats can be widened exactly, the
        // pair is accepted and left to riffjoin -w instead of being reported.
        if (differ == QStringList{QStringLiteral("樣本格式")} && widenableSamples(a.value(0)) && widenableSamples(b.value(0)))
            continue;
        return mismatchMessage(paths.first(), first, paths[i], other, differ);
    }
    return {};
}

} // namespace

QString MediaJoinJob::midiFormat2Text(const QString &path)
{
    return QStringLiteral("這個 MIDI 檔案是格式 2（多個各自獨立的序列）") + crLf()
        + QStringLiteral("本軟體無法剪輯或合併這種 MIDI 檔案：") + crLf() + crLf() + path;
}

bool MediaJoinJob::isMidiFormat2(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(14);
    // The MIDI header starts with "MThd"; bytes 8 and 9 hold the big-endian format number, so
    // format 2 is 0 followed by 2.
    return head.size() == 14 && head.startsWith("MThd") && quint8(head[8]) == 0 && quint8(head[9]) == 2;
}

QString MediaJoinJob::streamMismatchText(const QStringList &paths)
{
    // The MIDI check runs even for a single file and returns on the first format-2 entry. Every
    // other family's check needs at least two paths.
    if (!paths.isEmpty() && MediaCatalogue::toolFamily(paths.first()) == ToolFamily::Midi)
        for (const QString &p : paths)
            if (isMidiFormat2(p))
                return midiFormat2Text(p);
    if (paths.size() >= 2 && MediaCatalogue::toolFamily(paths.first()) == ToolFamily::Wav)
        return wavMismatchText(paths);
    if (paths.size() >= 2 && MediaCatalogue::toolFamily(paths.first()) == ToolFamily::OggVorbis)
        return vorbisMismatchText(paths);
    if (paths.size() < 2 || !MediaCatalogue::isMp3Ext(paths.first()))
        return {};
    // Paths are passed to mpegaudio in the local 8-bit file name encoding.
    std::vector<std::string> inputs;
    for (const QString &p : paths)
        inputs.push_back(QFile::encodeName(p).toStdString());
    const std::optional<mpegaudio::StreamMismatch> mismatch = mpegaudio::findStreamMismatch(inputs);
    if (!mismatch)
        return {};
    const auto shape = [](const mpegaudio::StreamShape &s) {
        static const char *const layers[] = {"", "I", "II", "III"};
        return QStringLiteral("MPEG-%1 Layer %2，%3 Hz，%4")
            .arg(s.version == 25 ? QStringLiteral("2.5") : QString::number(s.version),
                 QLatin1String(layers[std::clamp(s.layer, 1, 3)]), QString::number(s.sampleRate),
                 channelText(s.channels));
    };
    QStringList differ;
    if (mismatch->firstShape.version != mismatch->secondShape.version)
        differ << QStringLiteral("MPEG 版本");
    if (mismatch->firstShape.layer != mismatch->secondShape.layer)
        differ << QStringLiteral("Layer");
    if (mismatch->firstShape.sampleRate != mismatch->secondShape.sampleRate)
        differ << QStringLiteral("取樣頻率");
    if (mismatch->firstShape.channels != mismatch->secondShape.channels)
        differ << QStringLiteral("聲道數");
    // The mismatch gives indices into `paths` for the two files it names.
    return mismatchMessage(paths.at(int(mismatch->first)), shape(mismatch->firstShape), paths.at(int(mismatch->second)),
                           shape(mismatch->secondShape), differ);
}

QString MediaJoinJob::confirmationText(const QStringList &paths)
{
    QString text = QStringLiteral("本軟體可以不經轉檔而直接合併以下的多媒體檔案：") + crLf() + MediaCatalogue::formatsText()
        + QStringLiteral("多媒體合併，可以將同類型的檔案合併為可播放的新檔") + crLf()
        + QStringLiteral("請注意，清單裡的項目順序將會影響合併的結果") + crLf()
        + QStringLiteral("而且，「多媒體合併」僅支援合併同類型的檔案") + crLf()
        + QStringLiteral("這些檔案必須要有一致的格式、位元率或畫面屬性") + crLf()
        + QStringLiteral("下一個步驟，將會開啟另存新檔的檔案對話盒") + crLf() + crLf()
        + QStringLiteral("確定要執行「多媒體合併」？") + crLf();
    // Each path goes on its own line after a blank line, in list order.
    for (const QString &path : paths)
        text += crLf() + quoted(path);
    return text;
}

QString MediaJoinJob::failureText()
{
    return QStringLiteral("出現錯誤，無法成功合併檔案！") + crLf() + crLf() + QStringLiteral("可能是檔案格式不支援進一步的合併！")
        + crLf() + QStringLiteral("或者，目標檔案已存在並且無法被覆蓋");
}

ToolCommand MediaJoinJob::command(const CutPlanner::Job &job, const QStringList &paths, const QString &target)
{
    const QString sp = QStringLiteral(" ");
    // Paths appear quoted only in displayText; the argument lists pass them unquoted.
    const QString qt = quoted(target);
    QStringList quotedPaths;
    for (const QString &p : paths)
        quotedPaths << quoted(p);
    ToolCommand c;
    if (concatenated(job.ext)) {
        c.kind = ToolCommand::Kind::Concatenate;
        c.arguments = paths;
        c.target = target;
        // The MPEG audio flag is set for MP2 and MP3 and cleared for MPEG video elementary
        // streams.
        c.mpegAudio = job.ext != QLatin1String("mpv");
        // The text is only for display, shaped like a binary copy of the inputs joined with '+'.
        // The Concatenate kind itself carries the unquoted inputs and the target.
        c.displayText = QStringLiteral("cmd /C copy /B ") + quotedPaths.join(QLatin1Char('+')) + sp + qt;
        return c;
    }
    QStringList inputs;
    switch (job.family) {
    case ToolFamily::RealMedia:
        for (const QString &p : paths)
            inputs << QStringLiteral("-i") << p;
        c.program = job.tools.rm;
        // RealMedia takes each input after its own -i, then the output, then the tag arguments
        // that execute() fills into job.rmTags.
        c.arguments = inputs + QStringList{QStringLiteral("-o"), target} + job.rmTags;
        c.displayText = job.tools.rm + QStringLiteral(" -i ") + quotedPaths.join(QStringLiteral(" -i ")) + QStringLiteral(" -o ")
            + qt + job.rmTagsText;
        break;
    case ToolFamily::WindowsMedia:
        for (const QString &p : paths)
            inputs << QStringLiteral("-i") << p;
        c.program = job.tools.first;
        // The Windows Media tool reads its tags from ~tmpS.lst, which the job step writes before
        // the tool runs.
        c.arguments = inputs + QStringList{QStringLiteral("-o"), target, QStringLiteral("-a"), QStringLiteral("~tmpS.lst")};
        c.displayText = job.tools.first + QStringLiteral(" -i ") + quotedPaths.join(QStringLiteral(" -i ")) + QStringLiteral(" -o ")
            + qt + QStringLiteral(" -a ~tmpS.lst");
        break;
    case ToolFamily::Mpeg:
        c.program = job.tools.first;
        c.arguments = QStringList{QStringLiteral("-j"), QStringLiteral("--force")} + paths
            + QStringList{QStringLiteral("-f"), QStringLiteral("-o"), target};
        c.displayText = job.tools.first + QStringLiteral(" -j --force ") + quotedPaths.join(sp) + QStringLiteral(" -f -o ") + qt;
        break;
    case ToolFamily::Wav:
        // -w: inputs that differ only in sample format are joined in a format that holds every
        // one of their samples; inputs of one format are joined as they are.
        c.program = job.tools.second;
        c.arguments = QStringList{QStringLiteral("-w")} + paths + QStringList{target};
        c.displayText = job.tools.second + QStringLiteral(" -w ") + quotedPaths.join(sp) + sp + qt;
        break;
    case ToolFamily::Midi: {
        const FileObject files;
        QString shorts;
        for (const QString &p : paths) {
            // MIDI inputs are given by their short paths, and the output is always ~tmpCvt.mid;
            // `target` is not used, which is why execute() names `made` the same way.
            inputs << files.ShortPath(p);
            shorts += files.ShortPath(p) + sp;
        }
        c.program = job.tools.second;
        c.arguments = inputs + QStringList{QStringLiteral("~tmpCvt.mid")};
        c.displayText = job.tools.second + sp + shorts + QStringLiteral("~tmpCvt.mid");
        break;
    }
    case ToolFamily::OggMedia:
    case ToolFamily::OggVorbis:
        c.program = job.tools.oggJoiner;
        c.arguments = QStringList{QStringLiteral("-o"), target} + paths;
        c.displayText = job.tools.oggJoiner + QStringLiteral(" -o ") + qt + sp + quotedPaths.join(sp);
        break;
    case ToolFamily::ElementaryAudio:
        c.program = job.tools.first;
        // The elementary audio tool gets its input list from ~tmpS.lst (one path per line, written
        // by the job step) and the output from -prefix.
        c.arguments = {QStringLiteral("-core("), QStringLiteral("-input"), QStringLiteral("~tmpS.lst"), QStringLiteral("-prefix"),
                       target, QStringLiteral("-type"), job.ext, QStringLiteral("-join"), QStringLiteral(")")};
        c.displayText = job.tools.first + QStringLiteral(" -core( -input ~tmpS.lst -prefix ") + qt + QStringLiteral(" -type ")
            + job.ext + QStringLiteral(" -join )");
        break;
    // Any other family returns a ToolCommand with nothing set.
    default:
        break;
    }
    return c;
}

bool MediaJoinJob::refuseInputAsTarget(const QStringList &paths, const QString &target)
{
    return saveas::refuseSourceName(m_engine.prompter(), target, paths);
}

SaveJob::Outcome MediaJoinJob::run(const QStringList &paths, const std::function<void(int)> &select)
{
    m_player.pause();
    Prompter &prompter = m_engine.prompter();
    // An empty list counts as bad index 0, but `select` is not called, since 0 is not less than a
    // size of 0.
    const int bad = paths.isEmpty() ? 0 : firstInvalid(paths);
    if (paths.isEmpty() || bad >= 0) {
        if (select && bad < paths.size())
            select(bad);
        prompter.message(invalidText(), QStringLiteral("注意事項"), Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return SaveJob::Outcome::Refused;
    }
    if (const QString mismatch = streamMismatchText(paths); !mismatch.isEmpty()) {
        prompter.message(mismatch, QStringLiteral("注意事項"), Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return SaveJob::Outcome::Refused;
    }
    // Any answer other than OK, including closing the question, cancels the join.
    if (prompter.message(confirmationText(paths), QString(), Prompter::Buttons::OkCancel, Prompter::Icon::Question)
        != Prompter::Answer::Ok)
        return SaveJob::Outcome::Cancelled;

    const FileObject files;
    const QString ext = files.GetExtensionName(paths.first()).toLower();
    Prompter::FileRequest request;
    // The dialog filter names MIDI for "mid" and otherwise uses the upper-cased extension. For
    // example, "mp3" gives the filter "MP3 檔案格式(*.mp3)|*.mp3" and "song.mp3" suggests
    // "song_merge.mp3".
    const QString caption = ext == QLatin1String("mid") ? QStringLiteral("MIDI") : ext.toUpper();
    request.filter = caption + QStringLiteral(" 檔案格式(*.") + ext + QStringLiteral(")|*.") + ext;
    request.filterIndex = 1;
    request.initialPath = files.GetBaseName(paths.first()) + QStringLiteral("_merge.") + ext;
    QString answer = prompter.saveFile(request);
    if (answer.isEmpty())
        return SaveJob::Outcome::Cancelled;
    // A name typed without a suffix gets the inputs' extension.
    if (QFileInfo(answer).suffix().isEmpty())
        answer += QLatin1Char('.') + ext;
    SaveJob job;
    job.target = QFileInfo(answer).absoluteFilePath();
    // Refuses a target that names one of the inputs; a refusal ends the run here.
    if (refuseInputAsTarget(paths, job.target))
        return SaveJob::Outcome::Refused;
    // Fills in the job's plan (family, extension, tools) from the first input, which the checks
    // above show to be of the same type as the rest.
    m_engine.settleFile(job, QFileInfo(paths.first()).absoluteFilePath(), 0);
    job.op = QStringLiteral("合併");
    job.fromPlaylistWindow = true;
    if (!m_engine.askTags(job))
        return SaveJob::Outcome::Cancelled;
    return execute(job, paths);
}

// Skips the confirmation, file dialog and tag question. An invalid list is refused without any
// message, but a stream mismatch is still shown.
SaveJob::Outcome MediaJoinJob::runRequest(const QStringList &paths, const QString &target, bool tags)
{
    if (paths.isEmpty() || firstInvalid(paths) >= 0)
        return SaveJob::Outcome::Refused;
    if (const QString mismatch = streamMismatchText(paths); !mismatch.isEmpty()) {
        m_engine.prompter().message(mismatch, QStringLiteral("注意事項"), Prompter::Buttons::Ok, Prompter::Icon::Warning);
        return SaveJob::Outcome::Refused;
    }
    SaveJob job;
    job.target = QFileInfo(target).absoluteFilePath();
    if (refuseInputAsTarget(paths, job.target))
        return SaveJob::Outcome::Refused;
    m_engine.settleFile(job, QFileInfo(paths.first()).absoluteFilePath(), 0);
    job.op = QStringLiteral("合併");
    // The tag answer is set only when the job has tags; otherwise it keeps its default.
    if (CutEngine::hasTags(job))
        job.tagAnswer = tags ? SaveJob::TagAnswer::Yes : SaveJob::TagAnswer::No;
    return execute(job, paths);
}

SaveJob::Outcome MediaJoinJob::execute(SaveJob &job, const QStringList &given)
{
    // Paths are made absolute before the current folder changes at the next step, so relative
    // inputs still point to the same files.
    QStringList paths;
    for (const QString &p : given)
        paths << QFileInfo(p).absoluteFilePath();
    job.targetFolder = QFileInfo(job.target).absolutePath() + QLatin1Char('/');
    QDir::setCurrent(job.targetFolder);
    ToolRunner &runner = m_engine.runner();
    runner.setWorkingFolder(job.targetFolder);
    const bool noTags = job.tagAnswer == SaveJob::TagAnswer::No;
    // RealMedia tag arguments must be in job.plan before command() reads them below.
    if (job.plan.family == ToolFamily::RealMedia) {
        job.plan.rmTags = m_engine.tags().rmTagsArguments(noTags);
        job.plan.rmTagsText = m_engine.tags().getRmTagsPara(noTags);
    }
    const bool wav = job.plan.family == ToolFamily::Wav;
    // The ID3v1 wipe depends on the target's extension, not on the tool family.
    const bool mp3 = MediaCatalogue::isMp3Ext(job.target);

    JobRunner jobs(m_engine.prompter(), m_engine.tools(), runner);
    JobRunner::Plan plan;
    jobs.makeWorkFolder(job.targetFolder);
    // The joined file is made in the job's own folder and takes the target's name in one rename
    // when it is complete, checked and tagged: an existing target stays as it was until then.
    const QString made = job.plan.family == ToolFamily::Midi ? jobs.work(QStringLiteral("~tmpCvt.mid"))
                                                             : jobs.work(QStringLiteral("~tmpJ.") + job.plan.ext);
    const ToolCommand command = MediaJoinJob::command(job.plan, paths, made);
    plan.failureText = failureText();
    if (job.fromPlaylistWindow)
        plan.busyOwner = Prompter::BusyOwner::PlaylistWindow;
    plan.steps.push_back({SaveExecution::busyText(job.op, 1, 1), [&]() {
        // Fails when there is no command, or when the command needs an external program and the
        // tools are not installed; concatenation does not need them.
        if (command.isEmpty() || (!job.toolsInstalled && command.kind == ToolCommand::Kind::Program))
            return JobRunner::Step::Fail;
        const FileObject files;
        if (job.plan.family == ToolFamily::WindowsMedia)
            files.CreateTextFile(jobs.work(QStringLiteral("~tmpS.lst")), true, m_engine.tags().getWmvTagsPara(noTags));
        if (job.plan.family == ToolFamily::ElementaryAudio)
            files.CreateTextFile(jobs.work(QStringLiteral("~tmpS.lst")), true, paths.join(QStringLiteral("\r\n")));
        // A target that is an existing folder fails before anything is run.
        if (QFileInfo(job.target).isDir())
            return JobRunner::Step::Fail;
        const JobRunner::Step ran = jobs.runTool(command);
        if (ran != JobRunner::Step::Next)
            return ran;
        if (!SaveExecution::isGood(made, wav))
            return JobRunner::Step::Fail;
        // Only decodable families are checked. The CHECK resource must exist for them, or the step
        // fails.
        if (SaveExecution::decodable(job.plan.family, job.plan.ext)) {
            // The joined file must play to its end and last what its inputs last together.
            const QString checker = m_engine.tools().resourceSource(QStringLiteral("CHECK"));
            if (checker.isEmpty())
                return JobRunner::Step::Fail;
            ToolCommand check;
            check.program = checker;
            check.arguments = QStringList{made};
            // A joined MP3 keeps the encoder delay and padding that each input's length header
            // told readers to skip: up to three frames an input.
            if (job.plan.family == ToolFamily::Mp3)
                check.arguments << QStringLiteral("--frames") << QStringLiteral("3");
            check.arguments << QStringLiteral("--sum-of") << paths;
            // The displayed options are the arguments between the made file and the inputs. For
            // example, an MP3 join of two inputs has [made, --frames, 3, --sum-of, a, b], and
            // mid(1, 6 − 1 − 2 = 3) gives "--frames 3 --sum-of".
            check.displayText = checker + QLatin1Char(' ') + quoted(made) + QLatin1Char(' ')
                + check.arguments.mid(1, check.arguments.size() - 1 - paths.size()).join(QLatin1Char(' ')) + QLatin1Char(' ')
                + quotedPaths(paths);
            if (const JobRunner::Step checked = jobs.runTool(check); checked != JobRunner::Step::Next)
                return checked;
        }
        // Tags are reset on the work file, so the rename carries them to the target.
        if (job.tagAnswer == SaveJob::TagAnswer::Yes && !m_engine.resetFnTags(made))
            return JobRunner::Step::Fail;
        // When the user declined tags and the target is MP3, the ID3v1 tag is removed from the
        // joined file; if it cannot be wiped, the step fails.
        if (noTags && mp3 && !Id3v1::wipe(made))
            return JobRunner::Step::Fail;
        // A stop requested at this point ends the job before the rename, so an existing target
        // stays untouched.
        if (jobs.checkStop() == JobRunner::Step::Stop)
            return JobRunner::Step::Stop;
        // Called on the target before the rename replaces it.
        m_engine.closeRunFn(job.target);
        // C rename takes local 8-bit names, and only a zero result counts as success.
        return ::rename(QFile::encodeName(made).constData(), QFile::encodeName(job.target).constData()) == 0
            ? JobRunner::Step::Next
            : JobRunner::Step::Fail;
    }});
    // Runs after the plan's step has succeeded: it announces the saved target, then hands it to
    // doneAfterSave.
    plan.onDone = [this, &job] {
        m_engine.announceSaved({job.target});
        m_engine.doneAfterSave(job.target, false);
    };
    return saveas::outcomeOf(jobs.run(plan));
}
