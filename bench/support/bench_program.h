#pragma once
// Pieces shared by the bench programs (header only: they use the program's
// own BENCH_DATA_DIR and its Google Benchmark).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "callgrind_count.h"

// The rest of a program's own main() once its own options are handled: the
// Google Benchmark cases, unknown options refused. The program's exit status.
inline int BENCH_RunBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#ifdef BENCH_DATA_DIR
// A fresh start directory "<prefix>XXXXXX" (see BENCH_MakeTempDir) holding a
// copy of the built data directory as filesystem/rara7z; "" on failure, and
// then nothing is left behind.
inline std::string BENCH_MakeDataDir(const char *prefix)
{
    std::string dir = BENCH_MakeTempDir(prefix);
    if (dir.empty())
        return "";
    std::error_code ec;
    std::filesystem::create_directories(dir + "/filesystem", ec);
    if (!ec)
        std::filesystem::copy(BENCH_DATA_DIR, dir + "/filesystem/rara7z",
                              std::filesystem::copy_options::recursive, ec);
    if (ec) {
        std::filesystem::remove_all(dir, ec);
        return "";
    }
    return dir;
}
#endif
