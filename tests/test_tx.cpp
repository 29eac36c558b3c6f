// Transmitter settings "tx.ini": defaults, exact writer form, reading and its
// diagnostics, save-if-changed, failed and hostile files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/ini_values.h"
#include "config/tx.h"
#include "config/voice.h"
#include "misc.h"
#include "headless_run.h"
#include "scratch_dir.h"

namespace {

// Compared byte for byte with what CONFIG_WriteTx produces, so the key order, the two-space indent
// inside the calibrate sections and the exact spelling of the values all count. A new key or a
// changed default has to be entered here too.
const char kDefaultFile[] =
    "current_model=1\nlanguage=0\nmusic_shutdown=0\nmode=2\nbrightness=5\ncontrast=5\nvolume=10\n"
    "audio_vol=10\nvibration=0\npower_alarm=0\nbatt_alarm=4100\nbatt_critical=3900\n"
    "batt_warning_interval=30\nsplash_delay=35\n"
    "[calibrate1]\n  max=0\n  min=0\n  zero=0\n[calibrate2]\n  max=0\n  min=0\n  zero=0\n"
    "[calibrate3]\n  max=0\n  min=0\n  zero=0\n[calibrate4]\n  max=0\n  min=0\n  zero=0\n"
    "[autodimmer]\ntimer=20000\ndimvalue=0\n"
    "[countdowntimersettings]\nprealerttime=30000\nprealertinterval=10000\ntimeupinterval=10000\n"
    "[telemetry]\ntemp=celcius\nlength=meters\nalertinterval=15\n";

// Gives each test a scratch directory of its own, so the relative names used below, such as
// "tx.ini", resolve inside it.
class TxFile : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, which would otherwise write tx.ini
        // into whatever directory the process happens to be in.
        ASSERT_TRUE(dir.Enter("ostrevane_tx_", {"media", "models"}));
        // The slots of a shipped data directory: current_model may name them.
        for (int i = 1; i <= 10; i++)
            WriteFile("models/model" + std::to_string(i) + ".ini", "");
    }
    void TearDown() override { ASSERT_TRUE(dir.Leave()); }
    // Runs the loader and returns what it printed. gtest allows one stdout capture at a time, so a
    // caller must not have one open already.
    std::string LoadTx()
    {
        testing::internal::CaptureStdout();
        CONFIG_LoadTx();
        return testing::internal::GetCapturedStdout();
    }
    // Returns the result of the save and, if asked, its output. A result of 1 means that the
    // settings are saved or had no need of it, 0 that a needed save did not happen.
    int SaveTx(std::string *out = nullptr)
    {
        testing::internal::CaptureStdout();
        int r = CONFIG_SaveTxIfNeeded();
        std::string o = testing::internal::GetCapturedStdout();
        if (out)
            *out = o;
        return r;
    }
};

TEST_F(TxFile, FreshFileHoldsEveryDefaultInWriterForm)
{
    LoadTx();
    // The result cannot tell a write from a skipped one, so the missing file is checked as well.
    EXPECT_EQ(SaveTx(), 1);
    EXPECT_EQ(access("tx.ini", F_OK), -1);   // nothing changed: nothing written
    testing::internal::CaptureStdout();
    // CONFIG_WriteTx writes without looking for a change, which is how the defaults reach the disk
    // here.
    EXPECT_EQ(CONFIG_WriteTx(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadFile("tx.ini"), kDefaultFile);
}

TEST_F(TxFile, ReadsEveryKeyAndRoundTrips)
{
    // The values all differ from the defaults, so a key that the reader dropped would show up as a
    // default in the fields compared below.
    WriteFile("tx.ini", "current_model=7\nlanguage=2\nmusic_shutdown=1\nmode=1\nbrightness=9\ncontrast=3\n"
                   "volume=4\naudio_vol=6\nvibration=1\npower_alarm=12\nbatt_alarm=4200\n"
                   "batt_critical=3700\nbatt_warning_interval=60\nsplash_delay=0\n"
                   "[calibrate3]\n  max=3800\n  min=200\n  zero=2000\n"
                   "[autodimmer]\ntimer=5000\ndimvalue=2\n"
                   "[countdowntimersettings]\nprealerttime=20000\nprealertinterval=5000\ntimeupinterval=2000\n"
                   "[telemetry]\ntemp=Farenheit\nlength=FEET\nalertinterval=30\n");
    LoadTx();
    const TransmitterRecord &t = Transmitter;
    EXPECT_EQ(t.current_model, 7);
    EXPECT_EQ(t.language, 2);
    EXPECT_EQ(t.mode, MODE_1);
    EXPECT_EQ(t.backlight, 9);
    EXPECT_EQ(t.power_alarm, 12);
    EXPECT_EQ(t.batt_alarm, 4200);
    // Section numbers count from 1 and the array from 0: [calibrate3] fills calibration[2].
    EXPECT_EQ(t.calibration[2].max, 3800);
    EXPECT_EQ(t.calibration[2].zero, 2000);
    EXPECT_EQ(t.auto_dimmer.timer, 5000u);
    EXPECT_EQ(t.countdown_timer_settings.timeup_interval, 2000);
    // The file says "Farenheit" and "FEET", so units match whatever their case. Both are flags in
    // the one telem field.
    EXPECT_EQ(t.telem, TELEMUNIT_FAREN | TELEMUNIT_FEET);
    EXPECT_EQ(t.telem_alert_interval, 30);
    std::string before = ReadFile("tx.ini");
    testing::internal::CaptureStdout();
    CONFIG_WriteTx();
    testing::internal::GetCapturedStdout();
    // The input above is not in writer form (one calibrate section, mixed case), so the round trip
    // is judged from the first written file: loading and writing that again must give the same
    // bytes.
    std::string written = ReadFile("tx.ini");
    LoadTx();
    testing::internal::CaptureStdout();
    CONFIG_WriteTx();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadFile("tx.ini"), written);
    EXPECT_NE(written.find("temp=farenheit\nlength=feet\n"), std::string::npos);
}

