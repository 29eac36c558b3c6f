// Protocol framework: the table, the life cycle, the safety check, binding,
// the module check with its dialog and the option lists.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "radio/radio_kit.h"
#include "protocol/protocol.h"
#include "config/model_record.h"
#include "config/tx_record.h"
#include "mixer.h"
#include "notify.h"
#include "telemetry.h"
#include "target/common/emu/gui_state.h"


// The dialogs the framework raises, recorded by handlers registered in place
// of the pages'.
static struct {
    // Counts how often each dialog was asked for. The tests set visible themselves to play an open
    // or closed dialog, and missing keeps the pointer passed to the handler, not a copy of the
    // list.
    int safety, binding_open, binding_update, binding_close, module, telem_alarm;
    int visible;
    const char **missing;
} pages;
static void show_safety() { pages.safety++; }
// One handler serves both uses: 0 opens the dialog and any other value refreshes it.
static void show_binding(uint8_t update) { (update ? pages.binding_update : pages.binding_open)++; }
static void close_binding() { pages.binding_close++; }
static void show_module(const char **missing)
{
    pages.module++;
    pages.missing = missing;
}
static int dialog_visible() { return pages.visible; }
static void show_telemetry_alarm() { pages.telem_alarm++; }
// The entries are matched to the fields of NotifyHandlers by position, so their order must follow
// that struct. The two null entries are notifications not recorded here.
static const NotifyHandlers recording_pages = {
    dialog_visible, show_safety, show_binding, close_binding, show_module, nullptr, show_telemetry_alarm, nullptr,
};

class Protocol : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The framework keeps its state between tests, so PROTOCOL_DeInit drops whatever the last
        // test left running. The second radio::reset then wipes the traffic and timer counts of
        // the set-up itself, so a test can expect timer_starts() to count from 0. The module
        // fitted above stays fitted.
        radio::reset();
        memset(&pages, 0, sizeof(pages));
        NOTIFY_Register(&recording_pages);
        radio::fit_cyrf6936_only();
        Transmitter.module_poweramp = 1;
        Transmitter.mode = MODE_1;
        clear_model(1);
        Model.num_channels = 8;
        // A fixed id keeps VUZE from binding by itself at start. The binding dialog test sets it
        // back to 0 to get that bind.
        Model.fixed_id = 777;
        Model.proto_opts[0] = 1;   // VUZE telemetry off
        MIXER_Init();
        TELEMETRY_Init();
        memset(&gui, 0, sizeof(gui));
        PROTOCOL_DeInit();
        radio::reset();
    }
    // The mixer's own source array, indexed from 1. Writing to it lets a test place a stick or
    // channel value without running the mixer.
    static int32_t *raw() { return MIXER_GetInputs(); }
};

TEST_F(Protocol, TableNamesModulesAndMaps)
{
    // Names are looked up by protocol id at points spread over the table, so a row inserted or
    // lost in one place shows up as a wrong name.
    EXPECT_STREQ(ProtocolNames[PROTOCOL_NONE], "None");
    EXPECT_STREQ(ProtocolNames[PROTOCOL_VUZE], "VUZE");
    EXPECT_STREQ(ProtocolNames[PROTOCOL_AFHDS2A], "AFHDS-2A");
    EXPECT_STREQ(ProtocolNames[PROTOCOL_HUBSAN], "Hubsan4");
    EXPECT_STREQ(ProtocolNames[PROTOCOL_FRSKY1WAY], "Frsky-V8");
    EXPECT_STREQ(ProtocolNames[PROTOCOL_H8_3D], "H8-3D");
    EXPECT_STREQ(ProtocolNames[PROTOCOL_INAV], "iNAV");
    EXPECT_STREQ(ProtocolNames[PROTOCOL_DM002], "DM002");
    EXPECT_STREQ(ProtocolNames[PROTOCOL_TESTRF], "TESTRF");
    EXPECT_STREQ(MODULE_NAME[NRF24L01], "NRF24l01");
    EXPECT_STREQ(MODULE_NAME[MULTIMOD], "MultiMod");

    // Maps are compared by address: protocols with the same channel order share one array. An
    // entry holds the input number for that output, so EATRG[0] = 2 puts input 2 on output 1, and
    // TAERG[0] = 3 puts input 3 there.
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_VUZE], EATRG);
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_DSMX], TAERG);
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_J6PRO], AETRG);
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_HM830], TAERG);
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_KN], TAERG);
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_ESKY150], TAERG);
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_ESKY], AETRG);
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_PPM], nullptr);
    EXPECT_EQ(EATRG[0], 2);
    EXPECT_EQ(EATRG[4], 6);
    EXPECT_EQ(TAERG[0], 3);
}

