// Files that are not what they seem: a FIFO or a link to /dev/zero in place
// of a settings file, font, bitmap or language file. Start-up must finish,
// say what it refused, and leave the file alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "headless_run.h"

namespace {

enum Kind { FIFO, DEV_ZERO };

struct Case {
    const char *name;   // below the data directory
    Kind kind;
};

std::string CaseName(const testing::TestParamInfo<Case> &info)
{
    std::string n = info.param.name;
    for (char &c : n)
        if (!isalnum((unsigned char)c))
            c = '_';
    return n + (info.param.kind == FIFO ? "_fifo" : "_devzero");
}

class HostileFile : public testing::TestWithParam<Case> {};

}  // namespace

TEST_P(HostileFile, StartUpFinishesAndNamesTheFile)
{
    const Case &c = GetParam();
    HeadlessOptions opt;
    opt.timeout_s = 30;
    opt.prepare = [&](const std::string &dir) {
        std::string path = dir + "/filesystem/rara7z/" + c.name;
        unlink(path.c_str());
        if (c.kind == FIFO)
            ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
        else
            ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
    };
    // A save at the end: nothing is written over the file that was refused.
    HeadlessRun r = RunHeadless("wait 3000\npress TRIMLV+\nwait 200\npower\n", opt);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(std::string("Not a regular file: ") + c.name), std::string::npos) << r.out;
    struct stat st;
    ASSERT_EQ(lstat((r.Data() + "/" + c.name).c_str(), &st), 0);
    EXPECT_TRUE(c.kind == FIFO ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode)) << "the file was replaced";
}

static const Case kCases[] = {
    {"tx.ini", FIFO}, {"tx.ini", DEV_ZERO},
    {"hardware.ini", FIFO}, {"hardware.ini", DEV_ZERO},
    {"models/model1.ini", FIFO}, {"models/model1.ini", DEV_ZERO},
    {"media/config.ini", FIFO}, {"media/config.ini", DEV_ZERO},
    {"media/sound.ini", FIFO}, {"media/sound.ini", DEV_ZERO},
    {"media/voice.ini", FIFO}, {"media/voice.ini", DEV_ZERO},
    {"media/small.fon", FIFO}, {"media/small.fon", DEV_ZERO},
    {"media/splash.bmp", FIFO}, {"media/splash.bmp", DEV_ZERO},
};
INSTANTIATE_TEST_SUITE_P(Files, HostileFile, testing::ValuesIn(kCases), CaseName);
