// The user's data directory: `make run` starts the handset through
// tools/run_handset.sh on a data directory outside the build, seeded once from
// the shipped one. A session that changes a model writes there only; the
// build's data directory, which the tests copy, stays as it was built.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "headless_run.h"

namespace fs = std::filesystem;

namespace {

const char RUNNER[] = TEST_SOURCE_DIR "/../tools/run_handset.sh";
const char TRIM2[] = "[trim2]\nsrc=LEFT_V\npos=TRIMLV+\nneg=TRIMLV-\nstep=10\nvalue=";
const char SESSION[] = "wait 5000\npress TRIMLV+\nwait 500\npower\n";

// Every file below dir by its relative path, with its contents.
std::map<std::string, std::string> snapshot(const std::string &dir)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto &e : fs::recursive_directory_iterator(dir, ec))
        files[fs::relative(e.path(), dir).string()] =
            e.is_regular_file() ? ReadFile(e.path().string()) : std::string("(folder)");
    return files;
}

struct HomeCase {
    const char *name;
    std::vector<std::string> env;   // NAME=VALUE; @ stands for the test's scratch folder
    const char *data_home;          // where the data directory goes, below the scratch folder
};

std::string expand(const std::string &s, const std::string &top)
{
    std::string r = s;
    for (size_t at; (at = r.find('@')) != std::string::npos;)
        r.replace(at, 1, top);
    return r;
}

class UserData : public ::testing::TestWithParam<HomeCase> {
  protected:
    TempDir top{"ostrevane-home-"};
    // One session on the user's data directory: the runner started in the
    // source tree, as make run does, with the case's environment.
    HeadlessRun Session(const std::string &script)
    {
        WriteFile(top.path + "/session.txt", script);
        std::vector<std::string> argv = {"/usr/bin/env", "-u", "OSTREVANE_DATA", "-u",
                                          "XDG_DATA_HOME", "HOME=" + top.path + "/home"};
        for (const std::string &e : GetParam().env)
            argv.push_back(expand(e, top.path));
        for (const char *a : {"/bin/sh", RUNNER, TEST_PROGRAM, TEST_DATA_DIR, "--headless"})
            argv.push_back(a);
        argv.push_back(top.path + "/session.txt");
        return RunProgram(argv, TEST_SOURCE_DIR, 60);
    }
    std::string Data() const { return top.path + "/" + GetParam().data_home + "/filesystem/rara7z"; }
};

TEST_P(UserData, SessionsKeepTheirModelsOutsideTheBuild)
{
    ASSERT_FALSE(top.path.empty());
    std::map<std::string, std::string> built = snapshot(TEST_DATA_DIR);
    ASSERT_FALSE(built.empty()) << "no built data directory at " << TEST_DATA_DIR;

    // Given no data directory yet, when a session trims model 1 and powers off,
    HeadlessRun first = Session(SESSION);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    // then the data directory was made as a copy of the shipped one and holds the trim,
    EXPECT_NE(first.out.find("New data directory: " + Data() + " (a copy of the shipped one)\n"),
              std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Changing directory to: 'filesystem/rara7z'\n"), std::string::npos);
    std::map<std::string, std::string> mine = snapshot(Data());
    EXPECT_EQ(mine.size(), built.size());
    EXPECT_NE(mine["models/model1.ini"].find(std::string(TRIM2) + "1,0,0\n"), std::string::npos)
        << mine["models/model1.ini"];
    EXPECT_EQ(mine["models/model2.ini"], built["models/model2.ini"]);

    // and a second session starts from the saved model: the copy is never made again.
    HeadlessRun second = Session(SESSION);
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(second.out.find("New data directory"), std::string::npos) << second.out;
    EXPECT_NE(ReadFile(Data() + "/models/model1.ini").find(std::string(TRIM2) + "2,0,0\n"),
              std::string::npos) << ReadFile(Data() + "/models/model1.ini");

    // The build's data directory is as it was built.
    EXPECT_TRUE(snapshot(TEST_DATA_DIR) == built) << "a session wrote into " << TEST_DATA_DIR;
}

INSTANTIATE_TEST_SUITE_P(Homes, UserData, ::testing::Values(
    HomeCase{"Default", {}, "home/.local/share/ostrevane"},
    HomeCase{"XdgDataHome", {"XDG_DATA_HOME=@/xdg"}, "xdg/ostrevane"},
    HomeCase{"RelativeXdgDataHomeIsIgnored", {"XDG_DATA_HOME=xdg"}, "home/.local/share/ostrevane"},
    HomeCase{"OstrevaneData", {"OSTREVANE_DATA=@/mine", "XDG_DATA_HOME=@/xdg"}, "mine"}),
    [](const ::testing::TestParamInfo<HomeCase> &info) { return std::string(info.param.name); });

// A data directory that is there, even an empty one, is the user's: the
// runner never fills or replaces it, and the handset says what it missed.
TEST(UserDataRunner, ExistingDataDirectoryIsNeverWrittenOver)
{
    TempDir top("ostrevane-home-");
    ASSERT_FALSE(top.path.empty());
    fs::create_directories(top.path + "/mine/filesystem/rara7z/models");
    WriteFile(top.path + "/mine/filesystem/rara7z/models/model1.ini", "name=Mine\n");
    WriteFile(top.path + "/s.txt", "wait 100\n");
    HeadlessRun r = RunProgram({"/usr/bin/env", "OSTREVANE_DATA=" + top.path + "/mine", "/bin/sh",
                                RUNNER, TEST_PROGRAM, TEST_DATA_DIR, "--headless",
                                top.path + "/s.txt"},
                               TEST_SOURCE_DIR, 60);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.find("New data directory"), std::string::npos) << r.out;
    EXPECT_EQ(snapshot(top.path + "/mine/filesystem/rara7z"),
              (std::map<std::string, std::string>{{"models", "(folder)"},
                                                  {"models/model1.ini", "name=Mine\n"}}));
}

// Started where no data directory lies below, the handset still falls back to
// USB mode, after one line naming the folder it looked for and how to run it.
TEST(UserDataRunner, HandsetStartedElsewhereSaysWhereItLookedAndHowToRun)
{
    TempDir dir("ostrevane-e2e-");
    WriteFile(dir.path + "/s.txt", "wait 500\n");
    HeadlessRun r = RunProgram({TEST_PROGRAM, "--headless", "s.txt"}, dir.path, 20);
    EXPECT_EQ(r.status, 0);
    char cwd[4096];
    std::string looked = dir.path;
    if (realpath(dir.path.c_str(), cwd))
        looked = cwd;
    EXPECT_EQ(LinesStartingWith(r.out, "No data directory"),
              std::vector<std::string>{"No data directory '" + looked +
                                       "/filesystem/rara7z': 'make run' in the source folder "
                                       "starts the handset on your own data directory"})
        << r.out;
}

}  // namespace
