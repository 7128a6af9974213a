// Time texts of the outside roles.
#include "time_text.h"

#include <cstdlib>

namespace outside {

std::optional<double> colonSeconds(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    double total = 0;
    std::size_t pos = 0;
    for (;;) {
        std::size_t colon = text.find(':', pos);
        // With npos as the length, the last field takes the rest of the text.
        std::string field = text.substr(pos, colon == std::string::npos ? colon : colon - pos);
        if (field.empty() || field.find_first_not_of("0123456789.") != std::string::npos)
            return std::nullopt;
        bool last = colon == std::string::npos;
        // Only the last field may carry a decimal point. A trailing colon leaves an empty last
        // field and gives no value.
        if (!last && field.find('.') != std::string::npos)
            return std::nullopt;
        // Each field scales what came before by 60: "1:02:05.25" gives (1*60+2)*60+5.25 = 3725.25
        // seconds.
        total = total * 60 + std::strtod(field.c_str(), nullptr);
        if (last)
            return total;
        pos = colon + 1;
    }
}

} // namespace outside
