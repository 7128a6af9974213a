// The Standard MIDI File reader, and on what it reads the edits of trimvale-midicut and
// trimvale-midicat: cut a time range, join songs, write the result. Whatever is written must
// read back, and write again to the same bytes.
//
// Input: the cut's start and length as two little-endian 16-bit counts of 1/16 seconds, then
// the MIDI file.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "smf.h"

namespace {

// A song written by serialize reads back and writes again byte for byte. serialize may refuse a
// song it cannot write (SmfError), but what it writes is a file the roles accept.
void roundTrip(const smf::Song& song, bool mayRefuse) {
    std::string written;
    try {
        written = smf::serialize(song);
    } catch (const smf::SmfError&) {
        if (mayRefuse)
            return;
        fuzz::finding("a song read from a file cannot be written");
    }
    smf::Song back;
    try {
        back = smf::parse(written);
    } catch (const smf::SmfError& e) {
        std::fprintf(stderr, "parse of the written song: %s\n", e.what());
        fuzz::finding("a written song does not read back");
    }
    FUZZ_CHECK(back.tracks.size() == song.tracks.size());
    FUZZ_CHECK(back.division == song.division);
    FUZZ_CHECK(back.lengthTicks() >= song.lengthTicks());
    std::string again;
    try {
        again = smf::serialize(back);
    } catch (const smf::SmfError&) {
        fuzz::finding("a song read back cannot be written again");
    }
    FUZZ_CHECK(again == written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4)
        return 0;
    const double start = (data[0] | data[1] << 8) / 16.0;
    const double length = (data[2] | data[3] << 8) / 16.0;

    // Through the file reader the roles use.
    fuzz::MemoryFile file(data + 4, size - 4);
    smf::Song song;
    try {
        song = smf::readFile(file.path());
    } catch (const smf::SmfError&) {
        return 0;
    }
    roundTrip(song, false);

    // trimvale-midicut -from start -till start+length
    std::vector<smf::Song> parts;
    try {
        parts.push_back(smf::cut(song, start, start + length));
        roundTrip(parts.back(), true);
    } catch (const smf::SmfError&) {
    }

    // trimvale-midicat: the song after itself, and after the part cut from it.
    parts.insert(parts.begin(), song);
    if (parts.size() == 1)
        parts.push_back(song);
    try {
        roundTrip(smf::concat(parts), true);
    } catch (const smf::SmfError&) {
    }
    return 0;
}
