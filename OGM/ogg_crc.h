// The Ogg page checksum (CRC-32, polynomial 0x04c11db7, MSB first, no reflection, start 0) computed fast.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues crc over n bytes (crc = 0 for a fresh sum). Uses carry-less multiplication when the
// processor has it (on 256-bit registers for 256 bytes or more where it can), a byte table
// otherwise; all give libogg's checksum.
uint32_t ogg_crc_update(uint32_t crc, const unsigned char* data, size_t n);
// The byte-table form alone (the reference the fast form is tested against).
uint32_t ogg_crc_update_table(uint32_t crc, const unsigned char* data, size_t n);
