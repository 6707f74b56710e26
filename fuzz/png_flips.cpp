// nubesko-png-flips: the two PNG readers side by side on damaged compressed data. Each input is
// one of a few pictures in the fast reader's forms (RGBA as the project writes it, and RGB,
// grey and grey with alpha with every row filter, in one IDAT or split into many), with 1 to 4
// bits flipped inside the IDAT data and every chunk's CRC made right again, as a download
// damaged before it was checksummed would be. For each it checks one verdict:
//
//   - the fast reader and libspng (QPngDecoder::General) accept or refuse it alike;
//   - whatever qt_decodePng accepts has the picture's own pixels: a damaged stream is never
//     shown (a flip that leaves the stream decoding to the same bytes is no damage). The one
//     exception no reader can see: damage that leaves the stream's own Adler-32 right for the
//     bytes it now gives (zlib inflates it without a complaint), counted apart as undetectable.
//
//   nubesko-png-flips [--inputs N] [--seed S] [--threads T] [--keep DIR]
//
// Prints the figures; exits 1 when a check failed. --keep writes each input that broke a check
// to DIR (the seed corpus takes such files: make_seeds.cpp).

#include "pngflips.h"

#include <Integers.h>
#include <qimageio_p.h>

#include <zlib.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// One per thread, added up at the end (64-bit atomics are a library call on ARMv5).
struct Figures
{
    unsigned long long inputs { 0 }, bothRefused { 0 }, bothAccepted { 0 }, onlyFast { 0 }, onlyGeneral { 0 },
        shownWrong { 0 }, undetectable { 0 }, unchanged { 0 };

    void add(const Figures& o)
    {
        inputs += o.inputs;
        bothRefused += o.bothRefused;
        bothAccepted += o.bothAccepted;
        onlyFast += o.onlyFast;
        onlyGeneral += o.onlyGeneral;
        shownWrong += o.shownWrong;
        undetectable += o.undetectable;
        unchanged += o.unchanged;
    }
};

std::mutex g_keepLock;

void keep(const std::string& dir, const char* kind, unsigned long long index, const pngflips::Bytes& png)
{
    if (dir.empty())
        return;
    std::lock_guard<std::mutex> lock(g_keepLock);
    std::ofstream out(dir + "/" + kind + "-" + std::to_string(index) + ".png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

void work(const std::vector<pngflips::Picture>& pictures, unsigned long long first, unsigned long long count,
          unsigned long long seed, const std::string& keepDir, Figures* figures)
{
    for (unsigned long long i = first; i < first + count; ++i) {
        const pngflips::Picture& picture = pictures[i % pictures.size()];
        pngflips::Bytes png = picture.png;
        pngflips::flipInsideIdat(&png, seed * 0x9e3779b97f4a7c15ull + i);
        QDecodedImage fast, general, shown;
        const bool fastOk = qt_decodePng(QPngDecoder::Fast, png.data(), png.size(), &fast);
        const bool generalOk = qt_decodePng(QPngDecoder::General, png.data(), png.size(), &general);
        const bool shownOk = qt_decodePng(QPngDecoder::Auto, png.data(), png.size(), &shown);
        ++figures->inputs;
        if (fastOk && generalOk)
            ++figures->bothAccepted;
        else if (!fastOk && !generalOk)
            ++figures->bothRefused;
        else if (fastOk) {
            ++figures->onlyFast;
            keep(keepDir, "only-fast", i, png);
        } else {
            ++figures->onlyGeneral;
            keep(keepDir, "only-general", i, png);
        }
        if (shownOk) {
            if (shown.pixels != picture.pixels) {
                if (pngflips::zlibAcceptsStream(png)) {
                    ++figures->undetectable;
                } else {
                    ++figures->shownWrong;
                    keep(keepDir, "shown-wrong", i, png);
                }
            } else {
                ++figures->unchanged;
            }
        }
    }
}

unsigned long long number(const char* text, const char* option)
{
    const std::optional<long long> value = parseInteger(text, 0, LLONG_MAX);
    if (!value) {
        std::fprintf(stderr, "nubesko-png-flips: %s needs a number, not '%s'\n", option, text);
        std::exit(2);
    }
    return (unsigned long long)*value;
}

} // namespace

int main(int argc, char** argv)
{
    unsigned long long inputs = 100000, seed = 1, threads = 1;
    std::string keepDir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 < argc && a == "--inputs")
            inputs = number(argv[++i], "--inputs");
        else if (i + 1 < argc && a == "--seed")
            seed = number(argv[++i], "--seed");
        else if (i + 1 < argc && a == "--threads")
            threads = number(argv[++i], "--threads");
        else if (i + 1 < argc && a == "--keep")
            keepDir = argv[++i];
        else {
            std::fprintf(stderr, "usage: nubesko-png-flips [--inputs N] [--seed S] [--threads T] [--keep DIR]\n");
            return 2;
        }
    }
    if (threads == 0)
        threads = 1;
    const std::vector<pngflips::Picture> pictures = pngflips::pictures();
    if (pictures.empty()) {
        std::fprintf(stderr, "nubesko-png-flips: cannot make the pictures\n");
        return 1;
    }
    // The damage must reach the readers' stream checks: each input differs from its picture
    // inside the image data and has every CRC right.
    int damaged = 0;
    for (unsigned long long i = 0; i < 100; ++i) {
        const pngflips::Bytes& original = pictures[i % pictures.size()].png;
        pngflips::Bytes png = original;
        pngflips::flipInsideIdat(&png, i);
        bool changed = false;
        if (!pngflips::chunkCrcsRight(png) || !pngflips::changedOnlyInsideIdat(png, original, &changed)) {
            std::fprintf(stderr, "nubesko-png-flips: input %llu is not its picture with the image data damaged\n", i);
            return 1;
        }
        damaged += changed;
    }
    // A flip may undo an earlier one; most inputs differ.
    if (damaged < 90) {
        std::fprintf(stderr, "nubesko-png-flips: only %d of 100 inputs are damaged\n", damaged);
        return 1;
    }
    std::vector<Figures> each(threads);
    std::vector<std::thread> running;
    const unsigned long long share = inputs / threads;
    for (unsigned long long t = 0; t < threads; ++t) {
        const unsigned long long count = t + 1 == threads ? inputs - share * t : share;
        running.emplace_back(work, std::cref(pictures), share * t, count, seed, keepDir, &each[t]);
    }
    for (std::thread& t : running)
        t.join();
    Figures figures;
    for (const Figures& f : each)
        figures.add(f);
    std::printf("inputs %llu: both refused %llu, both accepted %llu, only the fast reader %llu, only libspng %llu; "
                "shown %llu (unchanged pixels %llu, wrong pixels %llu, wrong pixels behind a right Adler-32 %llu)\n",
                figures.inputs, figures.bothRefused, figures.bothAccepted, figures.onlyFast, figures.onlyGeneral,
                figures.unchanged + figures.shownWrong + figures.undetectable, figures.unchanged, figures.shownWrong,
                figures.undetectable);
    return figures.onlyFast || figures.onlyGeneral || figures.shownWrong ? 1 : 0;
}
