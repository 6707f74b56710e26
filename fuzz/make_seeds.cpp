// Writes the seed corpus of the fuzz targets: DIR/<target>/<name> for each target, small valid
// inputs beside broken ones, each made with the project's own writers (or, for the picture
// forms that the project does not write, with the tests' image fixtures) so that none is a
// checked-in blob.
//
// Usage: nubesko-fuzz-seeds DIR

#include <qcopframe_p.h>
#include <qbuffer.h>
#include <qdatastream.h>
#include <qimageio_p.h>

#include "imagefixtures.h"
#include "pngflips.h"
#include "qcopframes.h"
#include "typicalconfig.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace {

using fixtures::Bytes;

// Set once by main before the seed functions run; write() puts each target's directory under it.
std::filesystem::path g_root;
// Goes from true to false and never back, so one failure anywhere is still known when main picks
// the exit status.
bool g_ok = true;

// Replaces a file of the same name, so a second run into the same DIR starts each seed afresh. A
// failure is reported and remembered in g_ok, and the run goes on with the next seed.
void write(const std::string& target, const std::string& name, const void* data, size_t size)
{
    const std::filesystem::path dir = g_root / target;
    std::error_code error;
    // A directory that already exists sets no error, so every seed of a target can ask for it
    // again.
    std::filesystem::create_directories(dir, error);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), std::streamsize(size));
    // Closing flushes the buffer, so a write that fails late, as on a full disk, shows in the
    // stream's state before it is tested.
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

// The length is the string's size, not the distance to a NUL, so binary seeds with zero bytes
// inside are written whole.
void write(const std::string& target, const std::string& name, const std::string& data)
{
    write(target, name, data.data(), data.size());
}

// Only notes the failure and returns: the caller carries on, and main exits with 1 at the end.
void fail(const char* what)
{
    std::fprintf(stderr, "nubesko-fuzz-seeds: cannot make %s\n", what);
    g_ok = false;
}

// ---- Pictures ------------------------------------------------------------------------------

