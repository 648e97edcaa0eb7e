#pragma once

#include <cstdint>

namespace lodeforge {

// A picture compiled into the program as its pixels (made by picture_pixels at build time).
struct TPicturePixels {
    const char* Name;  // "tiles/tile00", "icons/lodeforge-16": its PNG file under resources/
    int Width;
    int Height;
    const std::uint32_t* Pixels;  // QImage::Format_ARGB32 (0xAARRGGBB), rows top to bottom
};

extern const TPicturePixels CompiledPictures[];
extern const int CompiledPictureCount;

}  // namespace lodeforge
