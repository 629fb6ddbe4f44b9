// main() of the benchmark programs: the Qt application object they need, then Google Benchmark.

#include <benchmark/benchmark.h>

#if defined(OVANTIS_BENCH_WIDGETS)
#include <QApplication>
using App = QApplication;
#elif defined(OVANTIS_BENCH_GUI)
#include <QGuiApplication>
using App = QGuiApplication;
#else
#include <QCoreApplication>
using App = QCoreApplication;
#endif

int main(int argc, char** argv)
{
#ifdef OVANTIS_BENCH_GUI
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
