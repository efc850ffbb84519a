#pragma once
// GIF87a/89a: reads one frame (earlier frames composited by their disposal methods),
// or all frames as a frame list; tiled true-colour files become one 24-bit picture.
// Writes GIF89a: a paletted picture, an animation from a frame list, or a 24-bit
// picture as tiles with local palettes. The LZW decoder and the three encoders (LZW
// with a hash table, plain codes, run-length codes) are this class's own.
#include "imaging/CImageIterator.h"
#include "imaging/CxImage.h"

#include <cstdint>
#include <memory>

class CxImageGIF : public CxImage {
public:
    CxImageGIF();

    bool Decode(CxFile* fp);
    bool Encode(CxFile* fp);
    bool Encode(CxFile* fp, CxImage** pImages, int pagecount, bool bLocalColorMap = false,
                bool bLocalDispMeth = false);

    void SetLoops(int loops) { m_loops = loops; }
    int GetLoops() const { return m_loops; }
    void SetComment(const char* sz_comment_in);
    const char* GetComment() const { return m_comment; }

#pragma pack(push, 1)
    struct GifHeader {
        char header[6];
        WORD scrwidth;
        WORD scrheight;
        BYTE pflds;
        BYTE bcindx;
        BYTE pxasrat;
    };
    struct GifImageDescriptor {
        WORD l;
        WORD t;
        WORD w;
        WORD h;
        BYTE pf;
    };
    struct GifGraphicControl {
        BYTE flags;
        WORD delaytime;
        BYTE transpcolindex;
    };
#pragma pack(pop)

private:
    // decoding
    bool DecodeExtension(CxFile* fp);
    enum class BlockStep { Skip, Image, End };
    BlockStep ScanBlock(CxFile* fp, int ch, bool& prevZero);
    enum class ImageStep { Image, End, Escaped };
    ImageStep NextImage(CxFile* fp, bool& prevZero, GifImageDescriptor& image, bool watchEscape);
    bool ReadImageDescriptor(CxFile* fp, GifImageDescriptor& image) const;
    int get_num_frames(CxFile* f, GifHeader& dscgif);
    static bool IsFrame(const GifImageDescriptor& image);
    bool LargerThanData(CxFile* fp, std::uint64_t width, std::uint64_t height);
    int32_t seek_next_image(CxFile* fp, int32_t position);
    void init_exp(int size);
    int get_byte(CxFile* file);
    int get_next_code(CxFile* file);
    // Decodes one frame's data; 0, or below 0 when it stopped early: the end of the file
    // (-1), a code size out of range or no memory for a row.
    int decoder(CxFile* file, CImageIterator* iter, int linewidth, int& bad_code_count);
    // Sets the reason a frame gave no pixel, from the decoder's result.
    void RefuseFrame(int status);
    int out_line(CImageIterator* iter, BYTE* pixels, int linelen);
    void GiveBackReadAhead(CxFile* fp);
    void GifMix(CxImage& imgsrc2, const GifImageDescriptor& imgdesc);
    void KeepInfo(const ImageInfo& keep);
    // Decode's steps, over what it carries from frame to frame.
    struct Rgb {
        BYTE r, g, b;
    };
    struct DecodeState;
    bool AllocateDecoder();
    bool ReadScreen(CxFile* fp, DecodeState& s);
    bool PrepareBack(DecodeState& s, int bpp);
    bool CreateFrame(const GifImageDescriptor& image, int bpp, const Rgb* table, int count);
    int DecodeFrameData(CxFile* fp, const GifImageDescriptor& image, int& badcode);
    bool ComposeFrame(DecodeState& s, const GifImageDescriptor& image, bool wholeScreenFirst);
    void KeepFrame(const DecodeState& s);
    bool DecodeFrame(CxFile* fp, DecodeState& s, const GifImageDescriptor& image);
    bool FinishDecode(DecodeState& s);

