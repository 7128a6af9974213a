// ReelSlicer: cuts one Ogg Media file into parts without re-encoding (main module and run order).
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CutPointPlanner.h"
#include "FirstPass.h"
#include "PartWriter.h"
#include "SerialGenerator.h"
#include "SlicerOptions.h"
#include "SlicerReader.h"
#include "prog_event.h"
#include "report.h"
#include "slicer_text.h"

namespace {

const char* mod() { return slicer::main_module(); }

[[noreturn]] void finish_run() { throw prog_event::finished(); }

void run(int argc, char** argv, SlicerOptions& options, std::unique_ptr<PartWriter>& writer) {
  static const char* const op = "main";
  std::fputs("ReelSlicer v1.0a4 - an Ogg Media file cutter\n", report_console().err);
  std::fputs("Trimvale build: frame-exact ends, key-frame starts, no re-encoding\n\n", report_console().err);
  options.parse_args(argc, argv);
  if (options.help) finish_run();
  const char* program = argc > 0 ? argv[0] : "ReelSlicer";
  if (!options.input) {
    SlicerOptions::print_usage(program);
    raise_event(op, mod(), -1, "No input file specified");
  }
  const int64_t input_size = options.input->size();
  // "-n N" without a size asks for N parts: the size split then aims at parts of equal size, and
  // the part limit gives the last one what is left after the key frame before each cut.
  if (!options.list_mode && options.split_size <= 0 && options.max_parts > 1 && input_size > 0)
    options.split_size = (input_size + options.max_parts - 1) / options.max_parts;
  if (!options.list_mode && options.split_size <= 0) {
    SlicerOptions::print_usage(program);
    raise_event(op, mod(), -1, "No valid split size specified");
  }
  if (options.split_size > 0 && options.split_size >= input_size) {
    report_status(mod(), "Size of %s (%" PRId64 ") is already below your split size (%" PRId64 ").\n",
                  options.input_name.c_str(), input_size, options.split_size);
    finish_run();
  }
  if (options.max_parts == 1) {
    std::fputs("I assure you there is no need to try cutting a file into 1 part ;) (-n option).\n", report_console().err);
    finish_run();
  }
  if (options.input->seek(0, 0) != 0) {
    report_error(op, mod(), __LINE__, "Could not seek to the beginning of the file\n");
    raise_abort(op, mod(), __LINE__);
  }
  int64_t progress_step = input_size / 409600;
  if (progress_step < 1) progress_step = 1;

  FirstPass pass;
  pass.run(*options.input, progress_step);
  if (pass.frames().empty()) {
    // Parts begin at key frames of the video stream (Ogg Media or Theora); a file without one (an
    // Ogg Vorbis song, say) has no frame to start a part at.
    report_error(op, mod(), __LINE__,
                 "No video frame found in %s: its streams (%s) hold no video (Ogg Media or Theora), whose key "
                 "frames every part starts at. Audio-only Ogg files are cut by time with trimvale-mp3splt\n",
                 options.input_name.c_str(), pass.stream_kinds().c_str());
    raise_abort(op, mod(), __LINE__);
  }
  CutPointPlanner planner(options, pass, input_size);
  planner.verify_subsets();
  planner.search();
  pass.release_frames();
  if (planner.written_parts() <= 0) {
    // Every stretch asked for was empty or invalid: a run that keeps nothing must not look successful.
    report_error(op, mod(), __LINE__, "Nothing of %s would be kept: there is no part to write\n",
                 options.input_name.c_str());
    raise_abort(op, mod(), __LINE__);
  }
  if (options.verbose_only) finish_run();

  std::fputs("Processing output file(s) ...\n", report_console().out);
  std::fflush(report_console().out);
  writer = std::make_unique<PartWriter>(options, planner.cut_points(), planner.written_parts(), input_size);
  writer->check_part_names();
  writer->begin_part(nullptr);
  SerialGenerator serials(SerialGenerator::sequential, true);
  {
    SlicerReader reader(options.input_name.c_str(), &serials, pass.video_serial(), planner.cut_points(), *writer,
                        pass.last_pages());
    options.input.reset();
    reader.prepare_mpages();
    while (reader.has_first_pages()) {
      std::unique_ptr<muxer_page> page = reader.get_first_pages();
      writer->write_mpage(page.get());
    }
    for (;;) {
      reader.prepare_mpages();
      if (!reader.any_pending()) break;
      std::unique_ptr<muxer_page> page = reader.get_first_mpage();
      writer->write_mpage(page.get());
    }
    writer->set_reader(nullptr);
  }
  writer->finish();
  // Every part of the plan is a file now, or the run failed: fewer parts than planned means some
  // of the stretches asked for are missing.
  const size_t planned = static_cast<size_t>(planner.written_parts());
  if (writer->finished_parts().size() < planned) {
    report_error(op, mod(), __LINE__, "Only %zu of the %zu parts planned were written\n",
                 writer->finished_parts().size(), planned);
    raise_abort(op, mod(), __LINE__);
  }
  finish_run();
}

// Names the parts a failed run leaves on one line of standard error, each name in double quotes.
void report_kept_parts(const PartWriter& writer) {
  const std::vector<std::string>& parts = writer.finished_parts();
  if (parts.empty()) return;
  std::string list;
  for (const std::string& name : parts) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  report_warning("main", mod(), __LINE__, "The run failed; the parts finished before it stay: %s\n", list.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  SlicerOptions options;
  std::unique_ptr<PartWriter> writer;
  try {
    run(argc, argv, options, writer);
  } catch (const prog_event& e) {
    options.input.reset();
    // A run that ends here with a part still open failed while writing it (every successful run
    // closes its last part first): that part is incomplete.
    if (writer) {
      writer->abandon();
      if (e.level >= prog_event::error) report_kept_parts(*writer);
    }
    options.titles = _titles();
    e.print(true);
    writer.reset();
    return e.exit_status();
  }
  return 0;
}
