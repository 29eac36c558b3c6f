// The model setup page in-process: where each key leads from each object,
// the rows' values and what changing them does to the model (type, power,
// trainer mode, protocol with its channel order, bind button), the name and
// fixed-id keyboards, the reset, and the screens.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "config/model.h"
#include "gui/gui.h"
#include "headless_run.h"
#include "inputs.h"
#include "misc.h"
#include "mixer_standard.h"
#include "model_pages.h"
#include "page_test.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"
#include "target/common/emu/clock.h"

using namespace pagetest;
using modelpages::Cell;
using modelpages::Repeat;

namespace {

enum {
    ITEM_FILE, ITEM_NAME, ITEM_ICON, ITEM_TYPE, ITEM_TXPOWER, ITEM_PPMIN, ITEM_PROTO,
    ITEM_FIXEDID, ITEM_NUMCHAN, ITEM_LAST
};

guiScrollable_t *List() { return &gui_objs.u.modelpage.scrollable; }
Cell Selected() { return modelpages::Selected(List()); }

// The text row shows in column col (the row must be built).
std::string Text(int row, int col = 0)
{
    guiObject_t *o = GUI_GetScrollableObj(List(), row, col);
    if (!o)
        return "<row not built>";
    if (o->Type == TextSelect) {
        guiTextSelect_t *s = (guiTextSelect_t *)o;
        return s->ValueCB(o, 0, s->cb_data);
    }
    if (o->Type == Button) {
        guiButton_t *b = (guiButton_t *)o;
        return b->strCallback(o, b->cb_data);
    }
    return "<not a control>";
}

// Replaces the first "from" in a data file by "to".
void Edit(const std::string &path, const std::string &from, const std::string &to)
{
    std::string text = ReadFile(path);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << path;
    text.replace(at, from.size(), to);
    WriteFile(path, text);
}

class ModelSetup : public PageTest {
  protected:
    // The handset started on model slot (tx.ini names it), the model setup
    // page opened through the menus.
    void Open(int slot = 1, std::function<void(const std::string &)> prepare = nullptr)
    {
        BootToMain([&](const std::string &data) {
            if (slot != 1)
                WriteFile(data + "/tx.ini", "current_model=" + std::to_string(slot) + "\n");
            if (prepare)
                prepare(data);
        });
        keys("Enter Enter Enter");
        ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL);
    }
    void Keys(const std::string &seq) { keys(Repeat(seq)); }
};

// ------------------------------------------------------------ navigation
struct Nav {
    const char *name;
    const char *keys;    // from the page as it opens (File selected)
    PageID page;
    Cell at;             // the selected object when the page is the model page
};

class ModelSetupNav : public ModelSetup, public ::testing::WithParamInterface<Nav> {};

TEST_P(ModelSetupNav, KeyLeadsTo)
{
    Open();
    EXPECT_EQ(Selected(), (Cell{ITEM_FILE, 0}));
    Keys(GetParam().keys);
    EXPECT_EQ(PAGE_GetID(), GetParam().page) << PAGE_GetName(PAGE_GetID());
    if (GetParam().page == PAGEID_MODEL) {
        Cell c = Selected();
        EXPECT_EQ(c, GetParam().at) << "selected row " << c.row << " col " << c.col;
    }
}

