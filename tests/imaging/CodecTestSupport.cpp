/*
 * Brings decoded images and the netpbm output of outside tools into one top-down RGB form, then
 * compares two such pictures. A test decodes with Decode, converts with FromImage, fetches a
 * reference through ToolPicture or MagickPicture, and measures the gap with Differences,
 * MaxDifference or Psnr. A failed read yields width 0 with no pixels, which every comparison
 * treats as a mismatch.
 */
#include "CodecTestSupport.h"

#include "imaging/CxMemFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace codectest {

Rgb FromImage(CxImage& image)
{
    Rgb out;
    if (!image.IsValid())
        return out;
    out.width = int(image.GetWidth());
    out.height = int(image.GetHeight());
    out.pixels.resize(size_t(out.width) * size_t(out.height) * 3);
    for (int y = 0; y < out.height; y++) {
        for (int x = 0; x < out.width; x++) {
            // Rows are flipped because CxImage counts y from the bottom: for height 21, output row
            // 0 reads image row 20.
            RGBQUAD c = image.GetPixelColor(x, out.height - 1 - y, false);
            BYTE* p = &out.pixels[(size_t(y) * size_t(out.width) + size_t(x)) * 3];
            p[0] = c.rgbRed;
            p[1] = c.rgbGreen;
            p[2] = c.rgbBlue;
        }
    }
    return out;
}

namespace {

// Reads the next header number, skipping blanks and comments.
bool Number(const std::string& s, size_t& pos, int& value)
{
    // Skips blanks and whole '#' comments; a comment ends at a newline, which the blank branch
    // then consumes. The result is false when the text runs out or the next character is not a
    // digit.
    while (pos < s.size()) {
        if (s[pos] == '#') {
            while (pos < s.size() && s[pos] != '\n')
                pos++;
        } else if (std::isspace(static_cast<unsigned char>(s[pos]))) {
            pos++;
        } else {
            break;
        }
    }
    if (pos >= s.size() || !std::isdigit(static_cast<unsigned char>(s[pos])))
        return false;
    value = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos])))
        value = value * 10 + (s[pos++] - '0');
    return true;
}

} // namespace

Rgb ParseNetpbm(const std::string& s)
{
    Rgb out;
    if (s.size() < 3 || s[0] != 'P')
        return out;
    char kind = s[1];
    size_t pos = 2;
    int w = 0, h = 0, maxval = 1;
    if (!Number(s, pos, w) || !Number(s, pos, h))
        return out;
    // Bitmaps (kinds 1 and 4) carry no maxval, so it stays 1 for them.
    if (kind != '1' && kind != '4' && !Number(s, pos, maxval))
        return out;
    if (maxval != 255 && maxval != 1)
        return out;
    // Exactly one whitespace byte separates the header from the binary samples; skipping more
    // could swallow a sample whose value happens to be a blank character.
    pos++;  // the one blank after the header
    std::vector<BYTE> px(size_t(w) * size_t(h) * 3);
    auto put = [&](size_t i, BYTE r, BYTE g, BYTE b) {
        px[3 * i] = r;
        px[3 * i + 1] = g;
        px[3 * i + 2] = b;
    };
    // Only kinds 4, 5 and 6 produce pixels. Any other kind reaches the last branch and returns the
    // empty picture, as does data that is too short.
    size_t n = size_t(w) * size_t(h);
    if (kind == '6') {
        if (s.size() < pos + 3 * n)
            return out;
        std::memcpy(px.data(), s.data() + pos, 3 * n);
    } else if (kind == '5') {
        if (s.size() < pos + n)
            return out;
        for (size_t i = 0; i < n; i++) {
            BYTE v = BYTE(s[pos + i]);
            put(i, v, v, v);
        }
    } else if (kind == '4') {
        // Each row is padded to whole bytes, most significant bit first. For width 10 a row takes
        // 2 bytes, and x = 9 reads bit 6 of the second byte; a set bit means black.
        size_t row = (size_t(w) + 7) / 8;
        if (s.size() < pos + row * size_t(h))
            return out;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                bool black = (BYTE(s[pos + size_t(y) * row + size_t(x) / 8]) >> (7 - x % 8)) & 1;
                BYTE v = black ? 0 : 255;
                put(size_t(y) * size_t(w) + size_t(x), v, v, v);
            }
    } else {
        return out;
    }
    out.width = w;
    out.height = h;
    out.pixels = std::move(px);
    return out;
}

