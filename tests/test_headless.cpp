// The headless handset end to end: start-up, USB mode, power-off, the script
// lines and what they write.
#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <string>

#include "headless_run.h"
#include "target/common/emu/spi.h"
#include "target/common/headless/headless.h"

namespace {

// Gives the offset of the first match, or npos if there is none, so one helper serves both the
// order checks and the checks that a text is absent.
size_t Pos(const std::string &out, const std::string &line)
{
    return out.find(line);
}

TEST(Headless, StartUpReachesTheMainLoopInOrder)
{
    HeadlessRun r = RunHeadless("wait 1000\nchannels\n");
    EXPECT_EQ(r.status, 0) << r.out;
    size_t start = Pos(r.out, "Start\n");
    size_t light = Pos(r.out, "Backlight: 1\n");
    size_t mount = Pos(r.out, "Changing directory to: 'filesystem/rara7z'\n");
    size_t contrast = Pos(r.out, "Contrast: ");
    size_t channels = Pos(r.out, "CH1=");
    // These asserts have to precede the comparisons: npos is the largest size_t, so a missing
    // "CH1=" would otherwise satisfy EXPECT_LT(contrast, channels).
    ASSERT_NE(start, std::string::npos) << r.out;
    ASSERT_NE(light, std::string::npos) << r.out;
    ASSERT_NE(mount, std::string::npos) << r.out;
    ASSERT_NE(contrast, std::string::npos) << r.out;
    ASSERT_NE(channels, std::string::npos) << r.out;
    EXPECT_LT(start, light);
    EXPECT_LT(light, mount);
    EXPECT_LT(mount, contrast);
    EXPECT_LT(contrast, channels);
}

TEST(Headless, ChannelsLineHasTwelvePlainIntegers)
{
    HeadlessRun r = RunHeadless("wait 300\nchannels\nwait 10\nchannels\n");
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines = LinesStartingWith(r.out, "CH1=");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    // regex_match must cover the whole line, so a decimal point, a thirteenth channel or trailing
    // text fails.
    std::regex line("CH1=-?[0-9]+ CH2=-?[0-9]+ CH3=-?[0-9]+ CH4=-?[0-9]+ CH5=-?[0-9]+ "
                    "CH6=-?[0-9]+ CH7=-?[0-9]+ CH8=-?[0-9]+ CH9=-?[0-9]+ CH10=-?[0-9]+ "
                    "CH11=-?[0-9]+ CH12=-?[0-9]+");
    for (const std::string &l : lines)
        EXPECT_TRUE(std::regex_match(l, line)) << l;
}

// The shipped model 1 in stick mode 2: Ch3 and Ch6 follow THR (left stick
// vertical, starting low), Ch5 HOLD1, Ch7 FMODE1.
TEST(Headless, KeyLinesMoveTheSticksAndSwitchesTheMixerReads)
{
    // One stick step is worth 2000. The throttle starts at -10000, so "key q 3" brings it to
    // -10000 + 3 * 2000 = -4000. "key a 5" asks for two steps more than are left and stops at
    // -10000. The x and z keys flip the two switches behind Ch5 and Ch7. The waits give the mixer
    // time to run before the channels are printed.
    HeadlessRun r = RunHeadless("wait 300\nchannels\nkey q 3\nwait 20\nchannels\n"
                                "key a 5\nkey x\nkey z\nwait 20\nchannels\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(LinesStartingWith(r.out, "CH1="), (std::vector<std::string>{
        "CH1=0 CH2=0 CH3=-10000 CH4=0 CH5=-10000 CH6=-10000 CH7=-10000 CH8=0 CH9=0 CH10=0 CH11=0 CH12=0",
        "CH1=0 CH2=0 CH3=-4000 CH4=0 CH5=-10000 CH6=-4000 CH7=-10000 CH8=0 CH9=0 CH10=0 CH11=0 CH12=0",
        "CH1=0 CH2=0 CH3=-10000 CH4=0 CH5=10000 CH6=-10000 CH7=10000 CH8=0 CH9=0 CH10=0 CH11=0 CH12=0",
    })) << r.out;
}

