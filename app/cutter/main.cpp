// trimvale-cut: the headless cutter. Marks segments of a media file and saves them as one
// trimmed file or as one file each, with the same engine and tools as the main program.
#include "ConsolePrompter.h"

#include "core/MediaCatalogue.h"
#include "cut/CutEngine.h"
#include "cut/MediaChapters.h"
#include "cut/MediaJoinJob.h"
#include "cut/MediaSplitJob.h"
#include "cut/Mp3VolumeJob.h"
#include "cut/PlaylistBatchJob.h"
#include "cut/TagEditJob.h"
#include "cut/PrivateTempFolder.h"
#include "cut/RangeList.h"
#include "cut/ToolStore.h"
#include "lists/ListFile.h"
#include "lists/ListModel.h"
#include "lists/SegmentExchange.h"
#include "player/MciPlayerPort.h"
#include "process/GenreTable.h"
#include "process/TagPageModel.h"
#include "process/TagSets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>

namespace {

// Printed on standard output for --help, and on standard error after every usage error.
const char kUsage[] =
    "Usage: trimvale-cut [options] -o TARGET SOURCE START-END [START-END ...]\n"
    "       trimvale-cut [options] --split DIR SOURCE START-END [START-END ...]\n"
    "       trimvale-cut [options] (-o TARGET | --split DIR) --segments FILE SOURCE [START-END ...]\n"
    "       trimvale-cut [options] (-o TARGET | --split DIR) --chapters SOURCE [START-END ...]\n"
    "       trimvale-cut [options] --parts N --split DIR SOURCE\n"
    "       trimvale-cut [options] --every SECONDS --split DIR SOURCE\n"
    "       trimvale-cut [options] --join -o TARGET FILE [FILE ...]\n"
    "       trimvale-cut [options] --gain STEPS [-o TARGET] FILE.mp3\n"
    "       trimvale-cut [options] --playlist LIST.plt --into DIR [--split]\n"
    "       trimvale-cut --read-tags FILE\n"
    "\n"
    "Saves the segments of SOURCE without re-encoding: joined in the order given into TARGET\n"
    "(a trim), or each into DIR/split_001.EXT, split_002.EXT ... (a split).\n"
    "Times are seconds (75.5) or [hh:]mm:ss.ss (01:15.50); an empty END means the file's end.\n"
    "--parts cuts SOURCE into N equal parts (2 to 20), --every into parts of SECONDS each (2 to\n"
    "20 parts); --join joins files of one type in the order given into TARGET; --gain changes an\n"
    "MP3's loudness by STEPS x 1.5 dB (-10 to 10) in place, or into TARGET, with mp3gain.\n"
    "--playlist saves every entry of a playlist that carries marks with its own marks into DIR:\n"
    "trimmed as NAME_part.EXT, or with --split into a folder NAME_split of its own; a name\n"
    "already taken gets (2), (3) ... and nothing is replaced.\n"
    "\n"
    "Options:\n"
    "  -o, --output TARGET  the trimmed or joined file (a trim's extension is the source's when\n"
    "                       left out)\n"
    "  --split DIR          save each segment or part as a file of its own in DIR (made\n"
    "                       when missing; its parent must be there)\n"
    "                       (with --playlist a switch: split each entry)\n"
    "  --parts N            N equal parts of SOURCE (with --split)\n"
    "  --every SECONDS      parts of SECONDS each (with --split)\n"
    "  --segments FILE      the segments of FILE, after any START-END given: a CUE sheet, an\n"
    "                       Audacity label track, an MPlayer EDL (the stretches between its\n"
    "                       skips), a CSV of start,end[,label], a YouTube chapter list (each\n"
    "                       chapter up to the next) or START-END ranges; .cue, .edl and .csv\n"
    "                       name their form, other files are read by their text\n"
    "  --chapters           the chapters SOURCE's container names (Matroska, MP4, Ogg\n"
    "                       CHAPTERxx comments), each a segment, after any START-END given\n"
    "  --join               join the files given (with -o)\n"
    "  --playlist LIST      the marked entries of a .plt playlist (with --into)\n"
    "  --into DIR           the folder the results of --playlist go to\n"
    "  --gain STEPS         change an MP3's loudness by STEPS x 1.5 dB\n"
    "  --keep-date          with --gain: the file keeps its modification time\n"
    "  --read-tags FILE     print the tags of an MP2/MP3, RealMedia or Windows Media file, one\n"
    "                       \"Field: value\" line each (MP2/MP3: the ID3v2 tag, then the ID3v1\n"
    "                       record for the fields the tag lacks)\n"
    "  -f, --force          replace an existing TARGET (a split always replaces its results)\n"
    "  --tags               give MP2/MP3 results the values below (in the ID3v2 tag they\n"
    "                       carry from the source, and in an ID3v1 record)\n"
    "                       (RealMedia and Windows Media results get them from their tools)\n"
    "  --title T, --artist A, --album A, --year Y, --comment C, --genre N (0-147)\n"
    "  -q, --quiet          no progress lines\n"
    "  -v, --verbose        show the tools' own output on standard error\n"
    "  -h, --help           this text\n"
    "  --version            the version\n"
    "\n"
    "Progress goes to standard output, problems to standard error. Ctrl+C stops the job and\n"
    "removes what it made (with --playlist: the results finished before stay). Exit status: 0 saved\n"
    "(every entry, with --playlist), 1 not saved (a bad command line included).\n";

// Returns 1 so that a parsing step can end main with `return usageError(...)` directly.
int usageError(const QString &text)
{
    std::fprintf(stderr, "trimvale-cut: %s\n%s", text.toUtf8().constData(), kUsage);
    return 1;
}

QString programFolder()
{
    // On Linux, /proc/self/exe links to the running executable. When it cannot be read, the
    // current folder stands in. The trailing '/' matches the folder form ToolStore keeps.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return exe.isEmpty() ? QDir::currentPath() + QLatin1Char('/') : QFileInfo(exe).absolutePath() + QLatin1Char('/');
}

struct Range
{
    // The range as typed or built, kept only for error messages.
    QString text;
    double start = 0;
    std::optional<double> end;   // none: the file's end
};

// A work folder of this run inside the user's private folder: the tools' fixed names there
// cannot meet those of another run, nor anything another user placed. Empty (and said on
// standard error) when it cannot be made.
QString makeWorkFolder()
{
    const QString privateFolder = PrivateTempFolder::settle();
    if (privateFolder.isEmpty()) {
        std::fprintf(stderr, "trimvale-cut: no private temporary folder can be made\n");
        return {};
    }
    // The process id keeps runs apart. For example, pid 4242 gives "<private>cut-4242/". ensure is
    // given the path without its trailing slash.
    const QString work = privateFolder + QStringLiteral("cut-") + QString::number(::getpid()) + QLatin1Char('/');
    if (!PrivateTempFolder::ensure(work.chopped(1))) {
        std::fprintf(stderr, "trimvale-cut: cannot make %s\n", work.toUtf8().constData());
        return {};
    }
    return work;
}

// A job on files the player never opens (a join, a gain change): Ctrl+C stops it, its work
// folder goes afterwards; the exit status of the program.
int runFileJob(bool quiet, bool verbose, TagSets &tagSets,
               const std::function<SaveJob::Outcome(CutEngine &, PlayerPort &)> &job)
{
    // Signals are installed before any work begins, so a Ctrl+C during the job reaches the engine
    // through busyStopPressed.
    ConsolePrompter prompter(quiet);
    ConsolePrompter::installStopSignals();
    const QString work = makeWorkFolder();
    if (work.isEmpty())
        return 1;
    MciPlayerPort player;   // nothing is opened: these jobs measure nothing
    RangeList marks(player);
    // The work folder serves as both the store's program folder and its temporary folder; the
    // tools themselves are found from the executable's folder.
    ToolStore store(work, work, programFolder());
    CutEngine engine(marks, player, prompter, store, tagSets);
    engine.runner().setPassOutput(verbose);
    const SaveJob::Outcome outcome = job(engine, player);
    // The work folder goes whatever the outcome; only Done maps to exit status 0.
    QDir(work).removeRecursively();
    return outcome == SaveJob::Outcome::Done ? 0 : 1;
}

// --gain: the MP3 volume job on one file, in place or into target.
int changeGain(const QStringList &files, const QString &stepsText, const QString &target, bool force, bool keepDate,
               bool quiet, bool verbose, TagSets &tagSets)
{
    bool ok = false;
    const int steps = stepsText.toInt(&ok);
    // 0 is refused because it would change nothing. Per the usage text, 3 means 3 × 1.5 = 4.5 dB
    // louder.
    if (!ok || steps < -10 || steps > 10 || steps == 0)
        return usageError(QStringLiteral("--gain takes a whole number of steps from -10 to 10, not 0"));
    if (files.size() != 1)
        return usageError(QStringLiteral("--gain takes one MP3 file"));
    const QString file = files.first();
    if (!QFileInfo(file).isFile()) {
        std::fprintf(stderr, "trimvale-cut: %s: no such file\n", file.toUtf8().constData());
        return 1;
    }
    // The extension alone is not enough: the file's content must also be MPEG Layer III.
    if (!MediaCatalogue::isMp3Ext(file) || !Mp3VolumeJob::isLayer3(file)) {
        std::fprintf(stderr, "trimvale-cut: %s: volume steps apply to MP3 (MPEG Layer III) audio only\n",
                     file.toUtf8().constData());
        return 1;
    }
    // An empty target means the file is changed in place, so the exists check applies only to a
    // separate target.
    if (!target.isEmpty() && QFileInfo::exists(target) && !force) {
        std::fprintf(stderr, "trimvale-cut: %s exists (use --force to replace it)\n", target.toUtf8().constData());
        return 1;
    }
    return runFileJob(quiet, verbose, tagSets, [&](CutEngine &engine, PlayerPort &player) {
        return Mp3VolumeJob(engine, player).runRequest(file, steps, target, keepDate);
    });
}

// --join: the media join of the files given, in that order, into target.
int joinFiles(const QStringList &files, QString target, bool force, bool tags, bool quiet, bool verbose,
              TagSets &tagSets)
{
    if (files.isEmpty() || target.isEmpty())
        return usageError(QStringLiteral("--join takes -o TARGET and at least one file"));
    // The index of the first file that cannot be joined, or a negative number when all can. The
    // message below tells a missing file from one of the wrong type.
    const int bad = MediaJoinJob::firstInvalid(files);
    if (bad >= 0) {
        std::fprintf(stderr, "trimvale-cut: %s: %s\n", files[bad].toUtf8().constData(),
                     !QFileInfo(files[bad]).isFile() ? "no such file"
                                                     : "not a file of the first one's type that can be joined");
        return 1;
    }
    // A target without an extension takes the first file's, lowercased. For example, "out" joined
    // from "a.MP3" becomes "out.mp3".
    if (QFileInfo(target).suffix().isEmpty())
        target += QLatin1Char('.') + QFileInfo(files.first()).suffix().toLower();
    if (QFileInfo::exists(target) && !force) {
        std::fprintf(stderr, "trimvale-cut: %s exists (use --force to replace it)\n", target.toUtf8().constData());
        return 1;
    }
    return runFileJob(quiet, verbose, tagSets, [&](CutEngine &engine, PlayerPort &player) {
        return MediaJoinJob(engine, player).runRequest(files, target, tags);
    });
}

// --read-tags: the file's tags as "Field: value" lines on standard output (nothing when it has
// none).
int readTags(const QString &file, bool verbose)
{
    if (!QFileInfo(file).isFile()) {
        std::fprintf(stderr, "trimvale-cut: %s: no such file\n", file.toUtf8().constData());
        return 1;
    }
    std::optional<TagFamily> family;
    // Each family is tested; if more than one matches, the last one in this order is used.
    for (TagFamily f : {TagFamily::Mp3, TagFamily::RealMedia, TagFamily::WindowsMedia}) {
        if (TagPageModel::isOfFamily(f, file))
            family = f;
    }
    if (!family) {
        std::fprintf(stderr, "trimvale-cut: %s: only MP2/MP3, RealMedia and Windows Media files carry tags\n",
                     file.toUtf8().constData());
        return 1;
    }
    // A fresh TagSets receives what the file holds and is also the job's tag set. Quiet is forced
    // on, so standard output carries only the "Field: value" lines.
    TagSets read;
    return runFileJob(true, verbose, read, [&](CutEngine &engine, PlayerPort &player) {
        // A file without readable tags of its family ends the run with status 1 and prints
        // nothing.
        if (TagEditJob(engine, player).readQuietly(*family, file, read) == TagEditJob::Read::Missing)
            return SaveJob::Outcome::Failed;
        const QStringList lines = *family == TagFamily::Mp3         ? TagPageModel::describe(read.mp3)
                                  : *family == TagFamily::RealMedia ? TagPageModel::describe(read.rm)
                                                                    : TagPageModel::describe(read.wmv);
        for (const QString &line : lines)
            std::printf("%s\n", line.toUtf8().constData());
        return SaveJob::Outcome::Done;
    });
}

// --playlist: every entry of the list that carries marks saved with its own marks into folder.
// The summary goes to standard output when every entry was saved, to standard error otherwise.
int runPlaylist(const QString &listFile, const QString &folder, bool split, bool tags, bool quiet, bool verbose,
                TagSets &tagSets)
{
    if (!QFileInfo(listFile).isFile()) {
        std::fprintf(stderr, "trimvale-cut: %s: no such file\n", listFile.toUtf8().constData());
        return 1;
    }
    if (!ListFile::isListFile(listFile)) {
        std::fprintf(stderr, "trimvale-cut: %s: not a playlist (.plt, .pls, .m3u, .asx)\n", listFile.toUtf8().constData());
        return 1;
    }
    if (!QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "trimvale-cut: %s: no such folder\n", folder.toUtf8().constData());
        return 1;
    }
    ListModel model;
    // Only entries that carry marks are taken, from the model's target list.
    ListFile::readListFile(listFile, model);
    // An entry's path is read against the list's own folder when it is not absolute.
    const QDir listFolder = QFileInfo(listFile).absoluteDir();
    QList<PlaylistBatchJob::Entry> entries;
    for (const LineFormat::EntryParts &e : model.markedEntries(model.targetList()))
        entries.append({QDir::cleanPath(listFolder.absoluteFilePath(e.path)), e.marks});
    if (entries.isEmpty()) {
        std::fprintf(stderr, "trimvale-cut: %s: no entry carries marks\n", listFile.toUtf8().constData());
        return 1;
    }
    // The first entry's player preparation starts before the work folder is made and the batch
    // runs.
    MciPlayerPort::prepare(entries.first().path);