void imageSeeds()
{
    // As 0xAARRGGBB these are opaque red, green at alpha 128, blue at alpha 0 and opaque white.
    // The third one has a colour that full transparency hides, which a lossless round trip must
    // still keep.
    const QRgb pixels[] = { 0xffff0000, 0x8000ff00, 0x000000ff, 0xffffffff };
    Bytes rgba;
    if (!qt_encodePng(pixels, 2, 2, 2, &rgba))
        fail("the 2x2 PNG");
    write("image", "png-rgba-2x2.png", rgba);
    write("image", "png-truncated.png", Bytes(rgba.begin(), rgba.begin() + rgba.size() / 2));
    // Byte 32 ends the header chunk's checksum (8 signature bytes, then length, type and 13
    // bytes of IHDR data).
    Bytes badCrc = rgba;
    // The sum is 8 + 4 + 4 + 13 = 29, so the checksum fills bytes 29 to 32. XOR with a non-zero
    // value is sure to change the byte.
    badCrc.at(32) ^= 0x5a;
    write("image", "png-bad-crc.png", badCrc);
    // The zlib stream's own checksum, the last bytes of the IDAT data before the chunk's
    // checksum and the 12 bytes of IEND.
    Bytes badData = rgba;
    // From the end, 12 bytes of IEND and 4 of the IDAT checksum leave the Adler-32 at size - 20 to
    // size - 17; this hits its third byte, size - 18. The chunk's CRC is not redone, so it no
    // longer fits either.
    badData.at(badData.size() - 12 - 4 - 2) ^= 0x5a;
    write("image", "png-bad-data.png", badData);
    // At four bytes a pixel this is just 400000 bytes, so the width alone is what stands out.
    write("image", "png-too-wide.png", fixtures::pngWithHeader(100000, 1));
    // 0x7fffffff is the largest side PNG allows. Width times height times 4 is just under 2^64, so
    // it overflows a signed 64-bit size and any 32-bit one.
    write("image", "png-huge.png", fixtures::pngWithHeader(0x7fffffff, 0x7fffffff));

    Bytes greyPng = fixtures::encodePng({ 3, 2, 8, SPNG_COLOR_TYPE_GRAYSCALE, false, { 0, 128, 255, 64, 200, 32 }, {}, {} });
    if (greyPng.empty())
        fail("the grey PNG");
    write("image", "png-grey-3x2.png", greyPng);

    // At 2 bits a pixel, the one byte 0x1b (00 01 10 11) is the whole row and names palette
    // entries 0, 1, 2 and 3 in turn.
    fixtures::PngDescription indexed { 4, 1, 2, SPNG_COLOR_TYPE_INDEXED, false, { 0x1b }, {}, {} };
    for (int i = 0; i < 4; ++i)
        indexed.palette.push_back({ uint8_t(i * 80), uint8_t(255 - i * 60), uint8_t(i * 20), 255 });
    Bytes indexedPng = fixtures::encodePng(indexed);
    if (indexedPng.empty())
        fail("the palette PNG");
    write("image", "png-palette-4x1.png", indexedPng);

    // Two pixels of three 16-bit samples take 12 bytes. Samples such as 0x1234 have a low byte
    // that is lost when a reader goes down to 8 bits.
    Bytes deepPng = fixtures::encodePng(
        { 2, 1, 16, SPNG_COLOR_TYPE_TRUECOLOR, false, { 0xff, 0xff, 0x12, 0x34, 0x56, 0x78, 0x80, 0, 0, 0, 0xab, 0xcd }, {}, {} });
    if (deepPng.empty())
        fail("the 16-bit PNG");
    write("image", "png-rgb16-2x1.png", deepPng);

    // In a 3x3 picture the second and third Adam7 passes, which start at column 4 and row 4, have
    // no pixels, so a reader must step over empty passes.
    fixtures::PngDescription interlaced { 3, 3, 8, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, true, {}, {}, {} };
    for (int i = 0; i < 3 * 3 * 4; ++i)
        interlaced.raw.push_back((unsigned char)(i * 7));
    Bytes interlacedPng = fixtures::encodePng(interlaced);
    if (interlacedPng.empty())
        fail("the interlaced PNG");
    write("image", "png-interlaced-3x3.png", interlacedPng);

    // The forms the fast PNG reader takes, every row filter in each (row y: filter y mod 5).
    const struct { const char* name; int colorType; int channels; } fastForms[] = {
        { "grey", SPNG_COLOR_TYPE_GRAYSCALE, 1 }, { "grey-alpha", SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 2 },
        { "rgb", SPNG_COLOR_TYPE_TRUECOLOR, 3 }, { "rgba", SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 4 },
    };
    for (const auto& form : fastForms) {
        // Five rows give each of the five filters one row.
        fixtures::PngDescription filtered { 4, 5, 8, form.colorType, false, {}, {}, {} };
        for (int i = 0; i < 4 * 5 * form.channels; ++i)
            filtered.raw.push_back((unsigned char)(i * 37 + 11));
        const Bytes png = fixtures::encodePngWithFilters(filtered, 0);
        if (png.empty())
            fail("a filtered PNG");
        write("image", std::string("png-filters-") + form.name + "-4x5.png", png);
    }

    const Bytes baseline = fixtures::encodeJpeg({ 16, 8, false, 75, false, 11 });
    write("image", "jpeg-rgb-16x8.jpg", baseline);
    write("image", "jpeg-truncated.jpg", Bytes(baseline.begin(), baseline.begin() + baseline.size() / 2));
    write("image", "jpeg-grey-8x8.jpg", fixtures::encodeJpeg({ 8, 8, true, 75, false, 5 }));
    write("image", "jpeg-progressive-16x16.jpg", fixtures::encodeJpeg({ 16, 16, false, 75, true, 3 }));

    // Damaged streams that libdeflate and zlib judge differently, and streams damaged where
    // only their Adler-32 shows it: each PNG reader once took some that the other refused.
    const std::vector<Bytes> oneReader = pngflips::streamsOneReaderTook(8);
    // Up to eight of each of two kinds are asked for, so fewer than 16 means that the search ended
    // before both were full. What was found is still written.
    if (oneReader.size() < 16)
        fail("the streams that one PNG reader took");
    for (size_t i = 0; i < oneReader.size(); ++i)
        write("image", "png-one-reader-" + std::to_string(i) + ".png", oneReader[i]);
    // The std::string argument picks the string overload and gives a file of zero bytes.
    write("image", "empty", std::string());
    write("image", "not-a-picture.txt", std::string("GIF89a is not read here\n"));
}

// ---- Settings files ------------------------------------------------------------------------

void settingsSeeds()
{
    write("settings", "plugin.cfg", kTypicalPluginConfig);
    // Beside the CRLF ends, this has blanks around keys and values, and the key Activated in two
    // groups, so a lookup that ignored the group would show.
    write("settings", "comments-crlf.cfg",
          "# written on another system\r\n"
          "; a second comment style\r\n"
          "\r\n"
          "[NubeskoPlugin]\r\n"
          "  Activated=yes\r\n"
          "UpdateTime =   15  \r\n"
          "[Other]\r\n"
          "Activated = off\r\n");
    // The group and one of its keys each appear twice, a value holds '=' itself, and one number is
    // the lowest 32-bit int while another is too large for it. The last line has no newline, which
    // writing back must not add.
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
    // The byte order mark comes before '[', so the first line does not begin with the bracket. The
    // last key is not valid UTF-8, and its bytes must still be kept.
    write("settings", "utf8-bom.cfg", "\xef\xbb\xbf[NubeskoPlugin]\nURL = caf\xc3\xa9\n\xff\xfe = bad utf-8\n");
    write("settings", "empty.cfg", std::string());
}

