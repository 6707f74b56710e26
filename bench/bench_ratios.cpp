#include "bench_ratios.h"

#include "bench_peers.h"

#include <cstdio>
#include <iostream>

namespace {

struct Ratio
{
    std::string operation;
    std::string measured;
    std::vector<std::string> floor; // summed
    // The largest accepted quotient of measured time and summed floor; a ratio equal to it passes.
    double goal;
};

// The floors follow from what each operation must do (bench_floors.cpp): a refresh of the
// picture decodes weather.png, copies the background, blends the picture over it and draws
// the update line, then shows it: the full paint that the refresh asks for, which the
// benchmark's loop delivers; a refresh of the background also decodes back.png, copies the
// wallpaper's region and blends the overlay, then does all of the former.
std::vector<Ratio> ratios()
{
    std::vector<Ratio> table;
    table.push_back({ "paint of a 20x20 exposed rectangle", "BM_ViewPaint/w:20/h:20", { "BM_FloorPaintRows/w:20/h:20" },
                      1.3 });
    const struct { const char* args; const char* label; } sizes[] = { { "/w:200/h:100", "200x100" },
                                                                       { "/w:240/h:320", "240x320" } };
    for (const auto& size : sizes) {
        const std::string a = size.args;
        // With the reads each refresh must make (the status line, the settings' freshness,
        // the pictures' bytes).
        std::vector<std::string> picture = { "BM_FloorDecodeWeather" + a, "BM_FloorCopy" + a,
                                             "BM_FloorBlendWeather" + a, "BM_FloorUpdateLine" + a,
                                             "BM_FloorPaintBlock" + a };
        std::vector<std::string> background = { "BM_FloorDecodeOverlay" + a, "BM_FloorCopy" + a,
                                                "BM_FloorBlendOverlay" + a, "BM_FloorRefreshFilesBackground" + a };
        background.insert(background.end(), picture.begin(), picture.end());
        picture.push_back("BM_FloorRefreshFiles" + a);
        table.push_back({ std::string("refreshBackground, ") + size.label, "BM_ViewRefreshBackground" + a, background,
                          1.05 });
        table.push_back({ std::string("refreshPicture, ") + size.label, "BM_ViewRefreshPicture" + a, picture, 1.05 });
        table.push_back({ std::string("full paint, ") + size.label, "BM_ViewPaintFull" + a, { "BM_FloorPaintBlock" + a },
                          1.1 });
    }
    // Against the peers doing the same (bench_peers.cpp): ahead of them, and by 5 % for the
    // refreshes.
    for (const std::string& peer : peerNames()) {
        const std::string p = peerBenchmarkPrefix(peer);
        const std::string label = peer == "qt5" ? " vs Qt 5" : " vs " + peer;
        table.push_back({ "paint 20x20" + label, "BM_ViewPaint/w:20/h:20", { p + "Paint/w:20/h:20" }, 1.0 });
        for (const auto& size : sizes) {
            const std::string a = size.args;
            table.push_back({ std::string("full paint, ") + size.label + label, "BM_ViewPaintFull" + a,
                              { p + "PaintFull" + a }, 1.0 });
            table.push_back({ std::string("refreshPicture, ") + size.label + label, "BM_ViewRefreshPicture" + a,
                              { p + "RefreshPicture" + a }, 0.95 });
            table.push_back({ std::string("refreshBackground, ") + size.label + label, "BM_ViewRefreshBackground" + a,
                              { p + "RefreshBackground" + a }, 0.95 });
        }
    }
    // The wallpaper against libjpeg's decode at the scale the load uses (1/8 for the photo).
    table.push_back({ "wallpaper JPEG 240x320", "BM_LoadWallpaperJpeg/w:240/h:320",
                      { "BM_FloorDecodeWallpaperJpeg/w:240/h:320" }, 1.2 });
    table.push_back({ "wallpaper JPEG 4000x3000", "BM_LoadWallpaperJpeg/w:4000/h:3000",
                      { "BM_FloorDecodeWallpaperJpeg/w:4000/h:3000" }, 1.2 });
    // Against the same refresh with the normal line.
    table.push_back({ "refreshPicture, 64 MiB status line", "BM_ViewRefreshPictureLongStatusLine",
                      { "BM_ViewRefreshPicture/w:200/h:100" }, 1.1 });
    return table;
}

std::string formatTime(double ns)
{
    char text[32];
    if (ns >= 1e6)
        std::snprintf(text, sizeof text, "%9.3f ms", ns / 1e6);
    else
        std::snprintf(text, sizeof text, "%9.3f us", ns / 1e3);
    return text;
}

} // namespace

BenchReporter::BenchReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner, Format format, Ratios ratios)
    : m_inner(std::move(inner)), m_format(format), m_ratios(ratios)
{
}

bool BenchReporter::parseFormat(const std::string& word, Format* format)
{
    if (word == "console")
        *format = Format::Console;
    else if (word == "json")
        *format = Format::Json;
    else if (word == "csv")
        *format = Format::Csv;
    else
        return false;
    return true;
}

