// ReelWelder: joins Ogg Media and Ogg Vorbis files without re-encoding, continuing the first file's streams.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "InputScanner.h"
#include "OGMReader.h"
#include "OutputStream.h"
#include "SerialGenerator.h"
#include "comment_merge.h"
#include "name_mesh.h"
#include "prog_event.h"
#include "report.h"
#include "same_file.h"
#include "stream_mapping.h"

OGM_DEFINE_MODULE()

namespace {

const char kBanner[] =
    "ReelWelder v0.9a5 - an Ogg Media file merger\n"
    "Joins the streams of Ogg files one after another, without re-encoding\n"
    "\n";
// Output block size: small enough to stay in the processor's cache until the kernel copies it.
constexpr int64_t kOutputBuffer = 512 * 1024;
constexpr int kPageBuffer = 8192;

// What the run holds; the top-level handler releases it in the documented order.
struct welder_run {
  std::string program;
  // The output is named by "-o" but created only once the inputs have been read and found to hold
  // streams: a run refused before then leaves no file behind and deletes nothing.
  std::optional<std::string> output_name;
  std::unique_ptr<OutputStream> output;
  input_list inputs;
  // The inputs as written out: one logical stream (a link) after another; a join whose streams
  // all continue the first file's is one link. Filled from inputs, which it leaves empty.
  std::vector<input_list> links;
  std::unique_ptr<SerialGenerator> serials;
  std::unique_ptr<OGMReader> reader;
  int64_t pages = 0;
  int64_t progress_step = 1;
};

void usage(const welder_run& run) {
  std::FILE* err = report_console().err;
  std::fprintf(err, "Usage: %s <option> -o <output> <input1> ... <inputN>\n", run.program.c_str());
  std::fputs("  <inputN>   input file\n", err);
  std::fputs("  <output>   output file\n\n", err);
}

void parse_args(welder_run& run, int argc, char** argv) {
  static const char* const op = "parse_args";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-o") == 0) {
      if (i + 1 >= argc) {
        usage(run);
        OGM_RAISE(op, "-o lacks a filename");
      }
      run.output_name = argv[++i];
    } else if (std::strcmp(argv[i], "-h") == 0) {
      usage(run);
      throw prog_event::finished();
    } else {
      try {
        run.inputs.push_back(std::make_unique<name_mesh>());
        run.inputs.back()->name = argv[i];
      } catch (const std::bad_alloc&) {
        OGM_RAISE(op, "Could not create a new name_mesh");
      }
    }
  }
}

// Nothing is read or written when the output would be one of the inputs: creating it would delete
// that input before it is read.
void refuse_output_as_input(const welder_run& run) {
  for (const auto& input : run.inputs) {
    if (same_file(*run.output_name, input->name))
      OGM_FATAL("main", "Output file %s is the same file as input file %s\n", run.output_name->c_str(),
                input->name.c_str());
  }
}

// The join is written under a private name beside the output and takes the output's name only
// once it is complete: a file already there stays as it was until then, and for good when the run
// fails.
void create_output(welder_run& run) {
  try {
    run.output = std::make_unique<OutputStream>(OutputStream::staged, run.output_name->c_str(), kOutputBuffer);
  } catch (const std::bad_alloc&) {
    OGM_FATAL("main", "Could not create a new OutputStream\n");
  }
}

// At a failed end: the output is incomplete, so its private file goes.
void remove_output(welder_run& run) {
  if (!run.output) return;
  const std::string name = run.output->name();
  if (run.output->discard())
    OGM_WARNING("main", "The unfinished output %s was not written (its private file was removed)\n", name.c_str());
  run.output.reset();
}

// Every input must reach the output: one that gave it no audio or video packet (damaged, or cut
// short after its headers) would be missing from a join that looks complete.
void require_packets(const OGMReader& reader, const input_list& link) {
  const size_t input = reader.current_input();
  if (reader.gave_packets(input)) return;
  OGM_FATAL("main",
            "File %s gave the join no audio or video packet (it is damaged, or holds nothing past its headers): "
            "the join would lose it\n",
            link[input]->name.c_str());
}

