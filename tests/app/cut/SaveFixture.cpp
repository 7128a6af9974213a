// SaveFixture: fixtures, scripted saves and probes for the end-to-end tests.
#include "SaveFixture.h"

#include "cut/PrivateTempFolder.h"
#include "media_probe.h"
#include "run_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdint>
#include <cstring>

void SaveFixture::SetUp()
{
    ASSERT_TRUE(root.isValid());
    // The media and output folder names carry spaces, quotes, a dollar sign and non-ASCII
    // characters, so every path a job hands to a tool contains them; a failed ASSERT_TRUE returns
    // from SetUp early, leaving store and engine null.
    mediaFolder = root.path() + QStringLiteral("/media \"q\" $HOME 中文/");
    outFolder = root.path() + QStringLiteral("/out 'o' $x 目標/");
    appFolder = root.path() + QStringLiteral("/app/");
    tempFolder = root.path() + QStringLiteral("/private/");
    QDir().mkpath(mediaFolder);
    QDir().mkpath(outFolder);
    QDir().mkpath(appFolder);
    ASSERT_TRUE(PrivateTempFolder::ensure(tempFolder));
    // The private temporary folder must already exist (ensured just above) before the store is
    // built on it.
    store = std::make_unique<ToolStore>(appFolder, tempFolder, QStringLiteral(TRIMVALE_BIN_DIR));
    // The engine is made last because it takes the already built store along with ranges, player,
    // prompter and tags.
    engine = std::make_unique<CutEngine>(ranges, player, prompter, *store, tags);
}

bool SaveFixture::haveBinary(const char *name)
{
    // False when the tool is not built into TRIMVALE_BIN_DIR or lacks execute permission; tests
    // use this to skip.
    return QFileInfo(QStringLiteral(TRIMVALE_BIN_DIR "/") + QLatin1String(name)).isExecutable();
}

