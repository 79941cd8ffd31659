// The narrow code page, both ways. Default windows-1252; a process setting
// changes it. Characters the code page cannot hold become '?'.
#pragma once
#include <string>
#include <string_view>

namespace gm::platform {

bool SetNarrowCodePage(const std::string& name);  // false (and no change) when iconv does not know it
const std::string& NarrowCodePage();
std::string ToNarrow(std::u16string_view text);
std::u16string FromNarrow(std::string_view bytes);

}  // namespace gm::platform
