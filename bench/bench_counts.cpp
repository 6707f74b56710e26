// nubesko-bench --count: each operation of the view, each piece of its floors, the peers'
// same work and the plain decodes, run a few times and then counted once per run
// (countrun.h), one line each:
//
//   COUNT view/refreshPicture/200x100 2581234
//
// `nubesko-bench --count WxH` counts only the operations of that size (a session of it
// alone, as a refresh after no other size).
// under qemu-arm with the project's counter (scripts/armel-run --count); under callgrind the
// numbers are "-" and the counts are its dumps, named alike. bench/insn-table runs both and
// prints the table. The plug-in's sessions are made in the order the benchmarks make them.

#include "bench_counts.h"

#include "bench_peers.h"
#include "benchsupport.h"
#include "countrun.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool g_countFailed = false;

void report(const std::string& name, const BenchWork& work, const std::string& error)
{
    std::optional<uint64_t> count;
    std::string why = error;
    if (!work || !countRuns(name, [&] { return work(&why); }, &count)) {
        std::fprintf(stderr, "nubesko-bench: %s: %s\n", name.c_str(), why.c_str());
        g_countFailed = true;
        return;
    }
    if (count)
        std::printf("COUNT %s %llu\n", name.c_str(), (unsigned long long)*count);
    else
        std::printf("COUNT %s -\n", name.c_str());
    std::fflush(stdout);
}

std::string sizeName(int w, int h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

} // namespace

int runInstructionCounts(const std::string& onlySize)
{
    // What the markers and one call through BenchWork cost: the table subtracts it.
    report("empty", [](std::string*) { return true; }, std::string());

    const int sizes[][2] = { { 200, 100 }, { 240, 320 } };
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        if (!onlySize.empty() && onlySize != sizeName(w, h))
            continue;
        const std::string at = "/" + sizeName(w, h);
        for (const char* operation : { "paint20", "paintFull", "refreshPicture", "refreshBackground", "activation", "tick" }) {
            std::string error;
            BenchWork work = viewWork(operation, w, h, &error);
            report(std::string("view/") + operation + at, work, error);
        }
        for (const char* floor : { "DecodeWeather", "DecodeOverlay", "DecodeWeatherLibspng", "DecodeOverlayLibspng",
                                   "DecodeWeatherLibpng", "DecodeOverlayLibpng", "Copy", "BlendWeather", "BlendOverlay",
                                   "UpdateLine", "PaintBlock", "RefreshFiles", "RefreshFilesBackground" }) {
            std::string error;
            BenchWork work = floorWork(floor, w, h, &error);
            if (!work && error.rfind("no floor named", 0) == 0)
                continue; // a decoder this build has not got
            report(std::string("floor/") + floor + at, work, error);
        }
        for (const std::string& peer : peerNames()) {
            for (const char* operation : { "paint20", "paintFull", "refreshPicture", "refreshBackground" }) {
                const std::string name = "peer/" + peer + "/" + operation + at;
                std::string error;
                std::optional<uint64_t> count;
                if (!countInPeer(peer, operation, w, h, name, &count, &error)) {
                    std::fprintf(stderr, "nubesko-bench: %s: %s\n", name.c_str(), error.c_str());
                    g_countFailed = true;
                    continue;
                }
                std::printf("COUNT %s %s\n", name.c_str(), count ? std::to_string(*count).c_str() : "-");
                std::fflush(stdout);
            }
        }
    }
    {
        std::string error;
        BenchWork work = floorWork("PaintRows", 20, 20, &error);
        report("floor/PaintRows/20x20", work, error);
        work = wallpaperWork(240, 320, &error);
        report("wallpaper/240x320", work, error);
    }
    endPluginSession();
    endPeers();
    return g_countFailed ? 1 : 0;
}