TEST_F(Protocol, ModulePresenceAndPowerAmplifierFollowTheModuleOfEachId)
{
    Transmitter.module_enable[A7105].port = 0xAAAAAAAA;
    // The amplifier flags hold one bit per module number. Only the A7105 bit is set, so FLYSKY has
    // an amplifier and VUZE, on the CYRF6936, has none.
    Transmitter.module_poweramp = 1 << A7105;
    EXPECT_EQ(PROTOCOL_HasModule(PROTOCOL_NONE), 1);
    EXPECT_EQ(PROTOCOL_HasModule(PROTOCOL_VUZE), 1);
    EXPECT_EQ(PROTOCOL_HasPowerAmp(PROTOCOL_VUZE), 0);
    EXPECT_EQ(PROTOCOL_HasPowerAmp(PROTOCOL_FLYSKY), 1);
    EXPECT_EQ(PROTOCOL_HasPowerAmp(PROTOCOL_NONE), 0);
    EXPECT_EQ(PROTOCOL_HasPowerAmp(PROTOCOL_PPM), 0);
    // A module counts as present when its port is not 0, so clearing the port is enough to make
    // VUZE lose it.
    Transmitter.module_enable[CYRF6936].port = 0;
    EXPECT_EQ(PROTOCOL_HasModule(PROTOCOL_VUZE), 0);
}

// Rows still marked NOT_BUILT in protocol_list.h (none once every protocol
// is in): with every module fitted, they are the ids without a module.
static std::vector<Protocols> not_built()
{
    // The loop relies on the module numbers running without a gap from CYRF6936 to MULTIMOD. With
    // all of them fitted, a missing module can no longer be the reason for a 0 below.
    for (int m = CYRF6936; m <= MULTIMOD; m++)
        radio::fit_module(m);
    std::vector<Protocols> out;
    for (int p = PROTOCOL_NONE + 1; p < (int)PROTOCOL_COUNT; p++) {
        if (!PROTOCOL_HasModule(p))
            out.push_back((Protocols)p);
    }
    return out;
}

TEST_F(Protocol, ProtocolsNotBuiltAnswerAsAbsentModules)
{
    std::vector<Protocols> absent = not_built();
    // An empty list would let the loop below pass without checking anything, so the test reports
    // itself as skipped.
    if (absent.empty())
        GTEST_SKIP() << "every protocol of the table is built";
    for (Protocols p : absent) {
        SCOPED_TRACE(ProtocolNames[p]);
        EXPECT_EQ(PROTOCOL_HasModule(p), 0);
        Model.protocol = p;
        PROTOCOL_Init(0);
        // The counter is not reset between protocols, so one start by any of them would also fail
        // the rounds after it.
        EXPECT_EQ(radio::timer_starts(), 0);
        EXPECT_EQ(PROTOCOL_NumChannels(), 12);
        EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_UNSUPPORTED);
    }
}

TEST_F(Protocol, NoneAnswersTheFrameworkDefaults)
{
    Model.protocol = PROTOCOL_NONE;
    PROTOCOL_Init(0);
    // NONE goes through the same life cycle as the others and counts as started, though it arms no
    // timer and sends nothing.
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_LOADED | PROTOSTATE_STARTED);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_TRUE(radio::take().empty());
    EXPECT_EQ(PROTOCOL_NumChannels(), 12);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 12);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), -1);
    EXPECT_EQ(PROTOCOL_GetTelemetryType(), 1);
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 1);
    EXPECT_EQ(PROTOCOL_GetOptions(), nullptr);
    // The id is 0 although the set-up gives the model a fixed id of 777.
    EXPECT_EQ(PROTOCOL_CurrentID(), 0u);
}

