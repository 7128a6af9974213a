// trimvale-mp3splt against Debian's mp3splt on MP3, MP2 and Ogg Vorbis files made by ffmpeg.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "media_probe.h"
#include "run_process.h"
#include "wav_writer.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// An MPEG audio frame of 1,152 samples at 44,100 Hz lasts 26.1 ms; a cut lands on a frame
// boundary at each end.
constexpr double kTwoFrames = 2 * 1152.0 / 44100;

// Twenty seconds: a 440 Hz tone, then 880 Hz.
class Mp3spltRole : public ::testing::Test {
protected:
    TempDir media;
    TempDir work;

    void SetUp() override {
        ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=10", "-f", "lavfi",
                            "-i", "sine=frequency=880:duration=10", "-filter_complex",
                            "concat=n=2:v=0:a=1", "-ac", "2", "tone.wav"},
                           media.path()));
    }

    std::string encode(const std::string& name, const std::vector<std::string>& codec) {
        std::vector<std::string> args = {"-i", "tone.wav"};
        args.insert(args.end(), codec.begin(), codec.end());
        args.push_back(name);
        EXPECT_TRUE(ffmpeg(args, media.path())) << name;
        return media.file(name);
    }

    ProcessResult role(const std::vector<std::string>& args) {
        return runProcess(MP3SPLT_ROLE_PATH, args, {work.path(), ""});
    }
};

TEST_F(Mp3spltRole, LeavesExactlyTheGivenNameUntagged) {
    struct Case {
        std::string source;
        std::vector<std::string> codec;
        std::string part;
        double grain;   // seconds: a frame or packet at each end
    } cases[] = {
        {"in.mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "3", "-metadata",
                    "title=Tagged"}, "~tmpS001.mp3", kTwoFrames},
        {"in.mp2", {"-c:a", "mp2", "-b:a", "192k"}, "~tmpS002.mp3", kTwoFrames},
        {"in.ogg", {"-c:a", "libvorbis", "-metadata", "title=Tagged"}, "~tmpS003.ogg", 0.03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        std::string source = encode(c.source, c.codec);
        ProcessResult r = role({"-n", source, "00.01.50", "00.12.25", "-o", c.part});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(folderListing(work.path()), std::vector<std::string>{c.part});
        EXPECT_NEAR(probeDuration(work.file(c.part)), 10.75, c.grain);
        std::string bytes = readFile(work.file(c.part));
        if (c.source == "in.ogg") {
            // A Vorbis part carries the source's comment header as it is.
            EXPECT_NE(bytes.find("Tagged"), std::string::npos) << "the source's comments were dropped";
        } else {
            EXPECT_EQ(bytes.find("Tagged"), std::string::npos) << "tags were carried over";
            EXPECT_NE(bytes.substr(0, 3), "ID3");
            EXPECT_NE(bytes.substr(bytes.size() - 128, 3), "TAG");
        }
        fs::remove(work.file(c.part));
    }
}

