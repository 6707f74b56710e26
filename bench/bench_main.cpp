// One program for every benchmark. The application object exists for the whole run, on the
// virtual clock so that the plug-in's update timer never fires while a benchmark measures.

#include "bench_ratios.h"
#include "benchsupport.h"

#include <PrivateTmp.h>
#include <qapplication.h>
#include <qeventloop.h>

#include <stdlib.h>

int main(int argc, char** argv)
{
    // The plug-in resets the fixed status file /tmp/zNubesko; this run's stays its own, so a
    // benchmark beside a test run or a running emulator disturbs neither.
    if (isolateTmp("nubesko-bench") == TmpIsolation::Failed)
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    // QCop stays within this process even when started from an emulator's environment.
    unsetenv("NUBESKO_QCOP_SOCKET");
    int appArgc = 1;
    QApplication app(appArgc, argv);
    QEventLoop::instance()->setClockMode(QEventLoop::Virtual);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    endPluginSession();
    benchmark::Shutdown();
    return benchFailed() ? 1 : 0;
}