TEST_F(Protocol, VuzeAnswersThroughTheFramework)
{
    Model.protocol = PROTOCOL_VUZE;
    PROTOCOL_Init(0);
    EXPECT_EQ(PROTOCOL_NumChannels(), 12);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 8);
    // The set-up chose the second telemetry option, so VUZE answers off here, not unsupported as
    // NONE does.
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_OFF);
    EXPECT_EQ(PROTOCOL_GetTelemetryType(), TELEM_VUZE);
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 0);
    EXPECT_EQ(PROTOCOL_CurrentID(), 777u);
    ASSERT_NE(PROTOCOL_GetOptions(), nullptr);
    EXPECT_STREQ(PROTOCOL_GetOptions()[0], "Telemetry");
    // Stopped, the model's protocol still answers.
    PROTOCOL_DeInit();
    EXPECT_EQ(PROTOCOL_State(), 0);
    EXPECT_FALSE(radio::timer_armed());
    EXPECT_EQ(PROTOCOL_NumChannels(), 12);
}

// One start attempt: the port decides whether the module is present, the throttle whether the
// model is safe, and force whether safety is passed over. The state and the number of timer starts
// are checked apart because they can differ.
struct LifeCase {
    const char *name;
    Protocols protocol;
    uint32_t cyrf_port;
    int throttle;        // value of the channel that carries the throttle
    uint8_t force;
    uint8_t state;
    int inits;           // PROTOCMD_INIT sent (timer armed by the protocol)
};

class ProtocolLife : public Protocol, public ::testing::WithParamInterface<LifeCase> {};

TEST_P(ProtocolLife, InitStartsOnlyWhenLoadedSafeOrForced)
{
    const LifeCase &c = GetParam();
    Transmitter.module_enable[CYRF6936].port = c.cyrf_port;
    Model.protocol = c.protocol;
    Model.safety[0] = SAFE_MIN;
    // Outputs start at source 15, so channel 3 is 17. Under SAFE_MIN a value of -10000 is safe and
    // 0 is not.
    raw()[15] = raw()[15 + 2] = c.throttle;   // channel 1 (TAERG) and channel 3 (EATRG)
    PROTOCOL_Init(c.force);
    EXPECT_EQ(PROTOCOL_State(), c.state);
    EXPECT_EQ(radio::timer_starts(), c.inits);
    // No case starts the timer more than once, so the same 0 or 1 also tells whether it is armed.
    EXPECT_EQ(radio::timer_armed(), c.inits);
    EXPECT_EQ(PROTOCOL_WaitingForSafe(), c.state == PROTOSTATE_LOADED);
}

// With its module absent VUZE still reaches the started state, but no timer runs. USBHID starts
// its timer with the port at 0, as it needs no radio module.
INSTANTIATE_TEST_SUITE_P(Table, ProtocolLife, ::testing::Values(
    LifeCase{"VuzeSafe", PROTOCOL_VUZE, 0xBBBBBBBB, -10000, 0, PROTOSTATE_LOADED | PROTOSTATE_STARTED, 1},
    LifeCase{"VuzeUnsafeWaits", PROTOCOL_VUZE, 0xBBBBBBBB, 0, 0, PROTOSTATE_LOADED, 0},
    LifeCase{"VuzeUnsafeForced", PROTOCOL_VUZE, 0xBBBBBBBB, 0, 1, PROTOSTATE_LOADED | PROTOSTATE_STARTED, 1},
    LifeCase{"VuzeModuleAbsent", PROTOCOL_VUZE, 0, -10000, 0, PROTOSTATE_LOADED | PROTOSTATE_STARTED, 0},
    LifeCase{"NoModuleNeeded", PROTOCOL_USBHID, 0, -10000, 0, PROTOSTATE_LOADED | PROTOSTATE_STARTED, 1},
    LifeCase{"None", PROTOCOL_NONE, 0xBBBBBBBB, -10000, 0, PROTOSTATE_LOADED | PROTOSTATE_STARTED, 0}),
    [](const ::testing::TestParamInfo<LifeCase> &i) { return std::string(i.param.name); });

