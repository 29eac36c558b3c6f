// The settings file writer: what a save replaces, what it leaves alone, and
// two handsets on one data directory.
#include <gtest/gtest.h>

#include <dirent.h>
#include <string.h>
#include <algorithm>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/atomic_file.h"
#include "headless_run.h"
#include "scratch_dir.h"

namespace {

class Writer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.Enter("ostrevane_writer_", {"sub"})); }
    void TearDown() override { ASSERT_TRUE(dir.Leave()); }
    // Saves text as path; what it printed.
    std::string save(const char *path, const char *text, int *result)
    {
        testing::internal::CaptureStdout();
        struct CfgWriter w;
        *result = CONFIG_WriterOpen(&w, path);
        if (*result) {
            CONFIG_WriterPrintf(&w, "%s", text);
            *result = CONFIG_WriterClose(&w);
        }
        return testing::internal::GetCapturedStdout();
    }
    std::vector<std::string> names(const char *folder = ".")
    {
        std::vector<std::string> out;
        DIR *d = opendir(folder);
        while (struct dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                out.push_back(e->d_name);
        closedir(d);
        std::sort(out.begin(), out.end());
        return out;
    }
    ScratchDir dir;
};

mode_t mode_of(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 ? st.st_mode & 07777 : 0;
}

bool is_link(const char *path)
{
    struct stat st;
    return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

TEST_F(Writer, ReplacedFileKeepsItsPermissionBits)
{
    struct Case { mode_t before; };
    for (mode_t before : {0600, 0640, 0664, 0755}) {
        WriteFile("tx.ini", "old\n");
        chmod("tx.ini", before);
        int r;
        EXPECT_EQ(save("tx.ini", "new\n", &r), "");
        EXPECT_EQ(r, 1);
        EXPECT_EQ(ReadFile("tx.ini"), "new\n");
        EXPECT_EQ(mode_of("tx.ini"), before);
    }
    EXPECT_EQ(names(), std::vector<std::string>({"sub", "tx.ini"})) << "no temporary file stays";
}

TEST_F(Writer, ALinkIsSavedThroughToItsTarget)
{
    struct Case { const char *link_to; const char *target; };
    std::string abs = dir.path() + "/sub/abs.ini";
    const Case cases[] = {
        {"sub/rel.ini", "sub/rel.ini"},
        {abs.c_str(), "sub/abs.ini"},
        {"sub/missing.ini", "sub/missing.ini"},   // a dangling link: its target is made
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link_to);
        if (strcmp(c.target, "sub/missing.ini") != 0)
            WriteFile(c.target, "old\n");
        unlink("model.ini");
        ASSERT_EQ(symlink(c.link_to, "model.ini"), 0);
        int r;
        EXPECT_EQ(save("model.ini", "new\n", &r), "");
        EXPECT_EQ(r, 1);
        EXPECT_TRUE(is_link("model.ini")) << "the link stays a link";
        EXPECT_EQ(ReadFile(c.target), "new\n");
    }
    // A link two links deep, and one in a folder pointing next to itself.
    ASSERT_EQ(symlink("rel.ini", "sub/hop.ini"), 0);
    ASSERT_EQ(symlink("sub/hop.ini", "hops.ini"), 0);
    int r;
    save("hops.ini", "deep\n", &r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(ReadFile("sub/rel.ini"), "deep\n");
    EXPECT_TRUE(is_link("hops.ini") && is_link("sub/hop.ini"));
}

TEST_F(Writer, AReadOnlyFileIsNotReplaced)
{
    WriteFile("tx.ini", "keep\n");
    chmod("tx.ini", 0444);
    int r;
    EXPECT_EQ(save("tx.ini", "new\n", &r), "Not saving over read-only file: tx.ini\n");
    EXPECT_EQ(r, 0);
    EXPECT_EQ(ReadFile("tx.ini"), "keep\n");
    // Through a link too.
    ASSERT_EQ(symlink("tx.ini", "link.ini"), 0);
    EXPECT_EQ(save("link.ini", "new\n", &r), "Not saving over read-only file: link.ini\n");
    EXPECT_EQ(ReadFile("tx.ini"), "keep\n");
    EXPECT_EQ(names(), std::vector<std::string>({"link.ini", "sub", "tx.ini"}));
}

TEST_F(Writer, AnotherSavesTemporaryFileIsLeftAlone)
{
    // What another handset's save in progress, or an old crashed one, left.
    WriteFile("model1.ini.tmp", "someone else's\n");
    std::string mine_next = "model1.ini." + std::to_string(getpid()) + "-";
    int r;
    for (int i = 0; i < 3; i++) {
        save("model1.ini", "mine\n", &r);
        EXPECT_EQ(r, 1);
    }
    EXPECT_EQ(ReadFile("model1.ini.tmp"), "someone else's\n");
    EXPECT_EQ(ReadFile("model1.ini"), "mine\n");
    EXPECT_EQ(names(), std::vector<std::string>({"model1.ini", "model1.ini.tmp", "sub"}));
}

TEST_F(Writer, AFileSizeLimitFailsTheSaveLikeAFullDisk)
{
    WriteFile("tx.ini", "old\n");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);   // as the program does
        // Room for the diagnostic in the captured output, not for the file.
        struct rlimit lim = {120, 120};
        setrlimit(RLIMIT_FSIZE, &lim);
        int r;
        std::string out = save("tx.ini", std::string(300, 'x').c_str(), &r);
        _exit(r == 0 && out.rfind("Couldn't write file: tx.ini (File too large)", 0) == 0 ? 0 : 1);
    }
    int status;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile("tx.ini"), "old\n");
    EXPECT_EQ(names(), std::vector<std::string>({"sub", "tx.ini"}));
}

