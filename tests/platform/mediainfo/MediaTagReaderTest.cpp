// Tags of generated Windows Media files read through the media-information layer.
#include "MediaTagReader.h"
#include "TestMedia.h"
#include "run_process.h"

#include <gtest/gtest.h>

#include <fstream>

using mediainfo::MediaTagReader;

namespace {

// Encodes a one-second 64×48 ffmpeg test pattern as wmv2 into the test media folder, passing each
// "key=value" entry as its own -metadata option. A failing ffmpeg counts as a test failure, but
// the path is still returned, so the reader is then given whatever is at that path.
std::string makeWmv(const std::string& name, const std::vector<std::string>& metadata)
{
    const std::string out = testmedia::folder() + "/" + name;
    std::vector<std::string> args = {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                     "testsrc=duration=1:size=64x48:rate=10", "-c:v", "wmv2"};
    for (const auto& m : metadata) {
        args.push_back("-metadata");
        args.push_back(m);
    }
    args.push_back(out);
    const auto r = testsupport::runProcess("/usr/bin/ffmpeg", args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
}

TEST(MediaTagReader, ReadsTheFiveWindowsMediaTags)
{
    const auto wma = MediaTagReader::read(testmedia::path(testmedia::Kind::Wma));
    ASSERT_TRUE(wma);
    EXPECT_EQ(wma->title, "Harbour Lights");
    EXPECT_EQ(wma->author, "Ann Teller");
    EXPECT_EQ(wma->copyright, "(c) 2024 Teller");
    EXPECT_EQ(wma->description, "Recorded at dusk");
    EXPECT_EQ(wma->rating, "4");

    // Chinese texts survive, and tags the file lacks stay empty.
    const auto wmv = MediaTagReader::read(
        makeWmv("標籤 test.wmv", {"title=海港的燈", "artist=陳小明"}));
    // The output name holds non-ASCII characters and a space, so the path has to reach the reader
    // intact, and so do the tag texts.
    ASSERT_TRUE(wmv);
    EXPECT_EQ(wmv->title, "海港的燈");
    EXPECT_EQ(wmv->author, "陳小明");
    EXPECT_EQ(wmv->copyright, "");
    EXPECT_EQ(wmv->description, "");
    EXPECT_EQ(wmv->rating, "");
    // Two filled tags are enough to make allEmpty false, even with the other three empty.
    EXPECT_FALSE(wmv->allEmpty());
}

TEST(MediaTagReader, UntaggedAndUnreadableFiles)
{
    // With no -metadata options the file has no tags. The .asf name must read like the .wmv and
    // .wma ones.
    const auto plain = MediaTagReader::read(makeWmv("plain.asf", {}));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->allEmpty());

    const std::string text = testmedia::folder() + "/not media.wmv";
    // A text file under a .wmv name: the extension alone must not make it readable.
    std::ofstream(text) << "plain words\n";
    EXPECT_FALSE(MediaTagReader::read(text));
    EXPECT_FALSE(MediaTagReader::read(testmedia::folder() + "/missing.wma"));
    // A name that looks like a protocol is still a file name.
    EXPECT_FALSE(MediaTagReader::read("http://127.0.0.1:9/x.wma"));
}

}  // namespace
