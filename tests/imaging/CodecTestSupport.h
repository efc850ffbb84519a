#pragma once
// Helpers for the codec tests: pictures as top-down RGB triples, outside tools' output
// read from netpbm files, and decode/encode through memory streams.
#include "ImagingTestSupport.h"
#include "imaging/CxImage.h"

#include <string>
#include <vector>

namespace codectest {

struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<BYTE> pixels;  // red, green, blue; top row first
    const BYTE* At(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// The picture as a reader sees it (palette resolved), top row first.
Rgb FromImage(CxImage& image);
// A binary or plain PBM, PGM or PPM (maxval 255) as RGB; width 0 when it is not one.
Rgb ParseNetpbm(const std::string& bytes);
// Runs a tool whose standard output is a netpbm picture.
Rgb ToolPicture(const std::vector<std::string>& argv);
// ImageMagick's reading of a file (its first frame).
Rgb MagickPicture(const std::string& path);
std::vector<BYTE> PpmBytes(const Rgb& picture);

// Number of differing channel values (0 means equal); sizes must match, and two empty
// pictures (two failed reads) never count as equal.
size_t Differences(const Rgb& a, const Rgb& b);
double Psnr(const Rgb& a, const Rgb& b);
// The largest difference of one channel value (256 when the sizes differ).
int MaxDifference(const Rgb& a, const Rgb& b);

bool Decode(CxImage& image, const std::vector<BYTE>& bytes, DWORD type);
std::vector<BYTE> Encode(CxImage& image, DWORD type);

// A little-endian byte writer for files built by hand.
struct Bytes {
    std::vector<BYTE> data;
    Bytes& u8(unsigned v);
    Bytes& u16(unsigned v);
    Bytes& u32(uint32_t v);
    Bytes& be16(unsigned v);
    Bytes& be32(uint32_t v);
    Bytes& text(const std::string& s);
    Bytes& raw(const std::vector<BYTE>& b);
};

// The path of a file in tests/fixtures.
std::string Fixture(const std::string& relative);

} // namespace codectest
