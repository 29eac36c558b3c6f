#pragma once
// End-to-end runs of the headless handset and golden screen comparison.
//
//   HeadlessRun r = RunHeadless("wait 1000\nscreen main.pbm\n");
//   EXPECT_EQ(r.status, 0);
//   EXPECT_NE(r.out.find("Start\n"), std::string::npos);
//   ExpectScreenMatchesGolden(r.dir + "/main.pbm", "core_main.pbm");
//
// Each run gets a fresh temporary directory holding a copy of the shipped data
// directory as filesystem/rara7z (the minimal fixture until the data directory
// is built); script paths are relative to it. The directory is removed when the
// last copy of the result goes, unless KEEP_TEST_DIRS is set.
#include <stdint.h>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct TempDir {
    std::string path;
    explicit TempDir(const char *prefix);
    ~TempDir();
};

struct HeadlessRun {
    std::string out;   // standard output
    std::string err;   // standard error
    int status = -1;   // exit status; 128 + signal when killed, -1 when it could not run
    bool timed_out = false;
    std::string dir;   // the start directory of the run
    std::shared_ptr<TempDir> keep;
    std::string Data() const { return dir + "/filesystem/rara7z"; }  // the data directory
};

struct HeadlessOptions {
    bool with_data = true;           // false: no data directory (USB mode)
    int timeout_s = 60;
    // Runs after the data directory was copied, before the program starts:
    // change files in it (the argument is the start directory).
    std::function<void(const std::string &dir)> prepare;
};

// The data directory the tests use: the built one, else the minimal fixture.
std::string TestDataDir();
// A fresh start directory holding the data directory copy (or none).
std::shared_ptr<TempDir> MakeHandsetDir(bool with_data = true);
HeadlessRun RunHeadless(const std::string &script, const HeadlessOptions &opt = HeadlessOptions());
// Options whose prepare writes each file: a path in the data directory, its text.
HeadlessOptions WithFiles(std::vector<std::pair<std::string, std::string>> files);
// Runs any program with arguments (argv[0] is the path) in dir.
HeadlessRun RunProgram(const std::vector<std::string> &argv, const std::string &dir, int timeout_s);

// Starts a program in dir in the background, standard output and error into
// out_path; WaitProgram gives its exit status (as in HeadlessRun), or kills it
// and gives -1 after timeout_s.
int StartProgram(const std::vector<std::string> &argv, const std::string &dir,
                 const std::string &out_path);
int WaitProgram(int pid, double timeout_s);

std::string ReadFile(const std::string &path);   // empty when missing
void WriteFile(const std::string &path, const std::string &text);
// The lines of text that start with prefix.
std::vector<std::string> LinesStartingWith(const std::string &text, const std::string &prefix);

// 128x64 one-bit screens: 1 is a set (dark) pixel.
struct Pbm {
    int width = 0, height = 0;
    std::vector<uint8_t> px;   // width * height, row by row
    int at(int x, int y) const { return px[(size_t)y * width + x]; }
};
bool ReadPbm(const std::string &path, Pbm *pbm);   // P1 and P4
bool WritePbm(const std::string &path, const Pbm &pbm);   // P4
bool WritePngOfPbm(const std::string &path, const Pbm &pbm, int scale);  // for looking at it
// Compares with tests/golden/<name>; with UPDATE_GOLDEN=1 set it rewrites the
// golden file (and a PNG beside the actual file to look at) instead.
void ExpectScreenMatchesGolden(const std::string &actual_pbm, const std::string &golden_name);
// The same for the screenshot shot of run r (a path in its start directory).
void ExpectScreenMatchesGolden(const HeadlessRun &r, const std::string &shot, const std::string &golden_name);
