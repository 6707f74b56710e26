// Writes the seed corpus of the fuzz targets: DIR/<target>/<name> for each target, small valid
// inputs beside broken ones, each made with the project's own writers (or libspng and libjpeg
// for the picture forms that the project does not write) so that none is a checked-in blob.
//
// Usage: nubesko-fuzz-seeds DIR

#include <qcopframe_p.h>
#include <qbuffer.h>
#include <qdatastream.h>
#include <qimageio_p.h>

#include <spng.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

typedef std::vector<unsigned char> Bytes;

std::filesystem::path g_root;
bool g_ok = true;

void write(const std::string& target, const std::string& name, const void* data, size_t size)
{
    const std::filesystem::path dir = g_root / target;
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    out.close();
    if (error || !out) {
        std::fprintf(stderr, "%s: cannot write the seed file\n", (dir / name).c_str());
        g_ok = false;
    }
}

void write(const std::string& target, const std::string& name, const Bytes& data)
{
    write(target, name, data.data(), data.size());
}

void write(const std::string& target, const std::string& name, const std::string& data)
{
    write(target, name, data.data(), data.size());
}

void fail(const char* what)
{
    std::fprintf(stderr, "nubesko-fuzz-seeds: cannot make %s\n", what);
    g_ok = false;
}

// ---- Pictures ------------------------------------------------------------------------------

