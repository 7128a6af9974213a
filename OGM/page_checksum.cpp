// libogg's page checksum, replaced in the ReelSlicer and ReelWelder programs by the same sum
// computed fast.
//
// Both tools check the checksum of every page they read and set the one of every page they write;
// libogg's byte-by-byte sum was most of their time. libogg calls ogg_page_checksum_set through its
// procedure linkage table, so this definition, exported from the program, serves both calls.
#include <ogg/ogg.h>

#include "ogg_crc.h"

extern "C" void ogg_page_checksum_set(ogg_page* og) {
  if (!og) return;
  og->header[22] = og->header[23] = og->header[24] = og->header[25] = 0;
  uint32_t crc = ogg_crc_update(0, og->header, static_cast<size_t>(og->header_len));
  crc = ogg_crc_update(crc, og->body, static_cast<size_t>(og->body_len));
  og->header[22] = static_cast<unsigned char>(crc & 0xff);
  og->header[23] = static_cast<unsigned char>((crc >> 8) & 0xff);
  og->header[24] = static_cast<unsigned char>((crc >> 16) & 0xff);
  og->header[25] = static_cast<unsigned char>((crc >> 24) & 0xff);
}
