// The narrow code page through iconv. Whole buffers go through one iconv
// call; a character the code page cannot hold becomes '?', and a byte that
// is not valid in the code page becomes U+FFFD (the replacement character),
// after which conversion goes on with the next byte. Texts of plain ASCII
// skip iconv when the code page keeps ASCII as it is.
#include "platform/codepage.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>

namespace gm::platform {
namespace {

constexpr const char* kWide = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

struct CodePage {
  std::string name;
  iconv_t to_narrow = reinterpret_cast<iconv_t>(-1);
  iconv_t from_narrow = reinterpret_cast<iconv_t>(-1);
  bool ascii_identity = false;
};

bool Valid(iconv_t cd) { return cd != reinterpret_cast<iconv_t>(-1); }

std::mutex g_mutex;


// Whether bytes 0x01..0x7F mean the same ASCII characters both ways.
bool KeepsAscii(iconv_t from) {
  char in[127];
  for (int i = 0; i < 127; ++i) in[i] = static_cast<char>(i + 1);
  char16_t out[256];
  char* ip = in;
  std::size_t il = sizeof in;
  char* op = reinterpret_cast<char*>(out);
  std::size_t ol = sizeof out;
  iconv(from, nullptr, nullptr, nullptr, nullptr);
  if (iconv(from, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return false;
  if (sizeof out - ol != 127 * sizeof(char16_t)) return false;
  for (int i = 0; i < 127; ++i) {
    if (out[i] != static_cast<char16_t>(i + 1)) return false;
  }
  // Each byte alone keeps its meaning in the 7-bit stateful code pages too;
  // their shift sequences (ISO-2022 escapes and shifts, UTF-7's "+", HZ's
  // "~{") show that a run of ASCII bytes may still mean something else.
  for (std::string_view probe : {std::string_view("\x1B$BF|\x1B(B"), std::string_view("\x1B$)C\x0E" "F|\x0F"),
                                 std::string_view("+AGE-"), std::string_view("~{F|~}")}) {
    char16_t wide[32];
    char* pp = const_cast<char*>(probe.data());
    std::size_t pl = probe.size();
    char* wp = reinterpret_cast<char*>(wide);
    std::size_t wl = sizeof wide;
    iconv(from, nullptr, nullptr, nullptr, nullptr);
    const std::size_t r = iconv(from, &pp, &pl, &wp, &wl);
    iconv(from, nullptr, nullptr, nullptr, nullptr);
    if (r == static_cast<std::size_t>(-1) || pl != 0) continue;  // refused: not a shift here
    const std::size_t units = (sizeof wide - wl) / sizeof(char16_t);
    if (units != probe.size()) return false;
    for (std::size_t i = 0; i < units; ++i) {
      if (wide[i] != static_cast<unsigned char>(probe[i])) return false;
    }
  }
  return true;
}

bool Open(const std::string& name, CodePage* cp) {
  iconv_t to = iconv_open(name.c_str(), kWide);
  if (!Valid(to)) return false;
  iconv_t from = iconv_open(kWide, name.c_str());
  if (!Valid(from)) {
    iconv_close(to);
    return false;
  }
  cp->name = name;
  cp->to_narrow = to;
  cp->from_narrow = from;
  cp->ascii_identity = KeepsAscii(from);
  return true;
}

CodePage& Current() {
  static CodePage* cp = [] {
    auto* p = new CodePage;
    Open("WINDOWS-1252", p);
    return p;
  }();
  return *cp;
}

bool IsAscii(std::u16string_view text) {
  char16_t any = 0;
  for (char16_t c : text) any |= c;
  return any < 0x80;
}

bool IsAscii(std::string_view bytes) {
  unsigned char any = 0;
  for (char c : bytes) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

}  // namespace

bool SetNarrowCodePage(const std::string& name) {
  std::lock_guard lock(g_mutex);
  CodePage next;
  if (name.empty() || !Open(name, &next)) return false;
  CodePage& cp = Current();
  if (Valid(cp.to_narrow)) iconv_close(cp.to_narrow);
  if (Valid(cp.from_narrow)) iconv_close(cp.from_narrow);
  cp = next;
  return true;
}

const std::string& NarrowCodePage() {
  std::lock_guard lock(g_mutex);
  return Current().name;
}

std::string ToNarrow(std::u16string_view text) {
  std::lock_guard lock(g_mutex);
  CodePage& cp = Current();
  if (cp.ascii_identity && IsAscii(text)) return std::string(text.begin(), text.end());
  std::string out;
  if (!Valid(cp.to_narrow) || text.empty()) return out;
  out.resize(text.size() + 16);
  char* ip = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
  std::size_t il = text.size() * sizeof(char16_t);
  std::size_t done = 0;
  iconv(cp.to_narrow, nullptr, nullptr, nullptr, nullptr);
  while (il > 0) {
    char* op = out.data() + done;
    std::size_t ol = out.size() - done;
    const std::size_t r = iconv(cp.to_narrow, &ip, &il, &op, &ol);
    done = out.size() - ol;
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2 + 16);
      continue;
    }
    // Not representable (EILSEQ), a lone surrogate (EILSEQ) or a high
    // surrogate cut off at the end (EINVAL): one '?' for the character.
    std::size_t skip = sizeof(char16_t);
    if (errno == EILSEQ && il >= 2 * sizeof(char16_t)) {
      char16_t hi, lo;
      std::memcpy(&hi, ip, sizeof hi);
      std::memcpy(&lo, ip + sizeof hi, sizeof lo);
      if (hi >= 0xD800 && hi < 0xDC00 && lo >= 0xDC00 && lo < 0xE000) skip = 2 * sizeof(char16_t);
    } else if (errno != EILSEQ && errno != EINVAL) {
      break;
    }
    skip = std::min(skip, il);
    if (done == out.size()) out.resize(out.size() * 2 + 16);
    out[done++] = '?';
    ip += skip;
    il -= skip;
  }
  // Flush any shift state the code page keeps.
  for (;;) {
    char* op = out.data() + done;
    std::size_t ol = out.size() - done;
    const std::size_t r = iconv(cp.to_narrow, nullptr, nullptr, &op, &ol);
    done = out.size() - ol;
    if (r != static_cast<std::size_t>(-1) || errno != E2BIG) break;
    out.resize(out.size() * 2 + 16);
  }
  out.resize(done);
  return out;
}

std::u16string FromNarrow(std::string_view bytes) {
  std::lock_guard lock(g_mutex);
  CodePage& cp = Current();
  if (cp.ascii_identity && IsAscii(bytes)) {
    std::u16string out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<char16_t>(bytes[i]);
    return out;
  }
  std::u16string out;
  if (!Valid(cp.from_narrow) || bytes.empty()) return out;
  out.resize(bytes.size() + 8);
  char* ip = const_cast<char*>(bytes.data());
  std::size_t il = bytes.size();
  std::size_t done = 0;  // code units
  iconv(cp.from_narrow, nullptr, nullptr, nullptr, nullptr);
  while (il > 0) {
    char* op = reinterpret_cast<char*>(out.data() + done);
    std::size_t ol = (out.size() - done) * sizeof(char16_t);
    const std::size_t r = iconv(cp.from_narrow, &ip, &il, &op, &ol);
    done = out.size() - ol / sizeof(char16_t);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2 + 8);
      continue;
    }
    if (errno != EILSEQ && errno != EINVAL) break;
    // An invalid byte, or a sequence cut off at the end: U+FFFD, then on
    // with the next byte.
    if (done == out.size()) out.resize(out.size() * 2 + 8);
    out[done++] = u'\uFFFD';
    if (errno == EINVAL) break;
    ++ip;
    --il;
  }
  out.resize(done);
  return out;
}

}  // namespace gm::platform

