#ifndef NUBESKO_BENCH_BENCH_COUNTS_H
#define NUBESKO_BENCH_BENCH_COUNTS_H

// nubesko-bench --count: the instructions of one run of each operation, its floors' pieces and
// the peers' same work (bench_counts.cpp; bench/insn-table runs it and prints the table).

#include <functional>
#include <string>

// One piece of work, made ready by its maker, run once per call; false with `*error` on failure.
using BenchWork = std::function<bool(std::string* error)>;

// The view's operations on the plug-in session of w × h (bench_view.cpp): paint20, paintFull,
// refreshPicture, refreshBackground, activation, tick (which must come last in a session).
BenchWork viewWork(const std::string& operation, int w, int h, std::string* error);
// A floor's piece by its benchmark name without BM_Floor (bench_floors.cpp).
BenchWork floorWork(const std::string& name, int w, int h, std::string* error);
// The JPEG wallpaper of w × h loaded to cover the screen (bench_wallpaper.cpp).
BenchWork wallpaperWork(int w, int h, std::string* error);

// Prints "COUNT NAME INSTRUCTIONS" for every piece ("-" without a counter), only those of one
// size when `onlySize` names it ("240x320"); returns the exit status.
int runInstructionCounts(const std::string& onlySize = std::string());

#endif