const Nav nav_cases[] = {
    {"DownFromFileToName", "Down", PAGEID_MODEL, {ITEM_NAME, 0}},
    {"UpFromFileWrapsToChannels", "Up", PAGEID_MODEL, {ITEM_NUMCHAN, 0}},
    {"DownFromChannelsWrapsToFile", "Up Down", PAGEID_MODEL, {ITEM_FILE, 0}},
    {"DownFromPpmToProtocol", "Down*6", PAGEID_MODEL, {ITEM_PROTO, 0}},
    {"DownFromProtocolToBind", "Down*7", PAGEID_MODEL, {ITEM_PROTO, 1}},
    {"UpFromBindToProtocol", "Down*7 Up", PAGEID_MODEL, {ITEM_PROTO, 0}},
    {"DownFromBindToFixedId", "Down*8", PAGEID_MODEL, {ITEM_FIXEDID, 0}},
    {"UpFromFixedIdToBind", "Down*8 Up", PAGEID_MODEL, {ITEM_PROTO, 1}},
    {"LeftAndRightStayOnTheFileRow", "Right Left Left", PAGEID_MODEL, {ITEM_FILE, 0}},
    {"LeftAndRightStayOnTheTypeRow", "Down*3 Right Left", PAGEID_MODEL, {ITEM_TYPE, 0}},
    {"EnterOnFileOpensTheFileList", "Enter", PAGEID_LOADSAVE, {}},
    {"EnterOnCopyToOpensTheFileList", "Right Enter", PAGEID_LOADSAVE, {}},
    {"EnterOnTemplateOpensTheFileList", "Right Right Enter", PAGEID_LOADSAVE, {}},
    {"EnterOnIconOpensTheIconList", "Down Down Enter", PAGEID_LOADSAVE, {}},
    {"EnterOnHeliTypeOpensTheSwashPage", "Down*3 Enter", PAGEID_TYPECFG, {}},
    {"EnterOnPlaneTypeDoesNothing", "Down*3 Right Enter", PAGEID_MODEL, {ITEM_TYPE, 0}},
    {"EnterOnPowerDoesNothing", "Down*4 Enter", PAGEID_MODEL, {ITEM_TXPOWER, 0}},
    {"EnterOnPpmNoneDoesNothing", "Down*5 Enter", PAGEID_MODEL, {ITEM_PPMIN, 0}},
    {"EnterOnPpmChannelOpensTheTrainerPage", "Down*5 Right Enter", PAGEID_TRAINCFG, {}},
    {"EnterOnAProtocolWithOptionsOpensThem", "Down*6 Enter", PAGEID_PROTOCFG, {}},
    {"EnterOnChannelsDoesNothing", "Up Enter", PAGEID_MODEL, {ITEM_NUMCHAN, 0}},
    {"ExitGoesBackToTheModelMenu", "Exit", PAGEID_MODELMNU, {}},
    {"LongExitGoesToTheMainPage", "Down*3 LongExit", PAGEID_MAIN, {}},
    {"ExitFromTheSwashPageReturnsToTheTypeRow", "Down*3 Enter Exit", PAGEID_MODEL, {ITEM_TYPE, 0}},
    {"ExitFromTheOptionsReturnsToTheProtocolRow", "Down*6 Enter Exit", PAGEID_MODEL, {ITEM_PROTO, 0}},
    {"ExitFromTheFileListReturnsToTheFileRow", "Enter Exit", PAGEID_MODEL, {ITEM_FILE, 0}},
    {"ExitFromTheIconListReturnsToTheIconRow", "Down Down Enter Exit", PAGEID_MODEL, {ITEM_ICON, 0}},
    {"ExitFromTheNameKeyboardReturnsToTheNameRow", "Down Enter Exit", PAGEID_MODEL, {ITEM_NAME, 0}},
    {"ExitFromTheIdKeyboardReturnsToTheIdRow", "Down*8 Enter Exit", PAGEID_MODEL, {ITEM_FIXEDID, 0}},
};
INSTANTIATE_TEST_SUITE_P(Table, ModelSetupNav, ::testing::ValuesIn(nav_cases),
    [](const ::testing::TestParamInfo<Nav> &info) { return std::string(info.param.name); });

