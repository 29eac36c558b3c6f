// The model file and the model store: canonical writing, lenient reading
// with its diagnostics, round trips, hostile files and atomic saves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "buttons.h"
#include "headless_run.h"
#include "scratch_dir.h"
#include "shipped_data.h"
#include "config/ini.h"
#include "config/model.h"
#include "config/tx.h"
#include "config/voice.h"
#include "inputs.h"
#include "misc.h"
#include "protocol/protocol.h"
#include "target/common/emu/gui_state.h"
#include "target/common/emu/spi.h"
#include "trims.h"

namespace {

// Takes its path from TEST_SOURCE_DIR, whereas the tests name the files they write by relative
// paths such as models/model1.ini, which mean the scratch directory.
std::string Fixture(const std::string &name)
{
    return ReadFile(std::string(TEST_SOURCE_DIR) + "/fixtures/config/" + name);
}

// Each test runs in a fresh data directory with the handset's hardware
// defaults (every module fitted with an amplifier, both extra switches).
class ModelStore : public ::testing::Test {
protected:
    // Entered in SetUp and left in TearDown; between the two, the relative paths of the tests and
    // of the store refer to this directory.
    ScratchDir dir;

    // Model, Transmitter and voice_map are globals that outlive a test, so they are put back to a
    // known state here. A test that needs other values changes them after this has run.
    void SetUp() override
    {
        ASSERT_TRUE(dir.Enter("ostrevane_model_", { "models", "layout", "template", "modelico", "media" }));
        clear_transmitter();
        CHAN_SetSwitchCfg("3x2");
        MCU_InitModules();
        // Sets the bits of modules 0 to 3. Without its amplifier bit a protocol such as VUZE loads
        // at 150mW whatever the tx_power line says, and a saved file would then differ from the
        // one read.
        Transmitter.module_poweramp = 0x0F;
        // With the table zeroed, music id 201 is reported as not found; a test that wants a usable
        // id gives its entry a duration before loading, as the fixtures do for 250 and 300.
        memset(voice_map, 0, sizeof(voice_map));
        voice_map_entries = CUSTOM_ALARM_ID;
        BUTTON_Init();
        TRIM_Init();
        PROTOCOL_DeInit();
        clear_model(1);
        PROTOCOL_Load(1);
    }
    // The protocol a test may have loaded is shut down before the directory goes, so the next test
    // does not start with it.
    void TearDown() override
    {
        PROTOCOL_DeInit();
        ASSERT_TRUE(dir.Leave());
    }

    // Loads text as model slot n and returns what the store prints.
    std::string Load(const std::string &text, int n = 1)
    {
        WriteFile("models/model" + std::to_string(n) + ".ini", text);
        // Google Test allows one stdout capture at a time, so neither Load nor Save may be called
        // between a test's own CaptureStdout and GetCapturedStdout.
        testing::internal::CaptureStdout();
        CONFIG_ReadModel(n);
        return testing::internal::GetCapturedStdout();
    }
    // Writes the current Model to slot n, which need not be the slot it was loaded from, and
    // returns the file's text. What the store prints meanwhile is dropped.
    std::string Save(int n = 1)
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(CONFIG_WriteModel(n), 1);
        testing::internal::GetCapturedStdout();
        return ReadFile("models/model" + std::to_string(n) + ".ini");
    }
};

/* ------------------------------------------------------------- writing */

TEST_F(ModelStore, ClearedModelIsWrittenAsTheBareSkeleton)
{
    clear_model(1);
    // The safety, gui and voice headers appear even with nothing under them, while channels, trims
    // and timers at their cleared values leave no trace.
    EXPECT_EQ(Save(), "name=\nmixermode=Advanced\n[radio]\nprotocol=None\ntx_power=100uW\n\n"
                      "[safety]\n[gui-128x64]\n[voice]\n");
}

TEST_F(ModelStore, ChannelWithOnlyMixersGetsNoHeader)
{
    clear_model(1);
    for (int i = 0; i < 2; i++) {
        // Destinations count from 0, so dest 2 is written as Ch3. The sources INP_THROTTLE and the
        // one after it come out as THR and RUD.
        Model.mixers[i].src = INP_THROTTLE + i;
        Model.mixers[i].dest = 2;
    }
    Model.templates[2] = MIXERTEMPLATE_SIMPLE;
    std::string with_tmpl = Save();
    EXPECT_NE(with_tmpl.find("[channel3]\ntemplate=simple\n[mixer]\nsrc=THR\ndest=Ch3\n[mixer]\nsrc=RUD\ndest=Ch3\n\n"),
              std::string::npos);
    // With no template and cleared limits the header has nothing to carry, so the two mixers must
    // follow the radio section directly. The search below spans from tx_power to [safety] to prove
    // that nothing stands between them.
    Model.templates[2] = MIXERTEMPLATE_NONE;
    std::string text = Save();
    EXPECT_NE(text.find("tx_power=100uW\n\n[mixer]\nsrc=THR\ndest=Ch3\n[mixer]\nsrc=RUD\ndest=Ch3\n\n[safety]"),
              std::string::npos) << text;
    EXPECT_EQ(text.find("[channel3]"), std::string::npos);
}

