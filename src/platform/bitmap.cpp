// Bitmap resizing and PNG input/output (libpng). PNGs are written as 8-bit
// RGB; any PNG is read, expanded to 8-bit RGB, alpha dropped.
#include "platform/bitmap.h"
#include "platform/simd.h"

#include <png.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace gm::platform {

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// 32-byte stores, aligned once the head is done, four to a step.
__attribute__((target("avx2"))) void FillAvx2(Color* p, std::size_t n, Color color) {
  // The aligned stores below fault on an address that is not a multiple of 32. A Color is four
  // bytes, so at most seven single stores get there: an address 20 past a boundary needs three.
  while (n > 0 && (reinterpret_cast<std::uintptr_t>(p) & 31) != 0) {
    *p++ = color;
    --n;
  }
  const __m256i v = _mm256_set1_epi32(static_cast<int>(color));
  // Each pass writes 128 bytes. From an aligned start, n = 100 takes three passes for 96 pixels
  // and leaves four for the single stores at the end.
  for (; n >= 32; n -= 32, p += 32) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + 8), v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + 16), v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + 24), v);
  }
  for (; n >= 8; n -= 8, p += 8) _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
  while (n-- > 0) *p++ = color;
}

// n >= 8: eight pixels a step, the last eight again where n is not a multiple of eight.
__attribute__((target("avx2"))) void FillNarrowAvx2(Color* p, std::size_t stride, std::size_t n, std::size_t rows,
                                                    Color color) {
  // Rows are stride pixels apart and may start at an address of any alignment, hence the unaligned
  // stores.
  const __m256i v = _mm256_set1_epi32(static_cast<int>(color));
  for (std::size_t r = 0; r < rows; ++r, p += stride) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), v);
    // For n = 13 the loop writes pixels 0 to 7 and this store 5 to 12; the overlap gets the same
    // colour twice. With n below 8 it would write in front of the row.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + n - 8), v);
  }
}

// The same for a copy, n >= 8.
__attribute__((target("avx2"))) void CopyNarrowAvx2(Color* dst, std::size_t dst_stride, const Color* src,
                                                    std::size_t src_stride, std::size_t n, std::size_t rows) {
  // Source and destination must not overlap: the tail reads some source pixels again after the
  // loop has already stored to the destination.
  for (std::size_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride) {
    for (std::size_t i = 0; i + 8 <= n; i += 8)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + n - 8),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + n - 8)));
  }
}
#endif

}  // namespace

// Both strides count pixels, not bytes, from the start of one row to the start of the next; pixels
// between n and the stride are left alone.
void CopyNarrowRows(Color* dst, std::size_t dst_stride, const Color* src, std::size_t src_stride, std::size_t n,
                    std::size_t rows) {
#if defined(__x86_64__) && defined(__GNUC__)
  // Rows narrower than eight pixels must take the plain loop, because the vector version ends with
  // a full eight-pixel store reaching back from the row's end.
  if (UseAvx2() && n >= 8) {
    CopyNarrowAvx2(dst, dst_stride, src, src_stride, n, rows);
    return;
  }
#endif
  for (std::size_t r = 0; r < rows; ++r, dst += dst_stride, src += src_stride) std::copy_n(src, n, dst);
}

void FillNarrowRows(Color* p, std::size_t stride, std::size_t n, std::size_t rows, Color color) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (UseAvx2() && n >= 8) {
    FillNarrowAvx2(p, stride, n, rows, color);
    return;
  }
#endif
  // Reached for narrow rows or without AVX2; pixels beyond n in each row keep their colour.
  for (std::size_t r = 0; r < rows; ++r, p += stride) FillPixels(p, n, color);
}

void FillPixels(Color* p, std::size_t n, Color color) {
#if defined(__x86_64__) && defined(__GNUC__)
  // Aligning may use up seven pixels, so with 16 at least nine are left and one or more vector
  // stores are sure to follow.
  if (UseAvx2() && n >= 16) {
    FillAvx2(p, n, color);
    return;
  }
#endif
  std::fill(p, p + n, color);
}