// One comment tag of the first stream as ffprobe reads it.
std::string streamTag(const std::string& path, const std::string& tag) {
    ProcessResult r = runProcess("/usr/bin/ffprobe", {"-v", "error", "-show_entries", "stream_tags=" + tag,
                                                      "-of", "default=nw=1:nk=1", path});
    std::string text = r.out;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A Vorbis file whose comment header runs over several pages while all its audio sits in one
// page: every part must hold the asked stretch, within one block at its start, and every comment.
TEST_F(Mp3spltRole, OggVorbisPartsLastTheAskedStretchWithEveryComment) {
    const std::string note(120000, 'c');  // more than one page holds
    ASSERT_TRUE(ffmpeg({"-i", "tone.wav", "-t", "4", "-c:a", "libvorbis", "-q:a", "0", "-page_duration",
                        "30000000", "-metadata", "title=Tagged", "-metadata", "comment=" + note, "pages.ogg"},
                       media.path()));
    const std::string source = media.file("pages.ogg");
    const double length = probeDuration(source);
    ASSERT_NEAR(length, 4.0, 0.05);
    // A Vorbis packet yields at most 1,024 samples here: the part starts at the packet boundary
    // nearest the asked start, at most half that away; its end is exact.
    constexpr double kHalfBlock = 512.0 / 44100;
    struct Case {
        const char* start;
        const char* end;
        double seconds;
    } cases[] = {
        {"00.00.50", "00.02.53", 2.03},
        {"00.00.00", "00.01.00", 1.0},
        {"00.02.00", "00.02.10", 0.1},
        {"00.03.00", "01.00.00", length - 3.0},   // an end beyond the file cuts to its end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.end);
        ProcessResult r = role({"-n", source, c.start, c.end, "-o", "~tmpS001.ogg"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string part = work.file("~tmpS001.ogg");
        EXPECT_EQ(folderListing(work.path()), std::vector<std::string>{"~tmpS001.ogg"});
        EXPECT_EQ(decoderComplaints(part), "");
        EXPECT_NEAR(probeDuration(part), c.seconds, kHalfBlock + 0.001);
        EXPECT_EQ(streamTag(part, "title"), "Tagged");
        const std::string description = streamTag(part, "comment");
        EXPECT_TRUE(description == note) << "the long comment holds " << description.size() << " characters";
        fs::remove(part);
    }
}

TEST_F(Mp3spltRole, AnOggVorbisPartHoldsTheSoundOfItsStretch) {
    // The parts of the 440 Hz then 880 Hz tone hold the tone of the stretch asked for.
    std::string source = encode("in.ogg", {"-c:a", "libvorbis"});
    ASSERT_EQ(role({"-n", source, "00.08.00", "00.12.00", "-o", "~tmpS001.ogg"}).exitCode, 0);
    const std::string pcm = decodeMono44k(work.file("~tmpS001.ogg"));
    EXPECT_NEAR(monoSeconds(pcm), 4.0, 0.03);
    EXPECT_NEAR(toneAt(pcm, 0.2, 1.8), 440.0, 5.0);
    EXPECT_NEAR(toneAt(pcm, 2.2, 3.8), 880.0, 5.0);
}

TEST_F(Mp3spltRole, AnEndBeyondTheFileCutsToItsEnd) {
    std::string source = encode("in.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"});
    ProcessResult r = role({"-n", source, "00.15.00", "01.00.00", "-o", "~tmpS001.mp3"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NEAR(probeDuration(work.file("~tmpS001.mp3")), probeDuration(source) - 15.0, kTwoFrames);
}

TEST_F(Mp3spltRole, FailuresLeaveNothing) {
    writeFile(media.file("broken.mp3"), std::string(50000, '\x55'));
    writeFile(media.file("broken.ogg"), "OggS" + std::string(50000, '\x55'));
    ASSERT_TRUE(ffmpeg({"-i", "tone.wav", "-t", "3", "-c:a", "libvorbis", "short.ogg"}, media.path()));
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"-n", media.file("missing.mp3"), "00.00.00", "00.05.00", "-o", "~tmpS001.mp3"}, 1},
        {{"-n", media.file("broken.mp3"), "00.00.00", "00.05.00", "-o", "~tmpS001.mp3"}, 1},
        {{"-n", media.file("missing.mp3"), "00.05.00", "-o", "~tmpS001.mp3"}, 2},
        {{"-n", media.file("missing.mp3"), "00.00.00", "00.05.00"}, 2},
        {{"-n", media.file("missing.ogg"), "00.00.00", "00.05.00", "-o", "~tmpS001.ogg"}, 1},
        {{"-n", media.file("broken.ogg"), "00.00.00", "00.05.00", "-o", "~tmpS001.ogg"}, 1},
        {{"-n", media.file("short.ogg"), "00.30.00", "00.35.00", "-o", "~tmpS001.ogg"}, 1},
        {{"-n", media.file("short.ogg"), "00.02.00", "00.01.00", "-o", "~tmpS001.ogg"}, 1},
        {{"-n", media.file("short.ogg"), "1:00", "00.01.00", "-o", "~tmpS001.ogg"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        ProcessResult r = role(c.args);
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_EQ(folderListing(work.path()), std::vector<std::string>{});
    }
}

// A disk that fills up while the part is written: the role fails and leaves nothing, for parts
// from mp3splt and from the Ogg Vorbis cutter alike.
TEST_F(Mp3spltRole, AFullDiskFailsAndLeavesNothing) {
    struct Case {
        std::string source;
        std::vector<std::string> codec;
        std::vector<std::string> stretch;
    } cases[] = {
        {"in.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, {"00.01.00", "00.15.00"}},
        {"in.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, {"00.05.00", "01.00.00"}},   // to the end
        {"in.mp2", {"-c:a", "mp2", "-b:a", "192k"}, {"00.00.00", "00.12.00"}},
        {"in.ogg", {"-c:a", "libvorbis"}, {"00.01.00", "00.15.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " " + c.stretch[0] + " " + c.stretch[1]);
        const std::string source = encode(c.source, c.codec);
        const std::string part = "~tmpS001." + std::string(c.source == "in.ogg" ? "ogg" : "mp3");
        // Every part here is larger than the 16 KiB the disk takes.
        ProcessResult r = runProcess(MP3SPLT_ROLE_PATH, {"-n", source, c.stretch[0], c.stretch[1], "-o", part},
                                     {work.path(), "", 16 * 1024});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("no part written"), std::string::npos) << r.err;
        EXPECT_EQ(folderListing(work.path()), std::vector<std::string>{});
        fs::remove(work.file(part));
    }
}

// An mp3splt that reports success but leaves a part that lacks frames, or that reports a failure
// however whole its part: the part is never used. MP2 at 48 kHz and 192 kbit/s has frames of
// 576 bytes each, 24 ms long, so whole frames can be cut off by their size.
TEST_F(Mp3spltRole, APartWithoutEveryFrameOfItsStretchIsNotUsed) {
    ASSERT_TRUE(ffmpeg({"-i", "tone.wav", "-ar", "48000", "-c:a", "mp2", "-b:a", "192k", "in48.mp2"}, media.path()));
    const std::string source = media.file("in48.mp2");
    constexpr std::size_t kFrame = 576;
    const std::vector<std::string> stretch = {"00.02.00", "00.08.00"};
    // The part Debian's mp3splt makes of the stretch, and of another one of the same length.
    TempDir made;
    ASSERT_EQ(runProcess("/usr/bin/mp3splt", {"-Q", "-n", "-x", "-f", "-d", made.path(), "-o", "good", source,
                                              stretch[0], stretch[1]}).exitCode, 0);
    ASSERT_EQ(runProcess("/usr/bin/mp3splt", {"-Q", "-n", "-x", "-f", "-d", made.path(), "-o", "later", source,
                                              "00.03.00", "00.09.00"}).exitCode, 0);
    const std::string good = readFile(made.file("good.mp3"));
    ASSERT_EQ(good.size() % kFrame, 0u);
    ASSERT_GT(good.size(), 100 * kFrame);
    struct Case {
        const char* label;
        std::string part;     // what the stand-in mp3splt leaves
        std::string report;   // what it writes to standard error
        int status;           // its exit status
        int role;             // the role's exit status
    } cases[] = {
        {"the whole part", good, "", 0, 0},
        {"the part with a warning", good, " warning: detected as .mp3 but extension does not match", 0, 0},
        {"cut inside its last frame", good.substr(0, good.size() - 200), "", 0, 1},
        {"ten frames short at its end", good.substr(0, good.size() - 10 * kFrame), "", 0, 1},
        {"one frame short at its end", good.substr(0, good.size() - kFrame), "", 0, 1},
        {"ten frames short at its start", good.substr(10 * kFrame), "", 0, 1},
        {"the frames of another stretch", readFile(made.file("later.mp3")), "", 0, 1},
        {"whole, but the write was reported failed", good, " error: cannot write to output file", 0, 1},
        {"whole, but the exit status says it failed", good, "", 1, 1},
    };
    TempDir fake;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeFile(fake.file("given.mp3"), c.part);
        writeFile(fake.file("mp3splt"),
                  "#!/bin/sh\n# mp3splt -Q -n -x [-f] -d DIR -o part SOURCE START END\n"
                  "while [ \"$1\" != -d ]; do shift; done\ncp '" + fake.file("given.mp3") + "' \"$2/part.mp3\"\n"
                  "echo '" + c.report + "' >&2\nexit " + std::to_string(c.status) + "\n");
        fs::permissions(fake.file("mp3splt"), fs::perms::owner_all);
        ProcessResult r = runProcess("/usr/bin/env", {"PATH=" + fake.path() + ":/usr/bin:/bin", MP3SPLT_ROLE_PATH,
                                                      "-n", source, stretch[0], stretch[1], "-o", "~tmpS001.mp3"},
                                     {work.path(), ""});
        EXPECT_EQ(r.exitCode, c.role) << r.err;
        if (c.role == 0) {
            EXPECT_EQ(folderListing(work.path()), std::vector<std::string>{"~tmpS001.mp3"});
            EXPECT_TRUE(readFile(work.file("~tmpS001.mp3")) == good);
        } else {
            EXPECT_NE(r.err.find("no part written"), std::string::npos) << r.err;
            EXPECT_EQ(folderListing(work.path()), std::vector<std::string>{});
        }
        fs::remove(work.file("~tmpS001.mp3"));
    }
}

TEST_F(Mp3spltRole, AStopRemovesItsScratchFolderAndHalfWrittenPart) {
    // An mp3splt that has written the start of its part and then works on until it is ended.
    TempDir fake;
    writeFile(fake.file("mp3splt"),
              "#!/bin/sh\n# mp3splt -Q -n -x [-f] -d DIR -o part SOURCE START END\n"
              "while [ \"$1\" != -d ]; do shift; done\nprintf partial > \"$2/part.mp3\"\nexec sleep 60\n");
    fs::permissions(fake.file("mp3splt"), fs::perms::owner_all);
    const std::string path = fake.path() + ":" + std::getenv("PATH");
    std::string source = encode("in.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"});

    // The engine's stop signals the role's whole process group; a user may signal the role alone.
    for (bool wholeGroup : {true, false}) {
        SCOPED_TRACE(wholeGroup ? "process group" : "role alone");
        // Exits on its own after cleaning up, with the status of the signal.
        EXPECT_EQ(stopWhileWriting(MP3SPLT_ROLE_PATH, {"-n", source, "00.01.00", "00.05.00", "-o", "~tmpS001.mp3"}, work.path(), path, "part.mp3", wholeGroup), 128 + SIGTERM)
            << "-2: the role ended before its tool wrote; -1: ended by the signal instead of cleaning up";
        EXPECT_EQ(folderListing(work.path()), std::vector<std::string>{});
    }
}

} // namespace
