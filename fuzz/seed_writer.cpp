// fuzz_seed_writer OUTPUT_FOLDER: writes the seed inputs of the fuzz targets into
// OUTPUT_FOLDER/<target>/, made by the tests' fixture writers (WAV, MIDI) and by the program's
// own writers (Trimvale.ini, List.ini, Tags.ini, .plt lines, ID3v1 records, segment lists), and Ogg Media files
// by the Ogg tests' fixture writer. The MP3 seeds come from ffmpeg (make-seeds.sh).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "core/TextFile.h"
#include "lists/ListIniFile.h"
#include "lists/ListModel.h"
#include "lists/SegmentExchange.h"
#include "midi_writer.h"
#include "ogm_fixture.h"
#include "process/Id3v1.h"
#include "process/TagSets.h"
#include "process/TagsIniFile.h"
#include "wav_writer.h"

namespace fs = std::filesystem;
using testsupport::writeFile;

namespace {

fs::path gRoot;

void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path folder = gRoot / target;
    fs::create_directories(folder);
    writeFile((folder / name).string(), bytes);
}

void seed(const std::string& target, const std::string& name, const QByteArray& bytes) {
    seed(target, name, bytes.toStdString());
}

QString u(const char* text) {
    return QString::fromUtf8(text);
}

// ---- wav_header: riffclip's -start and -end as two floats, then the WAV file.

std::string times(float start, float end) {
    std::string out(8, '\0');
    std::memcpy(out.data(), &start, 4);
    std::memcpy(out.data() + 4, &end, 4);
    return out;
}

void wavSeeds() {
    using namespace testsupport;
    WavSpec stereo;
    WavSpec mono8;
    mono8.channels = 1;
    mono8.bitsPerSample = 8;
    mono8.sampleRate = 8000;
    WavSpec extensible;
    extensible.formatTag = 0xFFFE;
    extensible.fmtSize = 40;
    extensible.channels = 6;
    extensible.bitsPerSample = 24;
    WavSpec odd;
    odd.channels = 3;
    odd.bitsPerSample = 12;
    odd.sampleRate = 11025;
    WavSpec fmt18 = stereo;
    fmt18.fmtSize = 18;

    seed("wav_header", "canonical.wav", times(0.001f, 0.002f) + canonicalWav(stereo, patternBytes(400, 1)));
    seed("wav_header", "mono8.wav", times(0.0f, 1.0f) + canonicalWav(mono8, patternBytes(99, 2)));
    seed("wav_header", "extensible.wav",
         times(0.0f, 0.0001f) + riffWave({fmtChunk(extensible), chunk("data", patternBytes(360, 3))}));
    seed("wav_header", "odd-frame.wav", times(-1.0f, 5.0f) + canonicalWav(odd, patternBytes(91, 4)));
    seed("wav_header", "list-before-data.wav",
         times(0.0005f, 0.001f) + riffWave({fmtChunk(fmt18), chunk("LIST", "INFOISFT" + le32(5) + "test"),
                                            chunk("data", patternBytes(200, 5)), chunk("id3 ", "x")}));
    seed("wav_header", "data-size-past-end.wav",
         times(0.0f, 100.0f) + riffWave({fmtChunk(stereo), chunkWithSize("data", 100000, patternBytes(64, 6))}));
    seed("wav_header", "data-before-fmt.wav",
         times(0.0f, 1.0f) + riffWave({chunk("data", patternBytes(16, 7)), fmtChunk(stereo)}));
    seed("wav_header", "data-size-cut.wav", times(0.0f, 1.0f) + riffWave({fmtChunk(stereo)}) + std::string("data\x10", 5));
}

// ---- midi_reader: the cut's start and length in 1/16 seconds (16-bit each), then the file.

std::string cutTimes(double start, double length) {
    const unsigned s = unsigned(start * 16), l = unsigned(length * 16);
    return std::string{char(s & 0xFF), char(s >> 8), char(l & 0xFF), char(l >> 8)};
}

