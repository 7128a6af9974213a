// trimvale-midicut and trimvale-midicat on MIDI files written byte by byte here; their output
// is read back with the role's own reader.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

#include "midi_writer.h"
#include "run_process.h"
#include "smf.h"
#include "wav_writer.h"

using namespace testsupport;
using namespace testsupport::midi;
namespace fs = std::filesystem;

namespace {

// Six seconds at 480 ticks per quarter: note 60 in 0-2 s at 120 bpm, a change to 60 bpm at
// 2 s, note 64 in 2-4 s, note 67 in 4-6 s. Channel 0 gets program 5 and volume 100 at the
// start and pan 20 at 1 s; channel 1 holds note 48 through the whole piece.
constexpr std::uint32_t kAt2s = 1920, kAt4s = 2880, kAt6s = 3840, kAt1s = 960;

std::vector<Raw> conductor() {
    return {name(0, "Conductor"), {0, bytes({0xFF, 0x58, 4, 4, 2, 24, 8})}, tempo(0, 500000),
            tempo(kAt2s, 1000000)};
}
std::vector<Raw> melody() {
    return {name(0, "Melody"), program(0, 0, 5), control(0, 0, 7, 100), control(kAt1s, 0, 10, 20),
            on(0, 0, 60), off(kAt2s, 0, 60), on(kAt2s, 0, 64), off(kAt4s, 0, 64),
            on(kAt4s, 0, 67), off(kAt6s, 0, 67)};
}
std::vector<Raw> bass() { return {program(0, 1, 33), on(0, 1, 48), off(kAt6s, 1, 48)}; }

std::string threeRegionsFormat1() {
    return midiFile(1, 480, {track(conductor(), kAt6s), track(melody(), kAt6s), track(bass(), kAt6s)});
}
std::string threeRegionsFormat0() {
    std::vector<Raw> all = conductor();
    std::vector<Raw> notes = melody();
    notes.erase(notes.begin());   // one track, one name
    for (auto part : {notes, bass()})
        all.insert(all.end(), part.begin(), part.end());
    return midiFile(0, 480, {track(all, kAt6s)});
}

// ---- Reading the results ----

struct Note {
    int channel;
    int key;
    double on;    // seconds
    double off;   // seconds; -1 when the note is never ended
    bool operator<(const Note& o) const { return on != o.on ? on < o.on : key < o.key; }
};

std::vector<Note> notesOf(const smf::Song& song) {
    const smf::TempoMap map(song);
    std::vector<Note> notes;
    for (const smf::Track& t : song.tracks) {
        std::vector<std::size_t> open;
        for (const smf::Event& e : t.events) {
            if (e.isNoteOn()) {
                open.push_back(notes.size());
                notes.push_back({e.channel(), e.d1, map.seconds(e.tick), -1});
            } else if (e.isNoteOff()) {
                auto it = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
                    return notes[i].channel == e.channel() && notes[i].key == e.d1;
                });
                EXPECT_NE(it, open.end()) << "a note-off without its note at tick " << e.tick;
                if (it != open.end()) {
                    notes[*it].off = map.seconds(e.tick);
                    open.erase(it);
                }
            }
        }
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

// The value of a setting at tick 0 of a track, or -1: status and first data byte select it.
int atStart(const smf::Track& t, int status, int d1 = -1) {
    int value = -1;
    for (const smf::Event& e : t.events) {
        if (e.tick != 0)
            break;
        if (e.status == status && (d1 < 0 || e.d1 == d1))
            value = d1 < 0 ? e.d1 : e.d2;
    }
    return value;
}

std::string metaAtStart(const smf::Track& t, int type) {
    for (const smf::Event& e : t.events)
        if (e.tick == 0 && e.isMeta(std::uint8_t(type)))
            return e.data;
    return "(none)";
}

double lengthSeconds(const smf::Song& song) { return smf::TempoMap(song).seconds(song.lengthTicks()); }

// One tick at the slowest tempo used here (60 bpm, 480 ticks per quarter), with a margin.
constexpr double kTick = 1.0 / 480 + 1e-9;

class MidiRoles : public ::testing::Test {
protected:
    TempDir media;
    TempDir work;

