// Reading the clip title, author, copyright, description and rating of a media file
// (Windows Media ASF/WMV/WMA in particular) without playing it.
#pragma once

#include <optional>
#include <string>

namespace mediainfo {

class MediaTagReader {
public:
    // UTF-8 texts; a tag the file lacks is empty.
    struct Tags {
        std::string title;
        std::string author;
        std::string copyright;
        std::string description;
        std::string rating;

        bool allEmpty() const
        {
            return title.empty() && author.empty() && copyright.empty() && description.empty()
                && rating.empty();
        }
    };

    // No value when the file cannot be opened as media.
    static std::optional<Tags> read(const std::string& path);
};

}  // namespace mediainfo