    // encoding
    void EncodeHeader(CxFile* fp);
    void EncodeExtension(CxFile* fp);
    void EncodeLoopExtension(CxFile* fp);
    void EncodeComment(CxFile* fp);
    void EncodeBody(CxFile* fp, bool bLocalColorMap = false);
    bool EncodeRGB(CxFile* fp);
    void Putword(int w, CxFile* fp);
    int GifNextPixel();
    void StartCodeStream(int init_bits, CxFile* outfile);
    void compressLZW(int init_bits, CxFile* outfile);
    void compressNONE(int init_bits, CxFile* outfile);
    void compressRLE(int init_bits, CxFile* outfile);
    void output(int code);
    void cl_hash(long hsize);
    void char_out(int c);
    void flush_char();
    void WriteFailed();

    void rle_output(int val);
    void rle_flush_bits();
    void rle_did_clear();
    void rle_output_plain(int c);
    void rle_max_out_clear();
    void rle_reset_out_clear();
    void rl_flush_fromclear(int count);
    void rl_flush_clearorrep(int count);
    void rl_flush_withtable(int count);
    void rl_flush();
    unsigned int rle_compute_triangle_count(unsigned int count, unsigned int nrepcodes);
    static unsigned int rle_isqrt(unsigned int x);

    GifGraphicControl gifgce{};

    // input buffer of the LZW decoder
    static constexpr int kInputBufferSize = 16383;
    std::unique_ptr<BYTE[]> buf;
    int ibf = 0;     // next byte in buf
    int ibfmax = 0;  // bytes in buf

    // interlace
    bool interlaced = false;
    int iypos = 0;
    int istep = 8;
    int iheight = 0;
    int ipass = 0;
    int rowsWritten = 0;
    long pixelsDecoded = 0;  // pixels the decoder produced for the current frame

    // LZW decoder
    static constexpr int kMaxCodes = 4096;
    static constexpr int kLargestCodeSize = 11;
    int lzwCodeSize = 0;  // the current frame's minimum code size
    int curr_size = 0;
    int clear = 0;
    int ending = 0;
    int newcodes = 0;
    int top_slot = 0;
    int slot = 0;
    int navail_bytes = 0;
    int nbits_left = 0;
    unsigned int accum = 0;
    BYTE byte_buff[257] = {};
    int pbytes = 0;
    bool endOfData = false;
    std::unique_ptr<BYTE[]> stack;
    std::unique_ptr<BYTE[]> suffix;
    std::unique_ptr<unsigned short[]> prefix;

    // LZW encoder
    static constexpr int HSIZE = 5003;
    std::unique_ptr<long[]> htab;
    std::unique_ptr<unsigned short[]> codetab;
    int n_bits = 0;
    int maxcode = 0;
    int free_ent = 0;
    bool clear_flg = false;
    int g_init_bits = 0;
    int ClearCode = 0;
    int EOFCode = 0;
    CxFile* g_outfile = nullptr;
    unsigned long cur_accum = 0;
    int cur_bits = 0;
    int a_count = 0;
    int packetMax = 254;
    BYTE accum_packet[256] = {};
    bool writeFailed = false;

    // pixel source of the encoders
    LONG curx = 0;
    LONG cury = 0;
    long CountDown = 0;

    // run-length encoder
    int rl_pixel = 0;
    int rl_basecode = 0;
    int rl_count = 0;
    int rl_table_pixel = 0;
    int rl_table_max = 0;
    bool just_cleared = false;
    int out_bits = 0;
    int out_bits_init = 0;
    int out_count = 0;
    int out_bump = 0;
    int out_bump_init = 0;
    int out_clear = 0;
    int out_clear_init = 0;
    int max_ocodes = 0;
    int code_clear = 0;
    int code_eof = 0;
    unsigned int obuf = 0;
    int obits = 0;

    char m_comment[256] = {};
    int m_loops = 0;
};

static_assert(sizeof(CxImageGIF::GifHeader) == 13);
static_assert(sizeof(CxImageGIF::GifImageDescriptor) == 9);