TEST_F(Protocol, SafetyDialogStartsTheProtocolOnceSafe)
{
    Model.protocol = PROTOCOL_VUZE;
    Model.safety[0] = SAFE_MIN;
    PROTOCOL_Init(0);
    // PROTOCOL_Init only holds the start back. The dialog is raised by PROTOCOL_CheckDialogs, so a
    // caller has to run that afterwards for the user to see anything.
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(pages.safety, 1);
    EXPECT_EQ(radio::timer_starts(), 0);
    PROTOCOL_Bind();   // held back: nothing happens
    EXPECT_EQ(radio::timer_starts(), 0);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

// entry is both the index into Model.safety and the bit expected in the result. source is the
// value written, which differs from entry where entry 0, the throttle, is looked up through the
// protocol's channel map.
struct SafeCase {
    const char *name;
    Protocols protocol;
    int entry;
    uint8_t safety;
    int source;          // index into the mixer's source array
    int32_t value;
    int violated;
};

class ProtocolSafety : public Protocol, public ::testing::WithParamInterface<SafeCase> {};

TEST_P(ProtocolSafety, WatchedSourceOutsideItsSafeRangeSetsItsBit)
{
    const SafeCase &c = GetParam();
    Model.protocol = c.protocol;
    Model.safety[c.entry] = c.safety;
    // Sources count from 1, so element 0 is left alone. Zeroing the rest means that a rule
    // watching another source than c.source reads 0.
    for (int i = 1; i < NUM_SOURCES; i++)
        raw()[i] = 0;
    raw()[c.source] = c.value;
    // The result is 64 bits wide because entries go beyond 31; the shift for entry 44 needs the
    // cast.
    EXPECT_EQ(PROTOCOL_CheckSafe(), c.violated ? (uint64_t)1 << c.entry : 0);
}

// SAFE_MIN holds up to -9900 and SAFE_MAX from 9900, while SAFE_ZERO needs a size below 200. For
// entry 0, VUZE watches source 17 and DSM2 source 15. In VuzeThrottleIsChannel3 the -10000 goes to
// source 15, so the watched source 17 stays at 0 and the bit is set.
INSTANTIATE_TEST_SUITE_P(Table, ProtocolSafety, ::testing::Values(
    SafeCase{"MinAt98PercentIsUnsafe", PROTOCOL_VUZE, 0, SAFE_MIN, 17, -9850, 1},
    SafeCase{"MinAt99PercentIsSafe", PROTOCOL_VUZE, 0, SAFE_MIN, 17, -9900, 0},
    SafeCase{"VuzeThrottleIsChannel3", PROTOCOL_VUZE, 0, SAFE_MIN, 15, -10000, 1},
    SafeCase{"DsmThrottleIsChannel1", PROTOCOL_DSM2, 0, SAFE_MIN, 15, -10000, 0},
    SafeCase{"DsmChannel1Unsafe", PROTOCOL_DSM2, 0, SAFE_MIN, 15, 0, 1},
    SafeCase{"PpmWithoutMapWatchesChannel3", PROTOCOL_PPM, 0, SAFE_MIN, 17, -10000, 0},
    SafeCase{"ZeroPlus199IsSafe", PROTOCOL_VUZE, 3, SAFE_ZERO, 3, 199, 0},
    SafeCase{"ZeroMinus199IsSafe", PROTOCOL_VUZE, 3, SAFE_ZERO, 3, -199, 0},
    SafeCase{"ZeroPlus200IsUnsafe", PROTOCOL_VUZE, 3, SAFE_ZERO, 3, 200, 1},
    SafeCase{"ZeroMinus200IsUnsafe", PROTOCOL_VUZE, 3, SAFE_ZERO, 3, -200, 1},
    SafeCase{"Max9899IsUnsafe", PROTOCOL_VUZE, 1, SAFE_MAX, 1, 9899, 1},
    SafeCase{"Max9900IsSafe", PROTOCOL_VUZE, 1, SAFE_MAX, 1, 9900, 0},
    SafeCase{"OutputChannel12", PROTOCOL_VUZE, 26, SAFE_MAX, 26, 0, 1},
    SafeCase{"VirtualChannel1", PROTOCOL_VUZE, 27, SAFE_MAX, 27, 10000, 0},
    SafeCase{"VirtualChannel1Unsafe", PROTOCOL_VUZE, 27, SAFE_MAX, 27, 0, 1},
    SafeCase{"TrainerInput8", PROTOCOL_VUZE, 44, SAFE_MIN, 44, -10000, 0},
    SafeCase{"TrainerInput8Unsafe", PROTOCOL_VUZE, 44, SAFE_MIN, 44, 5000, 1}),
    [](const ::testing::TestParamInfo<SafeCase> &i) { return std::string(i.param.name); });

TEST_F(Protocol, MapChannelGivesTheOutputOfAnInputInTheProtocolsOrder)
{
    Model.protocol = PROTOCOL_VUZE;
    // The result is 14 plus the position of the input in the map, counted from 0. Input 3 is third
    // in EATRG, giving 16, and first in TAERG, giving 14. An input that the map does not hold,
    // such as 5, returns the second argument.
    EXPECT_EQ(PROTOCOL_MapChannel(3, 99), 16);
    EXPECT_EQ(PROTOCOL_MapChannel(2, 99), 14);
    EXPECT_EQ(PROTOCOL_MapChannel(5, 99), 99);
    Model.protocol = PROTOCOL_DSM2;
    EXPECT_EQ(PROTOCOL_MapChannel(3, 99), 14);
    Model.protocol = PROTOCOL_USBHID;
    EXPECT_EQ(PROTOCOL_MapChannel(3, 16), 16);
}

TEST_F(Protocol, BindStateCountsDownAndEndsOnlyWhenToldTo)
{
    PROTOCOL_SetBindState(12000);
    EXPECT_EQ(PROTOCOL_Binding(), 12000u);
    radio::advance_ms(11000);
    EXPECT_EQ(PROTOCOL_Binding(), 1000u);
    radio::advance_ms(1000);
    // When the time has run out the answer stays at 1, not 0, because 0 means that no bind is
    // going on. The countdown alone never ends a bind; PROTOCOL_SetBindState(0) does.
    EXPECT_EQ(PROTOCOL_Binding(), 1u);
    radio::advance_ms(5000);
    EXPECT_EQ(PROTOCOL_Binding(), 1u);
    PROTOCOL_SetBindState(0);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_UNLIMITED);
}