// ---- QCop frames ---------------------------------------------------------------------------

std::string frameOf(QCopFrame::Type type, const char* channel, const char* message, const QByteArray& data)
{
    // An empty string is how a failed encoding shows; it is returned all the same.
    const std::string out = encodedFrame(type, channel, message, data);
    if (out.empty())
        fail("a QCop frame");
    return out;
}

void qcopSeeds()
{
    QByteArray argument;
    {
        // The inner block ends the stream before its bytes are used.
        QDataStream stream(argument, IO_WriteOnly);
        stream << QString("Nubesko");
    }
    const std::string send = frameOf(QCopFrame::Send, "EZX/HSFRAMEWORK", "deactivePlugIn()", argument);
    write("qcopframe", "send.bin", send);
    // Two frames back to back: the reader must take the first and leave the second untouched in
    // the buffer.
    write("qcopframe", "register-then-send.bin",
          frameOf(QCopFrame::Register, "EZX/System", "", QByteArray()) +
              frameOf(QCopFrame::Send, "EZX/System", "LCDOn", QByteArray()));
    write("qcopframe", "query.bin", frameOf(QCopFrame::Query, "/AM/Launcher", "", QCopFrame::querySerial(7)));
    write("qcopframe", "deliver.bin", frameOf(QCopFrame::Deliver, "EZX/System", "showWallPaper", QByteArray()));
    write("qcopframe", "reply.bin", frameOf(QCopFrame::Reply, "/AM/Launcher", "", QCopFrame::replyData(7, true)));
    // The length at the front still counts the three bytes that are gone.
    write("qcopframe", "truncated.bin", send.substr(0, send.size() - 3));
    std::string trailing = send;
    // Byte 3 is the low byte of the big-endian length. Adding 2 there and two zero bytes at the
    // end keeps the length true, while the fields stop two bytes short of it. There is no carry,
    // so the low byte must be below 254.
    trailing[3] = char(trailing[3] + 2);
    trailing += std::string(2, '\0');
    write("qcopframe", "trailing-bytes.bin", trailing);
    // Announces 2147483647 bytes, of which one follows.
    write("qcopframe", "huge-length.bin", std::string("\x7f\xff\xff\xff\x03", 5));
    // The length 0x0d is 13: the type byte 9 and twelve zero bytes, 17 bytes with the length
    // itself. The explicit size is needed because the literal is full of NULs.
    write("qcopframe", "unknown-type.bin", std::string("\0\0\0\x0d\x09\0\0\0\0\0\0\0\0\0\0\0\0", 17));
}

// ---- QDataStream sequences -----------------------------------------------------------------

// The mode byte of fuzz_datastream.cpp: byte order, version, first kind, step.
std::string streamOf(unsigned char mode, const std::function<void(QDataStream&)>& fill)
{
    // Bit 0 of the mode picks little-endian and bit 1 picks version 1 over 3. The mode also goes
    // in front of the result, so that the reader sets its stream up as the writer did.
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
        // The order of the writes must follow the order of the kinds, since the stream carries no
        // type marks. The array is given its length because it holds a NUL.
        QByteArray data;
        data.duplicate("\x01\x02\x00\x03", 4);
        s << QString("Nubesko \xe9t\xe9") << QCString("LCDOn") << data << "EZX/System";
        s.writeBytes("raw", 3);
    };
    write("datastream", "big-endian.bin", streamOf(0x00, sequence));
    write("datastream", "little-endian.bin", streamOf(0x01, sequence));
    write("datastream", "version1.bin", streamOf(0x02, sequence));
    // Null values first, then empty ones, since the stream may tell the two apart. The cast picks
    // the char* overload for the null pointer.
    write("datastream", "null-and-empty.bin", streamOf(0x00, [](QDataStream& s) {
              s << QString() << QCString() << QByteArray() << (const char*)nullptr;
              s.writeBytes(nullptr, 0);
              s << QString("") << QCString("");
          }));
    const std::string full = streamOf(0x00, sequence);
    // The last item is a four-byte length and "raw", 7 bytes, so the cut leaves only half of that
    // length.
    write("datastream", "truncated.bin", full.substr(0, full.size() - 5));
    // One mode byte, the length 0xfffffff0 and three bytes of data. The literal is in two parts
    // because "abc" are hex digits and would join the escape before them.
    write("datastream", "huge-length.bin", std::string("\x00\xff\xff\xff\xf0" "abc", 8));
    // A QString's length counts bytes, two for each character, so 3 ends in the middle of one.
    write("datastream", "odd-string-length.bin", std::string("\x00\x00\x00\x00\x03" "abc", 8));
}

} // namespace

// Exits with 2 for wrong usage, 1 when a seed could not be made or written, and 0 otherwise. All
// groups are tried even after a failure.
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
