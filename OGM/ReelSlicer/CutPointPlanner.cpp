// Cut planning of the cutter: turns the request and the video index into the list of cut points.
#include "CutPointPlanner.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "prog_event.h"
#include "report.h"
#include "slicer_text.h"

namespace {
const char* mod() { return slicer::main_module(); }
std::FILE* out() { return report_console().out; }
// Bytes to MiB: 1048576 bytes give 1.00.
double mib(int64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }
// A request is a time when its time is 0 or more. Frame requests built here carry time -1.0.
bool is_time(const cut_request& r) { return r.time >= 0.0; }
// Throws an error-level prog_event that names no module or operation.
[[noreturn]] void too_small(const char* message) { throw prog_event(std::nullopt, std::nullopt, -1, message, prog_event::error); }
}  // namespace

// options_ is held by reference: verify_subsets and search both change it.
CutPointPlanner::CutPointPlanner(SlicerOptions& options, const FirstPass& pass, int64_t input_size)
    : options_(options),
      frames_(pass.frames()),
      fps_(pass.fps()),
      total_frames_(pass.total_frames()),
      end_time_(pass.end_time()),
      input_size_(input_size) {}

int64_t CutPointPlanner::frame_of(const cut_request& r) const {
  return is_time(r) ? slicer::frame_of_time(r.time, fps_) : r.frame;
}

double CutPointPlanner::time_of(const cut_request& r) const {
  return is_time(r) ? r.time : slicer::time_of_frame(r.frame, fps_);
}

// Scans from the end. Example: with key frames at 0, 250 and 500, frame 400 gives the index of
// 250, and first_key_at_or_after(400) gives the index of 500.
std::optional<size_t> CutPointPlanner::last_key_at_or_before(int64_t frame) const {
  for (size_t i = frames_.size(); i-- > 0;)
    if (frames_[i].key && frames_[i].frame <= frame) return i;
  return std::nullopt;
}

std::optional<size_t> CutPointPlanner::first_key_at_or_after(int64_t frame) const {
  for (size_t i = 0; i < frames_.size(); ++i)
    if (frames_[i].key && frames_[i].frame >= frame) return i;
  return std::nullopt;
}

// A boundary of 0 toggles between written and skipped stretches, while a boundary of 1 is a size
// split that adds a part without toggling. Example: writing at the start with boundaries 1, 0, 0
// gives 1, then 2, no count while skipped, then 3.
int CutPointPlanner::count_written_parts(bool write_at_start, const std::vector<cut_point>& cuts) {
  bool writing = write_at_start;
  int count = writing ? 1 : 0;
  for (const cut_point& c : cuts) {
    if (c.boundary == 0) writing = !writing;
    if (writing) ++count;
  }
  return count;
}

// A null from means the start of the clip (frame 0, time 0); a null to means the end of the clip.
void CutPointPlanner::print_subset(const cut_request* from, const cut_request* to, bool kept) {
  const long f0 = from ? static_cast<long>(frame_of(*from)) : 0;
  const double t0 = from ? time_of(*from) : 0.0;
  if (to) {
    std::fprintf(out(), "Subset : Frame % 6ld (%s) -> Frame % 6ld (%s)  [%s]\n", f0, slicer::format_time(t0).c_str(),
                 static_cast<long>(frame_of(*to)), slicer::format_time(time_of(*to)).c_str(), kept ? "KEPT" : "THROWN");
  } else {
    std::fprintf(out(), "Subset : Frame % 6ld (%s) -> End of Clip  [%s]\n", f0, slicer::format_time(t0).c_str(),
                 kept ? "KEPT" : "THROWN");
  }
}