TEST_F(Protocol, SticksMovedAfterMoreThanFifteenPercentOfTravel)
{
    gui.aileron = gui.elevator = 5;          // centred
    // The argument 1 stores the present stick positions as the reference; the later calls with 0
    // measure against them.
    PROTOCOL_SticksMoved(1);
    gui.aileron = 6;                         // +2000
    EXPECT_EQ(PROTOCOL_SticksMoved(0), 0);
    // Movements add up by size, so +2000 and -2000 count as 4000 and do not cancel out.
    gui.elevator = 4;                        // -2000: 4000 in all
    EXPECT_EQ(PROTOCOL_SticksMoved(0), 1);
}

TEST_F(Protocol, BindingDialogOpensRefreshesAndClosesWithTheBind)
{
    Model.protocol = PROTOCOL_VUZE;
    Model.fixed_id = 0;                      // auto-bind at start
    PROTOCOL_Init(0);
    // The first check opens the dialog and marks it in the state; the second finds the mark and
    // refreshes it.
    PROTOCOL_CheckDialogs();
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(pages.binding_open, 1);
    EXPECT_EQ(pages.binding_update, 1);
    // Each packet takes two callbacks, so four packets need eight calls.
    for (int i = 0; i < 8; i++)              // four bind-phase packets end the bind
        radio::call_once();
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // The end of the bind does not close the dialog by itself; the next check sees that no bind is
    // running, closes it and clears the mark.
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(pages.binding_close, 1);
    EXPECT_EQ(PROTOCOL_State() & PROTOSTATE_BIND_DIALOG, 0);
}

TEST_F(Protocol, ModuleCheckStartsTheModelsProtocolWhenAllAnswer)
{
    Model.protocol = PROTOCOL_VUZE;
    // The module check goes on to start the model's protocol without a separate PROTOCOL_Init. The
    // single timer start below shows that the probing adds none.
    PROTOCOL_InitModules();
    EXPECT_EQ(pages.module, 0);
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_LOADED | PROTOSTATE_STARTED);
    EXPECT_EQ(radio::timer_starts(), 1);
}

