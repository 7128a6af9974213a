// Reading the time texts the cut engine passes: colon- or point-separated fields with the
// seconds last ("01:05.25", "0:01:02:05.25", "01.05.25" as minutes.seconds.hundredths).
#pragma once

#include <optional>
#include <string>

namespace outside {

// "[h:]mm:ss.ss" and friends: fields separated by ":", the last one seconds with decimals.
std::optional<double> colonSeconds(const std::string& text);

} // namespace outside