TEST_F(ModelSetup, PageReopensAtTheRowLastUsed)
{
    Open();
    Keys("Down*8 Exit Enter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL);
    EXPECT_EQ(Selected(), (Cell{ITEM_FIXEDID, 0}));
    // The "File" choice starts at "Load..." whenever the page is built.
    Keys("Up*8 Right Exit Enter");
    EXPECT_EQ(Text(ITEM_FILE), "Load...");
}

TEST_F(ModelSetup, KeyboardHoldsThePageUntilItEnds)
{
    Open();
    Keys("Down Enter");
    ASSERT_TRUE(GUI_IsModal());
    EXPECT_TRUE(PAGE_GetModal());
    PAGE_PushByID(PAGEID_MODELMNU, 0);   // refused while the keyboard is shown
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    // A long Exit ends the keyboard and, as from any page, goes home.
    Keys("LongExit");
    EXPECT_FALSE(GUI_IsModal());
    EXPECT_FALSE(PAGE_GetModal());
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    EXPECT_STREQ(Model.name, "VUZE heli");
}

// ---------------------------------------------------------------- values
TEST_F(ModelSetup, RowsShowTheModel)
{
    Open();
    EXPECT_EQ(Text(ITEM_FILE), "Load...");
    EXPECT_EQ(Text(ITEM_NAME), "VUZE heli");
    EXPECT_EQ(Text(ITEM_ICON), "Default");
    EXPECT_EQ(Text(ITEM_TYPE), "Heli");
    EXPECT_EQ(Text(ITEM_TXPOWER), "150mW");
    ExpectGolden("pages_model_top.pbm");
    Keys("Up");
    EXPECT_EQ(Text(ITEM_PPMIN), "None");
    EXPECT_EQ(Text(ITEM_PROTO, 0), "VUZE");
    EXPECT_EQ(Text(ITEM_PROTO, 1), "Re-Init");   // VUZE binds by itself without a fixed id
    EXPECT_EQ(Text(ITEM_FIXEDID), "None");
    EXPECT_EQ(Text(ITEM_NUMCHAN), "7");
    ExpectGolden("pages_model_bottom.pbm");
}

TEST_F(ModelSetup, FileChoicesStepWithoutWrapping)
{
    Open();
    const char *expect[] = {"Copy To...", "Template..", "Reset", "Reset"};
    for (const char *e : expect) {
        Keys("Right");
        EXPECT_EQ(Text(ITEM_FILE), e);
    }
    Keys("Left*5");
    EXPECT_EQ(Text(ITEM_FILE), "Load...");
}

TEST_F(ModelSetup, NameWiderThanTheButtonEndsInTwoDots)
{
    Open(1, [](const std::string &data) {
        Edit(data + "/models/model1.ini", "name=VUZE heli", "name=ABCDEFGHIJKLMNOPQRST");
    });
    std::string shown = Text(ITEM_NAME);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 2), "..");
    EXPECT_LT(shown.size(), 20u);
    EXPECT_EQ(std::string("ABCDEFGHIJKLMNOPQRST").compare(0, shown.size() - 2, shown, 0,
                                                          shown.size() - 2), 0);
    ExpectGolden("pages_model_long_name.pbm");
}

TEST_F(ModelSetup, TypeOtherThanHeliLeavesTheStandardMixer)
{
    Open(3);   // "Heli standard"
    ASSERT_EQ(Model.mixer_mode, MIXER_STANDARD);
    Keys("Down*3 Right");
    EXPECT_EQ(Model.type, MODELTYPE_PLANE);
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED);
    EXPECT_EQ(Text(ITEM_TYPE), "Plane");
    Keys("Enter");   // no swash page for a plane
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    Keys("Left");
    EXPECT_EQ(Model.type, MODELTYPE_HELI);
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED);   // stays advanced
    Keys("Enter");
    EXPECT_EQ(PAGE_GetID(), PAGEID_TYPECFG);
}