TEST(Headless, EnterHeldAtStartEntersUsbModeWithoutMounting)
{
    // The hold line comes before any wait, so the button is already down when start-up looks at
    // it.
    HeadlessRun r = RunHeadless("hold Enter\nwait 500\nscreen usb.pbm\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Pos(r.out, "Changing directory"), std::string::npos) << r.out;
    EXPECT_EQ(Pos(r.out, "Contrast: "), std::string::npos) << r.out;   // nothing loaded
    // The same golden picture serves the missing data directory test, so both ways into USB mode
    // must show the same screen.
    ExpectScreenMatchesGolden(r.dir + "/usb.pbm", "core_usb.pbm");
}

TEST(Headless, MissingDataDirectoryEntersUsbMode)
{
    HeadlessOptions opt;
    // Runs the program without its data directory, which is the other way into USB mode.
    opt.with_data = false;
    HeadlessRun r = RunHeadless("wait 500\nscreen usb.pbm\nchannels\n", opt);
    EXPECT_EQ(r.status, 0);
    // The directory line is printed even though the change fails, so it says nothing about
    // success; the absent "Contrast: " line shows that no settings were loaded.
    EXPECT_NE(Pos(r.out, "Changing directory to: 'filesystem/rara7z'\n"), std::string::npos);
    EXPECT_EQ(Pos(r.out, "Contrast: "), std::string::npos) << r.out;
    EXPECT_NE(Pos(r.out, "CH1=0 "), std::string::npos);   // the script still runs to its end
    ExpectScreenMatchesGolden(r.dir + "/usb.pbm", "core_usb.pbm");
}

TEST(Headless, UsbModeEndsAtThePowerSwitch)
{
    // The channels line is a probe: the program has 5000 ms to end after the power switch, and a
    // "CH1=" in the output would mean that it was still running.
    HeadlessRun r = RunHeadless("hold Enter\nwait 200\npower\nwait 5000\nchannels\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Pos(r.out, "CH1="), std::string::npos) << r.out;
}

TEST(Headless, PowerSwitchEndsTheProgramThroughItsPowerOffPath)
{
    HeadlessRun r = RunHeadless("wait 500\npower\nwait 5000\nchannels\n");
    EXPECT_EQ(r.status, 0);
    // Shows that the settings were loaded, so this run left from the main loop and not from USB
    // mode as in the test above.
    EXPECT_NE(Pos(r.out, "Contrast: "), std::string::npos) << r.out;
    EXPECT_EQ(Pos(r.out, "CH1="), std::string::npos) << r.out;   // ended before the script did
}

TEST(Headless, PowerAsTheLastLineStillRunsThePowerOffPath)
{
    // No wait follows the power line, so the script has run out by the time the power-off path is
    // under way; the program must still end by itself with status 0.
    HeadlessRun r = RunHeadless("wait 300\npower\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.timed_out);
}

TEST(Headless, PressedButtonReachesThePages)
{
    HeadlessRun r = RunHeadless("wait 5000\nscreen a.pbm\npress Enter\nwait 300\nscreen b.pbm\n");
    EXPECT_EQ(r.status, 0);
    Pbm a, b;
    ASSERT_TRUE(ReadPbm(r.dir + "/a.pbm", &a));
    ASSERT_TRUE(ReadPbm(r.dir + "/b.pbm", &b));
    // Any differing pixel is enough; which page Enter opens is not checked.
    EXPECT_NE(a.px, b.px) << "Enter on the main page changed nothing on the screen";
}

// The bounds are milliseconds counted from the power line, not from program start.
struct ShutdownCase {
    const char *tx_ini;
    int min_ms, max_ms;   // last SPI transaction after the power switch
};
class HeadlessShutdown : public ::testing::TestWithParam<ShutdownCase> {};

// The protocol keeps sending while the shutdown tune plays: its last packet
// tells when the program ended.
TEST_P(HeadlessShutdown, ShutdownTuneDelaysTheExitBy700Ms)
{
    HeadlessOptions opt;
    // Writes a tx.ini holding just the tune setting into the run's data directory. The lambda
    // needs no capture because GetParam is a static member.
    opt.prepare = [](const std::string &dir) {
        WriteFile(dir + "/filesystem/rara7z/tx.ini", GetParam().tx_ini);
    };
    HeadlessRun r = RunHeadless("trace-spi spi.txt\nwait 500\npower\nwait 5000\n", opt);
    EXPECT_EQ(r.status, 0);
    // An empty prefix matches each line, so this simply splits the trace into lines.
    std::vector<std::string> lines = LinesStartingWith(ReadFile(r.dir + "/spi.txt"), "");
    if (lines.empty())
        GTEST_SKIP() << "the shipped model sends nothing over SPI";
    // A trace line begins with its time in ms, and atoi stops at the blank after it. The power
    // line runs at 500, so a last line at 1205 gives 705, inside the 700 to 720 allowed with the
    // tune on.
    int after = atoi(lines.back().c_str()) - 500;
    EXPECT_GE(after, GetParam().min_ms) << lines.back();
    EXPECT_LE(after, GetParam().max_ms) << lines.back();
}

INSTANTIATE_TEST_SUITE_P(Tune, HeadlessShutdown, ::testing::Values(
    ShutdownCase{"music_shutdown=1\n", 700, 720},
    ShutdownCase{"music_shutdown=0\n", 0, 20}));

// The report is matched as a part of the output, with the line number and the offending text as
// written.
struct BadLine {
    const char *script;
    const char *report;
};
class HeadlessBadScript : public ::testing::TestWithParam<BadLine> {};

TEST_P(HeadlessBadScript, UnknownLineStopsWithStatusTwoAndItsNumber)
{
    HeadlessRun r = RunHeadless(GetParam().script);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find(GetParam().report), std::string::npos) << r.out;
    EXPECT_EQ(Pos(r.out, "Start\n"), std::string::npos);   // checked before anything ran
}

INSTANTIATE_TEST_SUITE_P(Lines, HeadlessBadScript, ::testing::Values(
    BadLine{"wait 10\n# comment\n\nfly away\n",
            "Script line 4: unknown line: fly away: 'fly' is not a command\n"},
    BadLine{"wait ten\n",
            "Script line 1: unknown line: wait ten: 'ten' is not a number from 0 to 100000000\n"},
    BadLine{"press Jump\n",
            "Script line 1: unknown line: press Jump: 'Jump' is not a button (TRIMLV-, TRIMLV+, "
            "TRIMRV-, TRIMRV+, TRIMLH-, TRIMLH+, TRIMRH-, TRIMRH+, Left, Right, Down, Up, Enter, "
            "Exit)\n"},
    BadLine{"hold Trim\n", "Script line 1: unknown line: hold Trim: 'Trim' is not a button (TRIMLV-, "},
    BadLine{"press Enter 1x\n",
            "Script line 1: unknown line: press Enter 1x: '1x' is not a number from 0 to 100000000\n"},
    BadLine{"key 7\n",
            "Script line 1: unknown line: key 7: '7' is not a stick or switch key of the window\n"},
    BadLine{"key Q\n", "Script line 1: unknown line: key Q: 'Q' is not a stick or switch key"},
    BadLine{"screen shot.bmp\n",
            "Script line 1: unknown line: screen shot.bmp: 'shot.bmp' ends neither in .pbm nor in "
            ".png\n"},
    BadLine{"wait 10\nchannels now\n",
            "Script line 2: unknown line: channels now: 'now' is a word too many: channels\n"},
    BadLine{"wait -5\n",
            "Script line 1: unknown line: wait -5: '-5' is not a number from 0 to 100000000\n"},
    BadLine{"wait 100000001\n", "Script line 1: unknown line: wait 100000001: '100000001' is not a "},
    BadLine{"wait\n", "Script line 1: unknown line: wait: a word is missing: wait MS\n"},
    BadLine{"wait 10 # ten\n",
            "Script line 1: unknown line: wait 10 # ten: '#': a comment takes a line of its own\n"},
    BadLine{"screen my shot.png\n",
            "Script line 1: unknown line: screen my shot.png: 'shot.png' is a word too many: "
            "screen FILE (a file name without spaces)\n"},
    BadLine{"Wait 10\n", "Script line 1: unknown line: Wait 10: 'Wait' is not a command\n"}));

TEST(Headless, MissingScriptIsReported)
{
    TempDir dir("ostrevane-e2e-");
    // Calls RunProgram directly, so that the named script can be one that does not exist in the
    // empty directory.
    HeadlessRun r = RunProgram({TEST_PROGRAM, "--headless", "nope.txt"}, dir.path, 20);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("Script: cannot open 'nope.txt'"), std::string::npos) << r.out;
}

TEST(Headless, ScriptThatIsADirectoryIsReported)
{
    TempDir dir("ostrevane-e2e-");
    HeadlessRun r = RunProgram({TEST_PROGRAM, "--headless", "."}, dir.path, 20);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "Script: cannot read '.': Is a directory\n");
}

