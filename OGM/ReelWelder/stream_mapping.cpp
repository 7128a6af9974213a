// Which stream of each later input continues which reference stream, and where each stream ends.
#include "stream_mapping.h"

#include <algorithm>
#include <cstring>

#include "ogm_format.h"

namespace {

// Two packets are equal when their lengths match and, for a positive length, every byte matches;
// two packets of length zero or less compare equal without their bodies being read.
bool same_bytes(const ogg_packet& a, const ogg_packet& b) {
  return a.bytes == b.bytes && (a.bytes <= 0 || std::memcmp(a.packet, b.packet, static_cast<size_t>(a.bytes)) == 0);
}

// Every parsed field is compared except buffersize, padding and trailing, so two headers that
// differ only there still match.
bool same_ogm_header(const stream_header& a, const stream_header& b) {
  return std::memcmp(a.stream_type, b.stream_type, sizeof a.stream_type) == 0 &&
         std::memcmp(a.subtype, b.subtype, sizeof a.subtype) == 0 && a.size == b.size &&
         a.time_unit == b.time_unit && a.samples_per_unit == b.samples_per_unit &&
         a.default_len == b.default_len && a.bits_per_sample == b.bits_per_sample &&
         std::memcmp(a.specific, b.specific, sizeof a.specific) == 0;
}

}  // namespace

bool streams_match(const serials_mesh& ref, const serials_mesh& later) {
  // A Vorbis stream never continues a non-Vorbis one, and the reverse.
  if (ref.vorbis != later.vorbis) return false;
  if (ref.vorbis) {
    // Both sides need a setup header; if either lacks one, the Vorbis streams do not match even
    // when version, channels and rate agree.
    return ref.vi.version == later.vi.version && ref.vi.channels == later.vi.channels && ref.vi.rate == later.vi.rate &&
           ref.has_setup && later.has_setup && same_bytes(*ref.setup_header.get(), *later.setup_header.get());
  }
  // Theora's setup header holds the tables its frames are decoded with: another encoder setting
  // gives other tables behind the same identification header.
  if (ref.is_theora() && (ref.has_setup || later.has_setup) &&
      !(ref.has_setup && later.has_setup && same_bytes(*ref.setup_header.get(), *later.setup_header.get())))
    return false;
  const ogg_packet& a = *ref.first_packet.get();
  const ogg_packet& b = *later.first_packet.get();
  // Before their contents are compared, both first packets must exist and must agree in length and
  // in their begin and end flags.
  if (!a.packet || !b.packet || a.bytes != b.bytes || a.b_o_s != b.b_o_s || a.e_o_s != b.e_o_s) return false;
  stream_header ha, hb;
  // The field-by-field comparison is used only when both packets carry the OGM header type and
  // both parse; any other first packet, such as a Theora identification header, is compared byte
  // for byte below.
  if (a.bytes >= stream_header::size_in_packet && (a.packet[0] & 7) == 1 && (b.packet[0] & 7) == 1 &&
      stream_header::from_packet(a, &ha) && stream_header::from_packet(b, &hb))
    return same_ogm_header(ha, hb);
  return same_bytes(a, b);
}

void map_streams(input_list& inputs) {
  if (inputs.empty()) return;
  const name_mesh& reference = *inputs.front();
  // The reference maps onto itself so that, when input 1 is mapped, the reference seen as the
  // previous input answers mapped_to for each of its streams.
  for (auto& s : reference.streams) s->mapped = s->serial;
  for (size_t i = 1; i < inputs.size(); ++i) {
    name_mesh& input = *inputs[i];
    const name_mesh& previous = *inputs[i - 1];
    // Reference serials already claimed by a stream of this input, so two streams of one input
    // never continue the same reference stream.
    std::vector<uint32_t> taken;
    for (auto& s : input.streams) {
      s->mapped.reset();
      for (const auto& r : reference.streams) {
        if (std::find(taken.begin(), taken.end(), r->serial) != taken.end()) continue;
        if (!streams_match(*r, *s)) continue;
        // The reference stream counts as claimed even when the check below leaves this stream
        // unmapped, so a later stream of the same input cannot take it instead.
        taken.push_back(r->serial);
        // Example: reference streams 5 and 7; input 1 has only a match for 5, so 7 is absent
        // there; input 2's match for 7 then stays unmapped, because no stream of input 1 is mapped
        // to 7.
        if (previous.mapped_to(r->serial)) s->mapped = r->serial;
        break;
      }
    }
  }
}

std::string mapping_report(const input_list& inputs) {
  std::string text = "Will apply the following streams mapping (-1 means no mapping) :\n";
  if (inputs.empty()) return text + "\n";
  // Example output: "Streams : 5, 7" for the reference, then "Streams : 3->5, 9->-1" for a later
  // input whose second stream has no mapping.
  text += "Reference file (first one) : " + inputs.front()->name + "\nStreams : ";
  const char* separator = "";
  for (const auto& s : inputs.front()->streams) {
    text += separator + std::to_string(s->serial);
    separator = ", ";
  }
  for (size_t i = 1; i < inputs.size(); ++i) {
    text += "\nNext file : " + inputs[i]->name + "\nStreams : ";
    separator = "";
    for (const auto& s : inputs[i]->streams) {
      text += separator + std::to_string(s->serial) + "->" + (s->mapped ? std::to_string(*s->mapped) : "-1");
      separator = ", ";
    }
  }
  return text + "\n";
}

void set_ends_here(input_list& inputs) {
  for (size_t i = 0; i < inputs.size(); ++i) {
    const name_mesh* next = i + 1 < inputs.size() ? inputs[i + 1].get() : nullptr;
    // Example: a stream mapped to 5 ends here when this is the last input, when it is unmapped
    // itself, or when the next input has no stream mapped to 5.
    for (auto& s : inputs[i]->streams) s->ends_here = !next || !s->mapped || !next->mapped_to(*s->mapped);
  }
}

// This needs map_streams to have run, since it looks the video up by mapped serial; each input
// starts where the sum of the durations before it ends.
void set_start_times(input_list& inputs, std::optional<uint32_t> video_serial) {
  double start = 0.0;
  for (auto& input : inputs) {
    input->start_ms = start;
    const serials_mesh* video = video_serial ? input->mapped_to(*video_serial) : nullptr;
    double duration = 0.0;
    if (video) {
      // Only the video's end counts, even when another stream of the input runs longer; an unknown
      // end gives 0 and adds nothing to later start times.
      duration = video->end_ms();
    } else {
      for (const auto& s : input->streams) duration = std::max(duration, s->end_ms());
    }
    input->duration_ms = duration;
    start += duration;
  }
}