    std::string put(const std::string& fileName, const std::string& content) {
        writeFileBytes(media.file(fileName), content);
        return media.file(fileName);
    }
    static void writeFileBytes(const std::string& path, const std::string& content) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }
    ProcessResult midicut(const std::vector<std::string>& args) {
        return runProcess(MIDICUT_ROLE_PATH, args, {work.path(), ""});
    }
    ProcessResult midicat(const std::vector<std::string>& args) {
        return runProcess(MIDICAT_ROLE_PATH, args, {work.path(), ""});
    }
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(work.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(MidiRoles, CutKeepsExactlyTheRangeWithTheStateAtItsStart) {
    struct Case {
        std::string from, till;
        std::vector<Note> notes;   // of the output, in its own time
        double length;
        std::uint32_t tempo;       // in force at the output's start
        int pan;                   // channel 0's pan at the output's start (-1: not set yet)
    } cases[] = {
        // Note 60 and the held bass note began before 2 s: not restarted.
        {"2", "4", {{0, 64, 0.0, 2.0}}, 2.0, 1000000, 20},
        // Note 67 still sounds at 5 s and is ended there.
        {"1.00", "5.00", {{0, 64, 1.0, 3.0}, {0, 67, 3.0, 4.0}}, 4.0, 500000, 20},
        {"0.5", "1.5", {}, 1.0, 500000, -1},
        // An end past the music cuts to its end.
        {"3", "100", {{0, 67, 1.0, 3.0}}, 3.0, 1000000, 20},
        {"0", "6", {{1, 48, 0.0, 6.0}, {0, 60, 0.0, 2.0}, {0, 64, 2.0, 4.0}, {0, 67, 4.0, 6.0}},
         6.0, 500000, -1},
    };
    for (int format : {0, 1}) {
        const std::string source =
            put("src.mid", format == 0 ? threeRegionsFormat0() : threeRegionsFormat1());
        for (const Case& c : cases) {
            SCOPED_TRACE("format " + std::to_string(format) + ", " + c.from + " to " + c.till);
            ProcessResult r = midicut({"-from", c.from, "-till", c.till, source, "~tmpS001.mid"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(listing(), std::vector<std::string>{"~tmpS001.mid"});
            const smf::Song out = smf::readFile(work.file("~tmpS001.mid"));
            EXPECT_EQ(out.format, format);
            EXPECT_EQ(out.division, 480);
            ASSERT_EQ(out.tracks.size(), format == 0 ? 1u : 3u);

            const std::vector<Note> notes = notesOf(out);
            ASSERT_EQ(notes.size(), c.notes.size());
            for (std::size_t i = 0; i < notes.size(); ++i) {
                EXPECT_EQ(notes[i].channel, c.notes[i].channel) << i;
                EXPECT_EQ(notes[i].key, c.notes[i].key) << i;
                EXPECT_NEAR(notes[i].on, c.notes[i].on, kTick) << i;
                EXPECT_NEAR(notes[i].off, c.notes[i].off, kTick) << i;
            }
            EXPECT_NEAR(lengthSeconds(out), c.length, kTick);
            for (const smf::Track& t : out.tracks)
                EXPECT_EQ(t.endTick, out.lengthTicks());
            EXPECT_EQ(smf::TempoMap(out).tempoAt(0), c.tempo);

            const smf::Track& conductorTrack = out.tracks[0];
            const smf::Track& melodyTrack = out.tracks[format == 0 ? 0 : 1];
            const smf::Track& bassTrack = out.tracks[format == 0 ? 0 : 2];
            EXPECT_EQ(atStart(melodyTrack, 0xC0), 5);
            EXPECT_EQ(atStart(melodyTrack, 0xB0, 7), 100);
            EXPECT_EQ(atStart(melodyTrack, 0xB0, 10), c.pan);
            EXPECT_EQ(atStart(bassTrack, 0xC1), 33);
            EXPECT_EQ(metaAtStart(conductorTrack, 0x58), bytes({4, 2, 24, 8}));
            EXPECT_EQ(metaAtStart(conductorTrack, 0x03), "Conductor");
            if (format == 1) {
                EXPECT_EQ(metaAtStart(melodyTrack, 0x03), "Melody");
            }
            fs::remove(work.file("~tmpS001.mid"));
        }
    }
}

TEST_F(MidiRoles, CatJoinsInOrderRescalingDivisionsAndRestoringTheTempo) {
    // A: format 0, 480 ticks, no tempo event (120 bpm), note 60 for 1 s, 2 s long.
    const std::string a = put("a.mid", midiFile(0, 480, {track({on(0, 0, 60), off(960, 0, 60)}, 1920)}));
    // B: format 1, 96 ticks, 60 bpm, note 64 in its second track for 2 s, 3 s long.
    const std::string b = put("b.mid", midiFile(1, 96, {track({tempo(0, 1000000)}, 288),
                                                        track({on(0, 2, 64), off(192, 2, 64)}, 288)}));
    // C: format 0, 960 ticks, no tempo event: it plays at 120 bpm after B's 60 bpm. Its note
    // 67 is never ended; 1 s long.
    const std::string c = put("c.mid", midiFile(0, 960, {track({on(0, 0, 67)}, 1920)}));

    ProcessResult r = midicat({a, b, c, "~tmpCvt.mid"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(listing(), std::vector<std::string>{"~tmpCvt.mid"});
    const smf::Song out = smf::readFile(work.file("~tmpCvt.mid"));
    EXPECT_EQ(out.format, 1);
    EXPECT_EQ(out.division, 480);
    ASSERT_EQ(out.tracks.size(), 2u);
    EXPECT_NEAR(lengthSeconds(out), 2.0 + 3.0 + 1.0, kTick);

    const std::vector<Note> expected = {{0, 60, 0.0, 1.0}, {2, 64, 2.0, 4.0}, {0, 67, 5.0, 6.0}};
    const std::vector<Note> notes = notesOf(out);
    ASSERT_EQ(notes.size(), expected.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].key, expected[i].key) << i;
        EXPECT_NEAR(notes[i].on, expected[i].on, kTick) << i;
        EXPECT_NEAR(notes[i].off, expected[i].off, kTick) << i;
    }
    // B's notes stay in the second track; A and C have none there.
    for (const smf::Event& e : out.tracks[1].events)
        if (e.isNoteOn()) {
            EXPECT_EQ(e.d1, 64);
        }
}

TEST_F(MidiRoles, PartsCutAndJoinedPlayInTheOrderGiven) {
    const std::string source = put("src.mid", threeRegionsFormat1());
    ASSERT_EQ(midicut({"-from", "4.00", "-till", "6.00", source, "~tmpS001.mid"}).exitCode, 0);
    ASSERT_EQ(midicut({"-from", "0.00", "-till", "2.00", source, "~tmpS002.mid"}).exitCode, 0);
    ProcessResult r = midicat({"~tmpS001.mid", "~tmpS002.mid", "~tmpCvt.mid"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const smf::Song out = smf::readFile(work.file("~tmpCvt.mid"));
    EXPECT_NEAR(lengthSeconds(out), 4.0, 2 * kTick);
    std::vector<int> melody;
    for (const Note& n : notesOf(out))
        if (n.channel == 0)
            melody.push_back(n.key);
    EXPECT_EQ(melody, (std::vector<int>{67, 60}));
    // The second part runs at its own 120 bpm again, not at the first part's 60 bpm.
    EXPECT_EQ(smf::TempoMap(out).tempoAt(out.lengthTicks() - 1), 500000u);
}

TEST_F(MidiRoles, FailuresLeaveNothingAndSayWhy) {
    const std::string good = put("good.mid", threeRegionsFormat1());
    const std::string fmt2 = put("fmt2.mid", midiFile(2, 480, {track({on(0, 0, 60)}, 10)}));
    const std::string smpte = put("smpte.mid", midiFile(0, 0xE728, {track({on(0, 0, 60)}, 10)}));
    const std::string junk = put("junk.mid", std::string(4000, '\x55'));
    std::string cutShort = threeRegionsFormat1();
    const std::string truncated = put("trunc.mid", cutShort.substr(0, cutShort.size() - 5));
    // A track chunk claiming far more bytes than the file has.
    const std::string absurd = put("absurd.mid", "MThd" + be(6, 4) + be(0, 2) + be(1, 2) + be(96, 2)
                                                    + "MTrk" + be(0xFFFFFFF0u, 4) + bytes({0, 0x90, 60, 1}));
    const std::string missing = media.file("missing.mid");
    // Far larger than any MIDI file: refused before it is read in full.
    const std::string huge = put("huge.mid", threeRegionsFormat0());
    fs::resize_file(huge, std::uintmax_t(smf::kMaxFileBytes) + 1);
    // Readable alone; joined, larger than the tools read back.
    const std::uint32_t dump = smf::kMaxFileBytes / 2 + 4096;   // one system-exclusive message
    const Raw sysex{0, bytes({0xF0}) + vlq(dump) + std::string(dump - 1, '\x01') + bytes({0xF7})};
    const std::string half = put("half.mid", midiFile(0, 480, {track({sysex, on(0, 0, 60), off(960, 0, 60)}, 1920)}));
    struct Case {
        bool cut;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {true, {"-from", "0", "-till", "2", missing, "out.mid"}, 1},
        {true, {"-from", "0", "-till", "2", junk, "out.mid"}, 1},
        {true, {"-from", "0", "-till", "2", truncated, "out.mid"}, 1},
        {true, {"-from", "0", "-till", "2", absurd, "out.mid"}, 1},
        {true, {"-from", "0", "-till", "2", huge, "out.mid"}, 1},
        {true, {"-from", "0", "-till", "2", fmt2, "out.mid"}, 1},
        {true, {"-from", "0", "-till", "2", smpte, "out.mid"}, 1},
        {true, {"-from", "3", "-till", "3", good, "out.mid"}, 1},
        {true, {"-from", "4", "-till", "2", good, "out.mid"}, 1},
        {true, {"-from", "6", "-till", "9", good, "out.mid"}, 1},
        {true, {"-from", "x", "-till", "2", good, "out.mid"}, 2},
        {true, {"-from", "-1", "-till", "2", good, "out.mid"}, 2},
        {true, {"-from", "0", "-till", "2", good}, 2},
        {false, {good, missing, "out.mid"}, 1},
        {false, {good, junk, "out.mid"}, 1},
        {false, {half, half, "out.mid"}, 1},
        {false, {"out.mid"}, 2},
    };
    for (const Case& c : cases) {
        std::string line = c.cut ? "midicut" : "midicat";
        for (const std::string& a : c.args)
            line += " " + a;
        SCOPED_TRACE(line);
        ProcessResult r = c.cut ? midicut(c.args) : midicat(c.args);
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(listing(), std::vector<std::string>{});
    }
}

// An output that reaches an input, however spelled, is refused before anything is written:
// the input keeps its bytes and no file is added beside it.
TEST_F(MidiRoles, AnOutputThatIsAnInputIsRefused) {
    const std::string song = threeRegionsFormat1();
    const std::string other = threeRegionsFormat0();
    struct Case {
        bool cut;
        std::vector<std::string> args;
        std::string named;   // the input the message names
    } cases[] = {
        {true, {"-from", "0", "-till", "2", "song.mid", "song.mid"}, "song.mid"},
        {true, {"-from", "0", "-till", "2", "song.mid", "./song.mid"}, "song.mid"},
        {true, {"-from", "0", "-till", "2", "song.mid", "soft.mid"}, "song.mid"},
        {true, {"-from", "0", "-till", "2", "song.mid", "hard.mid"}, "song.mid"},
        {false, {"song.mid", "other.mid", "song.mid"}, "song.mid"},
        {false, {"song.mid", "other.mid", "./other.mid"}, "other.mid"},
        {false, {"other.mid", "song.mid", "hard.mid"}, "song.mid"},
        {false, {"song.mid", "other.mid", "soft.mid"}, "song.mid"},
    };
    for (const Case& c : cases) {
        std::string line = c.cut ? "midicut" : "midicat";
        for (const std::string& a : c.args)
            line += " " + a;
        SCOPED_TRACE(line);
        writeFile(work.file("song.mid"), song);
        writeFile(work.file("other.mid"), other);
        fs::create_symlink("song.mid", work.file("soft.mid"));
        fs::create_hard_link(work.file("song.mid"), work.file("hard.mid"));
        const std::vector<std::string> before = listing();
        ProcessResult r = c.cut ? midicut(c.args) : midicat(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("the output " + c.args.back() + " is the " + (c.cut ? "source " : "input ") + c.named
                             + " itself: nothing written"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(readFile(work.file("song.mid")) == song);
        EXPECT_TRUE(readFile(work.file("other.mid")) == other);
        EXPECT_EQ(listing(), before);
        for (const auto& entry : fs::directory_iterator(work.path()))
            fs::remove(entry.path());
    }
}

// A write that fails part way (a full disk) leaves the output as it was, or absent, and no
// temporary file beside it.
TEST_F(MidiRoles, AFailedWriteKeepsTheOutputAsItWas) {
    // Larger than the 512 bytes the disk takes: a long track name.
    const std::string big = put("big.mid", midiFile(0, 480, {track({name(0, std::string(3000, 'n')), on(0, 0, 60),
                                                                     off(960, 0, 60)}, 1920)}));
    for (bool existing : {true, false}) {
        for (bool cut : {true, false}) {
            SCOPED_TRACE(std::string(cut ? "midicut" : "midicat") + (existing ? ", output existing" : ""));
            if (existing)
                writeFile(work.file("out.mid"), "earlier");
            const std::vector<std::string> args =
                cut ? std::vector<std::string>{"-from", "0", "-till", "2", big, "out.mid"}
                    : std::vector<std::string>{big, big, "out.mid"};
            ProcessResult r = runProcess(cut ? MIDICUT_ROLE_PATH : MIDICAT_ROLE_PATH, args, {work.path(), "", 512});
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_FALSE(r.err.empty());
            EXPECT_EQ(listing(), existing ? std::vector<std::string>{"out.mid"} : std::vector<std::string>{});
            if (existing) {
                EXPECT_EQ(readFile(work.file("out.mid")), "earlier");
            }
            fs::remove(work.file("out.mid"));
        }
    }
}

TEST(MidiReader, DamagedFilesAreRefusedNeverReadPastTheirEnd) {
    const std::string good = threeRegionsFormat1();
    ASSERT_NO_THROW(smf::parse(good));
    // Every shorter prefix ends inside a chunk.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(smf::parse(good.substr(0, n)), smf::SmfError) << n;
    // Damaged events inside a complete track chunk, followed by a second sound track.
    const std::string second = track({on(0, 0, 60), off(10, 0, 60)}, 10);
    struct Case {
        const char* what;
        std::string body;
    } broken[] = {
        {"a meta event longer than its track", bytes({0, 0xFF, 0x01, 0x7F, 'a', 'b'})},
        {"a sysex longer than its track", bytes({0, 0xF0, 0x20, 0x7E, 0xF7})},
        {"a data byte without a status", bytes({0, 0x3C, 0x40, 0, 0xFF, 0x2F, 0})},
        {"a five-byte delta time", bytes({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1})},
        {"a note cut off by the track's end", bytes({0, 0x90, 60})},
        {"a system message", bytes({0, 0xF3, 1, 0, 0xFF, 0x2F, 0})},
        {"a data byte with its high bit set", bytes({0, 0x90, 60, 0xC0, 0, 0xFF, 0x2F, 0})},
    };
    for (const Case& c : broken) {
        const std::string file = "MThd" + be(6, 4) + be(1, 2) + be(2, 2) + be(96, 2) + "MTrk"
                                 + be(std::uint32_t(c.body.size()), 4) + c.body + second;
        EXPECT_THROW(smf::parse(file), smf::SmfError) << c.what;
    }
    // Any single damaged byte gives a song or a refusal, nothing else.
    for (std::size_t i = 0; i < good.size(); ++i) {
        for (int value : {0x00, 0x7F, 0x80, 0xF5, 0xFF}) {
            std::string damaged = good;
            damaged[i] = char(value);
            try {
                const smf::Song song = smf::parse(damaged);
                (void)smf::serialize(song);
            } catch (const smf::SmfError&) {
            }
        }
    }
}

TEST(MidiReader, UnknownChunksAreSkippedAndAWrittenSongReadsBackTheSame) {
    const std::string withExtra = threeRegionsFormat0();
    const std::string extra = "XFIH" + be(3, 4) + "abc";
    const smf::Song song = smf::parse(withExtra.substr(0, 14) + extra + withExtra.substr(14));
    ASSERT_EQ(song.tracks.size(), 1u);
    const smf::Song again = smf::parse(smf::serialize(song));
    ASSERT_EQ(again.tracks[0].events.size(), song.tracks[0].events.size());
    for (std::size_t i = 0; i < song.tracks[0].events.size(); ++i) {
        const smf::Event& x = song.tracks[0].events[i];
        const smf::Event& y = again.tracks[0].events[i];
        EXPECT_EQ(std::tie(x.tick, x.status, x.type, x.d1, x.d2, x.data),
                  std::tie(y.tick, y.status, y.type, y.d1, y.d2, y.data)) << i;
    }
    EXPECT_EQ(again.tracks[0].endTick, kAt6s);
}

TEST(MidiTime, SecondsAreReadInTheFormsTheEngineWrites) {
    struct Case {
        std::string text;
        bool ok;
        double seconds;
    } cases[] = {
        {"2.5", true, 2.5}, {"75.50", true, 75.5}, {"0", true, 0}, {"1:15.50", true, 75.5},
        {"01:01:15.50", true, 3675.5}, {"", false, 0}, {"-1", false, 0}, {"1e3", false, 0},
        {"2.5.1", false, 0}, {"1.5:10", false, 0}, {"nan", false, 0}, {".", false, 0},
    };
    for (const Case& c : cases) {
        double s = -7;
        EXPECT_EQ(smf::parseSeconds(c.text, s), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(s, c.seconds) << c.text;
        }
    }
}

} // namespace
