#ifndef NUBESKO_BENCH_BENCHSUPPORT_H
#define NUBESKO_BENCH_BENCHSUPPORT_H

#include <benchmark/benchmark.h>

#include <tempdir.h>

#include <string>

// Marks the benchmark as failed with a reason; the program then exits non-zero, so that the
// CTest run notices a benchmark that could not do its work.
void benchFail(benchmark::State& state, const std::string& reason);
bool benchFailed();

// Temporary directories and whole files are the tests' (tests/support/tempdir.h); a failure
// of theirs fails the run.

// Delivers every posted event, including those posted while delivering (a QCop message
// posts the paint that its refresh asks for).
void deliverPostedEvents();

// The pictures the view benchmarks give the plug-in (bench_view.cpp), which the floors use too.
class QPixmap;
QPixmap benchWeatherPicture(int w, int h);
QPixmap benchOverlayPicture(int w, int h);
QPixmap benchWallpaperPicture(int w, int h);

// The update line as refreshPicture draws it: the 14-point default font, the dark pen, a new
// ZText in the band of the bottom 14 rows with the toolkit's shadow.
class QPainter;
void setUpUpdateLinePainter(QPainter& painter);
void paintUpdateLine(QPainter& painter, const char* text, int w, int h);

// Ends the plug-in session that the view benchmarks started, if any (bench_view.cpp).
void endPluginSession();

#endif