void midiSeeds() {
    using namespace testsupport::midi;
    const std::string melody = track({tempo(0, 500000), name(0, "melody"), program(0, 0, 5),
                                      control(0, 0, 7, 100), on(0, 0, 60), off(240, 0, 60),
                                      on(240, 0, 64), on(360, 0, 67), off(480, 0, 64),
                                      off(600, 0, 67), tempo(480, 250000), on(720, 0, 72),
                                      off(960, 0, 72)},
                                     1000);
    seed("midi_reader", "format0.mid", cutTimes(0.25, 0.5) + midiFile(0, 480, {melody}));

    const std::string conductor = track({tempo(0, 600000), name(0, "tempo"),
                                         {0, bytes({0xFF, 0x58, 4, 4, 2, 24, 8})},
                                         {0, bytes({0xFF, 0x59, 2, 0, 0})}, tempo(96, 400000)},
                                        384);
    const std::string drums = track({program(0, 9, 0), control(10, 9, 121, 0), on(12, 9, 36, 90),
                                     off(24, 9, 36), on(48, 9, 38), off(60, 9, 38),
                                     {72, bytes({0xF0, 3, 0x7E, 0x7F, 0xF7})},
                                     {80, bytes({0xE9, 0, 64})}, {90, bytes({0xD9, 50})},
                                     {100, bytes({0xA9, 38, 20})}, on(200, 9, 42), off(380, 9, 42)},
                                    384);
    seed("midi_reader", "format1.mid", cutTimes(0.1, 0.4) + midiFile(1, 96, {conductor, drums}));
    seed("midi_reader", "format1-long-cut.mid", cutTimes(0.0, 60.0) + midiFile(1, 96, {conductor, drums}));
    // A chunk the reader skips, and a track without an End of Track.
    const std::string unended = vlq(0) + bytes({0x90, 60, 100}) + vlq(60) + bytes({60, 0});
    seed("midi_reader", "extra-chunk.mid",
         cutTimes(0.0, 1.0) + "MThd" + be(6, 4) + be(1, 2) + be(1, 2) + be(120, 2) + "XFIH" + be(3, 4) +
             "abc" + "MTrk" + be(std::uint32_t(unended.size()), 4) + unended);
}

// ---- settings_reader: every text file the program reads, as it writes them.

QByteArray crlf(const QStringList& lines) {
    return (lines.join(u("\r\n")) + u("\r\n")).toUtf8();
}

void textSeeds() {
    Settings settings;
    settings.mainRect = QRect(120, 240, 6000, 4500);
    settings.listPos = QPoint(-15, 300);
    settings.listDir = u("/tmp/");
    settings.listDirIdx = 3;
    settings.stepMode = 2;
    settings.stepSizes = {1, 10, 25};
    settings.mp3TagsAuto = true;
    const QStringList settingsLines = SettingsFile::lines(settings);
    seed("settings_reader", "Trimvale.ini", crlf(settingsLines));
    seed("settings_reader", "Trimvale-default.ini", crlf(SettingsFile::lines(Settings())));
    seed("settings_reader", "Trimvale-lf.ini", settingsLines.join(u("\n")).toUtf8());

    ListModel model;
    model.addAtEnd = true;
    const QStringList entries[] = {
        {u("/m/a.mpg∥120-480 900-1300"), u("/m/b.mp3")},
        {},
        {u("/m/c.ogm"), u("/影片/d∥e.wmv∥0-25"), u("/m/e.wav∥5-9")},
        {u("D:\\音樂\\歌曲.mp3∥25-75")},
    };
    for (int list = 0; list < ListModel::PlaylistCount; ++list) {
        model.showPage(list);
        for (const QString& e : entries[list])
            model.addAsUser(e, false);
        model.box(list).selected = int(entries[list].size()) - 1;
    }
    model.showPage(2);
    const QStringList listIni = ListIniFile::lines(model);
    seed("settings_reader", "List.ini", crlf(listIni));
    // Written by the Windows program: Big5, CR LF.
    seed("settings_reader", "List-big5.ini", TextFile::encodeLegacy(listIni.join(u("\r\n"))));
    seed("settings_reader", "list.plt", crlf(model.entryTexts(2)));
    seed("settings_reader", "list.m3u",
         QByteArray("\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:123,Song\r\n/m/song.mp3\r\n\r\n  /m/other.mp3  \r"));

    TagSets tags;
    tags.mp3Default = {u("標題"), u("Artist"), u("Album"), u("1999"), u("comment"), 17};
    tags.rmDefault = {u("rm title"), u("author"), u("(c)"), u("description"), u("comment"), 2};
    tags.wmvDefault = {u("wmv title"), u("作者"), u("(c)"), u("description"), u("3")};
    const QStringList tagLines = TagsIniFile::lines(tags);
    seed("settings_reader", "Tags.ini", crlf(tagLines));
    seed("settings_reader", "Tags-big5.ini", TextFile::encodeLegacy(tagLines.join(u("\r\n"))));
}

// ---- id3v1: records as the program writes them, one as the Windows program wrote it, and a
// record at the end of a longer file.

