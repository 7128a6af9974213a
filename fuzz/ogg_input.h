// What the Ogg Media targets share: page checksums set right before the bytes reach libogg, and
// the Ogg tools' reports sent nowhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fuzz_files.h"
#include "ogg_crc.h"
#include "report.h"

namespace fuzz {

// libogg drops every page whose checksum is wrong, so almost every mutated input would end at page
// sync. This sets the checksum of each complete page in the bytes, walking them as libogg's sync
// does: a capture pattern that starts a page whose header and body fit in the bytes is a page, and
// the walk goes on after its body; anything else is skipped a byte at a time. The table form of the
// sum is used here, the fast one (page_checksum.cpp) is what libogg checks with in the targets.
inline void setOggPageChecksums(std::vector<std::uint8_t>& bytes) {
    const std::size_t n = bytes.size();
    std::uint8_t* p = bytes.data();
    std::size_t pos = 0;
    while (pos + 27 <= n) {
        if (std::memcmp(p + pos, "OggS", 4) != 0) {
            ++pos;
            continue;
        }
        const std::size_t header = 27 + std::size_t(p[pos + 26]);
        if (pos + header > n) {
            ++pos;
            continue;
        }
        std::size_t body = 0;
        for (std::size_t i = pos + 27; i < pos + header; ++i)
            body += p[i];
        if (pos + header + body > n) {
            ++pos;
            continue;
        }
        std::memset(p + pos + 22, 0, 4);
        const std::uint32_t crc = ogg_crc_update_table(0, p + pos, header + body);
        for (int i = 0; i < 4; ++i)
            p[pos + 22 + std::size_t(i)] = std::uint8_t(crc >> (8 * i));
        pos += header + body;
    }
}

// Every report, warning and progress line of the Ogg tools goes to /dev/null. The streams are the
// library's one piece of process-wide state; nothing a run does changes them.
inline void silenceOggReports() {
    std::FILE* sink = std::fopen("/dev/null", "w");
    if (!sink) {
        std::perror("fuzz: /dev/null");
        std::abort();
    }
    report_console().out = sink;
    report_console().err = sink;
}

} // namespace fuzz
