// Cut planning of the cutter: turns the request and the video index into the list of cut points.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <vector>

#include "FirstPass.h"
#include "SlicerOptions.h"

// A cut: the part that ends here ends with video packet `packet`; the next part starts at `time`.
struct cut_point {
  int64_t packet = 0;
  double time = 0.0;    // ms
  int boundary = 0;     // 0: the keep/throw state toggles here; 1: a split inside a stretch
};

class CutPointPlanner {
 public:
  // frames must not be empty. input_size is the file size in bytes.
  CutPointPlanner(SlicerOptions& options, const FirstPass& pass, int64_t input_size);

  // "Verifying subsets ...": checks the requested stretches (list mode) and mends or aborts.
  void verify_subsets();
  // "Searching for cut points ...": plans every stretch; fills cut_points() and written_parts().
  void search();

  const std::vector<cut_point>& cut_points() const { return cuts_; }
  std::vector<cut_point>& cut_points() { return cuts_; }
  int written_parts() const { return written_parts_; }

  // Written parts of a plan: (1 when writing at the start) plus one per cut after which the
  // running write state, toggled at every boundary cut, is "write".
  static int count_written_parts(bool write_at_start, const std::vector<cut_point>& cuts);

 private:
  struct stretch_end {
    bool has_next = false;
    size_t next = 0;  // frame index of the next stretch's start
  };
  stretch_end next_frame(size_t start, const cut_request* end, bool kept);
  void print_part_end(long part, const video_frame& at, const video_frame& start, bool kept, bool signed_duration);
  void print_last_part(long part, const video_frame& start, bool kept);
  int64_t frame_of(const cut_request& r) const;
  double time_of(const cut_request& r) const;
  std::optional<size_t> last_key_at_or_before(int64_t frame) const;
  std::optional<size_t> first_key_at_or_after(int64_t frame) const;
  void print_subset(const cut_request* from, const cut_request* to, bool kept);

  SlicerOptions& options_;
  const std::vector<video_frame>& frames_;
  double fps_;
  int32_t total_frames_;
  double end_time_;
  int64_t input_size_;
  std::vector<cut_point> cuts_;
  int written_parts_ = 0;
};