TEST_F(ModelSetup, PowerFollowsTheProtocolsAmplifier)
{
    Open();
    Keys("Down*4 Left");                 // VUZE has an amplifier: 150mW down to 100mW
    EXPECT_EQ(Model.tx_power, TXPOWER_100mW);
    EXPECT_EQ(Text(ITEM_TXPOWER), "100mW");
    Keys("Down*2 Left");                 // protocol "None": no amplifier
    ASSERT_EQ(Model.protocol, PROTOCOL_NONE);
    EXPECT_EQ(Model.tx_power, TXPOWER_150mW);
    Keys("Up*2");
    EXPECT_EQ(Text(ITEM_TXPOWER), "Default");
    Keys("Right Left");                  // and no change
    EXPECT_EQ(Model.tx_power, TXPOWER_150mW);
    Keys("Down*2 Right");                // back to VUZE: the power last chosen here
    ASSERT_EQ(Model.protocol, PROTOCOL_VUZE);
    EXPECT_EQ(Model.tx_power, TXPOWER_100mW);
}

TEST_F(ModelSetup, PowerStepsThroughItsEightValues)
{
    Open();
    Keys("Down*4 Left*8");
    EXPECT_EQ(Text(ITEM_TXPOWER), "100uW");
    const char *expect[] = {"300uW", "1mW", "3mW", "10mW", "30mW", "100mW", "150mW", "150mW"};
    for (const char *e : expect) {
        Keys("Right");
        EXPECT_EQ(Text(ITEM_TXPOWER), e);
    }
}

TEST_F(ModelSetup, ProtocolOfAMissingModuleIsStarredAndNotOffered)
{
    Open(1, [](const std::string &data) {
        Edit(data + "/hardware.ini", "enable-cyrf6936=B12", "enable-cyrf6936=None");
    });
    EXPECT_EQ(Model.protocol, PROTOCOL_VUZE);
    Keys("Down*6");
    EXPECT_EQ(Text(ITEM_PROTO), "*VUZE");
    ExpectGolden("pages_model_missing_module.pbm");
    Keys("Left");
    EXPECT_EQ(Model.protocol, PROTOCOL_NONE);
    EXPECT_EQ(Text(ITEM_PROTO), "None");
    // Only what can be run is offered: VUZE's module is not fitted.
    for (int i = 0; i < (int)PROTOCOL_COUNT; i++) {
        Keys("Right");
        EXPECT_TRUE(PROTOCOL_HasModule(Model.protocol)) << ProtocolNames[Model.protocol];
        EXPECT_NE(Model.protocol, PROTOCOL_VUZE);
    }
}

TEST_F(ModelSetup, ProtocolSelectorOffersOnlyWhatCanRun)
{
    Open();
    Keys("Down*6 Left");
    ASSERT_EQ(Model.protocol, PROTOCOL_NONE);
    int seen = 0, last = PROTOCOL_NONE;
    for (int i = 0; i < (int)PROTOCOL_COUNT; i++) {
        Keys("Right");
        if ((int)Model.protocol == last)
            break;
        EXPECT_GT((int)Model.protocol, last);
        EXPECT_TRUE(PROTOCOL_HasModule(Model.protocol)) << ProtocolNames[Model.protocol];
        EXPECT_EQ(Text(ITEM_PROTO), ProtocolNames[Model.protocol]);
        last = Model.protocol;
        seen++;
    }
    EXPECT_GE(seen, 1);   // VUZE at least
    for (int j = 1; j < (int)PROTOCOL_COUNT; j++) {
        if (PROTOCOL_HasModule(j)) {
            EXPECT_LE(j, last) << "never reached " << ProtocolNames[j];
        }
    }
}

TEST_F(ModelSetup, ChangingTheProtocolResetsItsSettings)
{
    Open(1, [](const std::string &data) {
        Edit(data + "/models/model1.ini", "Telemetry=On", "Telemetry=Off");
    });
    ASSERT_EQ(Model.proto_opts[0], 1);
    Keys("Down*6 Left");
    EXPECT_EQ(Model.protocol, PROTOCOL_NONE);
    EXPECT_EQ(Model.num_channels, 12);   // the framework's count without a protocol
    EXPECT_EQ(Text(ITEM_PROTO, 1), "Re-Init");
    Keys("Right");
    EXPECT_EQ(Model.protocol, PROTOCOL_VUZE);
    EXPECT_EQ(Model.num_channels, 8);    // VUZE's default
    for (int k = 0; k < NUM_PROTO_OPTS; k++)
        EXPECT_EQ(Model.proto_opts[k], 0);
    // The new protocol waits for the bind button.
    EXPECT_EQ(PROTOCOL_State() & PROTOSTATE_STARTED, 0);
}

