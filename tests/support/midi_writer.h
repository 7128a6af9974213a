// MIDI fixtures written and read by the tests themselves, independent of the code under test:
// events with absolute ticks become a track chunk (running status wherever a channel status
// repeats), tracks become a Standard MIDI File, and a file is read back just far enough to
// hear its notes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace testsupport::midi {

struct Raw {
    std::uint32_t tick;
    std::string bytes;   // the event without its delta time
};

std::string vlq(std::uint32_t v);
std::string be(std::uint32_t v, int n);
std::string bytes(std::initializer_list<int> list);

Raw on(std::uint32_t t, int ch, int key, int velocity = 100);
Raw off(std::uint32_t t, int ch, int key);
Raw tempo(std::uint32_t t, std::uint32_t microsecondsPerQuarter);
Raw program(std::uint32_t t, int ch, int p);
Raw control(std::uint32_t t, int ch, int c, int v);
Raw name(std::uint32_t t, const std::string& s);

// Events in tick order (stable for equal ticks), then End of Track at `end`; the "MTrk" chunk.
std::string track(std::vector<Raw> events, std::uint32_t end);
// The "MThd" chunk followed by the track chunks.
std::string midiFile(int format, int division, const std::vector<std::string>& tracks);

struct Heard {
    bool ok = false;            // false on anything unexpected
    int division = 0;
    bool steadyTempo = true;    // every tempo event says 500000 microseconds a quarter
    std::vector<std::pair<std::uint64_t, int>> ons;  // tick and key of every sounding note-on, in tick order
    std::uint64_t length = 0;   // the latest End of Track
};

// Reads a MIDI file just far enough to hear its notes (short meta events only).
Heard listen(const std::string& file);

} // namespace testsupport::midi