void first_pass(welder_run& run, video_info* video) {
  for (size_t i = 0; i < run.inputs.size(); ++i) {
    name_mesh& input = *run.inputs[i];
    std::fprintf(report_console().out, "Parsing input file [%s] ...\n", input.name.c_str());
    InputScanner(input, i == 0 ? video : nullptr).run();
  }
}

// What keeps a later stream from continuing its reference stream, for the refusal below.
std::string unmatched_reason(const name_mesh& reference, const serials_mesh& s) {
  for (const auto& r : reference.streams) {
    if (!r->vorbis || !s.vorbis) continue;
    if (r->vi.rate != s.vi.rate || r->vi.channels != s.vi.channels)
      return "Vorbis at " + std::to_string(s.vi.rate) + " Hz, " + std::to_string(s.vi.channels) +
             " channels where the first file has " + std::to_string(r->vi.rate) + " Hz, " +
             std::to_string(r->vi.channels) + " channels";
    return "its Vorbis setup header differs from the first file's (another encoder or other settings)";
  }
  if (s.is_theora())
    for (const auto& r : reference.streams)
      if (r->is_theora()) return "its Theora headers differ from the first file's (another encoder or other settings)";
  return "no stream of the first file has the same kind and parameters";
}

// A later stream that continues no reference stream would be left out of the output. That is the
// documented handling only beside a video stream that does continue (an Ogg Media part whose extra
// track differs); anywhere else the join would lose sound or pictures of that input while ending
// like a success, so the run stops before the output is created.
void refuse_lost_streams(const welder_run& run) {
  const name_mesh& reference = *run.inputs.front();
  // A first input without streams is refused by the second pass, which says why.
  if (reference.streams.empty()) return;
  for (size_t i = 1; i < run.inputs.size(); ++i) {
    const name_mesh& input = *run.inputs[i];
    bool video_continues = false;
    for (const auto& s : input.streams) video_continues = video_continues || (s->mapped && s->is_ogm_video());
    if (video_continues) continue;
    for (const auto& s : input.streams) {
      if (s->mapped) continue;
      OGM_FATAL("main",
                "Stream %u of file %s cannot continue any stream of the first file %s: %s. Joining it would drop "
                "it; such files cannot be joined without re-encoding\n",
                s->serial, input.name.c_str(), reference.name.c_str(), unmatched_reason(reference, *s).c_str());
    }
  }
}

bool vorbis_only(const name_mesh& input) {
  if (input.streams.empty()) return false;
  for (const auto& s : input.streams)
    if (!s->vorbis) return false;
  return true;
}

// Every stream of input continues a stream of reference (each reference stream taken once).
bool continues_all(const name_mesh& reference, const name_mesh& input) {
  if (input.streams.size() != reference.streams.size()) return false;
  std::vector<bool> taken(reference.streams.size(), false);
  for (const auto& s : input.streams) {
    bool found = false;
    for (size_t k = 0; k < reference.streams.size() && !found; ++k) {
      if (taken[k] || !streams_match(*reference.streams[k], *s)) continue;
      taken[k] = found = true;
    }
    if (!found) return false;
  }
  return true;
}

// Why input cannot follow the first file as a logical stream of its own, or nothing when it can:
// the same number of Vorbis streams, each with the rate and channels of the first file's stream
// at its place. Readers take a new link of a chained file as the same track, and one that changes
// its rate or channels there is not read past the joint.
std::optional<std::string> why_not_chained(const name_mesh& first, const name_mesh& input, uint32_t* serial) {
  *serial = input.streams.empty() ? 0 : input.streams.front()->serial;
  if (input.streams.size() != first.streams.size())
    return std::to_string(input.streams.size()) + " Vorbis streams where the first file has " +
           std::to_string(first.streams.size());
  for (size_t k = 0; k < input.streams.size(); ++k) {
    const serials_mesh& s = *input.streams[k];
    const serials_mesh& r = *first.streams[k];
    *serial = s.serial;
    if (r.vi.rate != s.vi.rate || r.vi.channels != s.vi.channels)
      return "Vorbis at " + std::to_string(s.vi.rate) + " Hz, " + std::to_string(s.vi.channels) +
             " channels where the first file has " + std::to_string(r.vi.rate) + " Hz, " +
             std::to_string(r.vi.channels) + " channels";
  }
  return std::nullopt;
}