// In list mode only. Entries pair up into alternating kept and thrown stretches, starting with a
// thrown stretch from the clip's start to the first entry. A kept pair whose times do not increase
// is erased. A thrown stretch's end is checked against the key frame where the next kept stretch
// would begin.
void CutPointPlanner::verify_subsets() {
  static const char* const op = "verify_subsets";
  std::vector<cut_request>& cuts = options_.cuts;
  if (!options_.list_mode || cuts.empty()) return;
  std::fputs("Verifying subsets ...\n", out());
  print_subset(nullptr, &cuts[0], false);
  size_t i = 0;
  bool kept = true;
  while (i + 1 < cuts.size()) {
    print_subset(&cuts[i], &cuts[i + 1], kept);
    if (kept) {
      if (!(time_of(cuts[i + 1]) > time_of(cuts[i]))) {
        std::fputs("This subset is not valid, and will be skipped\n", out());
        // Example: with times 10, 5, 20, 30 and i = 0, both 10 and 5 go. The list becomes 20, 30,
        // and 20 to 30 is checked again as kept.
        cuts.erase(cuts.begin() + static_cast<long>(i), cuts.begin() + static_cast<long>(i) + 2);
        // The thrown stretch before the pair now runs on to the entry after it.
        if (i > 0) {
          // The thrown pair cuts[i] to cuts[i + 1] is checked again with its new end.
          --i;
          kept = false;
        }
        continue;
      }
      ++i;
      kept = false;
      continue;
    }
    cut_request& a = cuts[i];
    cut_request& b = cuts[i + 1];
    const auto key = last_key_at_or_before(frame_of(b));
    if (!key) {
      report_error(op, mod(), __LINE__, "No keyframe found before Frame % 6ld (%s)\n", static_cast<long>(frame_of(b)),
                   slicer::format_time(time_of(b)).c_str());
      raise_abort(op, mod(), __LINE__);
    }
    // Example: a thrown stretch runs from frame 300 to 600, with key frames at 0, 250 and 700. The
    // key at or before 600 is 250, which is before 300, so both entries move to frame 700.
    if (frames_[*key].time < time_of(a)) {
      std::fputs("The keyframe on which should begin the next subset is located before the beginning of this subset\n", out());
      std::fprintf(out(), "[KeyFrame position : Frame % 6ld (%s)]\n", static_cast<long>(frames_[*key].frame),
                   slicer::format_time(frames_[*key].time).c_str());
      if (const auto next = first_key_at_or_after(frame_of(a))) {
        std::fputs("Beginning and End of this subset will be changed to the keyframe next to the Beginning of this subset "
                   "(forcing a split on this keyframe)\n",
                   out());
        std::fprintf(out(), "[KeyFrame position : Frame % 6ld (%s)]\n", static_cast<long>(frames_[*next].frame),
                     slicer::format_time(frames_[*next].time).c_str());
        // Rebuilt as frame requests (time -1.0), so later steps compare frames rather than times.
        a = cut_request{frames_[*next].frame, -1.0, true};
        b = cut_request{frames_[*next].frame, -1.0, true};
      } else {
        std::fputs("There is no keyframe next to the Beginning of this subset, its End will be set to the end of the clip\n",
                   out());
        b = cut_request{total_frames_, -1.0, true};
      }
    }
    ++i;
    kept = true;
  }
  if (!cuts.empty()) print_subset(&cuts.back(), nullptr, kept);
  std::fflush(out());
}

// With signed_duration, a negative duration gets a '-' sign and its absolute value is formatted.
// Size is the byte offset of at minus that of start.
void CutPointPlanner::print_part_end(long part, const video_frame& at, const video_frame& start, bool kept,
                                bool signed_duration) {
  const double duration = at.time - start.time;
  const std::string sign = signed_duration ? (duration < 0 ? "-" : " ") : " ";
  std::fprintf(out(),
               "Part % 3ld : end @ Packet %6" PRId64 " (%7.2fMB, Frame % 6ld, %s), size = %7.2fMB, duration =%s%s (% 6ld "
               "frames)  [%s]\n",
               part, at.packet, mib(at.bytes), static_cast<long>(at.frame), slicer::format_time(at.time).c_str(),
               mib(at.bytes - start.bytes), sign.c_str(), slicer::format_time(std::fabs(duration)).c_str(),
               static_cast<long>(at.frame - start.frame), kept ? "KEPT" : "THROWN");
}

// The last part runs to the end of the input: size is input_size_ minus the start's byte offset,
// duration is end_time_ minus the start time.
void CutPointPlanner::print_last_part(long part, const video_frame& start, bool kept) {
  std::fprintf(out(), "Part % 3ld : last Part, size = %7.2fMB, duration = %s (% 6ld frames)  [%s]\n", part,
               mib(input_size_ - start.bytes), slicer::format_time(end_time_ - start.time).c_str(),
               static_cast<long>(total_frames_ - start.frame), kept ? "KEPT" : "THROWN");
}