TEST_F(ModelSetup, ChannelCountStopsAtTheProtocolsMost)
{
    Open();
    Keys("Up Right*8");
    EXPECT_EQ(Model.num_channels, 12);
    Keys("Left*20");
    EXPECT_EQ(Model.num_channels, 1);
    EXPECT_EQ(Text(ITEM_NUMCHAN), "1");
}

// Left on the protocol row until VUZE is the model's protocol.
void StepDownToVuze()
{
    for (int i = 0; i < (int)PROTOCOL_COUNT && Model.protocol != PROTOCOL_VUZE; i++)
        keys("Left");
    ASSERT_EQ(Model.protocol, PROTOCOL_VUZE);
}

int ThrottleDest()
{
    for (const Mixer &m : Model.mixers)
        if (m.src == INP_THROTTLE)
            return m.dest;
    return -1;
}

TEST_F(ModelSetup, ProtocolChangeMovesTheChannelsToTheNewOrder)
{
    Open(2);   // "Plane" on DSMX: throttle, aileron, elevator on channels 1-3
    ASSERT_EQ(Model.protocol, PROTOCOL_DSMX);
    ASSERT_EQ(ThrottleDest(), 0);
    Keys("Down*6");
    StepDownToVuze();
    // VUZE sends elevator, aileron, throttle: the lines and what belongs to
    // each channel moved with them.
    EXPECT_EQ(ThrottleDest(), 2);
    for (const Mixer &m : Model.mixers) {
        if (m.src == INP_ELEVATOR) {
            EXPECT_EQ(m.dest, 0);
        }
        if (m.src == INP_AILERON) {
            EXPECT_EQ(m.dest, 1);
        }
    }
    EXPECT_EQ(Model.timer[0].src, CHAN_SRC(2));
    EXPECT_EQ(Model.timer[1].src, CHAN_SRC(2));
}

TEST_F(ModelSetup, ProtocolChangeInTheStandardMixerMovesTheThrottleRole)
{
    Open(3, [](const std::string &data) {
        Edit(data + "/models/model3.ini", "protocol=VUZE", "protocol=DSMX");
    });
    ASSERT_EQ(Model.mixer_mode, MIXER_STANDARD);
    EXPECT_EQ(mapped_std_channels.throttle, 0);   // DSMX sends the throttle first
    int before = ThrottleDest();
    Keys("Down*6");
    StepDownToVuze();
    EXPECT_EQ(mapped_std_channels.throttle, 2);
    EXPECT_EQ(Model.templates[2], MIXERTEMPLATE_COMPLEX);
    // The standard layout keeps its throttle lines on the throttle channel
    // rather than swapping channels 1 and 3 as the advanced remapping does.
    EXPECT_EQ(ThrottleDest(), 2);
    EXPECT_EQ(before, 2);
}