// Splits the inputs into links. Ogg Vorbis files whose setup headers differ (another encoder or
// other settings) cannot share one logical stream, but an Ogg file may hold one logical stream
// after another: such an input starts a link of its own, with its own headers, comments and
// granules, while the inputs that continue it join that link. Anything else is one link, and a
// stream that continues nothing is refused as before. Runs before the output is created.
void split_links(welder_run& run) {
  bool all_vorbis = true;
  for (const auto& input : run.inputs) all_vorbis = all_vorbis && vorbis_only(*input);
  if (!all_vorbis || run.inputs.size() < 2) {
    map_streams(run.inputs);
    std::fputs(mapping_report(run.inputs).c_str(), report_console().out);
    refuse_lost_streams(run);
    run.links.push_back(std::move(run.inputs));
    run.inputs.clear();
    return;
  }
  const name_mesh& first = *run.inputs.front();
  std::vector<size_t> starts = {0};
  for (size_t i = 1; i < run.inputs.size(); ++i) {
    const name_mesh& input = *run.inputs[i];
    if (continues_all(*run.inputs[starts.back()], input)) continue;
    uint32_t serial = 0;
    if (const auto why = why_not_chained(first, input, &serial))
      OGM_FATAL("main",
                "Stream %u of file %s cannot continue any stream of the first file %s: %s. Such files cannot "
                "be joined without re-encoding\n",
                serial, input.name.c_str(), first.name.c_str(), why->c_str());
    starts.push_back(i);
  }
  starts.push_back(run.inputs.size());
  for (size_t l = 0; l + 1 < starts.size(); ++l) {
    input_list link;
    for (size_t i = starts[l]; i < starts[l + 1]; ++i) link.push_back(std::move(run.inputs[i]));
    if (l > 0)
      std::fprintf(report_console().out,
                   "File %s starts a new logical stream: its Vorbis setup header differs from that of %s\n",
                   link.front()->name.c_str(), run.links.back().front()->name.c_str());
    map_streams(link);
    std::fputs(mapping_report(link).c_str(), report_console().out);
    run.links.push_back(std::move(link));
  }
  run.inputs.clear();
}

void merge_all_comments(input_list& inputs) {
  const name_mesh& reference = *inputs.front();
  for (size_t i = 1; i < inputs.size(); ++i) {
    const name_mesh& input = *inputs[i];
    for (const auto& s : input.streams) {
      serials_mesh* ref = s->mapped ? reference.find(*s->mapped) : nullptr;
      if (ref) merge_comments(ref->comments, s->comments, input.start_ms);
    }
  }
}

void write_mpage(welder_run& run, const muxer_page* page) {
  static const char* const op = "write_mpage";
  if (!page) OGM_RAISE(op, "Try to write a NULL muxer_page");
  const ogg_page& p = page->page;
  if (!p.header || p.header_len <= 0) OGM_RAISE(op, "Try to write an ogg_page with invalid header from a muxer_page");
  if (run.output->write(p.header, p.header_len) != p.header_len)
    OGM_FATAL(op, "Could not write the %d bytes of the ogg_page's header in the file\n", static_cast<int>(p.header_len));
  if (p.body_len > 0 && run.output->write(p.body, p.body_len) != p.body_len)
    OGM_FATAL(op, "Could not write the %d bytes of the ogg_page's body in the file\n", static_cast<int>(p.body_len));
  if (++run.pages % run.progress_step == 0) report_progress(run.reader->progress());
}