std::unique_ptr<benchmark::BenchmarkReporter> BenchReporter::makeFileReporter(Format format)
{
    switch (format) {
    case Format::Json:
        return std::make_unique<benchmark::JSONReporter>();
    case Format::Csv:
        // Deprecated in the library's headers, yet what the library itself writes CSV with.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        return std::make_unique<benchmark::CSVReporter>();
#pragma GCC diagnostic pop
    case Format::Console:
        break;
    }
    return std::make_unique<benchmark::ConsoleReporter>(benchmark::ConsoleReporter::OO_None);
}

bool BenchReporter::ReportContext(const Context& context)
{
    // The library gives this reporter its streams (standard output, or the file it opened for
    // --benchmark_out); the one that writes is the inner one.
    m_inner->SetOutputStream(&GetOutputStream());
    m_inner->SetErrorStream(&GetErrorStream());
    return m_inner->ReportContext(context);
}

void BenchReporter::ReportRuns(const std::vector<Run>& runs)
{
    collect(runs);
    if (m_format == Format::Csv)
        m_heldRuns.insert(m_heldRuns.end(), runs.begin(), runs.end());
    else
        m_inner->ReportRuns(runs);
}

void BenchReporter::Finalize()
{
    if (!m_heldRuns.empty())
        m_inner->ReportRuns(m_heldRuns);
    m_inner->Finalize();
    if (m_ratios == Ratios::Omit)
        return;
    std::ostream& out = m_format == Format::Console ? GetOutputStream() : std::cerr;
    printRatios(out);
    out.flush();
}

void BenchReporter::collect(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        const bool aggregate = run.run_type == Run::RT_Aggregate;
        if (aggregate && run.aggregate_name != "median")
            continue;
        std::string name = run.run_name.str();
        // The library adds this to the names of benchmarks on manual time (the peers').
        const std::string manual = "/manual_time";
        if (name.size() > manual.size() && name.compare(name.size() - manual.size(), manual.size(), manual) == 0)
            name.erase(name.size() - manual.size());
        Figure& time = m_times[name];
        // The median, once there is one, wins over any single repetition.
        if (aggregate || !time.median) {
            // A peer's time is its child's CPU time, reported as manual time.
            const bool peer = name.compare(0, 7, "BM_Peer") == 0;
            time.value = (peer ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime())
                / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            time.median = aggregate;
        }
        for (const auto& counter : run.counters) {
            Figure& c = m_counters[name][counter.first];
            if (aggregate || !c.median) {
                c.value = counter.second.value;
                c.median = aggregate;
            }
        }
    }
}

bool BenchReporter::figure(const std::string& name, double* value, const char* counter) const
{
    if (!counter) {
        auto it = m_times.find(name);
        if (it == m_times.end())
            return false;
        *value = it->second.value;
        return true;
    }
    auto it = m_counters.find(name);
    if (it == m_counters.end())
        return false;
    auto c = it->second.find(counter);
    if (c == it->second.end())
        return false;
    *value = c->second.value;
    return true;
}

void BenchReporter::printRatios(std::ostream& out) const
{
    char line[160];
    std::snprintf(line, sizeof line, "\n%-44s %12s %12s %8s %8s\n", "operation", "now", "against", "ratio", "goal");
    out << line;
    for (const Ratio& r : ratios()) {
        double now = 0, floor = 0;
        bool complete = figure(r.measured, &now);
        for (const std::string& f : r.floor) {
            double part = 0;
            complete = figure(f, &part) && complete;
            floor += part;
        }
        if (!complete || floor <= 0) {
            std::snprintf(line, sizeof line, "%-44s %12s %12s %8s   <= %.2fx\n", r.operation.c_str(), "not run", "", "",
                          r.goal);
        } else {
            const double ratio = now / floor;
            std::snprintf(line, sizeof line, "%-44s %s   %s %7.2fx   <= %.2fx%s\n", r.operation.c_str(),
                          formatTime(now).c_str(), formatTime(floor).c_str(), ratio, r.goal,
                          ratio <= r.goal ? "" : "   over");
        }
        out << line;
    }

    // The heap's peak against the two pictures the view keeps and 64 KiB for the decoder, for
    // the first plug-in object of a session and for a second one.
    const double floorBytes = 2.0 * 200 * 100 * 4 + 64 * 1024;
    const struct { const char* name; const char* label; } peaks[] = {
        { "BM_ViewActivationHeapFirst/iterations:3", "heap peak during activation, first, 200x100" },
        { "BM_ViewActivationHeap/iterations:5", "heap peak during activation, second, 200x100" },
    };
    for (const auto& p : peaks) {
        double peak = 0;
        if (!figure(p.name, &peak, "heap_peak") || peak <= 0) {
            std::snprintf(line, sizeof line, "%-44s %12s %12s %8s   <= %.2fx\n", p.label, "not run", "", "", 1.3);
        } else {
            const double ratio = peak / floorBytes;
            std::snprintf(line, sizeof line, "%-44s %8.1f KiB   %8.1f KiB %7.2fx   <= %.2fx%s\n", p.label, peak / 1024,
                          floorBytes / 1024, ratio, 1.3, ratio <= 1.3 ? "" : "   over");
        }
        out << line;
    }
}