// The desktop's raw stick readings run -10000..10000: the calibration keeps
// them signed, writes them as they are and reads the same numbers back.
TEST_F(TxFile, SignedCalibrationIsWrittenAndReadBackUnwrapped)
{
    LoadTx();
    // The order is max, min, zero. The second set is negative throughout, so a field treated as
    // unsigned would show: in 16 bits, -10000 would come out as 55536.
    Transmitter.calibration[0] = {10000, -10000, 0};
    Transmitter.calibration[3] = {-2000, -8000, -4000};
    EXPECT_EQ(SaveTx(), 1);
    std::string written = ReadFile("tx.ini");
    EXPECT_NE(written.find("[calibrate1]\n  max=10000\n  min=-10000\n  zero=0\n"),
              std::string::npos) << written;
    EXPECT_NE(written.find("[calibrate4]\n  max=-2000\n  min=-8000\n  zero=-4000\n"),
              std::string::npos) << written;
    LoadTx();
    EXPECT_EQ(Transmitter.calibration[0].min, -10000);
    EXPECT_EQ(Transmitter.calibration[3].zero, -4000);
    // The values read back equal those last saved, so this call must leave the file as it was.
    EXPECT_EQ(SaveTx(), 1);
    EXPECT_EQ(ReadFile("tx.ini"), written);
}

// One line handed to the handler, with the text it must print and the result it must return. A
// result of 0 marks a line nobody recognised, 1 one that was dealt with, even if its value was
// then dropped.
struct TxDiag {
    const char *section, *key, *value, *message;
    int result;
};
// A calibration number above 4 is reported but still returns 1, while zero and negative numbers
// return 0 as unknown. A section with no number at all falls through to the general message. The
// temp row has a unit name the reader does not know: it returns 1 all the same.
const TxDiag kTxDiagnostics[] = {
    { "calibrate5", "max", "1", "calibrate5: Only 4 calibrations are supported\n", 1 },
    { "calibrate0", "max", "1", "calibrate0: Unknown Calibration\n", 0 },
    { "calibrate-2", "max", "1", "calibrate-2: Unknown Calibration\n", 0 },
    { "calibrate", "max", "1", "Unknown values section: calibrate key: max\n", 0 },
    { "calibrate2", "centre", "1", "Unknown values section: calibrate2 key: centre\n", 0 },
    { "", "colour", "1", "Unknown values section:  key: colour\n", 0 },
    { "telemetry", "temp", "fahrenheit", "", 1 },
    { "autodimmer", "dim", "1", "Unknown values section: autodimmer key: dim\n", 0 },
};
// Calls the handler directly and touches no files, so it does not need the TxFile fixture.
class TxDiagnostics : public ::testing::TestWithParam<TxDiag> {};
TEST_P(TxDiagnostics, LinePrintsItsMessage)
{
    const TxDiag &c = GetParam();
    // Transmitter is a global that outlives a test, so it is cleared to keep values from an
    // earlier one out of the telem check.
    clear_transmitter();
    testing::internal::CaptureStdout();
    EXPECT_EQ(CONFIG_TxIniHandler(&Transmitter, c.section, c.key, c.value), c.result);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    // No row may set a unit flag, including the one with the unknown temp value.
    EXPECT_EQ(Transmitter.telem, 0);
}
INSTANTIATE_TEST_SUITE_P(Table, TxDiagnostics, ::testing::ValuesIn(kTxDiagnostics));