void id3v1Seeds() {
    seed("id3v1", "ascii.tag",
         Id3v1::buildRecord({u("Title"), u("Artist"), u("Album"), u("2001"), u("A comment"), 12}));
    seed("id3v1", "utf8.tag",
         Id3v1::buildRecord({u("標題標題標題標題標題標題"), u("歌手"), u("專輯"), u("二〇〇一"), u(""), -1}));
    QByteArray big5 = Id3v1::buildRecord({u("x"), u("y"), u("z"), u("1990"), u(""), 147});
    const QByteArray legacyTitle = TextFile::encodeLegacy(u("中文標題"));
    big5.replace(3, legacyTitle.size(), legacyTitle);
    seed("id3v1", "big5.tag", big5);
    QByteArray zeros = Id3v1::buildRecord({u("short"), u(""), u(""), u(""), u("c"), 255});
    zeros[10] = '\0';
    seed("id3v1", "nul-in-title.tag", zeros);
    seed("id3v1", "after-audio.mp3",
         QByteArray::fromStdString(testsupport::patternBytes(300, 9)) +
             Id3v1::buildRecord({u("T"), u("A"), u("L"), u("Y"), u("C"), 0}));
}

// ---- ogg_slicer: 22 option bytes (flags, cut tokens, split size, four cut values; see
// ogg_slicer_fuzzer.cpp), then the Ogg file. ogg_welder_scan: one flag byte, then the file. The
// files are small, so that the fuzzer's mutations reach every page of them.

std::string ogmFile(const ogmfixture::description& d) {
    const std::string path = (gRoot / "fixture.ogm").string();
    ogmfixture::write_file(d, path);
    std::string bytes = testsupport::readFile(path);
    fs::remove(path);
    return bytes;
}

ogmfixture::stream_spec smallVideo(int frames, int keyInterval) {
    ogmfixture::stream_spec v;
    v.type = ogmfixture::stream_type::video;
    v.frames = frames;
    v.key_interval = keyInterval;
    v.frame_size = 24;
    v.key_size = 60;
    v.width = 160;
    v.height = 120;
    // A page every few frames: the byte counts the cut planning compares grow from frame to frame.
    v.page_fill = 80;
    return v;
}

ogmfixture::stream_spec smallVorbis(double seconds) {
    ogmfixture::stream_spec a;
    a.type = ogmfixture::stream_type::vorbis;
    a.rate = 11025;
    a.channels = 1;
    a.seconds = seconds;
    return a;
}

ogmfixture::stream_spec smallText(double seconds) {
    ogmfixture::stream_spec t;
    t.type = ogmfixture::stream_type::text;
    t.seconds = seconds;
    return t;
}

struct slicerCut {
    std::int32_t value;
    bool time;
};

// flags: bit 0 -f, bit 1 -s, bit 2 checksums left alone, bits 4-7 -n.
std::string slicerOptions(std::uint8_t flags, std::int32_t splitSize, const std::vector<slicerCut>& cuts) {
    std::uint8_t tokens = std::uint8_t(cuts.size());
    std::string values;
    for (std::size_t i = 0; i < 4; ++i) {
        const slicerCut c = i < cuts.size() ? cuts[i] : slicerCut{0, false};
        if (c.time)
            tokens |= std::uint8_t(0x10 << i);
        values += testsupport::le32(std::uint32_t(c.value));
    }
    return std::string{char(flags), char(tokens)} + testsupport::le32(std::uint32_t(splitSize)) + values;
}

