// Part files of the cutter's second pass: part counters, output files, page writing, repeated headers.
#pragma once

#include <ogg/ogg.h>

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CutPointPlanner.h"
#include "OutputStream.h"
#include "Reader.h"
#include "SlicerOptions.h"
#include "comment_rewrite.h"
#include "ogg_copy.h"

// Which stream a stored header packet belongs to.
struct header_packet_info {
  stream_kind kind = kind_unknown;
  uint32_t serial = 0;  // input serial
};

struct stored_header {
  packet_copy packet;  // granule 0
  header_packet_info info;
};

class PartWriter {
 public:
  // Pages reach the file in blocks of this size; a block the processor's cache still holds costs
  // the kernel's copy into the file far less than an 8 MiB one did.
  static constexpr int64_t output_buffer_size = 512 * 1024;

  // options, cuts and the written-parts count come from the planning; they outlive the writer.
  PartWriter(SlicerOptions& options, const std::vector<cut_point>& cuts, int written_parts, int64_t input_size);

  // The reader whose pages are written (set before it identifies its streams); none at first.
  void set_reader(Reader* reader) { reader_ = reader; }

  // Begins the next part at cut `at` (none for part 1): closes the current file, toggles the write
  // flag at a stretch boundary (list mode), counts the part, creates the file and sends the stored
  // headers when writing, then writes every pending page.
  void begin_part(const cut_point* at);
  // Writes (or, while skipping, only counts) one released page.
  void write_mpage(const muxer_page* page);
  // Writes every pending page of the reader, in time order.
  void write_pending();
  // Closes the current part and gives it its name. Each part is written under a private name
  // beside it and takes its own name only here, complete, replacing a file of that name in one
  // step: a part whose last bytes did not reach the disk, or that holds no page of the input's
  // data, ends the run (its private file stays for abandon() to remove), and a file of its name
  // stays as it was.
  void finish();
  // At a failed end: deletes the private file of the part being written, which is incomplete.
  // Parts finished before it are complete files and stay (finished_parts()).
  void abandon();
  // Ends the run before anything is written when a part name of this plan is the input file itself
  // (a link can make it so): creating the part would replace the input. A folder at a part's name
  // ends it too.
  void check_part_names() const;
  // The names of the parts finished so far, in order.
  const std::vector<std::string>& finished_parts() const { return finished_; }

  // Keeps a copy (granule 0) of a header packet of a stream, in input order.
  void store_header(const ogg_packet& packet, stream_kind kind, uint32_t serial);
  // Forgets the stored headers of a stream that really ended.
  void drop_headers(uint32_t serial);
  // The comment packet rewritten for the current part; c is the cut ending part 1 or the cut that
  // starts a later part. nullopt when it does not parse; a copy when the file is not above the split size.
  std::optional<packet_copy> adjust(const ogg_packet& packet, const cut_point* c);

  int overall_part() const { return overall_part_; }
  int written_part() const { return written_part_; }
  bool writing() const { return options_.write; }
  // The file name of written part n: the input with everything from its last "." replaced.
  static std::string part_name(const std::string& input, int part);

 private:
  void send_header_packets(const cut_point* at);
  void refuse_input_as_part(const std::string& name) const;
  slicer::comment_context context_for(const cut_point* c) const;

  SlicerOptions& options_;
  const std::vector<cut_point>& cuts_;
  int written_parts_;
  int64_t input_size_;
  int64_t progress_step_;
  int64_t pages_ = 0;
  int overall_part_ = 0;
  int written_part_ = 0;
  int64_t data_pages_ = 0;  // pages of the current part that carry data packets
  std::vector<std::string> finished_;
  std::unique_ptr<OutputStream> output_;
  std::list<stored_header> headers_;
  Reader* reader_ = nullptr;
};