TEST_F(ModelSetup, PpmChannelModeMapsTheModelsChannels)
{
    Open(2);   // six channels
    ASSERT_EQ(Model.num_channels, 6);
    Keys("Down*5 Right");
    EXPECT_EQ(Model.num_ppmin >> 6, PPM_IN_TRAIN1);
    const int8_t expect[8] = {0, 1, 2, 3, 4, 5, -1, -1};
    EXPECT_EQ(memcmp(Model.ppm_map, expect, sizeof(expect)), 0);
    EXPECT_EQ(Text(ITEM_PPMIN), "Channel");
    Keys("Right");
    const int8_t sticks[8] = {1, 2, 3, 4, -1, -1, -1, -1};
    EXPECT_EQ(Model.num_ppmin >> 6, PPM_IN_TRAIN2);
    EXPECT_EQ(memcmp(Model.ppm_map, sticks, sizeof(sticks)), 0);
    Keys("Right");
    EXPECT_EQ(Model.num_ppmin >> 6, PPM_IN_SOURCE);
    EXPECT_EQ(memcmp(Model.ppm_map, sticks, sizeof(sticks)), 0);   // "Extend" keeps the map
    Keys("Left*3");
    EXPECT_EQ(Model.num_ppmin >> 6, PPM_IN_OFF);
    Keys("Enter");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
}

// ------------------------------------------------------------- keyboards
TEST_F(ModelSetup, NameKeyboardDoneStoresAndSavesTheName)
{
    Open();
    Keys("Down Enter");
    ExpectGolden("pages_model_keyboard_name.pbm");
    // The column is clamped to the shorter middle row before the Left step:
    // from P, Down shows L and Left then reaches K.
    Keys("Left Down Left Enter");
    // What a dialog or text callback formats meanwhile does not reach the name.
    strlcpy(tempstring, "overwritten", sizeof(tempstring));
    Keys("Down*2 Enter");   // DONE
    EXPECT_FALSE(GUI_IsModal());
    EXPECT_STREQ(Model.name, "VUZE helik");
    EXPECT_EQ(Selected(), (Cell{ITEM_NAME, 0}));
    EXPECT_NE(ReadFile(Data() + "/models/model1.ini").find("name=VUZE helik\n"), std::string::npos);
}

TEST_F(ModelSetup, NameKeyboardExitKeepsTheName)
{
    Open();
    std::string file = ReadFile(Data() + "/models/model1.ini");
    Keys("Down Enter Enter Enter Exit");
    EXPECT_STREQ(Model.name, "VUZE heli");
    EXPECT_EQ(ReadFile(Data() + "/models/model1.ini"), file);
    EXPECT_FALSE(CONFIG_IsModelChanged());
}

TEST_F(ModelSetup, NameKeyboardStopsAtTwentyCharacters)
{
    Open();
    Keys("Down Enter");
    press("Enter", 3000);   // q, then one more with every repeat
    Keys("Down*3 Right*2 Enter");   // DONE
    EXPECT_EQ(strlen(Model.name), 20u);
    EXPECT_STREQ(Model.name, "VUZE heliqqqqqqqqqqq");
}

TEST_F(ModelSetup, FixedIdKeyboardSetsAndClearsTheId)
{
    Open();
    Keys("Down*8 Enter");
    ExpectGolden("pages_model_keyboard_id.pbm");
    Keys("Enter Right Enter Right Enter");   // 1 2 3
    Keys("Down*3 Enter");                    // DONE
    EXPECT_EQ(Model.fixed_id, 123u);
    EXPECT_EQ(Text(ITEM_FIXEDID), "123");
    EXPECT_EQ(Text(ITEM_PROTO, 1), "Bind");  // VUZE with a fixed id binds on request
    // Exit keeps it; DONE with an empty text removes it.
    Keys("Enter Exit");
    EXPECT_EQ(Model.fixed_id, 123u);
    Keys("Enter Down*2 Right*3");            // DEL
    press("Enter", 1000);                    // held: the whole text goes
    Keys("Down Enter");                      // DONE
    EXPECT_EQ(Model.fixed_id, 0u);
    EXPECT_EQ(Text(ITEM_FIXEDID), "None");
}

