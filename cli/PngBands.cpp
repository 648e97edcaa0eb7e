#include "PngBands.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <csetjmp>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace lodeforge {

namespace {

// Measured on levels of every tile (see the README): zlib level 3 with no row filter writes a
// 1000 x 1000 level as fast as levels 1 and 2 and a third smaller; level 4 and up take half as
// long again, and libpng's row filters (Up saves about a tenth, the adaptive choice as much)
// cost more time than the bytes they save on pictures this large.
constexpr int CompressionLevel = 3;
// Bands of at most this many bytes of rows: large enough that restarting the compressor's window
// at every band costs little.
constexpr std::size_t BandBytes = std::size_t{1} << 20;
// Each thread keeps a compressor of about 270 KiB; past 8 the writer, which takes the bands in
// turn, keeps no more of them busy.
constexpr unsigned MaxThreads = 8;
// What the bands held at once may take in all, whatever the number of processors: each thread
// draws one band and each of twice as many slots holds one compressed, so the bands get smaller
// (down to a row) and then the threads fewer, so that a picture of any width stays within it.
constexpr std::size_t HeldBytes = std::size_t{4} << 20;
// A band's share of that: its rows, and the room for them compressed in two slots.
constexpr std::size_t HeldPerBand = 3;

// The threads for a picture of `bands` bands of rows `rowBytes` long.
unsigned ThreadCount(std::size_t rowBytes, int bands) {
    const std::size_t fit = std::max<std::size_t>(HeldBytes / (HeldPerBand * rowBytes), 1);
    return static_cast<unsigned>(std::clamp<std::size_t>(
        std::min<std::size_t>(std::thread::hardware_concurrency(), fit), 1,
        std::min<std::size_t>(MaxThreads, static_cast<std::size_t>(std::max(bands, 1)))));
}

// The rows of a band: as many as the threads' share of HeldBytes holds, up to BandBytes.
int BandRows(std::size_t rowBytes, int height) {
    const std::size_t rows =
        std::clamp<std::size_t>(BandBytes / rowBytes, 1, static_cast<std::size_t>(height));
    const std::size_t threads = ThreadCount(rowBytes, height);
    const std::size_t share = HeldBytes / (HeldPerBand * threads);
    return static_cast<int>(std::clamp<std::size_t>(share / rowBytes, 1, rows));
}
// The zlib stream's header: deflate with a 32 KiB window, a fast level.
constexpr std::array<std::uint8_t, 2> ZlibHeader{0x78, 0x5E};

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

// The PNG file around the compressed rows: libpng writes the signature, the header chunk and
// every other chunk, with their checks and CRCs. libpng reports errors by longjmp, so each call
// into it sits in a function of its own without objects to destroy.
class TPngFile {
  public:
    explicit TPngFile(const TByteSink& sink) : FSink(sink) {
        FPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
        FInfo = FPng ? png_create_info_struct(FPng) : nullptr;
        if (!FInfo) {
            png_destroy_write_struct(&FPng, nullptr);
            throw std::runtime_error("libpng could not be started");
        }
        png_set_write_fn(FPng, this, OnWrite, nullptr);
    }
    ~TPngFile() { png_destroy_write_struct(&FPng, &FInfo); }
    TPngFile(const TPngFile&) = delete;
    TPngFile& operator=(const TPngFile&) = delete;

    void Header(int width, int height) { Check(WriteHeader(width, height)); }
    void Chunk(const char* name, const std::uint8_t* data, std::size_t size) {
        Check(WriteChunk(name, data, size));
    }

