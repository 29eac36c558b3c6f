#pragma once
// Pieces shared by the bench programs (header only: they use the program's
// own BENCH_DATA_DIR and its Google Benchmark).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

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

// The program's own lines (a protocol's per-packet diagnostics) go nowhere
// while measuring; returns the saved standard output for BENCH_LoudStdout
// (-1 when nothing was changed).
inline int BENCH_QuietStdout()
{
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int fd = open("/dev/null", O_WRONLY);
    if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
    return saved;
}

inline void BENCH_LoudStdout(int saved)
{
    if (saved < 0)
        return;
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

// The main() of a program of numbered cases:
//
//   prog --case=K --packets=N    run_packets(K, N) with standard output quiet
//   prog --callgrind[=N]         count(K, N) for every case K, N packets
//                                (default 2000); stops at the first failure
//   prog [benchmark options]     the Google Benchmark cases
//
// count does case K's callgrind run (see BENCH_CallgrindCase) and prints its
// line; nonzero on failure.
inline int BENCH_CaseMain(int argc, char **argv, int num_cases, int (*run_packets)(int k, long packets),
                          int (*count)(int k, long packets))
{
    long packets = 0;
    int k = -1;
    for (int i = 1; i < argc; i++) {
        if (strncmp(argv[i], "--packets=", 10) == 0)
            packets = atol(argv[i] + 10);
        else if (strncmp(argv[i], "--case=", 7) == 0)
            k = atoi(argv[i] + 7);
        else if (strncmp(argv[i], "--callgrind", 11) == 0) {
            long n = argv[i][11] == '=' ? atol(argv[i] + 12) : 2000;
            for (int c = 0; c < num_cases; c++) {
                int rc = count(c, n > 0 ? n : 2000);
                if (rc)
                    return rc;
            }
            return 0;
        }
    }
    if (packets > 0 && k >= 0 && k < num_cases) {
        BENCH_QuietStdout();
        return run_packets(k, packets);
    }
    return BENCH_RunBenchmarks(argc, argv);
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
