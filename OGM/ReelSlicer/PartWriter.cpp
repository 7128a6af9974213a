// Part files of the cutter's second pass: part counters, output files, page writing, repeated headers.
#include "PartWriter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "prog_event.h"
#include "report.h"
#include "same_file.h"
#include "slicer_text.h"

namespace {
const char* mod() { return slicer::main_module(); }
}  // namespace

// The cut list is held by reference, so it must outlive the writer; context_for also uses it to
// find each cut's successor.
PartWriter::PartWriter(SlicerOptions& options, const std::vector<cut_point>& cuts, int written_parts, int64_t input_size)
    : options_(options), cuts_(cuts), written_parts_(written_parts), input_size_(input_size) {
  // A progress line follows every progress_step pages; a 4,096,000-byte input gives a step of 10,
  // and any input under 819,200 bytes gives a step of 1.
  progress_step_ = input_size / 409600;
  if (progress_step_ < 1) progress_step_ = 1;
}

std::string PartWriter::part_name(const std::string& input, int part) {
  const std::string suffix = " - Part " + std::to_string(part) + ".ogm";
  // The extension is the file name's: a dot in a folder name is no extension, and a name that
  // starts with its only dot (".hidden") has none.
  const size_t slash = input.find_last_of('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = input.find_last_of('.');
  // Only '/' separates folders. "/v/a.b/movie" and "/v/a.b/movie.ogm" both give "/v/a.b/movie -
  // Part 2.ogm" for part 2, and ".hidden" gives ".hidden - Part 2.ogm".
  if (dot == std::string::npos || dot <= name_start) return input + suffix;
  return input.substr(0, dot) + suffix;
}

void PartWriter::refuse_input_as_part(const std::string& name) const {
  if (!same_file(name, options_.input_name)) return;
  report_error("next_outfile", mod(), __LINE__, "Part file %s is the input file %s itself\n", name.c_str(),
               options_.input_name.c_str());
  raise_abort("next_outfile", mod(), __LINE__);
}

void PartWriter::check_part_names() const {
  // Every planned name is checked against the input first, before any folder check.
  for (int part = 1; part <= written_parts_; ++part) refuse_input_as_part(part_name(options_.input_name, part));
  // A file at a part's name is replaced by the finished part (see finish()); a folder there never
  // can be, and the run ends before any part is written rather than after some.
  for (int part = 1; part <= written_parts_; ++part) {
    const std::string name = part_name(options_.input_name, part);
    struct stat st;
    if (::stat(name.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    report_error("next_outfile", mod(), __LINE__, "A folder named %s is in the way of part %d\n", name.c_str(), part);
    report_error("next_outfile", mod(), __LINE__, "Could not create file %s\n", name.c_str());
    raise_abort("next_outfile", mod(), __LINE__);
  }
}

// Does nothing without an open part, so it can be called before each new part and again at the
// end.
void PartWriter::finish() {
  static const char* const op = "write_mpage";
  if (!output_) return;
  const std::string name = output_->name();
  if (data_pages_ == 0) {
    // Every part starts at a key frame: one without any data packet would be a part in name only.
    report_error(op, mod(), __LINE__, "Part %s would hold no packet of the input, and is not written\n",
                 name.c_str());
    raise_abort(op, mod(), __LINE__);
  }
  // A file of the part's name from before (an earlier run's part) is replaced in one step, only
  // now that the new part is complete: a failed run leaves it as it was.
  if (!output_->commit(true)) {
    // An errno of 0 is reported as a failed write of the file's end; any other errno is reported
    // as a failed rename into place.
    if (errno == 0) {
      report_error(op, mod(), __LINE__, "Could not write the end of the output file %s\n", name.c_str());
    } else {
      report_error(op, mod(), __LINE__, "Could not give the finished part its name %s: %s\n", name.c_str(),
                   std::strerror(errno));
    }
    raise_abort(op, mod(), __LINE__);
  }
  // finished_ collects, in order, the names of the parts that were completed and committed.
  finished_.push_back(name);
  output_.reset();
}

// Used when a run ends early; a warning appears only when discard() reports that it removed the
// staged file.
void PartWriter::abandon() {
  if (!output_) return;
  const std::string name = output_->name();
  if (output_->discard())
    report_warning("main", mod(), __LINE__, "The unfinished part %s was not written (its private file was removed)\n",
                   name.c_str());
  output_.reset();
}

void PartWriter::begin_part(const cut_point* at) {
  static const char* const op = "next_outfile";
  // The previous part is closed first, so at most one output is open at a time.
  finish();
  // In list mode, only a boundary-0 cut flips keep and throw; a boundary-1 split inside a stretch
  // keeps the current state. A null cut, as at the start, flips nothing.
  if (options_.list_mode && at && at->boundary == 0) options_.write = !options_.write;
  // overall_part_ counts every part, kept or skipped, while written_part_ counts only written ones
  // and numbers the file names.
  ++overall_part_;
  if (options_.write) ++written_part_;
  std::string name;
  try {
    name = part_name(options_.input_name, written_part_);
  } catch (const std::bad_alloc&) {
    report_error(op, mod(), __LINE__, "Could not malloc %d bytes for output filename\n",
                 static_cast<int>(options_.input_name.size() + 20));
    raise_abort(op, mod(), __LINE__);
  }
  if (options_.write) {
    refuse_input_as_part(name);
    // data_pages_ restarts for each part, so finish() judges each part by its own data pages.
    data_pages_ = 0;
    try {
      output_ = std::make_unique<OutputStream>(OutputStream::staged, name.c_str(), output_buffer_size);
    } catch (const prog_event&) {
      report_error(op, mod(), __LINE__, "Could not create file %s\n", name.c_str());
      raise_abort(op, mod(), __LINE__);
    }
    report_status(mod(), "Writing Part % 3d into file %s\n", overall_part_, name.c_str());
    // Headers go out before any pending data page, so each written part starts with the streams'
    // header pages.
    send_header_packets(at);
  } else {
    report_status(mod(), "Skipping Part % 3d ...\n", overall_part_);
  }
  // Pages already queued in the reader go to the new part, or are dropped when it is skipped.
  if (reader_) write_pending();
}

void PartWriter::write_mpage(const muxer_page* page) {
  static const char* const op = "write_mpage";
  if (!page) raise_event(op, mod(), __LINE__, "Try to write a NULL muxer_page");
  if (!page->page.header && !page->page.body)
    raise_event(op, mod(), __LINE__, "Try to write a NULL ogg_page from a muxer_page");
  if (!page->page.header || page->page.header_len <= 0)
    raise_event(op, mod(), __LINE__, "Try to write an ogg_page with invalid header from a muxer_page");
  // With no part open, or when skipping, a page is checked, then dropped, yet still counted for
  // progress.
  if (options_.write && output_) {
    if (output_->write(page->page.header, page->page.header_len) != page->page.header_len) {
      report_error(op, mod(), __LINE__, "Could not write the %d bytes of the ogg_page's header in the file\n",
                   static_cast<int>(page->page.header_len));
      raise_abort(op, mod(), __LINE__);
    }
    if (output_->write(page->page.body, page->page.body_len) != page->page.body_len) {
      report_error(op, mod(), __LINE__, "Could not write the %d bytes of the ogg_page's body in the file\n",
                   static_cast<int>(page->page.body_len));
      raise_abort(op, mod(), __LINE__);
    }
    // Pages that start a header do not count, so a part holding only repeated headers fails the
    // check in finish().
    if (!page->starts_header) ++data_pages_;
  }
  if (++pages_ % progress_step_ == 0) report_progress(reader_ ? reader_->progress() : 0.0);
}

void PartWriter::write_pending() {
  while (reader_->any_pending()) {
    std::unique_ptr<muxer_page> page = reader_->get_first_mpage();
    write_mpage(page.get());
  }
}

void PartWriter::store_header(const ogg_packet& packet, stream_kind kind, uint32_t serial) {
  stored_header h;
  copy_ogg_packet(&packet, &h.packet);
  // The stored copy's granule is set to 0 before it is stored, so every part receives its headers
  // with granule 0.
  h.packet->granulepos = 0;
  h.info.kind = kind;
  h.info.serial = serial;
  headers_.push_back(std::move(h));
}

void PartWriter::drop_headers(uint32_t serial) {
  // Removes every stored header of that serial, whatever its position in the list.
  headers_.remove_if([serial](const stored_header& h) { return h.info.serial == serial; });
}

slicer::comment_context PartWriter::context_for(const cut_point* c) const {
  slicer::comment_context ctx;
  ctx.drop_earlier = options_.drop_earlier;
  ctx.drop_later = options_.drop_later;
  ctx.keep_last = options_.keep_last;
  ctx.overall_part = overall_part_;
  ctx.first_part = overall_part_ <= 1;
  if (c) {
    ctx.cut_time = c->time;
    const size_t index = static_cast<size_t>(c - cuts_.data());
    // The next cut's time is set only after the first part and only when a later cut exists.
    if (!ctx.first_part && index + 1 < cuts_.size()) ctx.next_cut_time = cuts_[index + 1].time;
  }
  const std::optional<std::string>* title = &options_.titles.main;
  std::optional<std::string> part_title;
  // written_part_ is 1-based: with two part titles, parts 1 and 2 take them and part 3 falls back
  // to the main title. A part's own title, once chosen, is used even when it holds no value.
  if (written_part_ >= 1 && static_cast<size_t>(written_part_) <= options_.titles.parts.size()) {
    part_title = options_.titles.parts[static_cast<size_t>(written_part_) - 1];
    title = &part_title;
  }
  if (*title) ctx.title = slicer::format_title(**title, written_parts_, written_part_);
  return ctx;
}

std::optional<packet_copy> PartWriter::adjust(const ogg_packet& packet, const cut_point* c) {
  // An input no larger than split_size gets its comment packets copied unchanged.
  if (input_size_ <= options_.split_size) return copy_ogg_packet(&packet);
  std::optional<packet_copy> out = slicer::adjust_comment(packet, context_for(c));
  if (!out)
    report_warning("adjust_comment", mod(), __LINE__, "There seem to be a non valid Comment Packet\n");
  return out;
}

void PartWriter::send_header_packets(const cut_point* at) {
  static const char* const op = "send_header_packets";
  if (!reader_) return;
  // The packets that begin a stream: OGM stream headers and Vorbis identification headers have
  // (first byte & 7) = 1; a Theora stream begins with its identification header, 0x80.
  const auto begins_stream = [](const stored_header& h) {
    if (h.info.kind == kind_theora) return h.packet->packetno == 0;
    return (h.packet->packet[0] & 7) == 1;
  };
  // First pass: packets that begin a stream, each flushed onto its own page, so every stream's
  // first page comes before any other header page.
  for (stored_header& h : headers_) {
    if (h.packet->bytes <= 0 || !begins_stream(h)) continue;
    packetizer_mesh* node = reader_->find(h.info.serial);
    if (!node) {
      report_warning(op, mod(), __LINE__, "Could not retrieve the Packetizer handling stream %u\n", h.info.serial);
      continue;
    }
    ogg_stream_packetin(node->packetizer->stream(), h.packet.get());
    if (!node->packetizer->is_ended()) node->packetizer->flush();
  }
  // The first pages are written before the remaining headers are queued.
  write_pending();
  for (stored_header& h : headers_) {
    if (h.packet->bytes <= 0 || begins_stream(h)) continue;
    packetizer_mesh* node = reader_->find(h.info.serial);
    if (!node) {
      report_warning(op, mod(), __LINE__, "Could not retrieve the Packetizer handling stream %u\n", h.info.serial);
      continue;
    }
    ogg_packet* p = h.packet.get();
    std::optional<packet_copy> rewritten;
    // Comment packets ((first byte & 7) == 3) of non-Theora streams are rewritten for this part;
    // if that fails, the stored packet is sent unchanged.
    if (h.info.kind != kind_theora && (p->packet[0] & 7) == 3) {
      rewritten = adjust(*p, at);
      if (rewritten)
        p = rewritten->get();
      else
        report_warning(op, mod(), __LINE__, "Could not adjust some comments\n");
    }
    // rewritten is declared in the loop body, so the rewritten packet still exists when it is
    // queued here.
    ogg_stream_packetin(node->packetizer->stream(), p);
    const bool vorbis_comment = h.info.kind == kind_vorbis && h.packet->packetno == 1;
    // The Vorbis comment header (packet 1) is not flushed, so it can share a page with the setup
    // header that follows it.
    if (!vorbis_comment && !node->packetizer->is_ended()) node->packetizer->flush();
  }
}