  private:
    bool WriteHeader(int width, int height) {
        if (setjmp(png_jmpbuf(FPng))) {
            return false;
        }
        png_set_IHDR(FPng, FInfo, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(FPng, FInfo);
        return true;
    }

    bool WriteChunk(const char* name, const std::uint8_t* data, std::size_t size) {
        if (setjmp(png_jmpbuf(FPng))) {
            return false;
        }
        png_write_chunk(FPng, reinterpret_cast<png_const_bytep>(name), data, size);
        return true;
    }

    void Check(bool written) const {
        if (written) {
            return;
        }
        if (FSinkFailed) {
            throw TPngSinkError();
        }
        throw std::runtime_error("libpng: " + FError);
    }

    static TPngFile& Self(png_structp png) {
        return *static_cast<TPngFile*>(png_get_error_ptr(png));
    }
    static void OnError(png_structp png, png_const_charp message) {
        Self(png).FError = message;
        png_longjmp(png, 1);
    }
    static void OnWarning(png_structp, png_const_charp) {}
    static void OnWrite(png_structp png, png_bytep data, std::size_t size) {
        auto& self = *static_cast<TPngFile*>(png_get_io_ptr(png));
        if (!self.FSink(data, size)) {
            self.FSinkFailed = true;
            png_error(png, "write failed");
        }
    }

    const TByteSink& FSink;
    png_structp FPng = nullptr;
    png_infop FInfo = nullptr;
    std::string FError;
    bool FSinkFailed = false;
};

// One band's compressed rows, waiting to be written in order.
struct TBandSlot {
    int Band = -1;  // the band it holds, -1 while free
    std::vector<std::uint8_t> Deflated;
    std::size_t DeflatedSize = 0;
    uLong Adler = 0;  // of the band's uncompressed rows
    std::size_t RowBytes = 0;
};

// Draws and compresses the bands on worker threads; Next() hands them out in order. A band is
// taken only when its slot is free, so at most Slots() bands are held at once.
class TBandCompressor {
  public:
    TBandCompressor(int width, int height, const TPixelRows& rows)
        : FHeight(height),
          FRows(rows),
          FRowBytes(1 + std::size_t{3} * static_cast<std::size_t>(width)),
          FBandRows(BandRows(FRowBytes, height)),
          FBands((height + FBandRows - 1) / FBandRows) {
        const unsigned threads = ThreadCount(FRowBytes, FBands);
        FSlots.resize(std::size_t{2} * threads);
        for (unsigned i = 0; i < threads; ++i) {
            FWorkers.emplace_back([this] { Work(); });
        }
    }
    ~TBandCompressor() {
        {
            const std::lock_guard lock(FMutex);
            FStop = true;
        }
        FChanged.notify_all();
        for (std::thread& worker : FWorkers) {
            worker.join();
        }
    }
    TBandCompressor(const TBandCompressor&) = delete;
    TBandCompressor& operator=(const TBandCompressor&) = delete;

    int Bands() const { return FBands; }

    // Waits for band `band` (taken in order from 0) and passes it to `use`, then frees its slot.
    // Rethrows what a worker threw.
    template <typename Use>
    void Take(int band, Use use) {
        TBandSlot& slot = FSlots[static_cast<std::size_t>(band) % FSlots.size()];
        {
            std::unique_lock lock(FMutex);
            FChanged.wait(lock, [&] { return FFailure || slot.Band == band; });
            if (FFailure) {
                std::rethrow_exception(FFailure);
            }
        }
        use(slot);
        {
            const std::lock_guard lock(FMutex);
            slot.Band = -1;
            FWritten = band + 1;
        }
        FChanged.notify_all();
    }

  private:
    void Work() {
        z_stream stream{};
        if (deflateInit2(&stream, CompressionLevel, Z_DEFLATED, -MAX_WBITS, 8,
                         Z_DEFAULT_STRATEGY) != Z_OK) {
            Fail(std::make_exception_ptr(std::runtime_error("zlib could not be started")));
            return;
        }
        std::vector<std::uint8_t> raw;
        for (;;) {
            int band = 0;
            {
                std::unique_lock lock(FMutex);
                FChanged.wait(lock, [&] {
                    return FStop || FFailure || FNext >= FBands ||
                           FNext < FWritten + static_cast<int>(FSlots.size());
                });
                if (FStop || FFailure || FNext >= FBands) {
                    break;
                }
                band = FNext++;
            }
            try {
                Compress(band, stream, raw, FSlots[static_cast<std::size_t>(band) % FSlots.size()]);
            } catch (...) {
                Fail(std::current_exception());
                break;
            }
            {
                const std::lock_guard lock(FMutex);
                FSlots[static_cast<std::size_t>(band) % FSlots.size()].Band = band;
            }
            FChanged.notify_all();
        }
        deflateEnd(&stream);
    }