TEST_F(TxFile, SavesOnceForOneChange)
{
    LoadTx();
    Transmitter.current_model = 4;
    EXPECT_EQ(SaveTx(), 1);
    EXPECT_NE(ReadFile("tx.ini").find("current_model=4\n"), std::string::npos);
    // With the file gone, a second write would give itself away by bringing it back.
    unlink("tx.ini");
    EXPECT_EQ(SaveTx(), 1);
    EXPECT_EQ(access("tx.ini", F_OK), -1);
}

TEST_F(TxFile, FailedSaveKeepsTheOldFileAndIsTriedAgain)
{
    // The load comes before the directory is made, so it finds no tx.ini and saving stays allowed.
    // The failure then happens in the save itself, unlike in the next test.
    LoadTx();
    Transmitter.contrast = 8;
    // A directory where the file should be: the rename cannot replace it.
    mkdir("tx.ini", 0755);
    std::string out;
    EXPECT_EQ(SaveTx(&out), 0);
    EXPECT_NE(out.find("Couldn't write file: tx.ini"), std::string::npos) << out;
    struct stat st;
    ASSERT_EQ(stat("tx.ini", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // A failed save must clear away its temporary file.
    EXPECT_EQ(access("tx.ini.tmp", F_OK), -1);
    rmdir("tx.ini");
    // The failed attempt must not count the change as saved, or this call would find nothing to do
    // and contrast=8 would be lost.
    EXPECT_EQ(SaveTx(), 1);
    EXPECT_NE(ReadFile("tx.ini").find("contrast=8\n"), std::string::npos);
}

// The whole output of a save that is refused because the last load found tx.ini but could not read
// it.
const char kNotSaving[] = "Not saving over unreadable settings file: tx.ini\n";

TEST_F(TxFile, DirectoryInPlaceOfTxIniIsNeverReplaced)
{
    // This time the directory is there before the load, so the save is refused up front and no
    // temporary file or rename is attempted.
    mkdir("tx.ini", 0755);
    WriteFile("tx.ini/keep", "user data");
    LoadTx();
    Transmitter.contrast = 8;
    std::string out;
    EXPECT_EQ(SaveTx(&out), 0);
    EXPECT_EQ(out, kNotSaving);
    EXPECT_EQ(ReadFile("tx.ini/keep"), "user data");
    EXPECT_EQ(access("tx.ini.tmp", F_OK), -1);
}

TEST_F(TxFile, TxIniThatCannotBeOpenedIsNeverOverwrittenByTheDefaults)
{
    // Too many open files: the file exists but cannot be opened.
    WriteFile("tx.ini", "contrast=2\n");
    // The capture is opened before the descriptors run out because gtest needs some of its own for
    // it. LoadTx() would try to open it inside the starved call.
    testing::internal::CaptureStdout();
    WithNoFreeFileDescriptors([] { CONFIG_LoadTx(); });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Transmitter.contrast, 5);   // the defaults stand in
    // Without a change the save would have nothing to do and return 1, and the refusal would not
    // be reached.
    Transmitter.current_model = 4;
    std::string out;
    EXPECT_EQ(SaveTx(&out), 0);
    EXPECT_EQ(out, kNotSaving);
    EXPECT_EQ(ReadFile("tx.ini"), "contrast=2\n");
    // Once it reads again, saving works as usual.
    LoadTx();
    Transmitter.current_model = 4;
    EXPECT_EQ(SaveTx(), 1);
    std::string saved = ReadFile("tx.ini");
    // Searching from position 0 ties the match to the start of the file. The contrast check below
    // shows that the value came from the file, not from the default of 5.
    EXPECT_EQ(saved.rfind("current_model=4\n", 0), 0u) << saved;
    EXPECT_NE(saved.find("\ncontrast=2\n"), std::string::npos) << saved;
}

TEST_F(TxFile, TxIniWithoutReadPermissionIsNeverOverwritten)
{
    struct passwd *nobody = getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no unprivileged user to run as";
    WriteFile("tx.ini", "contrast=2\n");
    // Only the owner keeps a permission, and just for writing, so another user cannot read the
    // file. Root could read it regardless, which is why the load has to run as "nobody".
    chmod("tx.ini", 0200);
    chmod(dir.path().c_str(), 0777);   // the save itself could replace the file
    // The switch of user cannot be undone, so it happens in a child and the parent keeps the
    // rights it needs to clean up.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first: once the user is changed, the process may no longer change its
        // group. Exit code 2 means that the switch failed, 1 that the save misbehaved.
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            _exit(2);
        testing::internal::CaptureStdout();
        CONFIG_LoadTx();
        testing::internal::GetCapturedStdout();
        Transmitter.current_model = 4;
        testing::internal::CaptureStdout();
        int r = CONFIG_SaveTxIfNeeded();
        std::string out = testing::internal::GetCapturedStdout();
        // _exit skips the exit handlers and destructors, so the child does not tidy up the
        // directory the parent is still using. A gtest failure recorded in the child would be
        // lost, hence the exit code.
        _exit(r == 0 && out == kNotSaving ? 0 : 1);
    }
    int status;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    chmod("tx.ini", 0644);
    EXPECT_EQ(ReadFile("tx.ini"), "contrast=2\n");
}