namespace gm::platform {

bool ToNarrowExact(std::u16string_view text, std::string* out) {
  std::lock_guard lock(g_mutex);
  CodePage& cp = Current();
  out->clear();
  if (cp.ascii_identity && IsAscii(text)) {
    out->assign(text.begin(), text.end());
    return true;
  }
  if (!Valid(cp.to_narrow)) return false;
  if (text.empty()) return true;
  out->resize(text.size() * 4 + 16);
  char* ip = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
  std::size_t il = text.size() * sizeof(char16_t);
  char* op = out->data();
  std::size_t ol = out->size();
  iconv(cp.to_narrow, nullptr, nullptr, nullptr, nullptr);
  // glibc counts characters it had to replace or drop in the result.
  if (iconv(cp.to_narrow, &ip, &il, &op, &ol) != 0 || il != 0) return false;
  if (iconv(cp.to_narrow, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return false;
  out->resize(out->size() - ol);
  return true;
}

NarrowDecoder::NarrowDecoder() {
  std::string name;
  {
    std::lock_guard lock(g_mutex);
    name = Current().name;
  }
  iconv_t cd = iconv_open(kWide, name.c_str());
  cd_ = cd;
  if (Valid(cd)) ascii_identity_ = KeepsAscii(cd);
  if (Valid(cd)) iconv(cd, nullptr, nullptr, nullptr, nullptr);
}

NarrowDecoder::~NarrowDecoder() {
  if (Valid(static_cast<iconv_t>(cd_))) iconv_close(static_cast<iconv_t>(cd_));
}

void NarrowDecoder::Decode(std::string_view bytes, std::u16string* out) {
  if (pending_size_ > 0) {
    // The cut character's bytes go in front of the new ones.
    std::string joined(pending_, pending_size_);
    joined.append(bytes);
    pending_size_ = 0;
    Convert(joined.data(), joined.size(), out);
    return;
  }
  Convert(bytes.data(), bytes.size(), out);
}

void NarrowDecoder::Convert(const char* data, std::size_t size, std::u16string* out) {
  if (size == 0) return;
  if (ascii_identity_ && IsAscii(std::string_view(data, size))) {
    const std::size_t at = out->size();
    out->resize(at + size);
    char16_t* o = out->data() + at;
    for (std::size_t i = 0; i < size; ++i) o[i] = static_cast<unsigned char>(data[i]);
    return;
  }
  iconv_t cd = static_cast<iconv_t>(cd_);
  if (!Valid(cd)) return;
  std::size_t done = out->size();
  out->resize(done + size + 8);
  char* ip = const_cast<char*>(data);
  std::size_t il = size;
  while (il > 0) {
    char* op = reinterpret_cast<char*>(out->data() + done);
    std::size_t ol = (out->size() - done) * sizeof(char16_t);
    const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    done = out->size() - ol / sizeof(char16_t);
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out->resize(out->size() + il + 16);
      continue;
    }
    if (errno == EINVAL && il <= sizeof pending_) {
      // A character cut off by the end of this piece: the next piece completes it.
      std::memcpy(pending_, ip, il);
      pending_size_ = il;
      break;
    }
    if (errno != EILSEQ && errno != EINVAL) break;
    // A byte that is not valid here: U+FFFD, then on with the next byte.
    if (done == out->size()) out->resize(out->size() + 16);
    (*out)[done++] = u'\uFFFD';
    ++ip;
    --il;
  }
  out->resize(done);
}

void NarrowDecoder::Finish(std::u16string* out) {
  if (pending_size_ > 0) {
    out->push_back(u'\uFFFD');
    pending_size_ = 0;
  }
  iconv_t cd = static_cast<iconv_t>(cd_);
  if (!Valid(cd)) return;
  char16_t tail[16];
  char* op = reinterpret_cast<char*>(tail);
  std::size_t ol = sizeof tail;
  iconv(cd, nullptr, nullptr, &op, &ol);
  out->append(tail, (sizeof tail - ol) / sizeof(char16_t));
}

}  // namespace gm::platform
