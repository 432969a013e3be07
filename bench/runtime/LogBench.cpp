// 100,000 log lines from 1 and 8 threads: the root logger's daily file (alone and with the
// debug appender of start-up) against spdlog's file sink writing the same lines, buffered
// and flushed per line.

#include <ombrel/runtime/Format.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/LogAppenders.h>
#include <ombrel/runtime/LogApplication.h>

#include <benchmark/benchmark.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Compares the throughput of two loggers under one or several writing threads. Each benchmark
// creates a temporary folder, sets up its logger, lets RunThreads write this many lines per
// iteration, and then closes or flushes the log and deletes the folder outside the timed loop.
// Both build their messages with the same Format call, so that cost weighs equally on each side.
constexpr int cLines = 100000;

std::string MakeFolder() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "ombrel-logbench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so Pattern must be writable. The trailing slash
    // lets callers append a file name directly.
    return std::string(mkdtemp(Pattern.data())) + "/";
}

// Writes cLines lines split over Threads threads, one call of Line per line.
void RunThreads(int Threads, const std::function<void(int, int)>& Line) {
    std::vector<std::thread> Pool;
    for (int T = 0; T < Threads; ++T)
        Pool.emplace_back([&, T] {
            for (int I = T; I < cLines; I += Threads)
                Line(T, I);
        });
    // The threads hold Line by reference, so they must end before this returns. Starting and
    // joining them is part of the timed work.
    for (auto& Th : Pool)
        Th.join();
}

void OmbrelLog(benchmark::State& State, bool WithDebugAppender) {
    std::string Folder = MakeFolder();
    // The last callback refers to the local Folder, which therefore has to outlive the logging.
    ombrel::SetLogApplication({[] { return std::string("Bench"); }, [] { return true; }, [&] { return Folder; }});
    ombrel::InitializeLog();
    if (!WithDebugAppender)
        ombrel::Logger().Appenders().UnRegisterAppender("YarquenDebugOut");
    for (auto _ : State)
        RunThreads(static_cast<int>(State.range(0)), [](int T, int I) {
            ombrel::Logger().Info(ombrel::Format("request %d of worker %d answered", {I, T}));
        });
    State.SetItemsProcessed(State.iterations() * cLines);
    // The log is shut down before its folder is deleted.
    ombrel::FinalizeLog();
    std::filesystem::remove_all(Folder);
}

void SpdlogFile(benchmark::State& State, bool FlushEachLine) {
    std::string Folder = MakeFolder();
    // The _mt sink locks internally, which the eight-thread runs need.
    auto Sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(Folder + "Bench.log");
    auto Log = std::make_shared<spdlog::logger>("bench", Sink);
    // Time, level padded or cut to five characters, message, two spaces and CRLF.
    Log->set_formatter(
        std::make_unique<spdlog::pattern_formatter>("%T: %-5!l %v  ", spdlog::pattern_time_type::local, "\r\n"));
    // All lines are logged at info, so this threshold flushes after every one of them.
    if (FlushEachLine)
        Log->flush_on(spdlog::level::info);
    for (auto _ : State)
        RunThreads(static_cast<int>(State.range(0)), [&](int T, int I) {
            Log->info(ombrel::Format("request %d of worker %d answered", {I, T}));
        });
    State.SetItemsProcessed(State.iterations() * cLines);
    Log->flush();
    std::filesystem::remove_all(Folder);
}

// Arg is the thread count. Wall time is used because the work runs in spawned threads, whose CPU
// time the benchmark's main thread does not show.
BENCHMARK_CAPTURE(OmbrelLog, file, false)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OmbrelLog, file_and_debug, true)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SpdlogFile, buffered, false)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SpdlogFile, flush_each_line, true)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