TEST_F(TxFile, HostileFilesKeepTheDefaults)
{
    std::string garbage;
    // A fixed seed gives the same 30000 bytes on each run, so a failure can be repeated. The top
    // byte is taken because the low bits of such a generator repeat quickly.
    uint32_t x = 99;
    for (int i = 0; i < 30000; i++) {
        x = x * 1664525u + 1013904223u;
        garbage += (char)(x >> 24);
    }
    const std::string files[] = {
        garbage,
        "[calibrate-1]\n  max=1\n[calibrate99999999999999999999999]\n  max=1\n[calibrate0]\n  min=1\n",
        "brightness=" + std::string(10000, '7') + "\n[" + std::string(10000, 'x') + "]\nmode=1\n",
        "batt_alarm=18446744073709551617\ncurrent_model=-1\n",
        "current_model=3\nbatt_al",   // truncated
    };
    for (const std::string &f : files) {
        WriteFile("tx.ini", f);
        LoadTx();
        // The OR is 0 only if both numbers are 0. The oversized section number does not wrap into
        // the valid range but is limited to a large one, so it selects no calibration.
        for (int i = 0; i < NUM_STICKS; i++)
            EXPECT_EQ(Transmitter.calibration[i].max | Transmitter.calibration[i].min, 0) << i;
        // Loading must not rewrite the file, however little of it could be used.
        EXPECT_EQ(ReadFile("tx.ini"), f);
    }
    // Left over from the last, truncated file: the complete line before the cut still counts.
    EXPECT_EQ(Transmitter.current_model, 3);
    WriteFile("tx.ini", "batt_alarm=18446744073709551617\ncurrent_model=-1\n");
    LoadTx();
    EXPECT_EQ(Transmitter.batt_alarm, 1);       // 2^64 + 1 cut to 16 bits
    EXPECT_EQ(Transmitter.current_model, 1);    // -1 cut to 8 bits is 255: no such slot
    // Directories now stand in for both settings files, so the transmitter and the hardware values
    // must each fall back to their defaults.
    unlink("tx.ini");
    mkdir("tx.ini", 0755);
    mkdir("hardware.ini", 0755);
    LoadTx();
    EXPECT_EQ(Transmitter.batt_alarm, 4100);
    EXPECT_EQ(Transmitter.ignore_src, 0x7E00u);   // no extra switches
    EXPECT_EQ(Transmitter.module_enable[0].pin, 0x1000);   // built-in CYRF6936 pin
}

TEST_F(TxFile, ValuesTheHandsetCannotRunWithGetTheirDefault)
{
    unlink("models/model3.ini");   // slots 1 and 2 remain: 3 and beyond are not offered
    struct Case { const char *text; int mode; int model; const char *printed; };
    const Case cases[] = {
        {"mode=1\ncurrent_model=2\n", 1, 2, ""},
        {"mode=4\ncurrent_model=0\n", 4, 0, ""},   // the default model file
        {"mode=0\n", 2, 1, "Invalid stick mode in tx.ini: 0\n"},
        {"mode=5\n", 2, 1, "Invalid stick mode in tx.ini: 5\n"},
        {"current_model=255\n", 2, 1, "Invalid current_model in tx.ini: 255\n"},
        {"current_model=4\n", 2, 1, "Invalid current_model in tx.ini: 4\n"},
        {"current_model=3\n", 2, 1, "Invalid current_model in tx.ini: 3\n"},
    };
    // model4.ini still exists, yet 4 is refused like 3, because the slots must run on without a
    // gap. A refused value is replaced by its default: mode 2 or model 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        WriteFile("tx.ini", c.text);
        std::string out = LoadTx();
        EXPECT_EQ(Transmitter.mode, c.mode);
        EXPECT_EQ(Transmitter.current_model, c.model);
        std::string diag;
        // Picks the "Invalid" messages out of the load's output, each from that word through its
        // newline, so other lines printed by the load do not matter.
        for (const char *p = strstr(out.c_str(), "Invalid"); p; p = strstr(p + 1, "Invalid"))
            diag += std::string(p, strchr(p, '\n') + 1);
        EXPECT_EQ(diag, c.printed);
    }
}

