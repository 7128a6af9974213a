// Private copies of libogg packets and pages, and the muxer page that carries a copied page.
#include "ogg_copy.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ogm_format.h"
#include "report.h"

// Copies are part of the packetizer's work and report under its module name.
namespace {
const char* this_module() { return "Packetizer"; }
}  // namespace

bool packet_copy::resize(long length) {
  // At least one byte is allocated, so even a zero-length packet gets a non-null body; the ()
  // zero-fills it.
  std::unique_ptr<unsigned char[]> body(new (std::nothrow) unsigned char[length > 0 ? length : 1]());
  // On failure the old body and length stay in place.
  if (!body) return false;
  // The old body is freed only here, after the new one exists.
  body_ = std::move(body);
  packet_.packet = body_.get();
  packet_.bytes = length > 0 ? length : 0;
  return true;
}

void copy_ogg_packet(const ogg_packet* src, packet_copy* dest) {
  static const char* const op = "copy_ogg_packet";
  if (!src) OGM_RAISE(op, "Trying to copy a NULL ogg_packet");
  if (!dest) OGM_RAISE(op, "NULL dest_packet given");
  long length = src->bytes;
  // A negative length, or a positive length with no body, is copied as an empty packet instead of
  // being read.
  if (length < 0 || (length > 0 && !src->packet)) {
    OGM_WARNING(op, "Copying an empty ogg_packet\n");
    length = 0;
  }
  // At least one byte is allocated, so packet never stays null; unlike resize, this buffer is not
  // zeroed.
  std::unique_ptr<unsigned char[]> body(new (std::nothrow) unsigned char[length > 0 ? length : 1]);
  if (!body) {
    OGM_FATAL(op, "Could not malloc %d bytes for an ogg_packet body\n", static_cast<int>(length));
  }
  // The bytes are copied before dest->body_ is replaced, so copying a packet_copy's own packet
  // into itself still reads a live buffer.
  if (length > 0) std::memcpy(body.get(), src->packet, static_cast<size_t>(length));
  // All fields, including granulepos and packetno, come from src; only the body pointer and the
  // length are then replaced by dest's own.
  dest->packet_ = *src;
  dest->body_ = std::move(body);
  dest->packet_.packet = dest->body_.get();
  dest->packet_.bytes = length;
}

packet_copy copy_ogg_packet(const ogg_packet* src) {
  packet_copy copy;
  copy_ogg_packet(src, &copy);
  return copy;
}

packet_copy copy_with_duration(const ogg_packet* src, int64_t duration) {
  static const char* const op = "copy_with_duration";
  packet_copy copy = copy_ogg_packet(src);
  // A non-positive byte count here also means src has no usable body, so src->packet is read below
  // only when it exists.
  if (copy->bytes <= 0) return copy;
  const unsigned char first = src->packet[0];
  // The old length-byte count is limited to the bytes present after the first byte, so the payload
  // size computed below is never negative.
  const int old_count = std::min<long>(ogm_length_bytes(first), src->bytes - 1);
  int count = 1;
  while (count < 7 && (static_cast<uint64_t>(duration) >> (8 * count)) != 0) ++count;
  // The count never shrinks below the packet's own: with 2 length bytes already present, a
  // duration of 5 is still written in 2 bytes.
  count = std::max(count, old_count);
  const long payload = src->bytes - 1 - old_count;
  if (!copy.resize(1 + count + payload)) OGM_FATAL(op, "Could not malloc %d bytes for an ogg_packet body\n",
                                                   static_cast<int>(1 + count + payload));
  unsigned char* out = copy->packet;
  // The bits of the first byte outside mask 0xc2 are kept, and ogm_length_bits(count) is set for
  // the new count.
  out[0] = static_cast<unsigned char>((first & ~0xc2) | ogm_length_bits(count));
  uint64_t v = static_cast<uint64_t>(duration);
  // The length bytes are little-endian: 300 becomes 0x2C, 0x01.
  for (int i = 0; i < count; ++i, v >>= 8) out[1 + i] = static_cast<unsigned char>(v & 0xff);
  std::memcpy(out + 1 + count, src->packet + 1 + old_count, static_cast<size_t>(payload));
  return copy;
}

void copy_ogg_page(const ogg_page* src, muxer_page* dest) {
  static const char* const op = "copy_ogg_page";
  if (!src) OGM_RAISE(op, "Trying to queue a NULL ogg_page");
  if (!dest) OGM_RAISE(op, "Could not malloc a new ogg_page");
  // A null header pointer counts as length 0 whatever header_len says; the same holds for the body
  // below.
  const long header_len = src->header ? src->header_len : 0;
  if (header_len <= 0) OGM_WARNING(op, "Copying an ogg_page with NULL header\n");
  // Each buffer is allocated with at least one zeroed byte, so the page's pointers are never null.
  std::unique_ptr<unsigned char[]> header(new (std::nothrow) unsigned char[header_len > 0 ? header_len : 1]());
  if (!header) {
    OGM_FATAL(op, "Could not malloc %d bytes for an ogg_page header\n", static_cast<int>(header_len));
  }
  const long body_len = src->body ? src->body_len : 0;
  std::unique_ptr<unsigned char[]> body(new (std::nothrow) unsigned char[body_len > 0 ? body_len : 1]());
  if (!body) {
    OGM_FATAL(op, "Could not malloc %d bytes for an ogg_page body\n", static_cast<int>(body_len));
  }
  if (header_len > 0) std::memcpy(header.get(), src->header, static_cast<size_t>(header_len));
  if (body_len > 0) std::memcpy(body.get(), src->body, static_cast<size_t>(body_len));
  dest->header = std::move(header);
  dest->body = std::move(body);
  dest->page.header = dest->header.get();
  // Non-positive lengths are stored as 0; dest's time_us, first and starts_header are not touched.
  dest->page.header_len = header_len > 0 ? header_len : 0;
  dest->page.body = dest->body.get();
  dest->page.body_len = body_len > 0 ? body_len : 0;
}
