// Writes the pictures' pixels as C++ arrays, so that the programs take them from their own
// image without decoding anything: a PNG decode per picture was a good part of the editor's
// start-up.
//
// usage: picture_pixels OUTPUT.cpp FOLDER/NAME.png...   (names relative to the working folder)

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct TPicture {
    std::string Name;  // "tiles/tile00": the file's name without ".png"
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::vector<std::uint32_t> Pixels;  // 0xAARRGGBB, rows top to bottom
};

bool Read(const std::string& file, TPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
        std::fprintf(stderr, "picture_pixels: %s: %s\n", file.c_str(), image.message);
        return false;
    }
    // Blue, green, red, alpha bytes are a little-endian 0xAARRGGBB, which is QImage's ARGB32.
    image.format = PNG_FORMAT_BGRA;
    picture.Width = image.width;
    picture.Height = image.height;
    picture.Pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    if (png_image_finish_read(&image, nullptr, picture.Pixels.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "picture_pixels: %s: %s\n", file.c_str(), image.message);
        return false;
    }
    for (std::uint32_t& pixel : picture.Pixels) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&pixel);
        pixel = std::uint32_t{bytes[3]} << 24 | std::uint32_t{bytes[2]} << 16 |
                std::uint32_t{bytes[1]} << 8 | bytes[0];
    }
    picture.Name = file.substr(0, file.size() - 4);
    return true;
}

std::string Identifier(const std::string& name) {
    std::string identifier = "Pixels_";
    for (char c : name) {
        identifier += (c == '/' || c == '-') ? '_' : c;
    }
    return identifier;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: picture_pixels OUTPUT.cpp FOLDER/NAME.png...\n", stderr);
        return 2;
    }
    std::vector<TPicture> pictures(static_cast<std::size_t>(argc - 2));
    for (int i = 2; i < argc; ++i) {
        if (!Read(argv[i], pictures[static_cast<std::size_t>(i - 2)])) {
            return 1;
        }
    }
    std::ofstream out(argv[1]);
    out << "// Made by picture_pixels from the PNG files under resources/; not to be edited.\n"
           "#include \"resources/PicturePixels.h\"\n\nnamespace lodeforge {\n\nnamespace {\n";
    char hex[16];
    for (const TPicture& picture : pictures) {
        out << "\nconst std::uint32_t " << Identifier(picture.Name) << "[] = {";
        for (std::size_t i = 0; i < picture.Pixels.size(); ++i) {
            std::snprintf(hex, sizeof hex, "0x%08x,", picture.Pixels[i]);
            out << (i % 8 == 0 ? "\n    " : " ") << hex;
        }
        out << "\n};\n";
    }
    out << "\n}  // namespace\n\nconst TPicturePixels CompiledPictures[] = {\n";
    for (const TPicture& picture : pictures) {
        out << "    {\"" << picture.Name << "\", " << picture.Width << ", " << picture.Height
            << ", " << Identifier(picture.Name) << "},\n";
    }
    out << "};\nconst int CompiledPictureCount = " << pictures.size()
        << ";\n\n}  // namespace lodeforge\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "picture_pixels: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