TEST_F(TxFile, LoadReadsHardwareThenTxThenVoice)
{
    // The order matters because hardware.ini selects the player whose voice map is then read.
    WriteFile("hardware.ini", "voice=audiofx\n");
    WriteFile("media/voice.ini", "[global]\n1=shutdown,1500\n");
    LoadTx();
    EXPECT_EQ(Transmitter.audio_player, AUDIO_AUDIOFX);
    EXPECT_EQ(voice_map[1].duration, 1500);
    // A broken voice map switches the player off after the checksum was taken.
    WriteFile("media/voice.ini", "[global]\n1=shutdown,1500\nbad line\n");
    std::string out = LoadTx();
    EXPECT_NE(out.find("Failed to parse voice.ini\n"), std::string::npos);
    EXPECT_EQ(Transmitter.audio_player, AUDIO_NONE);
    // The load itself changed audio_player, so the settings differ from the recorded state and the
    // save creates tx.ini although no test line changed a setting.
    EXPECT_EQ(SaveTx(), 1);
    EXPECT_EQ(access("tx.ini", F_OK), 0);
}

TEST(TxIntegerRules, ParseIntSectionNumAndHex)
{
    // Leading blanks are skipped, reading stops at the first character that is not a digit, and no
    // digits give 0. Large numbers wrap at 64 bits: 18446744073709551621 is 2^64 + 5 and gives 5.
    struct { const char *text; int64_t value; } ints[] = {
        { "  42x", 42 }, { "-7", -7 }, { "+3", 3 }, { "", 0 }, { "abc", 0 },
        { "18446744073709551621", 5 }, { "-18446744073709551615", 1 },
    };
    for (auto &c : ints)
        EXPECT_EQ(CONFIG_ParseInt(c.text), c.value) << c.text;
    // Section numbers are limited instead of wrapped. 4294967297 is 2^32 + 1 and, cut to 32 bits,
    // would pass for section 1. Negative numbers become 0, which names no section.
    struct { const char *text; int32_t value; } secs[] = {
        { "3", 3 }, { "-3", 0 }, { "", 0 }, { "99999999999999999999", INT32_MAX }, { "4294967297", INT32_MAX },
    };
    for (auto &c : secs)
        EXPECT_EQ(CONFIG_ParseSectionNum(c.text), c.value) << c.text;
    struct { const char *text; uint64_t value; } hexes[] = {
        { "12ab", 0x12AB }, { " 0x1F", 0x1F }, { "1fg2", 0x1F }, { "zz", 0 }, { "0X", 0 },
    };
    for (auto &c : hexes)
        EXPECT_EQ(CONFIG_ParseHex(c.text), c.value) << c.text;
}

TEST(TxIntegerRules, NumberedSectionKeepsOneToCountAndSaysWhyOthersAreDropped)
{
    // The fields are the length of the name before the number ("trim" is 4, "telemalarm" 10), the
    // highest number, the message for numbers below 1 and the noun for the "Only 6" message. A
    // null noun keeps that message from being printed.
    const NumberedSection trims = { 4, 6, "Unknown Trim: %s\n", "trims" };
    const NumberedSection alarms = { 10, 6, "Unknown Telem-alarm: %s\n", nullptr };
    struct { const NumberedSection *ns; const char *section; int32_t n; int result; const char *out; } cases[] = {
        { &trims, "trim1", 1, -1, "" },
        { &trims, "trim6", 6, -1, "" },
        { &trims, "trim7", 0, 1, "trim7: Only 6 trims are supported\n" },
        { &trims, "trim0", 0, 0, "Unknown Trim: trim0\n" },
        { &trims, "trim-2", 0, 0, "Unknown Trim: trim-2\n" },
        { &alarms, "telemalarm9", 0, 1, "" },            // beyond the count without a word
    };
    for (auto &c : cases) {
        // Starts at -1, a value no dropped section reports, so the valid rows prove that result is
        // left alone when a number is returned.
        int result = -1;
        testing::internal::CaptureStdout();
        EXPECT_EQ(CONFIG_SectionNumber(c.ns, c.section, &result), c.n) << c.section;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.section;
        EXPECT_EQ(result, c.result) << c.section;
    }
}

}  // namespace