Rgb ToolPicture(const std::vector<std::string>& argv)
{
    imagingtest::ToolResult r = imagingtest::RunTool(argv);
    if (r.exitCode != 0)
        return Rgb{};
    return ParseNetpbm(r.output);
}

Rgb MagickPicture(const std::string& path)
{
    // The [0] suffix reads only the first frame, and -depth 8 with ppm:- makes the tool print a
    // binary PPM with maxval 255, which ParseNetpbm accepts.
    return ToolPicture({"convert-im6.q16", path + "[0]", "-depth", "8", "ppm:-"});
}

std::vector<BYTE> PpmBytes(const Rgb& picture)
{
    // The pixels are written unchecked, so they must already hold width times height triples.
    std::string header = "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    std::vector<BYTE> out(header.begin(), header.end());
    out.insert(out.end(), picture.pixels.begin(), picture.pixels.end());
    return out;
}

size_t Differences(const Rgb& a, const Rgb& b)
{
    // Two failed reads are not two equal pictures.
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
        return SIZE_MAX;
    // Counts channels, not pixels: one pixel wrong in all three channels adds 3.
    size_t n = 0;
    for (size_t i = 0; i < a.pixels.size(); i++)
        n += a.pixels[i] != b.pixels[i];
    return n;
}

int MaxDifference(const Rgb& a, const Rgb& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
        return 256;
    int most = 0;
    for (size_t i = 0; i < a.pixels.size(); i++)
        most = std::max(most, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return most;
}

double Psnr(const Rgb& a, const Rgb& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); i++) {
        double d = double(a.pixels[i]) - double(b.pixels[i]);
        sum += d * d;
    }
    double mse = sum / double(a.pixels.size());
    // Equal pictures give 99 instead of dividing by zero; an MSE of 1 gives 10 * log10(65025),
    // about 48.1.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

bool Decode(CxImage& image, const std::vector<BYTE>& bytes, DWORD type)
{
    CxMemFile file(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()));
    return image.Decode(&file, type);
}

std::vector<BYTE> Encode(CxImage& image, DWORD type)
{
    CxMemFile file;
    file.Open();
    // A failed encode returns an empty vector, which callers test; on success the Size() bytes
    // written are copied out.
    if (!image.Encode(&file, type))
        return {};
    const BYTE* data = file.GetBuffer(false);
    return std::vector<BYTE>(data, data + file.Size());
}

// The BYTE cast keeps only the low 8 bits of v.
Bytes& Bytes::u8(unsigned v)
{
    data.push_back(BYTE(v));
    return *this;
}
Bytes& Bytes::u16(unsigned v)
{
    return u8(v & 0xFF).u8((v >> 8) & 0xFF);
}
Bytes& Bytes::u32(uint32_t v)
{
    // Low half first: u32(0x12345678) emits 78 56 34 12, while be32 emits 12 34 56 78.
    return u16(v & 0xFFFF).u16(v >> 16);
}
Bytes& Bytes::be16(unsigned v)
{
    return u8((v >> 8) & 0xFF).u8(v & 0xFF);
}
Bytes& Bytes::be32(uint32_t v)
{
    return be16(v >> 16).be16(v & 0xFFFF);
}
Bytes& Bytes::text(const std::string& s)
{
    data.insert(data.end(), s.begin(), s.end());
    return *this;
}
Bytes& Bytes::raw(const std::vector<BYTE>& b)
{
    data.insert(data.end(), b.begin(), b.end());
    return *this;
}

std::string Fixture(const std::string& relative)
{
    // The fixtures macro is a string literal, so it joins the slash at compile time.
    std::string path = BRELLIX_FIXTURES_DIR "/";
    path += relative;
    return path;
}

} // namespace codectest
