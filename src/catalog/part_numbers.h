// Apple part numbers as a person types them: letters and digits followed by
// the suffix of the sales area, such as "MK1F4LL/A" in the United States.
//
// Thread safety: read-only data and pure functions; any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace pickwell {

// The suffixes of the area's part numbers ("CH/A" for "cn"); empty for an
// unknown area code.
std::span<const std::string_view> PartNumberSuffixes(std::string_view areaCode);

// `text` without surrounding white space and in capitals, when it is a part
// number of the area: 4 to 6 letters or digits, then one of the area's
// suffixes. Otherwise a Chinese message saying what is wrong ("请输入型号代码",
// a malformed code, or a code of another area).
Result<std::string> ParsePartNumber(std::string_view areaCode, std::string_view text);

}  // namespace pickwell
