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
// The narrow form only when every character has one (no '?'); false otherwise.
bool ToNarrowExact(std::u16string_view text, std::string* out);

// Decodes narrow text that arrives in pieces, as a file read in chunks: a
// character whose bytes are cut by the end of one piece is completed by the
// next, and a code page's shift state carries over. Uses the code page that
// is current when it is made.
class NarrowDecoder {
 public:
  NarrowDecoder();
  ~NarrowDecoder();
  NarrowDecoder(const NarrowDecoder&) = delete;
  NarrowDecoder& operator=(const NarrowDecoder&) = delete;
  // Appends the text of `bytes` to *out; an incomplete last character waits.
  void Decode(std::string_view bytes, std::u16string* out);
  // The end of the text: a character still incomplete becomes U+FFFD.
  void Finish(std::u16string* out);

 private:
  void Convert(const char* data, std::size_t size, std::u16string* out);
  void* cd_;
  bool ascii_identity_ = false;
  char pending_[16];
  std::size_t pending_size_ = 0;
};

}  // namespace gm::platform