TEST_F(Protocol, ModuleCheckReloadsTheModelsOwnProtocolAfterProbing)
{
    Model.protocol = PROTOCOL_NONE;
    PROTOCOL_InitModules();
    // The model's protocol must come through the check unchanged, and the answers below must be
    // those of NONE, not of a protocol used to probe a chip.
    EXPECT_EQ(Model.protocol, PROTOCOL_NONE);
    EXPECT_EQ(PROTOCOL_GetOptions(), nullptr);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_UNSUPPORTED);
}

TEST_F(Protocol, MissingModuleIsDisabledAndReportedBeforeAnyStart)
{
    Model.protocol = PROTOCOL_VUZE;
    // The chip stays configured but fails its reset, which the check takes as a missing module.
    radio::reset_result(CYRF6936, 0);
    PROTOCOL_InitModules();
    EXPECT_EQ(Transmitter.module_enable[CYRF6936].port, 0u);
    ASSERT_EQ(pages.module, 1);
    // The list is indexed by module number: a missing module has its name there, and the others
    // are null.
    EXPECT_STREQ(pages.missing[CYRF6936], "CYRF6936");
    EXPECT_EQ(pages.missing[MULTIMOD], nullptr);
    // The dialog mark stands alone: neither loaded nor started is set while the user has not
    // closed the dialog.
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_MODULE_DIALOG);
    EXPECT_EQ(Model.protocol, PROTOCOL_VUZE);

    PROTOCOL_Init(0);                        // the dialog is open: nothing happens
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_MODULE_DIALOG);
    pages.visible = 1;
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_MODULE_DIALOG);
    pages.visible = 0;                       // closed: the model's protocol is tried
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_LOADED | PROTOSTATE_STARTED);
    EXPECT_EQ(radio::timer_starts(), 0);        // its module is gone: silent, no crash
}

TEST_F(Protocol, ForcedModulesStayEnabledAndInitOneProceeds)
{
    Model.protocol = PROTOCOL_VUZE;
    // The probe fails as before and the dialog is still raised, but the port is kept.
    // PROTOCOL_Init(1) then starts in spite of the open dialog, where PROTOCOL_Init(0) would do
    // nothing.
    Transmitter.extra_hardware = FORCE_MODULES;
    radio::reset_result(CYRF6936, 0);
    PROTOCOL_InitModules();
    EXPECT_NE(Transmitter.module_enable[CYRF6936].port, 0u);
    EXPECT_EQ(pages.module, 1);
    PROTOCOL_Init(1);
    EXPECT_EQ(radio::timer_starts(), 1);
}

TEST_F(Protocol, MissingSwitchIsReportedAsMultiMod)
{
    Model.protocol = PROTOCOL_VUZE;
    // A port other than 0 marks the switch as fitted; the result set on the next line makes it
    // fail to answer.
    Transmitter.module_enable[MULTIMOD].port = 0xFFFFFFFF;
    radio::switch_result(0);
    PROTOCOL_InitModules();
    ASSERT_EQ(pages.module, 1);
    EXPECT_STREQ(pages.missing[MULTIMOD], "MultiMod");
    EXPECT_EQ(pages.missing[CYRF6936], nullptr);
}

TEST_F(Protocol, SwitchIsPointedAtTheModuleOnlyWhenFitted)
{
    // With no switch fitted the call returns 0 and sends nothing, so the list of recorded calls
    // stays empty.
    EXPECT_EQ(PROTOCOL_SetSwitch(CYRF6936), 0);
    EXPECT_TRUE(radio::switch_calls().empty());
    Transmitter.module_enable[MULTIMOD].port = 0xFFFFFFFF;
    EXPECT_EQ(PROTOCOL_SetSwitch(CYRF6936), 1);
    EXPECT_EQ(radio::switch_calls(), (std::vector<std::pair<unsigned, unsigned>>{{0x0F, 0x0F}}));
}

// ------------------------------------------------------------------ options

static const char *const opts[] = {
    "Servo Hz", "50", "400", "5", nullptr,
    "Telemetry", "On", "Off", nullptr,
    "RX ID", "-32768", "32767", "1", nullptr,
    "Zeros", "0", "0", nullptr,
    "Nostep", "1", "10", "0", nullptr,
    "Packed", "0", "100", "65538", nullptr,   // 0x10002: 2 per press, 1 held
    nullptr,
};

