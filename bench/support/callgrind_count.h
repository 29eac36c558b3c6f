#pragma once
// Instruction counts for benchmark programs. In a bench program's own main():
//
//   if (argc > 1 && strcmp(argv[1], "--callgrind") == 0)
//       return BENCH_CallgrindCount("mixer pass", "MIXER_CalcChannels*", {"--passes=1000"}, 1000);
//   if (argc > 1 && strncmp(argv[1], "--passes=", 9) == 0)
//       return run_passes(atol(argv[1] + 9));   // the counted work, nothing else
//
// BENCH_CallgrindCount runs this same program again under callgrind with args,
// counting only inside the functions that match toggle (callgrind's
// --toggle-collect pattern; null counts everything), and prints the line
// "<label>: <total / per> instructions". Returns 0, or 1 when the run failed.
#include <string>
#include <vector>

int BENCH_CallgrindCount(const char *label, const char *toggle, const std::vector<std::string> &args,
                         long per);

// The same for another program: argv[0] is its path, run in dir.
int BENCH_CallgrindCountProgram(const char *label, const char *toggle,
                                const std::vector<std::string> &argv, const std::string &dir,
                                long per);

// One callgrind run, for programs that divide by something the run itself
// counted (the packets a protocol sent, say).
struct BENCH_CallgrindRun {
    std::vector<std::string> toggles;   // --toggle-collect patterns; none counts everything
    std::vector<std::string> argv;      // argv[0] is the program's path
    std::string dir;                    // where it runs; "" here
    // The calls into functions whose names start with callee are counted
    // (null: none); with outside_only, only those made from a function whose
    // name does not start with it.
    const char *callee = nullptr;
    bool outside_only = false;
};
// Runs it with its standard output thrown away (the protocols' own start-up
// lines stay out of the report). *total gets the instructions counted, *calls
// the calls. False when the run failed; "<who>: valgrind not found" is said.
bool BENCH_Callgrind(const char *who, const BENCH_CallgrindRun &run, long long *total,
                     long long *calls);

// This program run again as "--case=K --packets=N" (see BENCH_CaseMain),
// counting inside the functions that match toggles. *total gets the
// instructions; false when the run failed ("<who>: callgrind run failed" is said).
bool BENCH_CallgrindCase(const char *who, int k, long packets, const std::vector<std::string> &toggles,
                         long long *total);

// The same, printing "<label>: <total / packets> instructions"; 0, or 1 when
// the run failed.
int BENCH_CallgrindCaseCount(const char *who, const char *label, int k, long packets,
                             const std::vector<std::string> &toggles);

// This program's own path (for running itself again); "" when unknown.
std::string BENCH_SelfPath();

// A fresh directory "<prefix>XXXXXX" under $TMPDIR (or /tmp when unset); "" on failure.
std::string BENCH_MakeTempDir(const char *prefix);
