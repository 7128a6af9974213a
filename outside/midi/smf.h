// Standard MIDI Files (format 0 and 1, metrical divisions): reading, writing, the tempo map,
// cutting a time range and joining files one after another.
//
// Every reader and editor here reports a problem by throwing SmfError with a one-line message;
// none of them reads outside the buffer it was given.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace smf {

struct SmfError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One event at an absolute tick.
//   channel events: status 0x80..0xEF, d1 and d2 the data bytes (d2 unused for 0xC0/0xD0)
//   meta events:    status 0xFF, type the meta type, data the payload (End of Track is never
//                   stored: a track's end is Track::endTick)
//   sysex:          status 0xF0 or 0xF7, data the bytes after the length (F0 data keeps its F7)
struct Event {
    std::uint64_t tick = 0;
    std::uint8_t status = 0;
    std::uint8_t type = 0;
    std::uint8_t d1 = 0;
    std::uint8_t d2 = 0;
    std::string data;

    bool isMeta(std::uint8_t metaType) const { return status == 0xFF && type == metaType; }
    bool isChannel() const { return status >= 0x80 && status < 0xF0; }
    std::uint8_t kind() const { return status & 0xF0; }
    std::uint8_t channel() const { return status & 0x0F; }
    bool isNoteOn() const { return kind() == 0x90 && d2 != 0; }
    bool isNoteOff() const { return kind() == 0x80 || (kind() == 0x90 && d2 == 0); }
};

struct Track {
    std::vector<Event> events;   // in file order, ticks never decreasing
    std::uint64_t endTick = 0;   // the End of Track (at least the last event's tick)
};

struct Song {
    int format = 1;
    std::uint16_t division = 480;   // ticks per quarter note
    std::vector<Track> tracks;

    // The end of the longest track, in ticks.
    std::uint64_t lengthTicks() const;
};

constexpr std::uint32_t kDefaultTempo = 500000;   // microseconds per quarter note
constexpr std::size_t kMaxFileBytes = 16u << 20;   // larger inputs are refused

Song parse(const std::string& bytes);
Song readFile(const std::string& path);
std::string serialize(const Song& song);

// Tempo events of all tracks mapped to seconds. Until the first tempo event the default tempo
// applies; of several tempo events at one tick the last in track order wins.
class TempoMap {
public:
    explicit TempoMap(const Song& song);
    double seconds(std::uint64_t tick) const;
    // The first tick whose time is not before `seconds` (within a microsecond).
    std::uint64_t firstTickAtOrAfter(double seconds) const;
    std::uint32_t tempoAt(std::uint64_t tick) const;   // microseconds per quarter in force

private:
    struct Segment {
        std::uint64_t tick;
        std::uint32_t tempo;
        double seconds;
    };
    double division_;
    std::vector<Segment> segments_;
};

// The events in [start, end) seconds of `song`, moved so `start` is tick 0. Each track opens
// with the state in force at `start` (tempo in the first track; per track the latest time and
// key signature, names, system exclusive messages, and per channel program, controllers,
// pitch bend and channel pressure). Notes sounding at `start` are not restarted and their
// note-offs are dropped; notes sounding at the end get a note-off there; every track ends at
// end - start. An end past the song's end cuts to the song's end. Throws on an empty range.
Song cut(const Song& song, double start, double end);

// The songs one after another: each starts where the previous one's longest track ended.
// Ticks are rescaled to the first song's division, tracks are matched by index, a later song
// without a tempo event at its start gets its initial tempo (the default) there, and notes
// still sounding at a song's end are ended there.
Song concat(const std::vector<Song>& songs);

// Decimal seconds ("2.5", "75.50") or minutes and seconds ("1:15.50", "01:01:15.50").
// False for anything else, negative values included.
bool parseSeconds(const std::string& text, double& seconds);

// True when both paths reach one existing file, however spelled: the same device and inode,
// symbolic and hard links followed. An output that is an input would replace what is read.
bool sameFile(const std::string& a, const std::string& b);

// Writes `bytes` to `path` through a temporary name in the same folder, renamed into place,
// so that `path` is either complete or untouched. Throws SmfError on failure.
void writeFileAtomically(const std::string& path, const std::string& bytes);

} // namespace smf
