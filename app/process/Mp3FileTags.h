// Mp3FileTags: the tags of an MP2/MP3 file as a whole: its ID3v2 tag at the start and its ID3v1
// record at the end, read together, written together, and carried from a source to the files
// cut from it.
#pragma once

#include "process/TagSets.h"

#include <QString>

#include <functional>
#include <optional>

namespace mp3tags {

using Release = std::function<void(const QString &)>;

// The file's values: those of its ID3v2 tag, each value the tag lacks taken from its ID3v1
// record. Nothing when the file has no record and no tag with any of the values.
std::optional<Mp3TagSet> read(const QString &path, TagCodePage codePage = TagCodePage::Auto);

// The tag editor's write: every value of the set goes into the file's ID3v2 tag, when it has
// one (an empty value removes its frame; every other frame stays), and into its ID3v1 record
// as myWriteMp3Tag writes it. A file with an ID3v2 tag is written anew beside itself and then
// put in its place, so a failure leaves it as it was. `release` is first called so the player
// lets go of the file.
bool write(const QString &path, const Mp3TagSet &tags, TagCodePage codePage, const Release &release = {},
           QString *error = nullptr);

// A file cut from `source` gets the source's tags: its ID3v2 tag at the start (without the
// frames that describe the uncut audio, Id3v2Tag::dropAudioBoundFrames) and its ID3v1 record at
// the end, with the set's non-empty values in place of theirs. When the source has no record
// and the set has values, the record is the set's own. The audio of `result` (any tags it has
// left out) stays byte for byte, so a length header frame stays the first frame after the tag.
// `source` may be `result` itself (tags already there). Nothing is written when there is
// nothing to give.
bool carry(const QString &source, const QString &result, const Mp3TagSet &tags, TagCodePage codePage,
           const Release &release = {}, QString *error = nullptr);

} // namespace mp3tags