void oggSeeds() {
    using namespace ogmfixture;
    // Video at 25 fps, a key frame every 10, with a Vorbis stream and a text stream.
    description full;
    full.title = "Seed";
    full.streams = {smallVideo(50, 10), smallVorbis(2.0), smallText(4.0)};
    const std::string fullFile = ogmFile(full);
    // With chapters on the video stream's comment header.
    description chapters;
    chapters.title = "Chapters - Part 1";
    chapters.chapters = {{"00:00:00.000", "Start"}, {"00:00:00.800", "Middle"}, {"00:00:01.500", "End"}};
    chapters.streams = {smallVideo(40, 8), smallText(4.0)};
    const std::string chapterFile = ogmFile(chapters);
    // 23.976 fps, two length bytes per packet, long pages holding many packets.
    description packed;
    ogmfixture::stream_spec packedVideo = smallVideo(60, 12);
    packedVideo.fps = 23.976;
    packedVideo.length_bytes = 2;
    packedVideo.page_fill = 1000;
    packed.streams = {packedVideo};
    const std::string packedFile = ogmFile(packed);
    // Vorbis alone: no video to index.
    description vorbisOnly;
    vorbisOnly.streams = {smallVorbis(1.0)};
    const std::string vorbisFile = ogmFile(vorbisOnly);
    // PCM audio in OGM framing and a text stream, no video.
    description pcm;
    ogmfixture::stream_spec audio;
    audio.type = stream_type::audio;
    audio.rate = 8000;
    audio.channels = 1;
    audio.seconds = 0.5;
    audio.packet_samples = 400;
    pcm.streams = {audio, smallText(4.0)};
    const std::string pcmFile = ogmFile(pcm);

    // -f: throw frames 0-11, keep to 1.8 s, throw the rest.
    seed("ogg_slicer", "list-frame-time.ogm",
         slicerOptions(0x01, 0, {{12, false}, {1800, true}}) + fullFile);
    // -s with -n 3.
    seed("ogg_slicer", "size-limit.ogm", slicerOptions(0x32, 1200, {}) + fullFile);
    // -f with four entries in times, and -s inside the kept stretches.
    seed("ogg_slicer", "list-and-size.ogm",
         slicerOptions(0x03, 500, {{200, true}, {700, true}, {900, true}, {1400, true}}) + chapterFile);
    // -f whose first kept stretch (frame 5 to frame 5) is empty.
    seed("ogg_slicer", "list-mended.ogm",
         slicerOptions(0x01, 0, {{5, false}, {5, false}, {13, false}, {30, false}}) + chapterFile);
    seed("ogg_slicer", "packed-size.ogm", slicerOptions(0x02, 700, {}) + packedFile);
    seed("ogg_slicer", "packed-list.ogm", slicerOptions(0x01, 0, {{24, false}, {2000, true}, {-1, false}}) + packedFile);
    seed("ogg_slicer", "no-video.ogg", slicerOptions(0x01, 0, {{10, false}}) + vorbisFile);

    seed("ogg_welder_scan", "video-vorbis-text.ogm", std::string(1, '\0') + fullFile);
    seed("ogg_welder_scan", "chapters.ogm", std::string(1, '\0') + chapterFile);
    seed("ogg_welder_scan", "packed.ogm", std::string(1, '\0') + packedFile);
    seed("ogg_welder_scan", "vorbis.ogg", std::string(1, '\0') + vorbisFile);
    seed("ogg_welder_scan", "pcm-text.ogm", std::string(1, '\0') + pcmFile);
}

// ---- segment_list: the option byte (the form, or 6: judged from the text), the file's length as
// a double, then the text; each form as the program writes it, and texts as others write them.

std::string segmentInput(int choice, double length, const QString& text) {
    std::string out(1, char(choice));
    out.append(reinterpret_cast<const char*>(&length), sizeof length);
    return out + text.toUtf8().toStdString();
}

void segmentSeeds() {
    using SX = SegmentExchange;
    const double length = 600.5;
    const QList<SX::Segment> segments = {{15.12, 15.46, u("開場")}, {19.27, 61.5, {}},
                                         {300, 600.5, u("a \"quoted\", label")}};
    const struct {
        SX::Form form;
        const char* name;
    } forms[] = {{SX::Form::Cue, "written.cue"},  {SX::Form::Labels, "written-labels.txt"},
                 {SX::Form::Edl, "written.edl"},  {SX::Form::Csv, "written.csv"},
                 {SX::Form::Chapters, "written-chapters.txt"}, {SX::Form::Ranges, "written-ranges.txt"}};
    for (const auto& f : forms)
        seed("segment_list", f.name,
             segmentInput(int(f.form), length, SX::exportText(f.form, segments, length, u("media.mp3"))));
    seed("segment_list", "others.cue",
         segmentInput(6, length, u("\xEF\xBB\xBFREM GENRE Rock\r\nPERFORMER \"X\"\r\nFILE \"a.wav\" WAVE\r\n"
                                   "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
                                   "  TRACK 02 AUDIO\r\n    PREGAP 00:02:00\r\n    INDEX 00 01:10:74\r\n"
                                   "    INDEX 01 01:12:00\r\n")));
    seed("segment_list", "others-labels.txt",
         segmentInput(6, length, u("1.5\t2.25\tone\n\\\t100.0\t2000.0\n3\t4\n")));
    seed("segment_list", "others.edl", segmentInput(6, length, u("# skips\n0 12.5 0\n20 30 1\n590.25 700 0\n")));
    seed("segment_list", "others.csv",
         segmentInput(6, length, u("Start,End,Name\r\n00:01:02.5,1:10,\"a, b\"\r\n100, 200 ,c\r\n")));
    seed("segment_list", "others-chapters.txt",
         segmentInput(6, length, u("0:00 - Intro\n1:05 | Verse\n09:03.5 — Late\n")));
    seed("segment_list", "others-ranges.txt", segmentInput(6, length, u("15.12-15.46 19.27-\n1:00-1:30.5\n")));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: fuzz_seed_writer output-folder\n");
        return 2;
    }
    gRoot = argv[1];
    try {
        wavSeeds();
        midiSeeds();
        textSeeds();
        segmentSeeds();
        id3v1Seeds();
        oggSeeds();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seed_writer: %s\n", e.what());
        return 1;
    }
    return 0;
}
