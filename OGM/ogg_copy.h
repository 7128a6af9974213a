// Private copies of libogg packets and pages, and the muxer page that carries a copied page.
#pragma once

#include <ogg/ogg.h>

#include <cstdint>
#include <memory>

// An ogg_packet whose body this object owns. Move-only; get() stays valid across moves.
class packet_copy {
 public:
  packet_copy() = default;
  packet_copy(packet_copy&&) noexcept = default;
  packet_copy& operator=(packet_copy&&) noexcept = default;

  ogg_packet* get() { return &packet_; }
  const ogg_packet* get() const { return &packet_; }
  ogg_packet* operator->() { return &packet_; }
  const ogg_packet* operator->() const { return &packet_; }
  // Replaces the body by a new one of length bytes (zeroed); returns false on allocation failure.
  bool resize(long length);

 private:
  friend void copy_ogg_packet(const ogg_packet* src, packet_copy* dest);
  ogg_packet packet_{};
  std::unique_ptr<unsigned char[]> body_;
};

// Copies src (fields and body) into dest. A NULL source or destination raises an error event; a
// negative length warns "Copying an empty ogg_packet" and gives an empty body; a body that cannot
// be allocated is an error report and the abort event.
void copy_ogg_packet(const ogg_packet* src, packet_copy* dest);
packet_copy copy_ogg_packet(const ogg_packet* src);

// A copy of an OGM data packet whose length bytes hold duration: the flags of the first byte are
// kept, the length-byte count is the packet's own or the smallest that holds duration (1 to 7),
// and the payload follows unchanged. A packet without a body gives an empty copy.
packet_copy copy_with_duration(const ogg_packet* src, int64_t duration);

// A page queued by a packetizer: a private copy of the page, its time in microseconds, and whether
// it is the first page of its stream.
struct muxer_page {
  ogg_page page{};
  double time_us = 0.0;
  bool first = false;
  bool starts_header = false;  // the page starts a header packet (first byte with bit 0 set)
  std::unique_ptr<unsigned char[]> header;
  std::unique_ptr<unsigned char[]> body;
};

// Copies src into dest.page. An empty header warns "Copying an ogg_page with NULL header"; an empty
// body becomes a 1-byte zeroed body (header/body lengths stay those of src).
void copy_ogg_page(const ogg_page* src, muxer_page* dest);