// Walks one stretch from frames_[start] to the entry end; a null end means the end of the clip.
// The result holds whether another stretch follows and the index where it starts. Each cut is
// pushed as the packet before its frame, its time and its boundary.
CutPointPlanner::stretch_end CutPointPlanner::next_frame(size_t start, const cut_request* end, bool kept) {
  static const char* const op = "next_frame";
  long part = 1;
  const video_frame& s = frames_[start];
  std::fputs(kept ? "Starting new subset : " : "Skipping the subset : ", out());
  if (end) {
    std::fprintf(out(), "Frame % 6d (%s) -> Frame % 6d (%s)\n", static_cast<int>(s.frame), slicer::format_time(s.time).c_str(),
                 static_cast<int>(frame_of(*end)), slicer::format_time(time_of(*end)).c_str());
  } else {
    std::fprintf(out(), "Frame % 6d (%s) -> End of clip\n", static_cast<int>(s.frame), slicer::format_time(s.time).c_str());
  }
  // A stretch with no end that is thrown, or kept without size splitting, is printed as one last
  // part.
  if (!end && (!kept || options_.split_size <= 0)) {
    print_last_part(part, s, kept);
    return {};
  }
  // A thrown stretch: only its start frame and key frames are candidates, and the last one not
  // beyond the entry becomes the next stretch's start. Example: from frame 300 with the entry at
  // 600 and key frames at 500 and 700, 700 is beyond, so the cut goes just before 500.
  if (!kept) {
    std::optional<size_t> previous;
    for (size_t i = start; i < frames_.size(); ++i) {
      const video_frame& f = frames_[i];
      if (i != start && !f.key) continue;
      const bool beyond = is_time(*end) ? f.time > end->time : f.frame > end->frame;
      if (!beyond) {
        previous = i;
        continue;
      }
      if (!previous) {
        if (is_time(*end))
          report_error(op, mod(), __LINE__, "The cut you want (%s) is not possible\n", slicer::format_time(end->time).c_str());
        else
          report_error(op, mod(), __LINE__, "The cut you want (frame %d) is not possible\n", static_cast<int>(end->frame));
        raise_abort(op, mod(), __LINE__);
      }
      const video_frame& k = frames_[*previous];
      print_part_end(part, k, s, false, true);
      // The cut sits one packet before the key frame, so that key frame opens the next stretch.
      cuts_.push_back({k.packet - 1, k.time, 0});
      return {true, *previous};
    }
    // No key frame after the entry: the next stretch starts at the last key frame at or before it,
    // as long as the entry lies inside the clip. When that key frame is where this stretch starts
    // (the kept stretch before ended on it), the thrown stretch is empty: the caller forces a
    // split there.
    const bool inside = is_time(*end) ? end->time < end_time_ : end->frame < total_frames_;
    if (previous && inside && frames_[*previous].key) {
      const video_frame& k = frames_[*previous];
      print_part_end(part, k, s, false, true);
      cuts_.push_back({k.packet - 1, k.time, 0});
      return {true, *previous};
    }
    // The next kept stretch starts past the clip's end: it cannot be written, and a run that leaves
    // out a stretch asked for must not look successful.
    if (!inside) {
      if (is_time(*end))
        report_error(op, mod(), __LINE__, "The cut you want (%s) is not possible\n", slicer::format_time(end->time).c_str());
      else
        report_error(op, mod(), __LINE__, "The cut you want (frame %d) is not possible\n", static_cast<int>(end->frame));
      raise_abort(op, mod(), __LINE__);
    }
    print_last_part(part, s, kept);
    return {};
  }

  // A kept stretch: part_start is the frame the current part begins at. Once part reaches
  // max_parts, size splitting stops; with no end, the walk then stops and the rest becomes one
  // last part.
  size_t part_start = start;
  bool limit_reached = false;
  for (size_t i = start; i < frames_.size(); ++i) {
    const video_frame& f = frames_[i];
    if (!limit_reached && options_.max_parts > 0 && static_cast<unsigned long>(part) >= options_.max_parts) {
      std::fputs("Maximum number of parts reached ...\n", out());
      limit_reached = true;
      if (!end) break;
    }
    // The first frame at or past the entry closes the stretch; the next stretch starts at this
    // frame, whether or not it is a key frame.
    if (end && (is_time(*end) ? f.time >= end->time : f.frame >= end->frame)) {
      print_part_end(part, f, frames_[part_start], true, false);
      cuts_.push_back({f.packet - 1, f.time, 0});
      return {true, i};
    }
    // Example: split_size 100 MiB, a part starting at 0 bytes, and frame i at 101 MiB. The part
    // ends at the nearest key frame at or before i, say at 95 MiB. A key frame no further into the
    // input than the part's start leaves no split point, and the planner throws.
    if (!limit_reached && options_.split_size > 0 && f.bytes - frames_[part_start].bytes > options_.split_size) {
      size_t k = i;
      while (k > 0 && !frames_[k].key) --k;
      if (!frames_[k].key || frames_[k].bytes <= frames_[part_start].bytes) too_small("Splitting size too small");
      print_part_end(part, frames_[k], frames_[part_start], kept, false);
      cuts_.push_back({frames_[k].packet - 1, frames_[k].time, 1});
      part_start = k;
      ++part;
    }
  }
  print_last_part(part, frames_[part_start], kept);
  return {};
}