// Keeps the top left part that both sizes share and gives new pixels the fill colour: from 4×3 to
// 6×2, four pixels of two rows are copied and the last two columns are filled.
void Bitmap::Resize(std::int32_t w, std::int32_t h, Color fill) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  // At an unchanged size the pixels stay as they are and fill is not used.
  if (w == width && h == height) return;
  // The new buffer is complete before a member changes, so a failed allocation leaves the bitmap
  // as it was.
  std::vector<Color> next(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill);
  const std::int32_t cw = std::min(w, width), ch = std::min(h, height);
  for (std::int32_t y = 0; cw > 0 && y < ch; ++y) {
    // The two buffers have different row lengths: source rows are the old width apart, destination
    // rows the new one.
    std::copy_n(pixels.data() + static_cast<std::size_t>(y) * width, cw, next.data() + static_cast<std::size_t>(y) * w);
  }
  pixels = std::move(next);
  width = w;
  height = h;
}

namespace {

// Callers may pass a null error when they do not want the text.
void SetError(std::string* error, const std::string& what) {
  if (error) *error = what;
}

// libpng reports errors by longjmp; the message is kept here first.
struct PngErrorSink {
  // The sink lives in WritePng or DecodePng, outside the frames that a longjmp abandons, so the
  // message can still be read after the jump.
  std::string message;
};

void OnPngError(png_structp png, png_const_charp msg) {
  if (auto* sink = static_cast<PngErrorSink*>(png_get_error_ptr(png))) sink->message = msg ? msg : "libpng error";
  // libpng requires that an error handler does not return; the jump lands in the setjmp of
  // whichever helper made the call.
  png_longjmp(png, 1);
}
// An empty handler keeps libpng from printing its warnings to stderr, as its default one does.
void OnPngWarning(png_structp, png_const_charp) {}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The setjmp frames below own no C++ objects with destructors between the
// setjmp and any libpng call, so a longjmp skips nothing that needs cleanup.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, png_bytepp rows, std::int32_t w, std::int32_t h) {
  // setjmp is called again in each helper because a jump may only land in a function that is still
  // running. It returns 0 at first and non-zero after an error.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// A view of the caller's bytes, which it does not own; pos never passes size.
struct MemoryReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  // Since pos is at most size, the subtraction cannot wrap, as adding length to pos could.
  // png_error does not return, so the copy is not reached with too few bytes.
  if (length > r->size - r->pos) png_error(png, "truncated PNG data");
  std::memcpy(out, r->data + r->pos, length);
  r->pos += length;
}

bool ReadHeader(png_structp png, png_infop info, MemoryReader* reader, png_uint_32* w, png_uint_32* h) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, reader, ReadFromMemory);
  png_read_info(png, info);
  int depth = 0, type = 0;
  png_get_IHDR(png, info, w, h, &depth, &type, nullptr, nullptr, nullptr);
  // Everything becomes 8-bit RGB: palettes and low bit depths expanded,
  // 16-bit stripped, grey widened, alpha removed. No gamma handling: the
  // stored values are the pixels.
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  // Low depths are scaled to the full range, not just widened: a 1-bit sample of 1 becomes 255.
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  // Transparency given by a tRNS chunk becomes an alpha channel first, which the strip below then
  // removes like a real one.
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  // Keeps the high byte of each sample: 0x12FF becomes 0x12.
  if (depth == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  // Must follow the transformations: only then does png_get_rowbytes tell the size of the
  // converted rows.
  png_read_update_info(png, info);
  // DecodePng gives each row three bytes per pixel, 30 for a width of 10, so a different row size
  // has to be refused before rows are read. No libpng message exists then, and the caller reports
  // its general one.
  return png_get_rowbytes(png, info) == static_cast<png_size_t>(*w) * 3;
}

bool ReadRows(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

}  // namespace

