// ogm_remux IN OUT: reads an Ogg file through a RemuxReader and writes every released page to OUT.
#include <cstring>

#include "OutputStream.h"
#include "RemuxReader.h"
#include "SerialGenerator.h"
#include "prog_event.h"
#include "report.h"

namespace {
// Header then body. A short write of either ends the run with an error event instead of leaving a
// silently truncated page.
void write_page(OutputStream& out, const muxer_page& page) {
  if (out.write(page.page.header, page.page.header_len) != page.page.header_len)
    throw prog_event("ogm_remux", "write_mpage", __LINE__, "Could not write an ogg_page header", prog_event::error);
  if (out.write(page.page.body, page.page.body_len) != page.page.body_len)
    throw prog_event("ogm_remux", "write_mpage", __LINE__, "Could not write an ogg_page body", prog_event::error);
}
}  // namespace

int main(int argc, char** argv) {
  bool merger = false;
  bool progress = false;
  const char* in = nullptr;
  const char* out_name = nullptr;
  // Flags can go anywhere. The first other argument is IN, and each later one overwrites OUT, so
  // the last one wins.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--merger") == 0) merger = true;
    else if (std::strcmp(argv[i], "--progress") == 0) progress = true;
    else if (!in) in = argv[i];
    else out_name = argv[i];
  }
  try {
    // Missing IN or OUT ends the run with exit status 2 and the usage text.
    if (!in || !out_name) throw prog_event(std::nullopt, "main", -1, "Usage: ogm_remux [--merger] [--progress] IN OUT", 2);
    // Serials are renumbered sequentially from zero. The output may overwrite an existing file and
    // buffers 8 MiB.
    SerialGenerator serials(SerialGenerator::sequential, true);
    OutputStream out(out_name, true, 8 * 1024 * 1024);
    RemuxReader reader(in, &serials, merger ? ogm_variant::merger : ogm_variant::slicer);
    // Every first page is written before any data page, so the headers of all streams lead the
    // file.
    reader.prepare_mpages();
    while (reader.has_first_pages()) write_page(out, *reader.get_first_pages());
    long pages = 0;
    // Each pass prepares pages and writes exactly one. The loop ends once nothing is pending after
    // a prepare.
    for (;;) {
      reader.prepare_mpages();
      if (!reader.any_pending()) break;
      write_page(out, *reader.get_first_mpage());
      // With --progress, a progress report goes out after every 4096 data pages.
      if (progress && ++pages % 4096 == 0) report_progress(reader.progress());
    }
    // Normal completion is also an event, so one handler prints it and picks the exit status. The
    // reader and output are destroyed during unwinding, before that happens.
    throw prog_event::finished();
  } catch (const prog_event& e) {
    e.print(true);
    return e.exit_status();
  }
}