// Writes one link: its first input's streams, continued by the link's later inputs.
void write_link(welder_run& run, input_list& link) {
  static const char* const op = "main";
  // The serials of the links written before stay taken: every link's streams get fresh ones.
  const std::vector<uint32_t> used = run.serials->serials();
  run.reader.reset();
  for (const uint32_t serial : used)
    if (!run.serials->is_registered(serial)) run.serials->register_serial(serial);
  try {
    run.reader = std::make_unique<OGMReader>(link, run.serials.get(), kPageBuffer, 0.0);
  } catch (const std::bad_alloc&) {
    OGM_RAISE(op, "Could not create a new OGMReader");
  }
  OGMReader& reader = *run.reader;
  // A first input that holds no stream (cut inside its first page, say) has nothing to continue.
  if (reader.packetizers().empty())
    OGM_FATAL(op, "No stream found in the first input file %s: there is nothing to join\n", link.front()->name.c_str());
  if (!run.output) create_output(run);
  for (;;) {
    run.progress_step = reader.input_size() / 409600 > 1 ? reader.input_size() / 409600 : 1;
    reader.prepare_mpages();
    while (reader.has_first_pages()) write_mpage(run, reader.get_first_pages().get());
    for (;;) {
      reader.prepare_mpages();
      if (!reader.any_pending()) break;
      write_mpage(run, reader.get_first_mpage().get());
    }
    require_packets(reader, link);
    if (!reader.has_next_input()) break;
    reader.next_input();
  }
}

void second_pass(welder_run& run) {
  static const char* const op = "main";
  try {
    run.serials = std::make_unique<SerialGenerator>(SerialGenerator::sequential, true);
  } catch (const std::bad_alloc&) {
    OGM_RAISE(op, "Could not create a SerialGenerator");
  }
  for (input_list& link : run.links) write_link(run, link);
  if (run.output->tell() <= 0)
    OGM_FATAL(op, "Nothing was written into the output file %s\n", run.output->name().c_str());
  // What the buffer still holds must reach the file: a failure here would leave a short file behind
  // a successful end. Only then does the join take the output's name.
  if (!run.output->commit(true)) {
    if (errno == 0)
      OGM_FATAL("write_mpage", "Could not write the end of the output file %s\n", run.output->name().c_str());
    OGM_FATAL("main", "Could not give the finished join its name %s: %s\n", run.output->name().c_str(),
              std::strerror(errno));
  }
}

}  // namespace

int main(int argc, char** argv) {
  welder_run run;
  try {
    const char* slash = argc > 0 && argv[0] ? std::strrchr(argv[0], '/') : nullptr;
    run.program = slash ? slash + 1 : (argc > 0 && argv[0] ? argv[0] : "ReelWelder");
    std::fputs(kBanner, report_console().err);
    parse_args(run, argc, argv);
    if (run.inputs.empty()) {
      usage(run);
      OGM_RAISE("main", "No input files specified");
    }
    if (run.inputs.size() == 1) {
      usage(run);
      OGM_RAISE("main", "It would be better with at least two input files :)");
    }
    if (!run.output_name) {
      usage(run);
      OGM_RAISE("main", "No output file specified (-o)");
    }
    refuse_output_as_input(run);

    video_info video;
    first_pass(run, &video);
    split_links(run);
    for (input_list& link : run.links) {
      set_ends_here(link);
      set_start_times(link, video.serial);
      merge_all_comments(link);
    }

    second_pass(run);
    run.reader.reset();
    run.inputs.clear();
    run.links.clear();
    run.output.reset();
    throw prog_event::finished();
  } catch (const prog_event& e) {
    run.reader.reset();
    if (e.level >= prog_event::error) remove_output(run);
    run.output.reset();
    run.inputs.clear();
    run.links.clear();
    e.print(true);
    run.serials.reset();
    return e.exit_status();
  } catch (const std::bad_alloc&) {
    run.reader.reset();
    remove_output(run);
    prog_event(this_module(), "main", -1, "Out of memory", prog_event::error).print(true);
    return 1;
  }
}