bool WritePng(const Bitmap& bmp, const std::string& path, std::string* error) {
  if (bmp.width <= 0 || bmp.height <= 0) {
    SetError(error, "cannot write an empty bitmap");
    return false;
  }
  std::vector<png_byte> rgb(static_cast<std::size_t>(bmp.width) * bmp.height * 3);
  // rgb is sized from width and height but filled from pixels, so pixels must hold exactly width ×
  // height entries.
  for (std::size_t i = 0; i < bmp.pixels.size(); ++i) {
    const Color c = bmp.pixels[i];
    // Red is the low byte of a Color and blue the third: 0x336699 is written as 0x99, 0x66, 0x33.
    rgb[3 * i] = static_cast<png_byte>(c & 0xFF);
    rgb[3 * i + 1] = static_cast<png_byte>((c >> 8) & 0xFF);
    rgb[3 * i + 2] = static_cast<png_byte>((c >> 16) & 0xFF);
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(bmp.height));
  for (std::int32_t y = 0; y < bmp.height; ++y) rows[y] = &rgb[static_cast<std::size_t>(y) * bmp.width * 3];

  // Opening empties an existing file, so it comes after the size check and the buffers, whose
  // failure then leaves that file alone.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    SetError(error, "cannot open " + path + " for writing: " + std::strerror(errno));
    return false;
  }
  PngErrorSink sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null png or info stops the chain before libpng is used. As the setjmp is inside WriteRows,
  // the locals here keep their values after an error.
  bool ok = png && info && WriteRows(png, info, file.get(), rows.data(), bmp.width, bmp.height);
  png_destroy_write_struct(&png, &info);
  // Closed by hand because buffered data may be written only now, and a full disk show up only
  // here; release keeps the file from being closed twice.
  if (std::fclose(file.release()) != 0) ok = false;
  if (!ok) SetError(error, sink.message.empty() ? "cannot write " + path : sink.message);
  return ok;
}

bool DecodePng(const std::uint8_t* data, std::size_t size, Bitmap* out, std::string* error) {
  // The size test comes before png_sig_cmp, which reads eight bytes.
  if (!out || !data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
    SetError(error, "not a PNG");
    return false;
  }
  PngErrorSink sink;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  MemoryReader reader{data, size, 0};
  png_uint_32 w = 0, h = 0;
  bool ok = png && info && ReadHeader(png, info, &reader, &w, &h);
  // Larger pictures than this are not sprites or snapshots of ours.
  if (ok && (w == 0 || h == 0 || w > 0x8000 || h > 0x8000)) {
    sink.message = "unsupported PNG size";
    ok = false;
  }
  std::vector<png_byte> rgb;
  if (ok) {
    // Widened to size_t first: at the largest size, 32768 × 32768, this is 3,221,225,472 bytes,
    // more than int32 holds.
    rgb.resize(static_cast<std::size_t>(w) * h * 3);
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = &rgb[static_cast<std::size_t>(y) * w * 3];
    ok = ReadRows(png, info, rows.data());
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    SetError(error, sink.message.empty() ? "cannot decode PNG" : sink.message);
    return false;
  }
  // Built apart and moved into place at the end, so a failed decode leaves *out as it was.
  Bitmap result;
  result.width = static_cast<std::int32_t>(w);
  result.height = static_cast<std::int32_t>(h);
  result.pixels.resize(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < result.pixels.size(); ++i) {
    // The reverse of the packing in WritePng: bytes 0x99, 0x66, 0x33 become 0x336699.
    result.pixels[i] = Color{rgb[3 * i]} | (Color{rgb[3 * i + 1]} << 8) | (Color{rgb[3 * i + 2]} << 16);
  }
  *out = std::move(result);
  return true;
}

bool ReadPngFile(const std::string& path, Bitmap* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    SetError(error, "cannot open " + path);
    return false;
  }
  // The extra parentheses keep this from being parsed as a function declaration. An empty file
  // gives size 0, which DecodePng reports as not a PNG.
  const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DecodePng(data.data(), data.size(), out, error);
}

}  // namespace gm::platform