bool SaveFixture::makeSource(const QString &ext)
{
    // source is set before ffmpeg runs, so it names the intended file even when making it fails.
    source = mediaFolder + QStringLiteral("源 \"a\" $x.") + ext;
    std::vector<std::string> args;
    // Each of the three sine inputs lasts int(kRegionSeconds) = 6 s at 44100 Hz, becoming inputs
    // 0, 1 and 2.
    const std::string d = std::to_string(int(kRegionSeconds));
    for (int tone : kTones)
        args.insert(args.end(), {"-f", "lavfi", "-i", "sine=f=" + std::to_string(tone) + ":d=" + d + ":r=44100"});
    // Only these three formats get a video input; it becomes input 3 and lasts 18 s at 25 pictures
    // a second, matching the three 6 s audio regions.
    const bool video = ext == QLatin1String("mpg") || ext == QLatin1String("wmv") || ext == QLatin1String("rm");
    if (video)
        args.insert(args.end(), {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:d=18"});
    // Concatenation keeps input order, so 0–6 s carries 300 Hz, 6–12 s 700 Hz and 12–18 s 1500 Hz.
    args.insert(args.end(), {"-filter_complex", "[0:a][1:a][2:a]concat=n=3:v=0:a=1[a]", "-map", "[a]"});
    if (ext == QLatin1String("mp3"))
        args.insert(args.end(), {"-c:a", "libmp3lame", "-b:a", "128k"});
    else if (ext == QLatin1String("mp2"))
        args.insert(args.end(), {"-c:a", "mp2", "-b:a", "192k", "-f", "mp2"});
    else if (ext == QLatin1String("ogg"))
        args.insert(args.end(), {"-c:a", "libvorbis", "-q:a", "3"});
    else if (ext == QLatin1String("wav"))
        args.insert(args.end(), {"-c:a", "pcm_s16le", "-bitexact"});
    else if (ext == QLatin1String("mpg"))
        args.insert(args.end(), {"-map", "3:v", "-c:v", "mpeg1video", "-g", "12", "-b:v", "400k",
                                 "-minrate", "400k", "-maxrate", "400k", "-bufsize", "400k",
                                 "-c:a", "mp2", "-b:a", "128k", "-f", "mpeg"});
    else if (ext == QLatin1String("ac3"))
        args.insert(args.end(), {"-c:a", "ac3", "-f", "ac3"});
    else if (ext == QLatin1String("wmv"))   // a key frame every second
        args.insert(args.end(), {"-map", "3:v", "-c:v", "wmv2", "-g", "25", "-c:a", "wmav2", "-f", "asf"});
    else if (ext == QLatin1String("rm"))
        args.insert(args.end(), {"-map", "3:v", "-c:v", "rv20", "-g", "25", "-c:a", "ac3", "-f", "rm"});
    // The output path goes last; an extension with no branch above gets no codec options and
    // ffmpeg chooses from the file name.
    args.push_back(source.toStdString());
    return testsupport::ffmpeg(args);
}

void SaveFixture::open(const QString &path)
{
    player.file = path;
    const double seconds = duration(path);
    // Milliseconds: a probed 17.9996 s rounds to 18000 units, used both as the length and as the
    // end.
    const qint32 units = qint32(std::lround(seconds * 1000));
    ranges.setMedia(units, float(seconds), units);
    // Marks of an earlier open are dropped so each test marks from scratch.
    ranges.clearMarks();
}

void SaveFixture::mark(double start, double end)
{
    // Seconds become millisecond units, e.g. mark(7, 10) sets 7000 to 10000.
    ranges.setMark(qint32(std::lround(start * 1000)), qint32(std::lround(end * 1000)));
}

SaveJob::Outcome SaveFixture::trim(const QString &target, Prompter::Answer tagAnswer)
{
    // Answers are consumed in order: Ok confirms the save, then tagAnswer serves the tags question
    // if one is asked.
    prompter.answers = {Prompter::Answer::Ok, tagAnswer};
    prompter.saveAnswers = {target};
    // Argument 0 runs a trim here; split below passes 1.
    return engine->saveRanges(0);
}

SaveJob::Outcome SaveFixture::split(const QString &folder, Prompter::Answer tagAnswer)
{
    prompter.answers = {Prompter::Answer::Ok, tagAnswer};
    prompter.folderAnswers = {folder};
    return engine->saveRanges(1);
}

double SaveFixture::duration(const QString &path)
{
    // MPEG cuts keep their original time stamps, so the container's duration says little:
    // count the pictures (25 a second) instead.
    if (path.endsWith(QLatin1String(".mpg")))
        return testsupport::probeVideoFrames(path.toStdString()) / 25.0;
    return testsupport::probeDuration(path.toStdString());
}

double SaveFixture::toneAt(const QString &path, double from, double to)
{
    return testsupport::toneAt(testsupport::decodeMono44k(path.toStdString()), from, to);
}

QByteArray SaveFixture::bytes(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file yields an empty array, which never equals non-empty saved
    // source bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList SaveFixture::leftovers(const QString &folder)
{
    // Hidden is needed for the ".*" pattern to list dot-files; NoDotAndDotDot keeps "." and ".."
    // out.
    return QDir(folder).entryList({QStringLiteral("~tmpS*"), QStringLiteral("~tmpCvt*"), QStringLiteral(".*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QStringList SaveFixture::toolsLeft() const
{
    // Tools run where they are installed: a job writes nothing into the program's folder or the
    // private temporary folder.
    QStringList found;
    // Unlike leftovers, every entry counts here, whatever its name.
    for (const QString &folder : {tempFolder, appFolder})
        for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                          | QDir::NoDotAndDotDot))
            found << folder + name;
    return found;
}

void SaveFixture::expectJobEndedCleanly(const QString &folder) const
{
    // sourceBytes stays null until keepSource() runs, so tests that never call it skip the source
    // comparison.
    if (!sourceBytes.isNull()) {
        EXPECT_EQ(bytes(source), sourceBytes) << "the source changed";
    }
    EXPECT_TRUE(leftovers(folder).isEmpty()) << leftovers(folder).join(' ').toStdString();
    EXPECT_TRUE(toolsLeft().isEmpty()) << toolsLeft().join(' ').toStdString();
    // Each busy dialog shown must also have been closed, including on failed or cancelled jobs.
    EXPECT_EQ(prompter.busyShows, prompter.busyCloses);
}