// `rows` in the PNG's own layout: packed rows without filter bytes, exactly height × row bytes.
Bytes pngOf(const spng_ihdr& header, const Bytes& rows, const spng_plte* palette = nullptr)
{
    Bytes out;
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr ihdr = header;
    spng_set_ihdr(ctx, &ihdr);
    if (palette) {
        spng_plte plte = *palette;
        spng_set_plte(ctx, &plte);
    }
    if (spng_encode_image(ctx, rows.data(), rows.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
        size_t size = 0;
        int rc = 0;
        unsigned char* buffer = static_cast<unsigned char*>(spng_get_png_buffer(ctx, &size, &rc));
        if (buffer && rc == 0)
            out.assign(buffer, buffer + size);
        free(buffer);
    }
    spng_ctx_free(ctx);
    return out;
}

Q_UINT32 crc32(const unsigned char* data, size_t size)
{
    Q_UINT32 crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void appendBigEndian(Bytes* out, Q_UINT32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back((unsigned char)(value >> shift));
}

// A PNG that is well formed up to its header and announces width × height, with no pixels.
Bytes pngHeaderOnly(Q_UINT32 width, Q_UINT32 height)
{
    Bytes out = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    Bytes chunk = { 'I', 'H', 'D', 'R' };
    appendBigEndian(&chunk, width);
    appendBigEndian(&chunk, height);
    chunk.insert(chunk.end(), { 8, 6, 0, 0, 0 });
    appendBigEndian(&out, Q_UINT32(chunk.size() - 4));
    out.insert(out.end(), chunk.begin(), chunk.end());
    appendBigEndian(&out, crc32(chunk.data(), chunk.size()));
    const unsigned char iend[] = { 'I', 'E', 'N', 'D' };
    appendBigEndian(&out, 0);
    out.insert(out.end(), iend, iend + 4);
    appendBigEndian(&out, crc32(iend, 4));
    return out;
}

Bytes jpegOf(int width, int height, bool grey, bool progressive)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(size_t(width) * size_t(cinfo.input_components));
    while (cinfo.next_scanline < cinfo.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = JSAMPLE((i * 37 + cinfo.next_scanline * 11) & 0xff);
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

void imageSeeds()
{
    const QRgb pixels[] = { 0xffff0000, 0x8000ff00, 0x000000ff, 0xffffffff };
    Bytes rgba;
    if (!qt_encodePng(pixels, 2, 2, 2, &rgba))
        fail("the 2x2 PNG");
    write("image", "png-rgba-2x2.png", rgba);
    write("image", "png-truncated.png", Bytes(rgba.begin(), rgba.begin() + rgba.size() / 2));
    // Byte 32 ends the header chunk's checksum (8 signature bytes, then length, type and 13
    // bytes of IHDR data).
    Bytes badCrc = rgba;
    badCrc.at(32) ^= 0x5a;
    write("image", "png-bad-crc.png", badCrc);
    // The zlib stream's own checksum, the last bytes of the IDAT data before the chunk's
    // checksum and the 12 bytes of IEND.
    Bytes badData = rgba;
    badData.at(badData.size() - 12 - 4 - 2) ^= 0x5a;
    write("image", "png-bad-data.png", badData);
    write("image", "png-too-wide.png", pngHeaderOnly(100000, 1));
    write("image", "png-huge.png", pngHeaderOnly(0x7fffffff, 0x7fffffff));

    spng_ihdr grey {};
    grey.width = 3;
    grey.height = 2;
    grey.bit_depth = 8;
    grey.color_type = SPNG_COLOR_TYPE_GRAYSCALE;
    Bytes greyPng = pngOf(grey, { 0, 128, 255, 64, 200, 32 });
    if (greyPng.empty())
        fail("the grey PNG");
    write("image", "png-grey-3x2.png", greyPng);

    spng_ihdr indexed {};
    indexed.width = 4;
    indexed.height = 1;
    indexed.bit_depth = 2;
    indexed.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte palette {};
    palette.n_entries = 4;
    for (uint32_t i = 0; i < 4; ++i)
        palette.entries[i] = { uint8_t(i * 80), uint8_t(255 - i * 60), uint8_t(i * 20), 255 };
    Bytes indexedPng = pngOf(indexed, { 0x1b }, &palette);
    if (indexedPng.empty())
        fail("the palette PNG");
    write("image", "png-palette-4x1.png", indexedPng);

    spng_ihdr deep {};
    deep.width = 2;
    deep.height = 1;
    deep.bit_depth = 16;
    deep.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    Bytes deepPng = pngOf(deep, { 0xff, 0xff, 0x12, 0x34, 0x56, 0x78, 0x80, 0, 0, 0, 0xab, 0xcd });
    if (deepPng.empty())
        fail("the 16-bit PNG");
    write("image", "png-rgb16-2x1.png", deepPng);

    spng_ihdr interlaced {};
    interlaced.width = 3;
    interlaced.height = 3;
    interlaced.bit_depth = 8;
    interlaced.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    interlaced.interlace_method = SPNG_INTERLACE_ADAM7;
    Bytes interlacedRows;
    for (int i = 0; i < 3 * 3 * 4; ++i)
        interlacedRows.push_back((unsigned char)(i * 7));
    Bytes interlacedPng = pngOf(interlaced, interlacedRows);
    if (interlacedPng.empty())
        fail("the interlaced PNG");
    write("image", "png-interlaced-3x3.png", interlacedPng);

    const Bytes baseline = jpegOf(16, 8, false, false);
    write("image", "jpeg-rgb-16x8.jpg", baseline);
    write("image", "jpeg-truncated.jpg", Bytes(baseline.begin(), baseline.begin() + baseline.size() / 2));
    write("image", "jpeg-grey-8x8.jpg", jpegOf(8, 8, true, false));
    write("image", "jpeg-progressive-16x16.jpg", jpegOf(16, 16, false, true));

    write("image", "empty", std::string());
    write("image", "not-a-picture.txt", std::string("GIF89a is not read here\n"));
}

// ---- Settings files ------------------------------------------------------------------------

void settingsSeeds()
{
    write("settings", "plugin.cfg",
          "[NubeskoPlugin]\n"
          "Activated = 1\n"
          "SizeW = 200\n"
          "SizeH = 100\n"
          "PositionY = 90\n"
          "UpdateTime = 60\n"
          "UPDonluwiev = 0\n"
          "ShowUpdTime = 1\n"
          "URL = https://weather.nubesko.invalid/minsk/2.png\n"
          "DWNL = wget -q -O\n");
    write("settings", "comments-crlf.cfg",
          "# written on another system\r\n"
          "; a second comment style\r\n"
          "\r\n"
          "[NubeskoPlugin]\r\n"
          "  Activated=yes\r\n"
          "UpdateTime =   15  \r\n"
          "[Other]\r\n"
          "Activated = off\r\n");
    write("settings", "edge-cases.cfg",
          "orphan = before any group\n"
          "[NubeskoPlugin]\n"
          "UpdateTime = 10\n"
          "UpdateTime = 20\n"
          "empty =\n"
          "=no key\n"
          "not a key line\n"
          "[ Spaced Group ]\n"
          "key = value = with equals\n"
          "[NubeskoPlugin]\n"
          "SizeW = -2147483648\n"
          "SizeH = 99999999999\n"
          "PreloadDWNL = no final newline");
    write("settings", "utf8-bom.cfg", "\xef\xbb\xbf[NubeskoPlugin]\nURL = caf\xc3\xa9\n\xff\xfe = bad utf-8\n");
    write("settings", "empty.cfg", std::string());
}

// ---- QCop frames ---------------------------------------------------------------------------

std::string frameOf(QCopFrame::Type type, const char* channel, const char* message, const QByteArray& data)
{
    QCopFrame frame;
    frame.type = type;
    frame.channel = channel;
    frame.message = message;
    frame.data = data;
    std::string out;
    if (!frame.encode(&out))
        fail("a QCop frame");
    return out;
}

void qcopSeeds()
{
    QByteArray argument;
    {
        QDataStream stream(argument, IO_WriteOnly);
        stream << QString("Nubesko");
    }
    const std::string send = frameOf(QCopFrame::Send, "EZX/HSFRAMEWORK", "deactivePlugIn()", argument);
    write("qcopframe", "send.bin", send);
    write("qcopframe", "register-then-send.bin",
          frameOf(QCopFrame::Register, "EZX/System", "", QByteArray()) +
              frameOf(QCopFrame::Send, "EZX/System", "LCDOn", QByteArray()));
    write("qcopframe", "query.bin", frameOf(QCopFrame::Query, "/AM/Launcher", "", QCopFrame::querySerial(7)));
    write("qcopframe", "deliver.bin", frameOf(QCopFrame::Deliver, "EZX/System", "showWallPaper", QByteArray()));
    write("qcopframe", "reply.bin", frameOf(QCopFrame::Reply, "/AM/Launcher", "", QCopFrame::replyData(7, true)));
    write("qcopframe", "truncated.bin", send.substr(0, send.size() - 3));
    std::string trailing = send;
    trailing[3] = char(trailing[3] + 2);
    trailing += std::string(2, '\0');
    write("qcopframe", "trailing-bytes.bin", trailing);
    write("qcopframe", "huge-length.bin", std::string("\x7f\xff\xff\xff\x03", 5));
    write("qcopframe", "unknown-type.bin", std::string("\0\0\0\x0d\x09\0\0\0\0\0\0\0\0\0\0\0\0", 17));
}

// ---- QDataStream sequences -----------------------------------------------------------------

// The mode byte of fuzz_datastream.cpp: byte order, version, first kind, step.
std::string streamOf(unsigned char mode, const std::function<void(QDataStream&)>& fill)
{
    QByteArray bytes;
    {
        QDataStream stream(bytes, IO_WriteOnly);
        stream.setByteOrder(mode & 1 ? QDataStream::LittleEndian : QDataStream::BigEndian);
        stream.setVersion(mode & 2 ? 1 : 3);
        fill(stream);
    }
    return std::string(1, char(mode)) + std::string(bytes.data(), bytes.size());
}

void dataStreamSeeds()
{
    // Kinds in order from 0 with step 1: QString, QCString, QByteArray, char*, readBytes.
    const auto sequence = [](QDataStream& s) {
        QByteArray data;
        data.duplicate("\x01\x02\x00\x03", 4);
        s << QString("Nubesko \xe9t\xe9") << QCString("LCDOn") << data << "EZX/System";
        s.writeBytes("raw", 3);
    };
    write("datastream", "big-endian.bin", streamOf(0x00, sequence));
    write("datastream", "little-endian.bin", streamOf(0x01, sequence));
    write("datastream", "version1.bin", streamOf(0x02, sequence));
    write("datastream", "null-and-empty.bin", streamOf(0x00, [](QDataStream& s) {
              s << QString() << QCString() << QByteArray() << (const char*)nullptr;
              s.writeBytes(nullptr, 0);
              s << QString("") << QCString("");
          }));
    const std::string full = streamOf(0x00, sequence);
    write("datastream", "truncated.bin", full.substr(0, full.size() - 5));
    write("datastream", "huge-length.bin", std::string("\x00\xff\xff\xff\xf0" "abc", 8));
    write("datastream", "odd-string-length.bin", std::string("\x00\x00\x00\x00\x03" "abc", 8));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    imageSeeds();
    settingsSeeds();
    qcopSeeds();
    dataStreamSeeds();
    return g_ok ? 0 : 1;
}
