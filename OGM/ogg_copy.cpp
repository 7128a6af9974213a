// Private copies of libogg packets and pages, and the muxer page that carries a copied page.
#include "ogg_copy.h"

#include <cstring>
#include <new>

#include "report.h"

// Copies are part of the packetizer's work and report under its module name.
namespace {
const char* this_module() { return "Packetizer"; }
}  // namespace

bool packet_copy::resize(long length) {
  std::unique_ptr<unsigned char[]> body(new (std::nothrow) unsigned char[length > 0 ? length : 1]());
  if (!body) return false;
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
  if (length < 0 || (length > 0 && !src->packet)) {
    OGM_WARNING(op, "Copying an empty ogg_packet\n");
    length = 0;
  }
  std::unique_ptr<unsigned char[]> body(new (std::nothrow) unsigned char[length > 0 ? length : 1]);
  if (!body) {
    OGM_FATAL(op, "Could not malloc %d bytes for an ogg_packet body\n", static_cast<int>(length));
  }
  if (length > 0) std::memcpy(body.get(), src->packet, static_cast<size_t>(length));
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

void copy_ogg_page(const ogg_page* src, muxer_page* dest) {
  static const char* const op = "copy_ogg_page";
  if (!src) OGM_RAISE(op, "Trying to queue a NULL ogg_page");
  if (!dest) OGM_RAISE(op, "Could not malloc a new ogg_page");
  const long header_len = src->header ? src->header_len : 0;
  if (header_len <= 0) OGM_WARNING(op, "Copying an ogg_page with NULL header\n");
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
  dest->page.header_len = header_len > 0 ? header_len : 0;
  dest->page.body = dest->body.get();
  dest->page.body_len = body_len > 0 ? body_len : 0;
}
