#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace lodeforge {

// The largest picture WritePng writes. A side may be at most what libpng's readers accept by
// default (larger ones they refuse to read), and the whole at most what a 32-bit pixel count
// holds.
inline constexpr std::int64_t MaxPngSide = 1'000'000;
inline constexpr std::int64_t MaxPngPixels = 0xFFFF'FFFF;

// Empty when a picture of width x height pixels can be written as PNG, else why not, as a
// sentence.
std::string PngSizeProblem(std::int64_t width, std::int64_t height);

// Draws `count` pixel rows from row `first` on into `rows`: each row `width` RGB triples,
// `stride` bytes after the one before. Called from several threads at once, each with rows of
// its own.
using TPixelRows =
    std::function<void(int first, int count, std::uint8_t* rows, std::size_t stride)>;

// Takes the file's next bytes in order; false when they could not be written.
using TByteSink = std::function<bool(const std::uint8_t* bytes, std::size_t size)>;

// The sink refused bytes; the sink knows why.
class TPngSinkError : public std::runtime_error {
  public:
    TPngSinkError() : std::runtime_error("the PNG file could not be written") {}
};

// Writes an 8-bit RGB PNG of width x height pixels to `sink`. The picture is drawn and
// compressed in bands of rows on several threads, each band a piece of the one zlib stream, so
// memory holds a few bands whatever the picture's size. Throws std::runtime_error for a size
// PngSizeProblem refuses, TPngSinkError when the sink fails, and passes on what `rows` throws.
void WritePng(int width, int height, const TPixelRows& rows, const TByteSink& sink);

}  // namespace lodeforge