    // From here Ctrl+C stops the running entry and removes what it made; the batch ends there.
    ConsolePrompter prompter(quiet);
    ConsolePrompter::installStopSignals();
    const QString work = makeWorkFolder();
    if (work.isEmpty())
        return 1;
    ToolStore store(work, work, programFolder());
    PlaylistBatchJob job(prompter, store, tagSets, MciPlayerPort::batchMeasure(MciPlayerPort::Sharing::Alone, work));
    job.setPassOutput(verbose);
    const SaveJob::Mode mode = split ? SaveJob::Mode::Split : SaveJob::Mode::Trim;
    // One result per entry. A stop ends the batch, but entries finished before it keep their
    // results.
    const QList<PlaylistBatchJob::Result> results = job.runRequest(entries, mode, folder, tags);
    QDir(work).removeRecursively();
    const bool done = PlaylistBatchJob::allDone(results);
    QString summary = PlaylistBatchJob::summaryText(mode, results);
    summary.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A failed batch reports on standard error even with --quiet. A full success prints its
    // summary on standard output unless quiet.
    if (!done)
        std::fprintf(stderr, "trimvale-cut: %s\n", summary.toUtf8().constData());
    else if (!quiet)
        std::printf("%s\n", summary.toUtf8().constData());
    return done ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QString target, splitFolder, source;
    // Only set when this run created the split folder, so that an empty folder left by a failed
    // run is removed and an existing one is never touched.
    QString madeFolder;   // the split folder when this run made it
    QList<Range> ranges;
    QStringList positional;
    QString partsText, everyText, gainText, readTagsOf, segmentsFile, playlistFile, intoFolder;
    bool splitEntries = false;
    bool keepDate = false, chapters = false;
    bool force = false, tags = false, quiet = false, verbose = false, joining = false;
    TagSets tagSets;
    QStringList args;
    // Arguments are decoded in the local 8-bit encoding, so non-ASCII file names from the shell
    // come through.
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    // With --playlist, --split is a switch (each entry split into a folder of its own).
    const bool playlistRun = args.contains(QStringLiteral("--playlist"));
    // value() consumes the next argument by advancing i. At the end of the list it returns
    // nothing, and the option is reported as lacking a value.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        std::optional<QString> v;
        // Help and version end the run at once, ignoring the arguments that follow; a bad argument
        // before them would already have ended it.
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == QLatin1String("--version")) {
            std::printf("trimvale-cut %s\nQt %s\n", TRIMVALE_VERSION, qVersion());
            return 0;
        } else if (a == QLatin1String("-f") || a == QLatin1String("--force")) {
            force = true;
        } else if (a == QLatin1String("--tags")) {
            tags = true;
        } else if (a == QLatin1String("-q") || a == QLatin1String("--quiet")) {
            quiet = true;
        } else if (a == QLatin1String("-v") || a == QLatin1String("--verbose")) {
            verbose = true;
        } else if (a == QLatin1String("--join")) {
            joining = true;
        } else if (a == QLatin1String("--split") && playlistRun) {
            splitEntries = true;
        } else if (a == QLatin1String("--playlist") || a == QLatin1String("--into")) {
            if (!(v = value()))
                return usageError(a + QStringLiteral(" needs a value"));
            (a == QLatin1String("--playlist") ? playlistFile : intoFolder) = *v;
        } else if (a == QLatin1String("--keep-date")) {
            keepDate = true;
        } else if (a == QLatin1String("--chapters")) {
            chapters = true;
        } else if (a == QLatin1String("--read-tags")) {
            if (!(v = value()))
                return usageError(a + QStringLiteral(" needs a file"));
            readTagsOf = *v;
        } else if (a == QLatin1String("--segments")) {
            if (!(v = value()))
                return usageError(a + QStringLiteral(" needs a file"));
            segmentsFile = *v;
        } else if (a == QLatin1String("--gain")) {
            if (!(v = value()))
                return usageError(a + QStringLiteral(" needs a value"));
            gainText = *v;
        } else if (a == QLatin1String("--parts") || a == QLatin1String("--every")) {
            if (!(v = value()))
                return usageError(a + QStringLiteral(" needs a value"));
            (a == QLatin1String("--parts") ? partsText : everyText) = *v;
        } else if (a == QLatin1String("-o") || a == QLatin1String("--output") || a == QLatin1String("--split")
                   || a == QLatin1String("--title") || a == QLatin1String("--artist")
                   || a == QLatin1String("--album") || a == QLatin1String("--year")
                   || a == QLatin1String("--comment") || a == QLatin1String("--genre")) {
            if (!(v = value()))
                return usageError(a + QStringLiteral(" needs a value"));
            // Tag values fan out across the families: title to all three sets, artist to the MP3
            // artist and the other two authors, comment to MP3 and RealMedia only, album and year
            // to MP3 only.
            if (a == QLatin1String("--split"))
                splitFolder = *v;
            else if (a == QLatin1String("--title"))
                tagSets.mp3.title = tagSets.rm.title = tagSets.wmv.title = *v;
            else if (a == QLatin1String("--artist"))
                tagSets.mp3.artist = tagSets.rm.author = tagSets.wmv.author = *v;
            else if (a == QLatin1String("--album"))
                tagSets.mp3.album = *v;
            else if (a == QLatin1String("--year"))
                tagSets.mp3.year = *v;
            else if (a == QLatin1String("--comment"))
                tagSets.mp3.comment = tagSets.rm.comment = *v;
            else if (a == QLatin1String("--genre")) {
                bool ok = false;
                const int genre = v->toInt(&ok);
                // The upper bound comes from the genre table's size rather than from a fixed
                // number.
                if (!ok || genre < 0 || genre >= GenreTable::names().size())
                    return usageError(QStringLiteral("--genre takes a number from 0 to 147"));
                tagSets.mp3.genre = genre;
            } else
                target = *v;
        } else if (!positional.isEmpty() || !(a.startsWith(QLatin1Char('-')) && a.size() > 1)) {
            positional << a;
        } else {
            return usageError(QStringLiteral("unknown option ") + a);
        }
    }
    // --read-tags takes precedence over every other mode, whatever else was given.
    if (!readTagsOf.isEmpty())
        return readTags(readTagsOf, verbose);
    if (playlistRun) {
        // A playlist run accepts none of the single-file modes; --split is already a switch here,
        // and --force and --keep-date are accepted but have no effect.
        if (intoFolder.isEmpty() || !positional.isEmpty() || !target.isEmpty() || joining || !gainText.isEmpty()
            || !partsText.isEmpty() || !everyText.isEmpty() || !segmentsFile.isEmpty())
            return usageError(QStringLiteral("--playlist takes --into DIR, and --split, --tags and their values only"));
        return runPlaylist(playlistFile, intoFolder, splitEntries, tags, quiet, verbose, tagSets);
    }
    if (!intoFolder.isEmpty())
        return usageError(QStringLiteral("--into goes with --playlist"));
    // Join is checked before gain, so a command line with both runs the join.
    if (joining)
        return joinFiles(positional, target, force, tags, quiet, verbose, tagSets);
    if (!gainText.isEmpty())
        return changeGain(positional, gainText, target, force, keepDate, quiet, verbose, tagSets);
    const bool equalParts = !partsText.isEmpty() || !everyText.isEmpty();
    // The first positional word is the source; every later one must parse as a range.
    if (!positional.isEmpty())
        source = positional.takeFirst();
    for (const QString &a : positional) {
        const std::optional<SegmentExchange::Range> range = SegmentExchange::parseRange(a);
        if (!range)
            return usageError(QStringLiteral("not a range START-END: ") + a);
        ranges.append(Range{a, range->start, range->end});
    }
    if (!partsText.isEmpty() && !everyText.isEmpty())
        return usageError(QStringLiteral("give either --parts or --every"));
    // Equal parts are computed from the measured length alone, so ranges, imported segments and
    // chapters are all refused with them.
    if (equalParts && (!ranges.isEmpty() || !segmentsFile.isEmpty() || chapters || splitFolder.isEmpty() || source.isEmpty()))
        return usageError(QStringLiteral("--parts and --every take --split DIR and a source without ranges"));
    if (source.isEmpty() || (ranges.isEmpty() && segmentsFile.isEmpty() && !chapters && !equalParts))
        return usageError(QStringLiteral("a source and at least one range are needed"));
    if (!segmentsFile.isEmpty() && !QFileInfo(segmentsFile).isFile()) {
        std::fprintf(stderr, "trimvale-cut: %s: no such file\n", segmentsFile.toUtf8().constData());
        return 1;
    }
    // Exactly one of -o and --split must be given: both or neither is an error.
    if (target.isEmpty() == splitFolder.isEmpty())
        return usageError(QStringLiteral("give either -o TARGET or --split DIR"));
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isFile()) {
        std::fprintf(stderr, "trimvale-cut: %s: no such file\n", source.toUtf8().constData());
        return 1;
    }
    if (!MediaCatalogue::isCutExt(source)) {
        std::fprintf(stderr, "trimvale-cut: %s: this kind of file cannot be cut\n", source.toUtf8().constData());
        return 1;
    }
    // The extension is added before the exists check, so "-o out" for a.wmv checks "out.wmv". The
    // path is made absolute only after that check.
    if (!target.isEmpty()) {
        if (QFileInfo(target).suffix().isEmpty())
            target += QLatin1Char('.') + sourceInfo.suffix().toLower();
        if (QFileInfo::exists(target) && !force) {
            std::fprintf(stderr, "trimvale-cut: %s exists (use --force to replace it)\n", target.toUtf8().constData());
            return 1;
        }
        target = QFileInfo(target).absoluteFilePath();
    } else {
        // A missing folder is made, as mkdir would (its parent must be there).
        if (!QFileInfo(splitFolder).isDir()) {
            // A non-folder of that name, or a failed single-level mkdir, stops the run before
            // anything is measured.
            if (QFileInfo::exists(splitFolder) || !QDir().mkdir(splitFolder)) {
                std::fprintf(stderr, "trimvale-cut: %s: cannot make this folder\n", splitFolder.toUtf8().constData());
                return 1;
            }
            madeFolder = QFileInfo(splitFolder).absoluteFilePath();
        }
        // The split folder is handed on as an absolute path with a trailing '/'.
        splitFolder = QFileInfo(splitFolder).absoluteFilePath() + QLatin1Char('/');
    }
    // A folder made for a run that saved nothing goes again (rmdir leaves one that holds files).
    const struct FolderMade
    {
        QString path;
        // Runs on every return from main after this point. rmdir removes the folder only while it
        // is still empty.
        ~FolderMade()
        {
            if (!path.isEmpty())
                QDir().rmdir(path);
        }
    } folderMade{madeFolder};

    // Preparation for opening the source starts before the work folder is made.
    MciPlayerPort::prepare(source);

    // From here Ctrl+C stops the run and removes what it made, the work folder included.
    ConsolePrompter prompter(quiet);
    ConsolePrompter::installStopSignals();

    const QString work = makeWorkFolder();
    if (work.isEmpty())
        return 1;

    MciPlayerPort player;
    // The work folder already exists here, so every failure from now on removes it before
    // returning.
    if (!player.open(source, work)) {
        QDir(work).removeRecursively();
        std::fprintf(stderr, "trimvale-cut: %s: the player cannot open this file\n", source.toUtf8().constData());
        return 1;
    }
    // A stop pressed during the open ends the run with status 1 after a fixed message, before any
    // mark is set.
    if (prompter.busyStopPressed()) {
        QDir(work).removeRecursively();
        std::fprintf(stderr, "trimvale-cut: %s\n", QStringLiteral("你已經中止程序！").toUtf8().constData());
        return 1;
    }
    RangeList marks(player);
    // Marks are set in the player's own units, using the measured totals.
    marks.setMedia(player.totalUnits(), player.totalSeconds(), player.totalUnits());
    marks.clearMarks();
    if (equalParts) {
        // The page's plan: equal parts of the measured length.
        MediaSplitModel model;
        model.setPath(source);
        model.setMeasured(double(player.totalSeconds()));
        model.setMode(partsText.isEmpty() ? MediaSplitModel::EqualSeconds : MediaSplitModel::EqualCount);
        // The --parts or --every text is stored in the model slot of the chosen mode; plan() then
        // checks it against the measured length.
        model.equal[size_t(model.mode())] = partsText.isEmpty() ? everyText : partsText;
        const MediaSplitModel::Plan plan = model.plan();
        // For example, --every 100 on a 60 s file gives a single part, below the 2 to 20 the plan
        // accepts.
        if (!plan.valid) {
            QDir(work).removeRecursively();
            std::fprintf(stderr, "trimvale-cut: %s of a file of %.2f s does not give 2 to 20 parts\n",
                         (partsText.isEmpty() ? QStringLiteral("--every ") + everyText : QStringLiteral("--parts ") + partsText)
                             .toUtf8()
                             .constData(),
                         double(player.totalSeconds()));
            return 1;
        }
        ToolStore store(work, work, programFolder());
        CutEngine engine(marks, player, prompter, store, tagSets);
        engine.runner().setPassOutput(verbose);
        // Equal parts go straight to the split job with the plan; marks and ranges play no part.
        const SaveJob::Outcome outcome = MediaSplitJob(engine, player)
                                             .runRequest(QFileInfo(source).absoluteFilePath(), double(player.totalSeconds()),
                                                         plan, splitFolder, {}, tags);
        QDir(work).removeRecursively();
        return outcome == SaveJob::Outcome::Done ? 0 : 1;
    }
    // Imported segments are read against the length the player measured: segments past it are
    // refused, not cut short. False (after the message) when they were refused.
    auto takeImported = [&](const SegmentExchange::Imported &imported, const QString &from) {
        // The caller returns 1 right after a refusal, so the work folder is removed here first.
        if (!imported.ok()) {
            QDir(work).removeRecursively();
            std::fprintf(stderr, "trimvale-cut: %s: %s\n", from.toUtf8().constData(), imported.error.toUtf8().constData());
            return false;
        }
        // Imported segments are appended after the ranges typed on the command line, each with a
        // "start-end" text for error messages.
        for (const SegmentExchange::Segment &s : imported.segments)
            ranges.append(Range{QString::number(s.start) + QLatin1Char('-') + QString::number(s.end), s.start, s.end});
        return true;
    };
    if (!segmentsFile.isEmpty()
        && !takeImported(SegmentExchange::importFile(segmentsFile, double(player.totalSeconds())), segmentsFile))
        return 1;
    if (chapters) {
        // A container whose chapters cannot be read is treated as having none, and fromChapters
        // decides what that means.
        const QList<MediaChapter> read = MediaChapters::read(QFileInfo(source).absoluteFilePath()).value_or(QList<MediaChapter>());
        if (!takeImported(SegmentExchange::fromChapters(read, double(player.totalSeconds())), source))
            return 1;
    }
    // For example, 90000 units over 60 s gives 1500 units per second, so the range 10-20.5 becomes
    // units 15000 to 30750.
    const double unitsPerSecond = player.totalUnits() / double(player.totalSeconds());
    for (int i = 0; i < ranges.size(); ++i) {
        const Range &r = ranges[i];
        const qint32 start = qint32(std::lround(r.start * unitsPerSecond));
        // An end past the file is clipped to its length, while a start past it leaves start ≥ end
        // and is refused below.
        const qint32 end = r.end ? std::min(qint32(std::lround(*r.end * unitsPerSecond)), player.totalUnits())
                                 : player.totalUnits();
        // The segment count before this range; exactly one new segment must appear.
        const int before = marks.hasSegments() ? marks.lastIndex() + 1 : 0;
        // An empty or reversed range sets no mark, so the count check below catches it.
        if (start < end)
            marks.setMark(start, end);
        // If the mark count did not rise by exactly one, the range added no segment, and the run
        // stops naming it by its position and text.
        if (!marks.hasSegments() || marks.lastIndex() + 1 != before + 1) {
            QDir(work).removeRecursively();
            std::fprintf(stderr, "trimvale-cut: range %d (%s) is empty or outside the file (%.2f s long)\n", i + 1,
                         r.text.toUtf8().constData(), double(player.totalSeconds()));
            return 1;
        }
    }

    ToolStore store(work, work, programFolder());
    CutEngine engine(marks, player, prompter, store, tagSets);
    engine.runner().setPassOutput(verbose);
    CutEngine::SaveRequest request;
    // An empty split folder here means -o was given, since exactly one of the two is set.
    request.mode = splitFolder.isEmpty() ? SaveJob::Mode::Trim : SaveJob::Mode::Split;
    request.target = target;
    request.folder = splitFolder;
    request.tags = tags;
    // The request carries every answer the engine needs, so no question reaches the prompter. Only
    // Done gives exit status 0.
    const SaveJob::Outcome outcome = engine.saveRequest(request);
    QDir(work).removeRecursively();
    return outcome == SaveJob::Outcome::Done ? 0 : 1;
}