// The script's lines after the power switch never run: one line says so
// before anything starts, and the run ends through the power-off path.
struct AfterPower {
    const char *script;
    const char *report;   // "": none
};
class HeadlessAfterPower : public ::testing::TestWithParam<AfterPower> {};

TEST_P(HeadlessAfterPower, LinesAfterPowerAreReportedAndNotRun)
{
    HeadlessRun r = RunHeadless(GetParam().script);
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> reports = LinesStartingWith(r.out, "Script: ");
    if (*GetParam().report) {
        EXPECT_EQ(reports, std::vector<std::string>{GetParam().report}) << r.out;
        EXPECT_LT(Pos(r.out, "Script: "), Pos(r.out, "Start\n"));
    } else {
        EXPECT_TRUE(reports.empty()) << r.out;
    }
    EXPECT_EQ(Pos(r.out, "CH1="), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Lines, HeadlessAfterPower, ::testing::Values(
    AfterPower{"wait 300\npower\n", ""},
    AfterPower{"wait 300\npower\n# done\n\n", ""},
    AfterPower{"wait 300\npower\nchannels\n",
               "Script: line 3 comes after 'power' (line 2) and is not run"},
    AfterPower{"wait 300\npower\nwait 5000\n# look\nchannels\n",
               "Script: lines 3 to 5 come after 'power' (line 2) and are not run"},
    AfterPower{"power\nchannels\n", "Script: line 2 comes after 'power' (line 1) and is not run"}));

// A screen or trace file that cannot be written ends the run at once with
// status 3 and a line naming it; nothing after it runs.
struct WriteFailure {
    const char *script;
    const char *report;
};
class HeadlessWriteFailure : public ::testing::TestWithParam<WriteFailure> {};

TEST_P(HeadlessWriteFailure, EndsTheRunWithStatusThreeNamingTheFile)
{
    HeadlessOptions opt;
    opt.prepare = [](const std::string &dir) {
        for (const char *name : {"full.pbm", "full.png", "full.txt"})
            ASSERT_EQ(symlink("/dev/full", (dir + "/" + name).c_str()), 0);
    };
    HeadlessRun r = RunHeadless(GetParam().script, opt);
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find(GetParam().report), std::string::npos) << r.out;
    EXPECT_EQ(Pos(r.out, "CH1="), std::string::npos) << r.out;
    // the report names the file as the run's start directory sees it
    EXPECT_NE(r.out.find(r.dir), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Files, HeadlessWriteFailure, ::testing::Values(
    WriteFailure{"wait 300\nscreen no/such/dir/a.pbm\nchannels\n",
                 "/no/such/dir/a.pbm': No such file or directory\n"},
    WriteFailure{"wait 300\nscreen no/such/dir/a.png\nchannels\n",
                 "/no/such/dir/a.png': No such file or directory\n"},
    WriteFailure{"wait 300\nscreen full.pbm\nchannels\n",
                 "/full.pbm': No space left on device\n"},
    WriteFailure{"wait 300\nscreen full.png\nchannels\n",
                 "/full.png': No space left on device\n"},
    WriteFailure{"trace-spi no/dir/spi.txt\nwait 300\nchannels\n",
                 "/no/dir/spi.txt': No such file or directory\n"},
    WriteFailure{"trace-spi full.txt\nwait 300\nchannels\n",
                 "/full.txt': No space left on device\n"}));

TEST(Headless, ScreenWritesPbmAndPngAtTheLcdSize)
{
    HeadlessRun r = RunHeadless("wait 500\nscreen a.pbm\nscreen b.png\n");
    EXPECT_EQ(r.status, 0);
    Pbm pbm;
    ASSERT_TRUE(ReadPbm(r.dir + "/a.pbm", &pbm));
    EXPECT_EQ(pbm.width, 128);
    EXPECT_EQ(pbm.height, 64);
    std::string png = ReadFile(r.dir + "/b.png");
    // substr throws when its start lies past the end, so the size is checked first. The header
    // fields start at byte 16: 8 signature bytes, then 4 for the chunk length and 4 for "IHDR".
    // The string constants carry explicit lengths because a zero byte would otherwise end them.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // IHDR: width 128, height 64, 8-bit grey
    EXPECT_EQ(png.substr(16, 10), std::string("\0\0\0\x80\0\0\0\x40\x08\x00", 10));
}

TEST(Headless, TraceFileTakesEveryTransactionFromTheStartOfTheTrace)
{
    HeadlessRun r = RunHeadless("wait 100\ntrace-spi spi.txt\nwait 1000\n");
    EXPECT_EQ(r.status, 0);
    std::string trace = ReadFile(r.dir + "/spi.txt");
    // Time, module name, colon, then any number of bytes, none included. The name "-" stands for a
    // transfer made while no chip is selected.
    std::regex line("[0-9]+ (CYRF6936|A7105|CC2500|NRF24l01|MultiMod|-):( [0-9A-F]{2})*");
    std::vector<std::string> lines = LinesStartingWith(trace, "");
    for (const std::string &l : lines)
        EXPECT_TRUE(std::regex_match(l, line)) << l;
}

// Start-up arms the slots at virtual time 0; the first slow tick comes 100 ms
// later, and only then may the protocol talk to its chip.
TEST(Headless, ProtocolStartsOnlyAfterTheFirstSlowTick)
{
    // The trace line comes before the first wait, so the file covers the run from time 0 and its
    // first entry is the first transfer of all.
    HeadlessRun r = RunHeadless("trace-spi spi.txt\nwait 300\n");
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines = LinesStartingWith(ReadFile(r.dir + "/spi.txt"), "");
    if (lines.empty())
        GTEST_SKIP() << "the shipped model sends nothing over SPI";
    EXPECT_GE(atoi(lines.front().c_str()), 100) << lines.front();
}

// In-process: the trace writer's exact format, and the exit at the script's end.
TEST(HeadlessDeathTest, TraceLinesCarryTimeModuleAndBytes)
{
    GTEST_FLAG_SET(death_test_style, "fast");   // the child writes into this test's directory
    TempDir dir("ostrevane-trace-");
    std::string script = dir.path + "/s.txt", out = dir.path + "/t.txt";
    WriteFile(script, "trace-spi " + out + "\nwait 3\n");
    // The block runs in a child process, so its clock, script and trace sink never reach the
    // parent, which reads the file afterwards. The exit codes tell failures apart: 3 means the
    // script did not load, 4 that the program outlived it. The script starts at 1200 and waits 3
    // ms, so it ends at 1203, which the last advance passes.
    EXPECT_EXIT(
        {
            HEADLESS_Install();
            HEADLESS_SetTime(1200);
            if (!HEADLESS_LoadScript(script.c_str()))
                exit(3);
            HEADLESS_RunDue();   // the lines before the first wait
            HEADLESS_Advance(1);
            PROTOSPI_xfer(0xFF);   // outside a chip select
            SPI_TraceSelect(0);
            PROTOSPI_xfer(0x80);
            PROTOSPI_xfer(0x24);
            SPI_TraceRelease(0);
            HEADLESS_Advance(1);
            SPI_TraceSelect(3);
            PROTOSPI_xfer(0x0A);
            SPI_TraceRelease(3);
            SPI_TraceSelect(2);
            SPI_TraceRelease(2);
            HEADLESS_Advance(5);   // the script ends: exit with status 0
            exit(4);
        },
        ::testing::ExitedWithCode(0), "");
    // Bytes between a select and its release share one line, as "80 24" does, while the byte sent
    // outside gets a line of its own. A select without bytes still leaves "CC2500:". Times follow
    // the advances: 1200 + 1 = 1201, then 1202.
    EXPECT_EQ(ReadFile(out), "1201 -: FF\n1201 CYRF6936: 80 24\n1202 NRF24l01: 0A\n1202 CC2500:\n");
}

}  // namespace