namespace gm::platform {

namespace {
// For each new pixel along one axis, the source pixels it covers and how
// much of each (the weights of one new pixel sum to 1).
struct Tap {
  // weights[k] belongs to source pixel first + k.
  std::int32_t first = 0;
  std::vector<double> weights;
};
std::vector<Tap> Taps(std::int32_t from, std::int32_t to) {
  std::vector<Tap> taps(static_cast<std::size_t>(to));
  // From 5 pixels to 2 the step is 2.5: new pixel 0 takes sources 0, 1, 2 with weights 0.4, 0.4,
  // 0.2, and new pixel 1 takes 2, 3, 4 with 0.2, 0.4, 0.4.
  const double step = static_cast<double>(from) / to;
  for (std::int32_t i = 0; i < to; ++i) {
    const double lo = i * step, hi = (i + 1) * step;
    Tap& t = taps[static_cast<std::size_t>(i)];
    t.first = static_cast<std::int32_t>(lo);
    // The test against from matters for the last pixel, whose hi may be rounded to just above the
    // source's end.
    for (std::int32_t k = t.first; k < from && k < hi; ++k) {
      // The length that the span from lo to hi shares with source pixel k; divided by step it
      // becomes a share of the whole.
      const double w = std::min<double>(hi, k + 1) - std::max<double>(lo, k);
      t.weights.push_back(w / step);
    }
  }
  return taps;
}
}  // namespace

Bitmap FilterDown(const Bitmap& src, std::int32_t width, std::int32_t height) {
  Bitmap out;
  // Each side is limited to the source's, so a picture is never enlarged, and a request for a
  // larger one on both sides returns a copy.
  width = std::min(width, src.width);
  height = std::min(height, src.height);
  if (width <= 0 || height <= 0) return out;
  if (width == src.width && height == src.height) return src;
  const std::vector<Tap> tx = Taps(src.width, width), ty = Taps(src.height, height);
  out.Resize(width, height);
  // Rows first, in floating point per channel, then columns.
  std::vector<double> mid(static_cast<std::size_t>(width) * src.height * 3);
  // This pass narrows every source row, so mid has the new width but still the old height; the
  // second pass needs all those rows.
  for (std::int32_t y = 0; y < src.height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const Tap& t = tx[static_cast<std::size_t>(x)];
      double c[3] = {0, 0, 0};
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const Color p = src.At(t.first + static_cast<std::int32_t>(k), y);
        for (int ch = 0; ch < 3; ++ch) c[ch] += t.weights[k] * ((p >> (8 * ch)) & 0xFF);
      }
      for (int ch = 0; ch < 3; ++ch) mid[(static_cast<std::size_t>(y) * width + x) * 3 + ch] = c[ch];
    }
  }
  for (std::int32_t y = 0; y < height; ++y) {
    const Tap& t = ty[static_cast<std::size_t>(y)];
    for (std::int32_t x = 0; x < width; ++x) {
      double c[3] = {0, 0, 0};
      for (std::size_t k = 0; k < t.weights.size(); ++k)
        for (int ch = 0; ch < 3; ++ch)
          c[ch] += t.weights[k] * mid[((static_cast<std::size_t>(t.first) + k) * width + x) * 3 + ch];
      Color p = 0;
      // Rounding happens once, at the end: 0 and 255 in equal parts give 127.5, stored as 128. The
      // clamp keeps floating-point error from spilling into the neighbouring channel.
      for (int ch = 0; ch < 3; ++ch)
        p |= static_cast<Color>(std::clamp(std::lround(c[ch]), 0L, 255L)) << (8 * ch);
      out.At(x, y) = p;
    }
  }
  return out;
}

// Works in place, row by row; the middle column of an odd width stays put, and a second call
// restores the picture.
void MirrorColumns(Bitmap& bmp) {
  for (std::int32_t y = 0; y < bmp.height; ++y) {
    Color* row = &bmp.At(0, y);
    std::reverse(row, row + bmp.width);
  }
}

}  // namespace gm::platform