TEST_F(ModelStore, MinIsWrittenNegatedAndFixedIdAsSigned)
{
    clear_model(1);
    // The record holds the lower limit as a positive number: 120 is written as min=-120. 150 is
    // the cleared value, so channel 2 gets no section at all.
    Model.limits[0].min = 120;
    Model.limits[1].min = 150;
    Model.fixed_id = 3000000000u;
    std::string text = Save();
    EXPECT_NE(text.find("[channel1]\nmin=-120\n\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("[channel2]"), std::string::npos);
    // 3000000000 does not fit a signed 32-bit number and is written as 3000000000 - 4294967296 =
    // -1294967296. Reading that back into the unsigned field wraps round to the same id.
    EXPECT_NE(text.find("fixed_id=-1294967296\n"), std::string::npos);
    Load(text);
    EXPECT_EQ(Model.fixed_id, 3000000000u);
    EXPECT_EQ(Model.limits[0].min, 120);
}

/* ---------------------------------------- fixtures: load, save, round trip */

struct FixtureCase { const char *name; };
class ModelFixture : public ModelStore, public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(ModelFixture, LoadsToCanonicalFormAndRoundTripsByteForByte)
{
    // Must come before the load: music ids are checked against this table while the lines are
    // read, and 250 and 300 would be refused with a zero duration.
    voice_map[250].duration = 1000;
    voice_map[300].duration = 500;
    std::string name = GetParam().name;
    Load(Fixture(name + ".ini"));
    std::string first = Save();
    // The .ini text may be in a loose form, so the first save is compared with the .expected file
    // and not with the input. From there on the text has to stay the same: loading it counts as no
    // change and saving it gives the same bytes.
    EXPECT_EQ(first, Fixture(name + ".expected"));
    Load(first);
    EXPECT_FALSE(CONFIG_IsModelChanged());
    EXPECT_EQ(Save(), first);
}

// Each name stands for two files, name.ini and name.expected, so a new family needs both. The
// lambda turns the name into the test's suffix.
INSTANTIATE_TEST_SUITE_P(Families, ModelFixture,
    ::testing::Values(FixtureCase{ "top_radio" }, FixtureCase{ "channels" }, FixtureCase{ "trims_swash" },
                      FixtureCase{ "timers_alarms" }, FixtureCase{ "ppm_safety" }, FixtureCase{ "layout_voice" }),
    [](const ::testing::TestParamInfo<FixtureCase> &info) { return std::string(info.param.name); });

/* ------------------------------------------------------- reading values */

TEST_F(ModelStore, FieldsReadFromLenientText)
{
    Load("name=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n[channel1]\nmin=-100\nfailsafe=-20\n[channel2]\nfailsafe=off\n"
         "[mixer]\nsrc=!SW A1\ndest=Ch1\npoints=10, 20\n[mixer]\nsrc=sw_a1\ndest=Ch2\n"
         "[mixer]\nsrc=RIGHT_H\ndest=Ch2\n[channel3]\nscalar=-1\n");
    EXPECT_STREQ(Model.name, "ABCDEFGHIJKLMNOPQRSTUV");   // 22 characters
    EXPECT_EQ(Model.limits[0].min, 100);
    // A number after failsafe= stores the value and also sets the enable flag; the word off leaves
    // the flag clear, as channel 2 shows.
    EXPECT_EQ(Model.limits[0].failsafe, -20);
    EXPECT_TRUE(Model.limits[0].flags & CH_FAILSAFE_EN);
    EXPECT_FALSE(Model.limits[1].flags & CH_FAILSAFE_EN);
    // scalar=-1 goes into an unsigned 8-bit field: -1 modulo 256 is 255.
    EXPECT_EQ(Model.limits[2].servoscale, 255);          // cut to the field's width
    // Bit 0x80 marks an inverted source. Names match without regard to case and with an underscore
    // for the blank, so "SW A1" and "sw_a1" both give index 10.
    EXPECT_EQ(Model.mixers[0].src, 10 | 0x80);
    EXPECT_EQ(Model.mixers[0].curve.points[0], 10);
    EXPECT_EQ(Model.mixers[0].curve.points[1], 0);       // the blank ends the list
    EXPECT_EQ(Model.mixers[1].src, 10);
    EXPECT_EQ(Model.mixers[2].src, 1);
}

TEST_F(ModelStore, InvertedNoneIsNoSourceSoSavesReadBackTheSame)
{
    // Kept as an inverted index 0, !None would be 0x80: no longer zero, so a mixer slot would
    // count as used and a switch as set. It has to become plain 0 wherever a source is read: mixer
    // source, mixer switch, trim switch and toggle.
    Load("[mixer]\nsrc=!None\ndest=Ch1\n[mixer]\nsrc=AIL\ndest=Ch2\nswitch=!None\n"
         "[trim1]\nsrc=ELE\nswitch=!None\n[gui-128x64]\nToggle=1,2,3,4,5,!None\n");
    EXPECT_EQ(Model.mixers[0].src, INP_AILERON);   // the first line left its slot free
    EXPECT_EQ(Model.mixers[0].sw, 0);
    EXPECT_EQ(Model.mixers[1].src, 0);
    EXPECT_EQ(Model.trims[0].sw, 0);
    EXPECT_EQ(Model.pagecfg2.elem[0].src, 0);
    std::string saved = Save();
    Load(saved);
    EXPECT_EQ(Save(), saved);
}

TEST_F(ModelStore, PpmPulseWidthsAreLeftOutOnlyAtTheirClearedValues)
{
    Load("[ppm-in]\nmode=stick\nnum_channels=4\ncenterpw=0\ndeltapw=400\n");
    std::string saved = Save();
    // deltapw=400 equals the cleared value and is left out, yet comes back because a load starts
    // from a cleared model. centerpw=0 differs from the cleared value and must be written, or the
    // reload would bring the cleared width back.
    EXPECT_NE(saved.find("[ppm-in]\nmode=stick\nnum_channels=4\nswitch=None\ncenterpw=0\n\n"),
              std::string::npos) << saved;
    Load(saved);
    EXPECT_EQ(Model.ppmin_centerpw, 0);
    EXPECT_EQ(Model.ppmin_deltapw, 400);
    EXPECT_EQ(Save(), saved);
}

TEST_F(ModelStore, ChannelModeWritesOnlyMapsThatReadBack)
{
    // Maps stored in stick mode, then the mode switched to channel: index 27
    // would be written as "PPM6", which channel mode does not read.
    Load("[ppm-in]\nmode=stick\nnum_channels=4\nmap1=Ch2\nmap2=Virt1\nmode=channel\n");
    std::string saved = Save();
    // A line that channel mode cannot read would be lost on the next load, and the second save
    // would differ from the first. Both the missing name and the equal texts are checked.
    EXPECT_EQ(saved.find("PPM6"), std::string::npos) << saved;
    Load(saved);
    EXPECT_EQ(Save(), saved);
}

TEST_F(ModelStore, HugeNumbersAreCutToTheFieldWidth)
{
    // 2^64 + 7 accumulates to 7; 2^32 + 5 cut to 32 bits is 5; to 8 bits 256 + 3 is 3.
    Load("permanent_timer=4294967301\n[radio]\nfixed_id=18446744073709551623\n[channel1]\nmax=259\n"
         "[mixer]\nsrc=AIL\ndest=Ch1\npoints=99999999999999999999999,-99999999999999999999\n");
    EXPECT_EQ(Model.permanent_timer, 5u);
    EXPECT_EQ(Model.fixed_id, 7u);
    EXPECT_EQ(Model.limits[0].max, 3);
    // Curve points are held at the ends of their range, 127 and -127, unlike the fields above,
    // which keep the low bits of a number too large for them.
    EXPECT_EQ(Model.mixers[0].curve.points[0], 127);
    EXPECT_EQ(Model.mixers[0].curve.points[1], -127);
}

TEST_F(ModelStore, MixerLinesWithoutTemplateAreKeptAsComplex)
{
    Load("[mixer]\nsrc=AIL\ndest=Ch5\n[mixer]\nsrc=ELE\ndest=Virt1\n");
    EXPECT_EQ(Model.templates[4], MIXERTEMPLATE_COMPLEX);
    // Virtual channels follow the 12 outputs in the templates array, so Virt1 is index 12, while
    // Ch5 is index 4.
    EXPECT_EQ(Model.templates[12], MIXERTEMPLATE_COMPLEX);
    EXPECT_EQ(Model.mixers[0].src, 1);
    EXPECT_EQ(Model.mixers[1].src, 2);
    EXPECT_NE(Save().find("[channel5]\ntemplate=complex\n[mixer]\nsrc=AIL\ndest=Ch5\n"), std::string::npos);
}

TEST_F(ModelStore, BadDestinationFreesTheMixerAndDropsItsKeys)
{
    std::string out = Load("[mixer]\nsrc=AIL\ndest=THR\nscalar=50\n[mixer]\nsrc=ELE\ndest=!Ch1\n"
                           "[mixer]\nsrc=RUD\ndest=Ch2\nscalar=40\n");
    EXPECT_NE(out.find("mixer: Invalid mixer destination: THR\n"), std::string::npos);
    EXPECT_NE(out.find("mixer: Invalid mixer destination: !Ch1\n"), std::string::npos);
    // The two refused mixers leave slot 0 free, so the RUD mixer lands there. Its scalar is 40 and
    // not 50: the scalar line after the first bad destination must not reach a mixer. A source
    // name such as THR is no destination, and neither is an inverted channel.
    EXPECT_EQ(Model.mixers[0].src, INP_RUDDER);
    EXPECT_EQ(Model.mixers[0].dest, 1);
    EXPECT_EQ(Model.mixers[0].scalar, 40);
    EXPECT_EQ(Model.mixers[1].src, 0);
    for (int i = 0; i < NUM_MIXERS; i++)
        EXPECT_LT(Model.mixers[i].dest, NUM_CHANNELS);
}

TEST_F(ModelStore, EightyNinthMixerIsRefusedWithoutTouchingOthers)
{
    std::string text;
    for (int i = 0; i < 89; i++)
        text += "[mixer]\nsrc=AIL\ndest=Ch" + std::to_string(1 + i % 12) + "\nscalar=" + std::to_string(i) + "\n";
    std::string out = Load(text);
    EXPECT_NE(out.find("mixer: Only 88 mixers are supported\n"), std::string::npos);
    int sum = 0;
    for (int i = 0; i < NUM_MIXERS; i++)
        sum += Model.mixers[i].scalar;
    // 87 * 88 / 2 = 3828. Had the 89th section written its scalar 88 over one of the others, which
    // hold at most 87, the sum would be larger.
    EXPECT_EQ(sum, 87 * 88 / 2);   // scalars 0..87, the 89th line changed nothing
}

TEST_F(ModelStore, SectionNumbersOutsideTheArraysAreNeverIndices)
{
    // 4294967297 is 2^32 + 1 and would pass for channel 1 if it were cut to 32 bits. Zero and
    // negative numbers are reported as unknown, numbers past the end as unsupported.
    std::string out = Load("[channel-1]\nmax=1\n[channel0]\nmax=2\n[channel99999999999999999999]\nmax=3\n"
                           "[trim-3]\nstep=4\n[virtchan-2]\nname=x\n[timer-1]\ntype=countdown\n"
                           "[telemalarm-1]\nvalue=3\n[channel4294967297]\nmax=5\n");
    EXPECT_NE(out.find("Unknown Channel: channel-1\n"), std::string::npos);
    EXPECT_NE(out.find("Unknown Channel: channel0\n"), std::string::npos);
    EXPECT_NE(out.find("channel99999999999999999999: Only 12 channels are supported\n"), std::string::npos);
    EXPECT_NE(out.find("channel4294967297: Only 12 channels are supported\n"), std::string::npos);
    EXPECT_NE(out.find("Unknown Trim: trim-3\n"), std::string::npos);
    EXPECT_NE(out.find("Unknown Virtual Channel: virtchan-2\n"), std::string::npos);
    EXPECT_NE(out.find("Unknown Timer: timer-1\n"), std::string::npos);
    EXPECT_NE(out.find("Unknown Telem-alarm: telemalarm-1\n"), std::string::npos);
    // 150 is the cleared upper limit; none of the values 1, 2, 3 and 5 from the refused sections
    // may turn up in a channel.
    for (int i = 0; i < NUM_OUT_CHANNELS; i++)
        EXPECT_EQ(Model.limits[i].max, 150);
}

TEST_F(ModelStore, LayoutLimitsOfTheMainPage)
{
    std::string text = "[gui-128x64]\nV-trim=1,1,0\nH-trim=2,2,7\nV-trim=3,3,6\nSmall-box=4,4,PPM1\n"
                       "Bargraph=5,5,PPM1\nBargraph=6,6,Virt10\nSmall-box=7,7,Virt10\nSmall-box=512,8,Ch1\n"
                       "Model=9,-1\nToggle=10,10,1,2,3,!SW B\n";
    Load(text);
    const struct elem *e = Model.pagecfg2.elem;
    // Entries run in line order. Trim 7 is past the six trims and becomes 0, as do the two PPM1
    // sources; trim 6 stays. Virt10 is 12 + 10 = 22 in a bar graph but 54 in a small box, which
    // numbers its sources differently. The lines with x=512 and y=-1 take no entry, so the toggle
    // is the eighth, with its inverted switch 12 | 0x80.
    uint8_t expect_src[] = { 0, 0, 6, 0, 0, 22, 54, 12 | 0x80 };
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(e[i].src, expect_src[i]) << i;
    EXPECT_EQ(e[8].blob[0] | e[8].blob[1], 0);   // the out-of-range lines left no element
    std::string saved = Save();
    EXPECT_NE(saved.find("Toggle=10,10,1,2,3,!SW B\n"), std::string::npos) << saved;
}

TEST_F(ModelStore, TwentyEighthElementIsDropped)
{
    std::string text = "[gui-128x64]\n";
    for (int i = 1; i <= 28; i++)
        text += "Battery=" + std::to_string(i) + ",1\n";
    std::string out = Load(text);
    EXPECT_NE(out.find("No free element available (max = 27)\n"), std::string::npos);
    EXPECT_EQ(Model.pagecfg2.elem[26].blob[0], 27);
}

/* -------------------------------------------------- diagnostics table */

struct DiagCase {
    // An empty section stands for the keys at the top of the file, before the first header, such
    // as name, type and icon.
    const char *section, *key, *value;
    const char *message;   // exact output
    // Does not follow from the message: an unknown protocol name prints a line and gives 1, an
    // unknown radio key prints a line and gives 0, and type=glider prints nothing and gives 0. A 0
    // is what makes a file's parse fail at that line.
    int result;            // handler result
};

// For numbered sections the rows cover both ends: number 0 gives 0 and an unknown section, one
// past the last gives 1 and the limit, except that telemalarm7 is refused silently. Each row runs
// in a fresh fixture, so no row depends on the one before it.
const DiagCase kDiagnostics[] = {
    { "trim1", "pos", "TRIMXX", "trim1: Could not parse Button TRIMXX\n", 1 },
    { "trim1", "src", "STICK", "trim1: Could not parse Source STICK\n", 1 },
    { "mixer", "bogus", "1", "mixer: Couldn't parse key: bogus\n", 0 },
    { "channel0", "max", "1", "Unknown Channel: channel0\n", 0 },
    { "channel13", "max", "1", "channel13: Only 12 channels are supported\n", 1 },
    { "channel2", "maxi", "1", "channel2: Unknown key: maxi\n", 0 },
    { "virtchan0", "name", "x", "Unknown Virtual Channel: virtchan0\n", 0 },
    { "virtchan11", "name", "x", "virtchan11: Only 10 virtual channels are supported\n", 1 },
    { "virtchan1", "label", "x", "virtchan1: Unknown key: label\n", 0 },
    { "trim0", "step", "1", "Unknown Trim: trim0\n", 0 },
    { "trim7", "step", "1", "trim7: Only 6 trims are supported\n", 1 },
    { "trim2", "speed", "1", "trim2: Unknown trim setting: speed\n", 0 },
    { "timer0", "type", "countdown", "Unknown Timer: timer0\n", 0 },
    { "timer5", "type", "countdown", "timer5: Only 4 timers are supported\n", 1 },
    { "timer1", "bogus", "1", "Unknown Section: 'timer1'\n", 0 },
    { "telemalarm0", "value", "1", "Unknown Telem-alarm: telemalarm0\n", 0 },
    { "telemalarm7", "value", "1", "", 1 },
    { "telemalarm1", "source", "Nope", "telemalarm1: Unknown telemetry src: Nope\n", 0 },
    { "voice", "HOLD0", "150", "voice: Music 150 not found in voice.ini or below ID 200\n", 0 },
    { "voice", "HOLD0", "201", "voice: Music 201 not found in voice.ini or below ID 200\n", 0 },
    { "voice", "Gear", "250", "voice: unknown source name 'Gear'\n", 0 },
    { "nowhere", "a", "1", "Unknown Section: 'nowhere'\n", 0 },
    { "", "colour", "red", "Unknown Section: ''\n", 0 },
    { "", "type", "glider", "", 0 },
    { "swash", "bogus", "1", "Unknown Section: 'swash'\n", 0 },
    { "ppm-in", "bogus", "1", "Unknown Section: 'ppm-in'\n", 0 },
    { "safety", "Ch3", "max", "", 1 },
    { "safety", "Ch3", "maximum", "Unknown Section: 'safety'\n", 0 },
    { "safety", "!Ch3", "max", "Unknown Section: 'safety'\n", 0 },
    { "radio", "protocol", "Warp9", "Unknown protocol: Warp9\n", 1 },
    { "radio", "tx_power", "1W", "Unknown Tx power: 1W\n", 1 },
    { "radio", "band", "2G4", "Unknown Radio Key: band\n", 0 },
    { "mixer", "muxtype", "divide", "mixer: Unknown Mux type: divide\n", 1 },
    { "mixer", "curvetype", "sine", "mixer: Unknown Curve type: sine\n", 1 },
    { "channel1", "template", "fancy", "channel1: Unknown template: fancy\n", 1 },
    { "swash", "type", "180", "swash: Unknown swash_type: 180\n", 1 },
    { "timer1", "type", "egg", "timer1: Unknown timer type: egg\n", 1 },
    { "gui-128x64", "quickpage5", "Timers", "gui-128x64: Only 4 quickpages are supported\n", 1 },
    { "gui-128x64", "quickpage2", "Nowhere", "gui-128x64: Unknown page 'Nowhere' for quickpage2\n", 1 },
    { "gui-128x64", "Model", "12", "Could not parse coordinates from Model=12\n", 1 },
    { "gui-128x64", "Toggle", "10,20,1,2,HOLD", "", 1 },
    { "", "icon", "../../etc/passwd", "Invalid icon name: ../../etc/passwd\n", 0 },
    { "", "icon", "a_very_long_name.bmp", "Invalid icon name: a_very_long_name.bmp\n", 0 },
    { "", "icon", "dir\\x.bmp", "Invalid icon name: dir\\x.bmp\n", 0 },
    { "mixer", "dest", "Ch1", "", 1 },   // no mixer started: nothing to apply to
};

class ModelDiagnostics : public ModelStore, public ::testing::WithParamInterface<DiagCase> {};

TEST_P(ModelDiagnostics, LinePrintsItsMessage)
{
    const DiagCase &c = GetParam();
    // Makes music 250 usable, so the Gear row gets as far as its source name, while 201 has no
    // duration and is reported as not found.
    voice_map[250].duration = 100;
    // The capture starts before the mixer is set up below, so that preparing line has to be silent
    // too, or the exact comparison fails.
    testing::internal::CaptureStdout();
    // Mixer keys apply to a started mixer (the last row tests the case without).
    if (strcmp(c.section, "mixer") == 0 && strcmp(c.key, "dest") != 0)
        CONFIG_ModelIniHandler(&Model, "mixer", "src", "AIL");
    int r = CONFIG_ModelIniHandler(&Model, c.section, c.key, c.value);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(r, c.result);
}

INSTANTIATE_TEST_SUITE_P(Table, ModelDiagnostics, ::testing::ValuesIn(kDiagnostics));

TEST_F(ModelStore, ProtocolOptionDiagnostics)
{
    testing::internal::CaptureStdout();
    // Must come first: option names and values are looked up in the list of the model's current
    // protocol. A known option with a bad value prints and returns 1; an unknown option name
    // returns 0 and prints nothing, so the captured text holds a single line.
    CONFIG_ModelIniHandler(&Model, "radio", "protocol", "VUZE");
    EXPECT_EQ(CONFIG_ModelIniHandler(&Model, "protocol_opts", "Telemetry", "Maybe"), 1);
    EXPECT_EQ(CONFIG_ModelIniHandler(&Model, "protocol_opts", "Colour", "Red"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown protocol option 'Maybe' for 'Telemetry'\n");
}

// Option list in the protocols' format: a name, then its values, each group
// ended by a null; two numeric options (min, max [, step]) and a choice.
const char *const kTestOptions[] = {
    "Power", "-10", "20", nullptr,
    "Rate", "0", "1000", "10", nullptr,
    "Mode", "Slow", "Mid", "Fast", nullptr,
    nullptr,
};

struct ProtoOptCase {
    const char *key, *value;
    // The position of the option's group in kTestOptions: Power is 0, Rate 1 and Mode 2.
    int index;        // element of proto_opts
    // For a numeric option the number itself after clamping; for a choice the position of the
    // matching value, so fast gives 2, counted from Slow = 0 and without regard to case.
    int16_t stored;   // expected value
};

const ProtoOptCase kProtoOpts[] = {
    { "Power", "7", 0, 7 },
    { "Power", "25", 0, 20 },             // above the maximum
    { "Power", "-11", 0, -10 },           // below the minimum
    { "power", "4294967297", 0, 20 },     // huge: clamped, not cut to 1
    { "Power", "-99999999999", 0, -10 },
    { "Rate", "1001", 1, 1000 },
    { "Rate", "500", 1, 500 },
    { "Mode", "fast", 2, 2 },
};

class ModelProtoOpts : public ModelStore, public ::testing::WithParamInterface<ProtoOptCase> {};

TEST_P(ModelProtoOpts, NumericOptionsAreClampedToTheirRange)
{
    const ProtoOptCase &c = GetParam();
    // 99 marks elements that must not be touched. The array needs exactly five elements here: with
    // more, the rest would start at 0 and fail the check below.
    int16_t values[NUM_PROTO_OPTS] = { 99, 99, 99, 99, 99 };
    testing::internal::CaptureStdout();
    EXPECT_EQ(CONFIG_ReadProtoOption(kTestOptions, values, c.key, c.value), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (int i = 0; i < NUM_PROTO_OPTS; i++)
        EXPECT_EQ(values[i], i == c.index ? c.stored : 99) << i;
}

INSTANTIATE_TEST_SUITE_P(Table, ModelProtoOpts, ::testing::ValuesIn(kProtoOpts));

TEST_F(ModelStore, UnknownOptionNameFailsAndChangesNothing)
{
    int16_t values[NUM_PROTO_OPTS] = { 1, 2, 3, 4, 5 };
    EXPECT_EQ(CONFIG_ReadProtoOption(kTestOptions, values, "Colour", "7"), 0);
    EXPECT_EQ(CONFIG_ReadProtoOption(nullptr, values, "Power", "7"), 1);   // no list: ignored
    for (int i = 0; i < NUM_PROTO_OPTS; i++)
        EXPECT_EQ(values[i], i + 1);
}

TEST_F(ModelStore, StoreDiagnostics)
{
    testing::internal::CaptureStdout();
    // The scratch directory holds no files yet, so this one call reports both the missing model
    // and the missing default layout, which is tried because the model brought no layout.
    CONFIG_ReadModel(4);
    EXPECT_EQ(CONFIG_ReadTemplate("none.ini"), 0);
    // An unknown type falls back to the helicopter and is reported, so the caller gets a usable
    // value.
    EXPECT_EQ(CONFIG_ParseModelType("boat"), MODELTYPE_HELI);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Failed to parse Model file: models/model4.ini\n"), std::string::npos);
    EXPECT_NE(out.find("Failed to parse Layout file: layout/default.ini\n"), std::string::npos);
    EXPECT_NE(out.find("Failed to parse Model file: template/none.ini\n"), std::string::npos);
    EXPECT_NE(out.find("Unknown model type: boat\n"), std::string::npos);
}

/* ----------------------------------------------------------- the store */

TEST_F(ModelStore, SlotWithoutNameIsNamedAndCountsAsChanged)
{
    // Slot 3 and not the default 1, so that the name Model3 and the current model number can be
    // seen to come from the slot. As the name is not in the file, the model counts as changed and
    // the next save will write it.
    Load("[radio]\nprotocol=VUZE\n", 3);
    EXPECT_STREQ(Model.name, "Model3");
    EXPECT_TRUE(CONFIG_IsModelChanged());
    EXPECT_EQ(CONFIG_GetCurrentModel(), 3);
}

TEST_F(ModelStore, DefaultLayoutOnlyWhenTheFileHasNone)
{
    WriteFile("layout/default.ini", "[gui-128x64]\nBattery=10,20\nquickpage1=Timers\n");
    Load("name=a\n");
    EXPECT_EQ(Model.pagecfg2.elem[0].blob[0], 10);
    EXPECT_EQ(Model.pagecfg2.quickpage[0], 8);
    Load("name=b\n[gui-128x64]\nModel=30,2\n");
    // A single gui line in the model is enough to keep the default layout out altogether: the
    // default Battery is not added behind the model's own element.
    EXPECT_EQ(Model.pagecfg2.elem[0].blob[0], 30);
    EXPECT_EQ(Model.pagecfg2.elem[1].blob[0], 0);
}

TEST_F(ModelStore, ProtocolWithoutAmplifierLoadsAt150mW)
{
    Transmitter.module_poweramp = 0;
    Load("[radio]\nprotocol=VUZE\ntx_power=1mW\n");
    EXPECT_EQ(Model.tx_power, TXPOWER_150mW);
    // Bit 0 alone is enough for VUZE, and the same text now keeps its 1mW. The amplifier bits are
    // looked at during the load, so the model has to be read again after the change.
    Transmitter.module_poweramp = 1;
    Load("[radio]\nprotocol=VUZE\ntx_power=1mW\n");
    EXPECT_EQ(Model.tx_power, TXPOWER_1mW);
}

TEST_F(ModelStore, ResetKeepsTheSlotAndNamesTheModel)
{
    // The default model gives the protocol and the trim, but its name Base must lose to the name
    // made from the slot.
    WriteFile("models/default.ini", "name=Base\n[radio]\nprotocol=VUZE\n[trim1]\nsrc=AIL\n");
    Load("name=Old\n", 5);
    CONFIG_ResetModel();
    EXPECT_EQ(CONFIG_GetCurrentModel(), 5);
    EXPECT_STREQ(Model.name, "Model5");
    EXPECT_EQ(Model.protocol, PROTOCOL_VUZE);
    EXPECT_EQ(Model.trims[0].src, INP_AILERON);
}

TEST_F(ModelStore, TemplateReplacesMixingAndKeepsIdentity)
{
    WriteFile("template/t.ini", "name=Template\n[mixer]\nsrc=THR\ndest=Ch1\n[channel1]\ntemplate=simple\n"
                           "[trim2]\nsrc=ELE\n");
    // Protocol, timer, alarm and the reverse flag of channel 2 must survive the template; the
    // mixer and trim 1 must go. The template uses trim 2 so that a leftover trim 1 would show.
    Load("name=Mine\n[radio]\nprotocol=VUZE\n[timer1]\ntype=countdown\ntime=60\n"
         "[telemalarm1]\nsource=Volt1\nvalue=5\n[channel2]\nreverse=1\ntemplate=simple\n"
         "[mixer]\nsrc=AIL\ndest=Ch2\n[trim1]\nsrc=RUD\n");
    EXPECT_EQ(CONFIG_ReadTemplate("t.ini"), 1);
    EXPECT_STREQ(Model.name, "Template");   // keys of the file still apply
    EXPECT_EQ(Model.protocol, PROTOCOL_VUZE);
    EXPECT_EQ(Model.timer[0].type, TIMER_COUNTDOWN);
    EXPECT_EQ(Model.telem_alarm[0], 1);
    EXPECT_EQ(Model.mixers[0].src, INP_THROTTLE);
    EXPECT_EQ(Model.mixers[1].src, 0);
    EXPECT_TRUE(Model.limits[1].flags & CH_REVERSE);
    EXPECT_EQ(Model.trims[0].src, 0);
    EXPECT_EQ(Model.trims[1].src, INP_ELEVATOR);
    EXPECT_TRUE(CONFIG_IsModelChanged());
}

TEST_F(ModelStore, IconsResolveAndAreValidated)
{
    char name[MODEL_NAME_LEN];
    EXPECT_EQ(CONFIG_ParseIconName(name, "abc.bmp"), 1);
    EXPECT_STREQ(name, "modelico/abc.bmp");
    // With modelico/ in front the stored path has 9 + 14 = 23 characters, plus the terminating
    // null. One character more is refused, and a refusal leaves the output empty and not cut
    // short.
    EXPECT_EQ(CONFIG_ParseIconName(name, "12345678901234"), 1);   // 14 characters fit
    EXPECT_EQ(CONFIG_ParseIconName(name, "123456789012345"), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(CONFIG_ParseIconName(name, "a/b.bmp"), 0);
    EXPECT_EQ(CONFIG_ParseIconName(name, "..bmp"), 0);
    strcpy(Model.icon, "modelico/abc.bmp");
    EXPECT_STREQ(CONFIG_GetCurrentIcon(), "media/noicon.bmp");
    WriteFile("modelico/abc.bmp", "BM");
    EXPECT_STREQ(CONFIG_GetCurrentIcon(), "modelico/abc.bmp");
    // Without an icon of its own the model gets the picture of its type. That path is returned
    // although the scratch directory has no such file.
    Model.icon[0] = '\0';
    Model.type = MODELTYPE_PLANE;
    EXPECT_STREQ(CONFIG_GetCurrentIcon(), "modelico/plane.bmp");
    EXPECT_STREQ(CONFIG_GetIcon(MODELTYPE_MULTI), "modelico/multi.bmp");
    Load("icon=../x.bmp\n");
    EXPECT_STREQ(Model.icon, "");
}

TEST_F(ModelStore, SaveIfNeededWritesOnlyChangesAndKeepsWriting)
{
    Load("name=Keep\n");
    EXPECT_EQ(CONFIG_SaveModelIfNeeded(), 1);
    // The writer would have added more lines to this short text, so finding it as it was shows
    // that nothing was written.
    EXPECT_EQ(ReadFile("models/model1.ini"), "name=Keep\n");    // unchanged: not written
    Model.trims[0].value[0] = 5;
    EXPECT_EQ(CONFIG_SaveModelIfNeeded(), 1);
    std::string first = ReadFile("models/model1.ini");
    EXPECT_NE(first, "name=Keep\n");
    // Removing the file shows whether the second call writes: it comes back with the same text, so
    // a successful save does not make the model count as unchanged.
    unlink("models/model1.ini");
    EXPECT_EQ(CONFIG_SaveModelIfNeeded(), 1);                   // still counts as changed
    EXPECT_EQ(ReadFile("models/model1.ini"), first);
}

TEST_F(ModelStore, HiddenFailsafeValueIsNotCarried)
{
    // A failsafe value whose enable flag is off makes the limit differ from a
    // cleared one, so the header is written, but no key can carry the value.
    clear_model(1);
    // The value 5 below zero has no flag to go with it, so the section is a bare header and a
    // reload gives the channel its cleared failsafe again.
    Model.limits[1].failsafe = -5;
    EXPECT_NE(Save().find("[channel2]\n\n"), std::string::npos);
}

/* ---------------------------------------------------- hostile input */

struct HostileCase {
    const char *name;
    // A function and not a ready string, so the text is made when the test runs; Truncated reads
    // its fixture file at that point.
    std::string (*make)();
};

std::string Garbage()
{
    std::string s;
    // A fixed seed and unsigned arithmetic, which wraps modulo 2^32, give the same 20000 bytes on
    // each run, so a failure can be repeated. Line ends and null bytes can occur among them.
    uint32_t x = 12345;
    for (int i = 0; i < 20000; i++) {
        x = x * 1103515245u + 12345u;
        s += (char)(x >> 16);
    }
    return s;
}
std::string Truncated()
{
    std::string s = Fixture("channels.ini");
    // The cut goes by size and takes no notice of line ends, as with a file whose writing was
    // broken off.
    return s.substr(0, s.size() / 2 + 3);
}
std::string LongLines()
{
    // Covers a value, a section header, a curve's number list and an element's coordinate, each
    // 10000 characters long.
    return "name=" + std::string(10000, 'n') + "\n[" + std::string(10000, 'c') + "]\n" +
           "[mixer]\nsrc=AIL\ndest=Ch1\npoints=" + std::string(10000, '9') + "\n" +
           "[gui-128x64]\nSmall-box=" + std::string(10000, '1') + "\n";
}
std::string HugeNumbers()
{
    // This is 2^64 * 10000 + 9999, so it does not fit 64 bits, and a sum that wraps leaves 9999,
    // which is still too large for an 8-bit field or a section number.
    std::string big = "184467440737095516169999";
    return "[radio]\nnum_channels=" + big + "\n[channel1]\nmax=-" + big + "\nsubtrim=" + big +
           "\n[mixer]\nsrc=AIL\ndest=Ch1\nscalar=" + big + "\n[gui-128x64]\nV-trim=" + big + "," + big + "," + big +
           "\n[ppm-in]\nmode=channel\nnum_channels=" + big + "\nmap" + big + "=Ch1\n[voice]\nHOLD0=" + big + "\n";
}
std::string NegativeSections()
{
    return "[channel-1]\nmax=1\n[virtchan-1]\nname=x\n[trim-1]\nsrc=AIL\n[timer-1]\nsrc=AIL\n"
           "[telemalarm-1]\nvalue=1\n[mixer-1]\nsrc=AIL\ndest=Ch1\n[ppm-in]\nmode=stick\nmap-1=AIL\nmap0=AIL\n";
}

const HostileCase kHostile[] = {
    { "Garbage", Garbage }, { "Truncated", Truncated }, { "LongLines", LongLines },
    { "HugeNumbers", HugeNumbers }, { "NegativeSections", NegativeSections },
};

class ModelHostile : public ModelStore, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(ModelHostile, LoadsWithinTheRecordAndSavesReadably)
{
    std::string text = GetParam().make();
    Load(text);
    for (int i = 0; i < NUM_MIXERS; i++) {
        // Whatever the text holds, a destination has to stay a valid channel index and a source
        // within the known ones, since both are used to look up other data.
        EXPECT_LT(Model.mixers[i].dest, NUM_CHANNELS);
        EXPECT_LE(SRC_INDEX(Model.mixers[i].src), SRC_LAST);
    }
    EXPECT_LT((unsigned)Model.protocol, (unsigned)PROTOCOL_COUNT);
    EXPECT_LE(Model.num_ppmin & 0x3F, 63);
    EXPECT_EQ(ReadFile("models/model1.ini"), text);   // loading never rewrites the file
    // What the program writes from it reads back to the same file.
    std::string saved = Save(2);
    Load(saved, 2);
    EXPECT_EQ(Save(2), saved);
}

INSTANTIATE_TEST_SUITE_P(Files, ModelHostile, ::testing::ValuesIn(kHostile),
    [](const ::testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.name); });

TEST_F(ModelStore, DirectoryInPlaceOfTheModelFileIsNeverReplaced)
{
    mkdir("models/model1.ini", 0755);
    // A file inside shows that the directory was neither removed nor replaced when the save was
    // refused.
    WriteFile("models/model1.ini/keep", "user data");
    testing::internal::CaptureStdout();
    CONFIG_ReadModel(1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Failed to parse Model file: models/model1.ini\n"), std::string::npos);
    // Without a change the save would be skipped as not needed and return 1, and the refusal would
    // not be tested.
    Model.trims[0].value[0] = 3;
    testing::internal::CaptureStdout();
    EXPECT_EQ(CONFIG_SaveModelIfNeeded(), 0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Not saving over unreadable model file: models/model1.ini\n"), std::string::npos);
    EXPECT_EQ(ReadFile("models/model1.ini/keep"), "user data");
}

TEST_F(ModelStore, UnreadableModelFileIsNeverOverwrittenByTheStandIn)
{
    // Too many open files: the file exists but cannot be opened.
    WriteFile("models/model1.ini", "name=Precious\n");
    // Started while descriptors can still be had, since the capture itself needs a file to write
    // to. The save below runs after the shortage has ended, so what holds it back is the memory of
    // the failed read.
    testing::internal::CaptureStdout();
    WithNoFreeFileDescriptors([] { CONFIG_ReadModel(1); });
    Model.trims[0].value[0] = 1;
    EXPECT_EQ(CONFIG_SaveModelIfNeeded(), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadFile("models/model1.ini"), "name=Precious\n");
    // Once it reads again, saving works as usual.
    Load("name=Precious\n");
    // Loading has made the model count as unchanged again, so a new change is needed for the save
    // to have work to do.
    Model.trims[0].value[0] = 1;
    EXPECT_EQ(CONFIG_SaveModelIfNeeded(), 1);
}

TEST_F(ModelStore, NamesAreCutBetweenUtf8Characters)
{
    // 20 letters and a two-byte e-acute fill the 22 bytes of the name; one
    // more letter in front leaves the e-acute out rather than half of it.
    Load("name=" + std::string(20, 'a') + "\xC3\xA9\n");
    EXPECT_EQ(std::string(Model.name), std::string(20, 'a') + "\xC3\xA9");
    // The virtual channel's name is tested the same way: seven letters and the three-byte euro
    // sign are 10 bytes, too many for the field, so the sign is left out whole and abcdefg
    // remains.
    Load("name=" + std::string(21, 'a') + "\xC3\xA9\n[virtchan1]\nname=abcdefg\xE2\x82\xAC\n");
    EXPECT_EQ(std::string(Model.name), std::string(21, 'a'));
    EXPECT_EQ(std::string(Model.virtname[0]), "abcdefg");
    Model.trims[0].value[0] = 1;
    std::string saved = Save();
    EXPECT_NE(saved.find("name=" + std::string(21, 'a') + "\n"), std::string::npos) << saved;
}

TEST_F(ModelStore, FailedParseNamesTheFirstFailingLine)
{
    // printed_after is compared from the words "Failed to parse" on and as a beginning only, since
    // the missing default layout adds output of its own.
    struct Case { std::string text; std::string printed_after; };
    const Case cases[] = {
        {"name=Plane\nnmae=Typo\ntype=plane\nbad line\n",
         "Failed to parse Model file: models/model1.ini\nLine 2: nmae=Typo\n"},
        {"; " + std::string(198, 'c') + "name=Surprise\n",
         "Failed to parse Model file: models/model1.ini\nLine 1: ; " + std::string(197, 'c') + "\n"},
    };
    for (const Case &c : cases) {
        std::string out = Load(c.text);
        size_t at = out.find("Failed to parse");
        ASSERT_NE(at, std::string::npos) << out;
        EXPECT_EQ(out.substr(at, c.printed_after.size()), c.printed_after);
        EXPECT_STRNE(Model.name, "Surprise");
    }
    // A file that parses prints no line.
    EXPECT_EQ(Load("name=Fine\n").find("Line "), std::string::npos);
}

/* ------------------------------------------------------- atomic saves */

TEST_F(ModelStore, FailedWriteKeepsTheOldFileAndTheChange)
{
    Load("name=Old\n");
    Model.trims[0].value[0] = 9;
    // A file size limit makes the write itself fail, as a full disk does.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Going over the limit normally kills the process with SIGXFSZ; ignored, it makes the
        // write fail with an error that the save has to handle. All this happens in a child so
        // that the limit does not stay on the test program.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = { 16, 16 };
        setrlimit(RLIMIT_FSIZE, &lim);
        // _exit skips the exit handlers and buffered output inherited from the test program. The
        // result travels as the exit status: 0 if the save failed and the model still counts as
        // changed.
        _exit(CONFIG_SaveModelIfNeeded() == 0 && CONFIG_IsModelChanged() ? 0 : 1);
    }
    int status;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile("models/model1.ini"), "name=Old\n");
    EXPECT_NE(access("models/model1.ini.tmp", F_OK), 0);
}

TEST_F(ModelStore, ReadOnlyDirectoryFailsTheSaveAndKeepsTheFile)
{
    Load("name=Old\n");
    Model.trims[0].value[0] = 9;
    // Lets another user pass through the scratch directory, so that the save fails at models,
    // where 0555 forbids creating files, and not before.
    chmod(dir.path().c_str(), 0755);
    chmod("models", 0555);
    struct passwd *nobody = getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no unprivileged user to write as";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group goes first: once the user has been switched there is no right left to change
        // it. The switch is needed because root is not held back by the directory's mode. Exit
        // status 2 means that the switch itself failed.
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
            _exit(2);
        testing::internal::CaptureStdout();
        int r = CONFIG_SaveModelIfNeeded();
        std::string out = testing::internal::GetCapturedStdout();
        _exit(r == 0 && out == "Couldn't open file: models/model1.ini\n" ? 0 : 1);
    }
    int status;
    waitpid(pid, &status, 0);
    // Writing is allowed again before the scratch directory is cleared in TearDown.
    chmod("models", 0755);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile("models/model1.ini"), "name=Old\n");
}

TEST_F(ModelStore, KillDuringSaveLeavesOldOrNewFileWhole)
{
    // Two large versions of one model; a child saves them in turn until it is
    // killed; the file must always be one of the two, whole.
    clear_model(1);
    // Every mixer slot is filled with a 13-point curve to make the file large, over 4000 bytes, so
    // that the kill has a fair chance of landing inside a save.
    for (int i = 0; i < NUM_MIXERS; i++) {
        Model.mixers[i].src = 1 + i % 4;
        Model.mixers[i].dest = i % 12;
        Model.mixers[i].curve.type = CURVE_13POINT;
    }
    strcpy(Model.name, "Version A");
    // Slots 7 and 8 are used just to get the two texts; slot 1 then starts as version A. The names
    // have the same length, so the two files differ in one letter.
    std::string a = Save(7);
    strcpy(Model.name, "Version B");
    std::string b = Save(8);
    ASSERT_GT(a.size(), 4000u);
    WriteFile("models/model1.ini", a);
    for (int round = 0; round < 25; round++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int fd = open("/dev/null", O_WRONLY);
            dup2(fd, 1);
            // The child stays in this loop until it is killed and so never reaches the parent's
            // code below. It starts with version B, the one not yet in the file.
            for (int n = 0;; n++) {
                strcpy(Model.name, n & 1 ? "Version A" : "Version B");
                CONFIG_WriteModel(1);
            }
        }
        // Spreads the kill over the saves: 300 microseconds in round 0, 300 + 4764 in round 12,
        // and in round 13 300 + 5161 % 5000 = 461.
        usleep(300 + round * 397 % 5000);
        kill(pid, SIGKILL);
        int status;
        // Waiting first makes sure that the child is gone and can no longer touch the file while
        // it is read.
        waitpid(pid, &status, 0);
        std::string now = ReadFile("models/model1.ini");
        EXPECT_TRUE(now == a || now == b) << "round " << round << " size " << now.size();
    }
}

/* ------------------------------------------------------ shipped files */

// Texts of the model reader's diagnostics (start-up lines of other modules,
// such as a protocol not built into this firmware, may appear as well).
bool HasReaderDiagnostic(const std::string &out)
{
    // These are pieces of the reader's messages, such as "Only 12 channels are supported". A new
    // message without one of them would go unnoticed by the tests of the shipped files.
    for (const char *word : { "Unknown", "Could not", "Couldn't", "Only ", "Invalid", "Failed",
                              "not found", "No free" })
        if (out.find(word) != std::string::npos)
            return true;
    return false;
}

// The shipped data directory, loaded the way the handset starts: its own
// hardware and voice files, then each model as the store loads it.
class ShippedData : public ShippedDataTest {
protected:
    // Every line of the file is accepted by the model reader, silently.
    void ExpectReadsCleanly(const std::string &path)
    {
        clear_model(1);
        testing::internal::CaptureStdout();
        // 0 means that no line was refused. Some bad values are accepted with just a message, so
        // the printed text is checked as well.
        EXPECT_EQ(CONFIG_IniParse(path.c_str(), CONFIG_ModelIniHandler, &Model), 0) << path;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(HasReaderDiagnostic(out)) << path << ": " << out;
    }
};

TEST_F(ShippedData, EveryModelFileIsAlreadyInTheWritersForm)
{
    for (int n = 1; n <= 10; n++) {
        std::string path = "models/model" + std::to_string(n) + ".ini";
        // Read before anything is written, because the save further down goes to this same path.
        std::string shipped = ReadFile(path);
        ASSERT_FALSE(shipped.empty()) << path;
        ExpectReadsCleanly(path);
        testing::internal::CaptureStdout();
        CONFIG_ReadModel(n);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(HasReaderDiagnostic(out)) << path << ": " << out;
        // Also shows that the file names its model, since a nameless one would be named after its
        // slot and count as changed.
        EXPECT_FALSE(CONFIG_IsModelChanged()) << path;
        testing::internal::CaptureStdout();
        EXPECT_EQ(CONFIG_WriteModel(n), 1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(ReadFile(path), shipped) << path;
    }
    // The default model has no name and no layout of its own (a reset names
    // it after its slot, and the default layout fills in at every load), so
    // the file itself is read and written, without the store's load steps.
    std::string shipped = ReadFile("models/default.ini");
    ASSERT_FALSE(shipped.empty());
    ExpectReadsCleanly("models/default.ini");
    testing::internal::CaptureStdout();
    // Slot 0 is models/default.ini. What is written is the record that the plain parse just above
    // left in Model.
    EXPECT_EQ(CONFIG_WriteModel(0), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadFile("models/default.ini"), shipped);
}

TEST_F(ShippedData, TemplatesApplyWithoutDiagnostics)
{
    for (const char *name : { "heli_std.ini", "multi.ini", "plane.ini" }) {
        ExpectReadsCleanly(std::string("template/") + name);
        testing::internal::CaptureStdout();
        // The check above has left the template's own contents in Model, so a real model is loaded
        // first for the template to be applied to.
        CONFIG_ReadModel(6);
        EXPECT_EQ(CONFIG_ReadTemplate(name), 1) << name;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(HasReaderDiagnostic(out)) << name << ": " << out;
    }
}

/* ---------------------------------------------------------- end to end */

// The shipped slot 1 as this program writes it, with trim n's first value
// changed by delta.
std::string CanonicalWithTrim(const std::string &model_file, int trim, int delta)
{
    // Prepares the handset as the ModelStore fixture does, amplifier bits included, because the
    // plain TEST cases that call this have no fixture.
    ScratchDir dir;
    EXPECT_TRUE(dir.Enter("ostrevane_canon_", { "models" }));
    clear_transmitter();
    MCU_InitModules();
    Transmitter.module_poweramp = 0x0F;
    WriteFile("models/model1.ini", model_file);
    testing::internal::CaptureStdout();
    CONFIG_ReadModel(1);
    // trim counts from 0, so 1 means [trim2]. The sum is computed as int and cut back to the
    // signed 8-bit field.
    Model.trims[trim].value[0] = (int8_t)(Model.trims[trim].value[0] + delta);
    CONFIG_WriteModel(1);
    testing::internal::GetCapturedStdout();
    std::string text = ReadFile("models/model1.ini");
    EXPECT_TRUE(dir.Leave());
    return text;
}

TEST(ModelEndToEnd, TrimPressThenPowerSavesTheTrimAndNothingElse)
{
    HeadlessRun r = RunHeadless("wait 5000\npress TRIMLV+\nwait 500\npower\n");
    ASSERT_EQ(r.status, 0) << r.out;
    std::string shipped = ReadFile(TestDataDir() + "/models/model1.ini");
    // The run works on its own data directory, r.Data(), so the shipped file can still be read
    // from TestDataDir() for comparison.
    std::string saved = ReadFile(r.Data() + "/models/model1.ini");
    ASSERT_FALSE(shipped.empty());
    EXPECT_NE(saved, shipped);
    // Trim 2 (the left vertical stick, step 10 = one unit a press) moved by 1.
    EXPECT_EQ(saved, CanonicalWithTrim(shipped, 1, 1));
    // The shipped file is in the writer's form: the save adds exactly the trim line.
    std::string trim2 = "[trim2]\nsrc=LEFT_V\npos=TRIMLV+\nneg=TRIMLV-\nstep=10\n";
    size_t at = shipped.find(trim2);
    ASSERT_NE(at, std::string::npos);
    // Rebuilds the expected file from the shipped one: all text up to and including step=10, the
    // new value line, then the rest as it was. This ties the result to the shipped bytes and not
    // just to what the writer makes of them.
    EXPECT_EQ(saved, shipped.substr(0, at + trim2.size()) + "value=1,0,0\n" + shipped.substr(at + trim2.size()));
    EXPECT_NE(saved.find("[trim2]\nsrc=LEFT_V\npos=TRIMLV+\nneg=TRIMLV-\nstep=10\nvalue=1,0,0\n"),
              std::string::npos) << saved;
}

TEST(ModelEndToEnd, EndingTheScriptWithoutPowerSavesNothing)
{
    // The same script without its last line: the trim press changes the model in memory, and since
    // nothing switches the handset off, neither the model nor tx.ini is written.
    HeadlessRun r = RunHeadless("wait 5000\npress TRIMLV+\nwait 500\n");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFile(r.Data() + "/models/model1.ini"), ReadFile(TestDataDir() + "/models/model1.ini"));
    EXPECT_NE(access((r.Data() + "/tx.ini").c_str(), F_OK), 0);
}

}  // namespace