// idx is the position of the group in opts. count is the number of strings after the name, so
// "50", "400", "5" count 3 even though they describe a single numeric range.
struct OptCase {
    int idx;
    const char *name;
    uint8_t numeric;
    int32_t min, max;
    uint16_t step, step_held;
    uint8_t count;
};

class ProtocolOptions : public ::testing::TestWithParam<OptCase> {};

TEST_P(ProtocolOptions, GroupsAreNumericOrChoices)
{
    const OptCase &c = GetParam();
    ProtoOption o;
    ASSERT_EQ(PROTOCOL_GetOption(opts, c.idx, &o), 1);
    EXPECT_STREQ(o.name, c.name);
    EXPECT_EQ(o.count, c.count);
    EXPECT_EQ(o.numeric, c.numeric);
    // For a list of choices the range fields carry no meaning, so the zeros in those rows are not
    // compared.
    if (c.numeric) {
        EXPECT_EQ(o.min, c.min);
        EXPECT_EQ(o.max, c.max);
        EXPECT_EQ(o.step, c.step);
        EXPECT_EQ(o.step_held, c.step_held);
    }
}

// A plain step serves for both single and held presses, as in 5 and 5. "Zeros" spans no range and
// "Nostep" has a step of 0, so both are taken as lists of choices although their strings are
// digits.
INSTANTIATE_TEST_SUITE_P(List, ProtocolOptions, ::testing::Values(
    OptCase{0, "Servo Hz", 1, 50, 400, 5, 5, 3},
    OptCase{1, "Telemetry", 0, 0, 0, 0, 0, 2},
    OptCase{2, "RX ID", 1, -32768, 32767, 1, 1, 3},
    OptCase{3, "Zeros", 0, 0, 0, 0, 0, 2},
    OptCase{4, "Nostep", 0, 0, 0, 0, 0, 3}));

TEST(ProtocolOptionList, AtMostFiveGroupsCount)
{
    // opts holds six groups, but the count stops at five, so index 5, "Packed", is refused even
    // though it is there.
    EXPECT_EQ(PROTOCOL_OptionCount(opts), 5);
    ProtoOption o;
    EXPECT_EQ(PROTOCOL_GetOption(opts, 5, &o), 0);
    EXPECT_EQ(PROTOCOL_OptionCount(nullptr), 0);
    // Each group ends with a null and a second null ends the list. Group B gives only a minimum
    // and a maximum, so its step becomes 1.
    static const char *const two[] = {"A", "x", "y", nullptr, "B", "1", "9", nullptr, nullptr};
    EXPECT_EQ(PROTOCOL_OptionCount(two), 2);
    ASSERT_EQ(PROTOCOL_GetOption(two, 1, &o), 1);
    EXPECT_EQ(o.step, 1);
}

TEST(ProtocolOptionList, StepPacksSingleAndHeldSteps)
{
    // 65538 is 1 * 65536 + 2: the low 16 bits are the step per press and the high 16 bits the step
    // while held. The group has a list of its own because in opts it lies past the fifth place.
    static const char *const packed[] = {"P", "0", "100", "65538", nullptr, nullptr};
    ProtoOption o;
    ASSERT_EQ(PROTOCOL_GetOption(packed, 0, &o), 1);
    EXPECT_EQ(o.step, 2);
    EXPECT_EQ(o.step_held, 1);
}

TEST(ProtocolOptionList, ValuesFromFilesAreClampedToTheOptionsRange)
{
    ProtoOption hz, tel;
    PROTOCOL_GetOption(opts, 0, &hz);
    PROTOCOL_GetOption(opts, 1, &tel);
    // A numeric option is held within its minimum and maximum, here 50 to 400. A list of choices
    // is held within its indices, so with two choices 7 becomes 1 and -3 becomes 0.
    EXPECT_EQ(PROTOCOL_ClampOption(&hz, 500), 400);
    EXPECT_EQ(PROTOCOL_ClampOption(&hz, 10), 50);
    EXPECT_EQ(PROTOCOL_ClampOption(&hz, 125), 125);
    EXPECT_EQ(PROTOCOL_ClampOption(&tel, 7), 1);
    EXPECT_EQ(PROTOCOL_ClampOption(&tel, -3), 0);
}