// Runs next_frame over the entries, alternating kept and thrown. Outside list mode, the first
// stretch from frame 0 is kept. The cuts gather in cuts_, and written_parts_ counts the parts that
// will be written.
void CutPointPlanner::search() {
  static const char* const op = "search_cut_points";
  std::fputs("Searching for cut points ...\n", out());
  if (options_.max_parts > 0)
    std::fprintf(out(), "Will not create more than %u parts per subset (-n option)\n", options_.max_parts);
  const std::vector<cut_request>& cuts = options_.cuts;
  size_t start = 0;
  bool kept = !options_.list_mode;
  size_t entry = 0;
  auto print_entry = [&](const char* time_form, const char* frame_form, const cut_request& r) {
    if (is_time(r))
      std::fprintf(out(), time_form, slicer::format_time(r.time).c_str());
    else
      std::fprintf(out(), frame_form, static_cast<long>(r.frame));
  };
  if (options_.list_mode && !cuts.empty()) {
    const stretch_end r = next_frame(0, &cuts[0], false);
    if (!r.has_next) {
      // Nothing of the clip would be kept: a run that writes nothing must not look successful.
      if (is_time(cuts[0]))
        report_error(op, mod(), __LINE__, "The cut you want (%s) is not possible\n", slicer::format_time(cuts[0].time).c_str());
      else
        report_error(op, mod(), __LINE__, "The cut you want (frame %d) is not possible\n", static_cast<int>(cuts[0].frame));
      raise_abort(op, mod(), __LINE__);
    }
    // Frames are compared by their place in the clip, not by the bytes before the page that
    // carries them: small frames share pages, and a key frame on the clip's first page is not
    // the clip's start.
    if (r.next == 0) {
      print_entry("The cut you want (%s) means to start at the beginning of the clip\n",
                  "The cut you want (Frame % 6ld) means to start at the beginning of the clip\n", cuts[0]);
      cuts_.pop_back();
      options_.write = true;
    }
    start = r.next;
    entry = 1;
    kept = true;
  }
  for (;;) {
    const cut_request* e = entry < cuts.size() ? &cuts[entry] : nullptr;
    const stretch_end r = next_frame(start, e, kept);
    if (!r.has_next) break;
    // The stretch ends at or before the frame it starts at (frames compared by their place, as
    // above: a short stretch whose frames share one page is not empty).
    if (r.next <= start) {
      // With no entry left, an empty stretch cannot be resolved, so the planner throws.
      if (!e) too_small("Cutting size too small");
      print_entry("The cut you want (%s) means a cut at the same (or previous) (key)frame than the last cut, this will force "
                  "a split on this (key)frame\n",
                  "The cut you want (Frame % 6ld) means a cut at the same (or previous) (key)frame than the last cut, this "
                  "will force a split on this (key)frame\n",
                  *e);
      cuts_.pop_back();
      if (!cuts_.empty()) cuts_.back().boundary = 1;
    } else {
      start = r.next;
    }
    if (e) ++entry;
    kept = !kept;
  }
  // options_.write decides whether the stretch at the clip's start counts as written.
  written_parts_ = count_written_parts(options_.write, cuts_);
  std::fflush(out());
}