    // Draws the band's rows, each after its filter byte (0: none), and deflates them into a
    // piece of the picture's one stream: every band but the last ends on a byte boundary
    // without ending the stream, so the pieces join in order.
    void Compress(int band, z_stream& stream, std::vector<std::uint8_t>& raw,
                  TBandSlot& slot) const {
        const int first = band * FBandRows;
        const int count = std::min(FBandRows, FHeight - first);
        const std::size_t size = FRowBytes * static_cast<std::size_t>(count);
        raw.resize(size);
        for (int row = 0; row < count; ++row) {
            raw[FRowBytes * static_cast<std::size_t>(row)] = 0;
        }
        FRows(first, count, raw.data() + 1, FRowBytes);

        if (deflateReset(&stream) != Z_OK) {
            throw std::runtime_error("zlib failed");
        }
        // Room for the whole band at once, plus the marker that ends a piece.
        slot.Deflated.resize(
            std::max<std::size_t>(slot.Deflated.size(), deflateBound(&stream, size) + 64));
        stream.next_in = raw.data();
        stream.avail_in = static_cast<uInt>(size);
        stream.next_out = slot.Deflated.data();
        stream.avail_out = static_cast<uInt>(slot.Deflated.size());
        const bool last = band == FBands - 1;
        const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (result != (last ? Z_STREAM_END : Z_OK) || stream.avail_in != 0 ||
            stream.avail_out == 0) {
            throw std::runtime_error("zlib failed");
        }
        slot.DeflatedSize = slot.Deflated.size() - stream.avail_out;
        slot.Adler = adler32(adler32(0, nullptr, 0), raw.data(), static_cast<uInt>(size));
        slot.RowBytes = size;
    }

    void Fail(std::exception_ptr failure) {
        {
            const std::lock_guard lock(FMutex);
            if (!FFailure) {
                FFailure = std::move(failure);
            }
        }
        FChanged.notify_all();
    }

    const int FHeight;
    const TPixelRows& FRows;
    const std::size_t FRowBytes;
    const int FBandRows;
    const int FBands;

    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TBandSlot> FSlots;
    int FNext = 0;     // the next band a worker takes
    int FWritten = 0;  // bands handed out by Take
    bool FStop = false;
    std::exception_ptr FFailure;
    std::vector<std::thread> FWorkers;  // last, so they start after everything they use
};

}  // namespace

std::string PngSizeProblem(std::int64_t width, std::int64_t height) {
    const std::string size = Number(width) + " x " + Number(height) + " pixels";
    if (width < 1 || height < 1) {
        return "A picture of " + size + " has no pixels to write";
    }
    if (width > MaxPngSide || height > MaxPngSide || width * height > MaxPngPixels) {
        return "A picture of " + size + " is too large for PNG: PNG readers take at most " +
               Number(MaxPngSide) + " pixels a side and " + Number(MaxPngPixels) + " pixels in all";
    }
    return {};
}

void WritePng(int width, int height, const TPixelRows& rows, const TByteSink& sink) {
    if (const std::string problem = PngSizeProblem(width, height); !problem.empty()) {
        throw std::runtime_error(problem);
    }
    TPngFile file(sink);
    file.Header(width, height);
    file.Chunk("IDAT", ZlibHeader.data(), ZlibHeader.size());
    TBandCompressor compressor(width, height, rows);
    uLong adler = adler32(0, nullptr, 0);
    for (int band = 0; band < compressor.Bands(); ++band) {
        compressor.Take(band, [&](const TBandSlot& slot) {
            file.Chunk("IDAT", slot.Deflated.data(), slot.DeflatedSize);
            adler = adler32_combine(adler, slot.Adler, static_cast<z_off_t>(slot.RowBytes));
        });
    }
    const std::array<std::uint8_t, 4> trailer{
        static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
        static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
    file.Chunk("IDAT", trailer.data(), trailer.size());
    file.Chunk("IEND", nullptr, 0);
}

}  // namespace lodeforge