TEST_F(ModelSetup, FixedIdLongerThanTheFieldStartsItEmpty)
{
    Open(1, [](const std::string &data) {
        Edit(data + "/models/model1.ini", "num_channels=7\n", "num_channels=7\nfixed_id=1234567\n");
    });
    ASSERT_EQ(Model.fixed_id, 1234567u);
    Keys("Down*8");
    EXPECT_EQ(Text(ITEM_FIXEDID), "1234567");
    Keys("Enter");
    EXPECT_STREQ(pagemem.u.model_page.fixed_id, "");
    Keys("Exit");
    EXPECT_EQ(Model.fixed_id, 1234567u);     // Exit changes nothing
    Keys("Enter Down*3 Enter Right Enter");  // 0 into the empty text, DONE
    EXPECT_EQ(Model.fixed_id, 0u);
}

TEST_F(ModelSetup, FixedIdKeyboardStartsWithTheProtocolsId)
{
    Open();
    Keys("Down*7 Enter");   // Re-Init: VUZE starts and derives its id
    run_ms(100);
    uint32_t id = PROTOCOL_CurrentID();
    Keys("Down Enter");
    if (id && id <= 999999)
        EXPECT_EQ(std::string(pagemem.u.model_page.fixed_id), std::to_string(id));
    else
        EXPECT_STREQ(pagemem.u.model_page.fixed_id, "");
    Keys("Exit");
    EXPECT_EQ(Model.fixed_id, 0u);
}

// ------------------------------------------------------ bind and reset
TEST_F(ModelSetup, ReInitRestartsAndBindBinds)
{
    Open();
    ASSERT_EQ(PROTOCOL_State() & PROTOSTATE_STARTED, 0);   // the page tests start without radio
    Keys("Down*7 Enter");
    EXPECT_NE(PROTOCOL_State() & PROTOSTATE_STARTED, 0);
    Model.fixed_id = 4321;
    PAGE_ChangeByID(PAGEID_MODEL, 0);
    ASSERT_EQ(Selected(), (Cell{ITEM_PROTO, 1}));
    ASSERT_EQ(Text(ITEM_PROTO, 1), "Bind");
    // The bind is short: watch for it while the release is handled.
    hold("Enter");
    run_ms(100);
    release("Enter");
    bool bound = false;
    for (int i = 0; i < 100 && !bound; i++) {
        run_ms(1);
        bound = PROTOCOL_Binding() != 0;
    }
    EXPECT_TRUE(bound);
}

TEST_F(ModelSetup, BindingDialogShowsOverThePage)
{
    Open(1, [](const std::string &data) {
        Edit(data + "/models/model1.ini", "num_channels=7\n", "num_channels=7\nfixed_id=4321\n");
    });
    Keys("Down*7");
    hold("Enter");
    run_ms(100);
    release("Enter");
    // Hold the bind: the protocol sends no more packets.
    for (int i = 0; i < 100 && !PROTOCOL_Binding(); i++)
        run_ms(1);
    CLOCK_StopTimer();
    ASSERT_NE(PROTOCOL_Binding(), 0u);
    run_ms(300);
    ASSERT_TRUE(PAGE_DialogVisible());
    ExpectGolden("pages_model_binding.pbm");
    Keys("Enter");   // stops binding
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
}

TEST_F(ModelSetup, ResetReplacesAndSavesTheModelAtOnce)
{
    Open();
    Keys("Right*3");
    EXPECT_EQ(Text(ITEM_FILE), "Reset");
    Keys("Enter");
    EXPECT_STREQ(Model.name, "Model1");
    EXPECT_EQ(Model.protocol, PROTOCOL_NONE);
    EXPECT_EQ(CONFIG_GetCurrentModel(), 1);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    EXPECT_EQ(Text(ITEM_FILE), "Reset");
    EXPECT_EQ(Text(ITEM_NAME), "Model1");
    std::string saved = ReadFile(Data() + "/models/model1.ini");
    EXPECT_EQ(saved.compare(0, 12, "name=Model1\n"), 0) << saved;
    EXPECT_NE(saved.find("protocol=None\n"), std::string::npos);
    EXPECT_EQ(modelpages::ReadBackProblems(Data() + "/models/model1.ini"), "");
}

}  // namespace