// The program under a file-size limit saves its trim change at power-off:
// the save fails with a diagnostic, the program ends normally, the model
// file is the old one.
TEST(WriterProgram, FileSizeLimitDoesNotKillTheProgram)
{
    HeadlessOptions opt;
    std::string before;
    opt.prepare = [&](const std::string &d) {
        before = ReadFile(d + "/filesystem/rara7z/models/model1.ini");
        WriteFile(d + "/limit.sh", "ulimit -f 1\nexec \"$@\"\n");
    };
    auto dir = MakeHandsetDir();
    opt.prepare(dir->path);
    WriteFile(dir->path + "/s.txt", "wait 3000\npress TRIMLV+\nwait 200\npower\n");
    HeadlessRun r = RunProgram({"/bin/sh", "limit.sh", TEST_PROGRAM, "--headless", "s.txt"}, dir->path, 60);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Couldn't write file: models/model1.ini (File too large)"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir->path + "/filesystem/rara7z/models/model1.ini"), before);
}

// Two handsets on one data directory, started together, each moving a
// different trim: while the first runs it holds the directory and the other
// says so and saves nothing; the model file is always whole and holds the
// changes of exactly the handsets that saved.
TEST(WriterProgram, TwoHandsetsOnOneDataDirectory)
{
    auto dir = MakeHandsetDir();
    std::string data = dir->path + "/filesystem/rara7z";
    WriteFile(dir->path + "/a.txt", "wait 2000\npress TRIMLV+\nwait 200\npower\n");
    WriteFile(dir->path + "/b.txt", "wait 2000\npress TRIMRV+\nwait 200\npower\n");
    const std::string original = ReadFile(data + "/models/model1.ini");
    const char *busy = "Data directory in use by another handset: nothing will be saved\n";
    int overlapped = 0;
    for (int pair = 0; pair < 100; pair++) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        WriteFile(data + "/models/model1.ini", original);
        unlink((data + "/tx.ini").c_str());
        int a = StartProgram({TEST_PROGRAM, "--headless", "a.txt"}, dir->path, dir->path + "/a.out");
        int b = StartProgram({TEST_PROGRAM, "--headless", "b.txt"}, dir->path, dir->path + "/b.out");
        ASSERT_EQ(WaitProgram(a, 60), 0);
        ASSERT_EQ(WaitProgram(b, 60), 0);
        bool a_busy = ReadFile(dir->path + "/a.out").find(busy) != std::string::npos;
        bool b_busy = ReadFile(dir->path + "/b.out").find(busy) != std::string::npos;
        ASSERT_FALSE(a_busy && b_busy);
        overlapped += a_busy || b_busy;
        std::string saved = ReadFile(data + "/models/model1.ini");
        // Whole: it ends as the writer ends every model file.
        ASSERT_GE(saved.size(), 8u);
        ASSERT_EQ(saved.substr(saved.size() - 8), "[voice]\n") << saved;
        // trim2 is a's (TRIMLV+), trim3 b's (TRIMRV+).
        size_t t2 = saved.find("[trim2]"), t3 = saved.find("[trim3]"), t4 = saved.find("[trim4]");
        ASSERT_TRUE(t2 != std::string::npos && t3 != std::string::npos && t4 != std::string::npos);
        bool a_saved = saved.substr(t2, t3 - t2).find("value=1,0,0") != std::string::npos;
        bool b_saved = saved.substr(t3, t4 - t3).find("value=1,0,0") != std::string::npos;
        EXPECT_EQ(a_saved, !a_busy);
        EXPECT_EQ(b_saved, !b_busy);
    }
    // Started together, they overlap most of the time (reported, not asserted:
    // it depends on how busy the machine is).
    printf("%d of 100 pairs overlapped\n", overlapped);
    DIR *d = opendir((data + "/models").c_str());
    while (struct dirent *e = readdir(d))
        EXPECT_EQ(strstr(e->d_name, ".tmp"), nullptr) << e->d_name;
    closedir(d);
}
