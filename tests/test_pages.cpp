// The pages in-process on a copy of the shipped data directory: the start-up
// of the handset up to the page framework, then the real main loop driven by
// the virtual clock and the window's key handling. Journeys through the menus
// are judged by the page the framework reports; the dialogs by their screens.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "buttons.h"
#include "config/display.h"
#include "config/model.h"
#include "config/tx.h"
#include "headless_run.h"
#include "inputs.h"
#include "main_loop.h"
#include "mixer.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/fs.h"
#include "target/common/emu/gui_state.h"
#include "target/common/headless/headless.h"
#include "telemetry.h"
#include "timer.h"

namespace {

// ---------------------------------------------------------------- handset
void run_ms(uint32_t ms)
{
    for (uint32_t i = 0; i < ms; i++) {
        HEADLESS_Advance(1);
        if (priority_ready)
            EventLoop();
    }
}

int key_of(const std::string &name)
{
    if (name == "Left") return KEY_LEFT;
    if (name == "Right") return KEY_RIGHT;
    if (name == "Up") return KEY_UP;
    if (name == "Down") return KEY_DOWN;
    if (name == "Enter") return KEY_RETURN;
    if (name == "Exit") return KEY_ESCAPE;
    ADD_FAILURE() << "unknown key " << name;
    return 0;
}

void hold(const std::string &name) { GUI_KeyDown(key_of(name), nullptr, 0); }
void release(const std::string &name) { GUI_KeyUp(key_of(name), nullptr, 0); }

// A press as the script's "press": held for ms, then 100 ms released.
void press(const std::string &name, uint32_t ms = 100)
{
    hold(name);
    run_ms(ms);
    release(name);
    run_ms(100);
}

// "Enter Down LongExit": words are keys; a "Long" prefix holds it for 1 s.
void keys(const std::string &seq)
{
    size_t pos = 0;
    while (pos < seq.size()) {
        size_t end = seq.find(' ', pos);
        if (end == std::string::npos)
            end = seq.size();
        std::string k = seq.substr(pos, end - pos);
        pos = end + 1;
        if (k.empty())
            continue;
        if (k.rfind("Long", 0) == 0)
            press(k.substr(4), 1000);
        else
            press(k);
    }
}

class Pages : public ::testing::Test {
  protected:
    std::shared_ptr<TempDir> dir;
    std::string start_cwd;

    void SetUp() override
    {
        char buf[1024];
        start_cwd = getcwd(buf, sizeof(buf)) ? buf : ".";
    }
    void TearDown() override
    {
        GUI_RemoveAllObjects();
        BUTTON_Init();
        EXPECT_EQ(chdir(start_cwd.c_str()), 0);
    }
    std::string Data() const { return dir->path + "/filesystem/rara7z"; }

    // The start-up as the handset does it, without the radio; prepare may
    // change files of the data directory first.
    void Boot(std::function<void(const std::string &)> prepare = nullptr)
    {
        dir = MakeHandsetDir(true);
        if (prepare)
            prepare(Data());
        ASSERT_EQ(chdir(dir->path.c_str()), 0);
        HEADLESS_Install();
        HEADLESS_SetTime(10000);
        BUTTON_Init();
        PROTOCOL_DeInit();
        CLOCK_Init();
        LCD_Init();
        CHAN_Init();
        ASSERT_TRUE(FS_Mount(nullptr, ""));
        FONT_Init();
        TGLICO_Init();
        CONFIG_LoadTx();
        CONFIG_ReadDisplay();
        CONFIG_ReadModel(CONFIG_GetCurrentModel());
        LCD_SetFont(DEFAULT_FONT.font);
        LCD_SetFontColor(DEFAULT_FONT.font_color);
        GUI_RemoveAllObjects();
        GUI_HandleButtons(1);
        MIXER_Init();
        TELEMETRY_Init();   // its freshness windows follow the virtual clock
        PAGE_Init();
        CLOCK_ClearReady(0xFF);
        CLOCK_SetTickWork(medium_priority_cb);
        CLOCK_SetMsecCallback(LOW_PRIORITY, 100);
        CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
        run_ms(150);
        GUI_DrawScreen();
    }
    void BootToMain(std::function<void(const std::string &)> prepare = nullptr)
    {
        Boot(prepare);
        run_ms(Transmitter.splash_delay * 100 + 200);
        ASSERT_EQ(PAGE_GetID(), PAGEID_MAIN);
    }
    // The screen as it is now, compared with tests/golden/name.
    void ExpectGolden(const std::string &name)
    {
        std::string path = dir->path + "/screen.pbm";
        ASSERT_TRUE(HEADLESS_WritePBM(path.c_str()));
        ExpectScreenMatchesGolden(path, name);
    }
};

// --------------------------------------------------------- key journeys
struct Journey {
    MixerMode mode;
    const char *keys;
    PageID page;
};

class PageJourney : public Pages, public ::testing::WithParamInterface<Journey> {};

TEST_P(PageJourney, KeysReachThePage)
{
    BootToMain();
    Model.mixer_mode = GetParam().mode;
    keys(GetParam().keys);
    EXPECT_EQ(PAGE_GetID(), GetParam().page)
        << "keys \"" << GetParam().keys << "\" show " << PAGE_GetName(PAGE_GetID());
}

const MixerMode ADV = MIXER_ADVANCED, STD = MIXER_STANDARD;
const Journey journeys[] = {
    // The main menu and its pages.
    {ADV, "", PAGEID_MAIN},
    {ADV, "Enter", PAGEID_MENU},
    {ADV, "Enter Enter", PAGEID_MODELMNU},
    {ADV, "Enter Down Enter", PAGEID_TXMENU},
    {ADV, "Enter Down Down Enter", PAGEID_USB},
    {ADV, "Enter Down Down Down Enter", PAGEID_ABOUT},
    {ADV, "Enter Down Down Down Down Enter", PAGEID_MODELMNU},   // wraps to the first
    {ADV, "Enter Up Enter", PAGEID_ABOUT},                       // wraps to the last
    {STD, "Enter Down Down Down Enter", PAGEID_ABOUT},
    // The model menu: six entries in advanced mode, four in standard mode.
    {ADV, "Enter Enter Enter", PAGEID_MODEL},
    {ADV, "Enter Enter Down Enter", PAGEID_MIXER},
    {ADV, "Enter Enter Down Down Enter", PAGEID_TIMER},
    {ADV, "Enter Enter Down Down Down Enter", PAGEID_TELEMCFG},
    {ADV, "Enter Enter Down Down Down Down Enter", PAGEID_TRIM},
    {ADV, "Enter Enter Down Down Down Down Down Enter", PAGEID_MAINCFG},   // scrolled
    {ADV, "Enter Enter Up Enter", PAGEID_MAINCFG},
    {STD, "Enter Enter Enter", PAGEID_MODEL},
    {STD, "Enter Enter Down Enter", PAGEID_TIMER},
    {STD, "Enter Enter Down Down Enter", PAGEID_TELEMCFG},
    {STD, "Enter Enter Down Down Down Enter", PAGEID_MAINCFG},
    {STD, "Enter Enter Down Down Down Down Enter", PAGEID_MODEL},   // wraps to the first
    {STD, "Enter Enter Up Enter", PAGEID_MAINCFG},
    // The transmitter menu.
    {ADV, "Enter Down Enter Enter", PAGEID_TXCFG},
    {ADV, "Enter Down Enter Down Enter", PAGEID_CHANMON},
    {ADV, "Enter Down Enter Down Down Enter", PAGEID_TELEMMON},
    {ADV, "Enter Down Enter Down Down Down Enter", PAGEID_RANGE},
    {STD, "Enter Down Enter Down Down Down Enter", PAGEID_RANGE},
    // Back: Exit goes back one page, a long Exit to the main page.
    {ADV, "Enter Exit", PAGEID_MAIN},
    {ADV, "Enter Enter Down Enter Exit", PAGEID_MODELMNU},
    {ADV, "Enter Enter Down Enter Exit Exit", PAGEID_MENU},
    {ADV, "Enter Enter Down Enter Exit Exit Exit", PAGEID_MAIN},
    {ADV, "Enter Enter Down Enter LongExit", PAGEID_MAIN},
    {STD, "Enter Down Enter Down Enter LongExit", PAGEID_MAIN},
    {ADV, "Enter Down Down Down Enter LongExit", PAGEID_MAIN},
    {ADV, "Exit", PAGEID_MAIN},                                  // nothing on the main page
    // Each menu keeps its own position.
    {ADV, "Enter Down Enter Exit Enter", PAGEID_TXMENU},
    {ADV, "Enter Enter Down Down Exit Down Enter Down Exit Up Enter Enter", PAGEID_TIMER},
    {ADV, "Enter Down Enter Down Down Exit Enter Enter", PAGEID_TELEMMON},
    {ADV, "Enter Enter Down Down Down Down Down LongExit Enter Enter Enter", PAGEID_MAINCFG},
};
INSTANTIATE_TEST_SUITE_P(Menus, PageJourney, ::testing::ValuesIn(journeys));

// ---------------------------------------------------------------- stack
TEST_F(Pages, SixthPushIsRefusedAndTheFifthStays)
{
    BootToMain();
    const PageID pushed[] = {PAGEID_MENU, PAGEID_MODELMNU, PAGEID_TXMENU, PAGEID_ABOUT, PAGEID_USB};
    for (PageID id : pushed)
        PAGE_PushByID(id, 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_USB);
    testing::internal::CaptureStdout();
    PAGE_PushByID(PAGEID_TIMER, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR: Page stack limit(6) exceeded\n"), std::string::npos) << out;
    EXPECT_EQ(PAGE_GetID(), PAGEID_USB);
    EXPECT_EQ(PAGE_GetCurrentID(), PAGEID_USB);
    const PageID back[] = {PAGEID_ABOUT, PAGEID_TXMENU, PAGEID_MODELMNU, PAGEID_MENU, PAGEID_MAIN};
    for (PageID id : back) {
        PAGE_Pop();
        EXPECT_EQ(PAGE_GetID(), id);
    }
}

TEST_F(Pages, TelemetryAlarmLeavesOtherPagesButNotTheTelemetryPages)
{
    BootToMain();
    PAGE_PushByID(PAGEID_MENU, 0);
    PAGE_PushByID(PAGEID_MODELMNU, 0);
    PAGE_ShowTelemetryAlarm();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);

    const PageID kept[] = {PAGEID_TELEMMON, PAGEID_TELEMCFG};
    for (PageID id : kept) {
        PAGE_PushByID(id, 0);
        PAGE_ShowTelemetryAlarm();
        EXPECT_EQ(PAGE_GetID(), id);
        PAGE_Pop();
    }
}

TEST_F(Pages, ChangesAndBackWaitWhileADialogOrModalPageIsShown)
{
    BootToMain();
    keys("Enter Enter");
    PAGE_ShowWarning(nullptr, "Careful");
    run_ms(200);
    keys("Exit");                       // closes the dialog only
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    PAGE_ShowWarning(nullptr, "Careful");
    PAGE_PushByID(PAGEID_TIMER, 0);
    PAGE_Pop();
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    keys("Enter");                      // Ok
    PAGE_SetModal(1);
    keys("Exit LongExit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    PAGE_SetModal(0);
    keys("Exit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    EXPECT_EQ(PAGE_GetCurrentID(), PAGEID_MENU);
}

// A page that closes on the Exit press: its release must not close the page below.
unsigned close_on_press(uint32_t buttons, unsigned flags, void *)
{
    if ((buttons & CHAN_ButtonMask(BUT_EXIT)) && (flags & BUTTON_PRESS)) {
        PAGE_Pop();
        return 1;
    }
    return 0;
}

TEST_F(Pages, ExitReleaseAfterAPageClosedOnThePressIsSwallowed)
{
    BootToMain();
    keys("Enter Enter Enter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL);
    PAGE_SetActionCB(close_on_press);
    hold("Exit");
    run_ms(100);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    release("Exit");
    run_ms(100);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELMNU);
    keys("Exit");   // the next press and release go back as usual
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}

// ----------------------------------------------------------- quick pages
struct Quick {
    uint8_t slots[4];
    const char *keys;
    PageID page;
    PageID top;   // top of the page stack afterwards
};

class QuickPages : public Pages, public ::testing::WithParamInterface<Quick> {};

TEST_P(QuickPages, LongUpAndDownStepThroughTheSlots)
{
    BootToMain();
    memcpy(Model.pagecfg2.quickpage, GetParam().slots, 4);
    keys(GetParam().keys);
    EXPECT_EQ(PAGE_GetID(), GetParam().page) << GetParam().keys;
    EXPECT_EQ(PAGE_GetCurrentID(), GetParam().top);
}

INSTANTIATE_TEST_SUITE_P(Slots, QuickPages, ::testing::Values(
    Quick{{0, PAGEID_TIMER, 0, PAGEID_CHANMON}, "LongUp", PAGEID_TIMER, PAGEID_TIMER},
    Quick{{0, PAGEID_TIMER, 0, PAGEID_CHANMON}, "LongUp LongUp", PAGEID_CHANMON, PAGEID_CHANMON},
    Quick{{0, PAGEID_TIMER, 0, PAGEID_CHANMON}, "LongUp LongUp LongUp", PAGEID_MAIN, PAGEID_MAIN},
    Quick{{0, PAGEID_TIMER, 0, PAGEID_CHANMON}, "LongDown", PAGEID_CHANMON, PAGEID_CHANMON},
    Quick{{0, PAGEID_TIMER, 0, PAGEID_CHANMON}, "LongDown LongDown", PAGEID_TIMER, PAGEID_TIMER},
    Quick{{0, PAGEID_TIMER, 0, PAGEID_CHANMON}, "LongUp Exit", PAGEID_MAIN, PAGEID_MAIN},
    // "Main page" and "Main menu" mean an empty slot.
    Quick{{1, 0, 1, 0}, "LongUp", PAGEID_MAIN, PAGEID_MAIN},
    // Pages that need a caller (and the splash) never open as quick pages.
    Quick{{PAGEID_SPLASH, PAGEID_LOADSAVE, PAGEID_TGLEDIT, 200}, "LongUp", PAGEID_MAIN, PAGEID_MAIN},
    Quick{{PAGEID_LAYOUT, PAGEID_ABOUT, 0, 0}, "LongUp", PAGEID_ABOUT, PAGEID_ABOUT},
    // A quick page's own pages come back to it, then to the main page.
    Quick{{PAGEID_MODELMNU, 0, 0, 0}, "LongUp Enter", PAGEID_MODEL, PAGEID_MODEL},
    Quick{{PAGEID_MODELMNU, 0, 0, 0}, "LongUp Enter Exit", PAGEID_MODELMNU, PAGEID_MODELMNU},
    Quick{{PAGEID_MODELMNU, 0, 0, 0}, "LongUp Enter Exit Exit", PAGEID_MAIN, PAGEID_MAIN},
    // The main menu turns quick pages off.
    Quick{{0, PAGEID_TIMER, 0, PAGEID_CHANMON}, "Enter LongUp", PAGEID_MENU, PAGEID_MENU}));

// ------------------------------------------------------------- main page
// model1 with timers that no source starts: the countdown of time_s seconds
// and the stopwatch.
void timers_without_source(const std::string &data, const char *time_s)
{
    std::string m = ReadFile(data + "/models/model1.ini");
    size_t at;
    while ((at = m.find("src=Ch3\n")) != std::string::npos)
        m.erase(at, 8);
    at = m.find("time=300");
    ASSERT_NE(at, std::string::npos);
    m.replace(at, 8, std::string("time=") + time_s);
    WriteFile(data + "/models/model1.ini", m);
}

TEST_F(Pages, MainPageKeysRunAndResetTheTimers)
{
    BootToMain([](const std::string &data) { timers_without_source(data, "300"); });
    keys("Right");
    run_ms(3000);
    EXPECT_GE(TIMER_GetValue(1), 3000);   // timer 2 counts up from 0
    keys("Right");
    int32_t stopped = TIMER_GetValue(1);
    run_ms(1000);
    EXPECT_EQ(TIMER_GetValue(1), stopped);
    keys("Left");
    EXPECT_EQ(TIMER_GetValue(1), 0);
    EXPECT_EQ(TIMER_GetValue(0), 300000);   // the countdown back at its start
}

TEST_F(Pages, CountdownBoxTurnsNegativeBelowZeroAndBackOnReset)
{
    BootToMain([](const std::string &data) { timers_without_source(data, "2"); });
    const guiLabel_t &box = gui_objs.u.mainpage.elem[2].box;   // Big-box=70,12,Timer1
    ASSERT_EQ(ELEM_TYPE(&Model.pagecfg2.elem[2]), (unsigned)ELEM_BIGBOX);
    EXPECT_EQ(memcmp(&box.desc, &BIGBOX_FONT, sizeof(box.desc)), 0);
    keys("Right");
    run_ms(1500);
    EXPECT_EQ(memcmp(&box.desc, &BIGBOX_FONT, sizeof(box.desc)), 0);
    run_ms(1000);
    EXPECT_EQ(memcmp(&box.desc, &BIGBOXNEG_FONT, sizeof(box.desc)), 0);
    ExpectGolden("pages_main_timer_negative.pbm");
    keys("Right Left");
    EXPECT_EQ(memcmp(&box.desc, &BIGBOX_FONT, sizeof(box.desc)), 0);
}

TEST_F(Pages, TelemetryBoxOfAProtocolWithoutTelemetryIsNegative)
{
    BootToMain();
    struct elem *e = &Model.pagecfg2.elem[3];   // the small box becomes a telemetry box
    e->src = BOX_SRC_TELEM1;
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    run_ms(200);
    EXPECT_EQ(memcmp(&gui_objs.u.mainpage.elem[3].box.desc, &SMALLBOXNEG_FONT,
                     sizeof(struct LabelDesc)), 0);
}

// Telemetry counts as fresh for one to two 5 s windows after an update.
TEST_F(Pages, TelemetryBoxIsNormalWhileFreshAndNegativeOnceStale)
{
    BootToMain();
    Model.pagecfg2.elem[3].src = BOX_SRC_TELEM1;   // the small box shows telemetry value 1
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    const guiLabel_t &box = gui_objs.u.mainpage.elem[3].box;
    TELEMETRY_SetUpdated(1);
    run_ms(200);
    EXPECT_EQ(memcmp(&box.desc, &SMALLBOX_FONT, sizeof(box.desc)), 0);
    run_ms(11000);
    EXPECT_EQ(memcmp(&box.desc, &SMALLBOXNEG_FONT, sizeof(box.desc)), 0);
    TELEMETRY_SetUpdated(1);
    run_ms(200);
    EXPECT_EQ(memcmp(&box.desc, &SMALLBOX_FONT, sizeof(box.desc)), 0);
}

TEST_F(Pages, BatteryBelowTheAlarmLevelUsesTheAlarmStyle)
{
    BootToMain();
    const guiLabel_t &batt = gui_objs.u.mainpage.elem[4].box;   // Battery=70,40
    EXPECT_EQ(memcmp(&batt.desc, &BATTERY_FONT, sizeof(batt.desc)), 0);
    Transmitter.batt_alarm = 6000;   // above the 5.10 V the handset reports
    run_ms(2100);
    EXPECT_EQ(memcmp(&batt.desc, &BATTALARM_FONT, sizeof(batt.desc)), 0);
}

// Toggle element 6 (HOLD, icons 4 and 5; "x" flips the hold switch).
TEST_F(Pages, ToggleShowsTheIconOfTheSwitchPositionOrNothing)
{
    BootToMain();
    const guiImage_t &img = gui_objs.u.mainpage.elem[6].img;
    ASSERT_EQ(ELEM_TYPE(&Model.pagecfg2.elem[6]), (unsigned)ELEM_TOGGLE);
    EXPECT_STREQ(img.file, "media/toggle0.bmp");
    EXPECT_EQ(img.x_off, 4 * 8);
    EXPECT_FALSE(img.header.flags & OBJ_HIDDEN);
    GUI_KeyDown('x', "x", 0);
    GUI_KeyUp('x', "x", 0);
    run_ms(200);
    EXPECT_EQ(img.x_off, 5 * 8);
    Model.pagecfg2.elem[6].extra[1] = 0;   // no icon for position 1
    run_ms(200);
    EXPECT_TRUE(img.header.flags & OBJ_HIDDEN);
}

struct IconCase {
    int icon;
    const char *file;
    uint16_t x_off;
};
class ToggleIcons : public Pages, public ::testing::WithParamInterface<IconCase> {};

TEST_P(ToggleIcons, IconNumberPicksStripAndOffset)
{
    Boot();
    uint16_t x = 999, y = 999;
    EXPECT_STREQ(TGLICO_GetImage(GetParam().icon, &x, &y), GetParam().file);
    EXPECT_EQ(x, GetParam().x_off);
    EXPECT_EQ(y, 0);
}

// The shipped strips hold 16 (toggle0) and 8 (toggle1) icons; 2 and 3 are absent.
INSTANTIATE_TEST_SUITE_P(Strips, ToggleIcons, ::testing::Values(
    IconCase{1, "media/toggle0.bmp", 8}, IconCase{15, "media/toggle0.bmp", 120},
    IconCase{16, "media/toggle0.bmp", 0},           // beyond the strip: icon 0 of strip 0
    IconCase{64, "media/toggle1.bmp", 0}, IconCase{71, "media/toggle1.bmp", 56},
    IconCase{72, "media/toggle0.bmp", 0}, IconCase{128, "media/toggle0.bmp", 0},
    IconCase{0xC5, "media/toggle0.bmp", 0}));

TEST_F(Pages, FirstEmptyElementEndsTheLayout)
{
    BootToMain();
    memset(&Model.pagecfg2.elem[0], 0, sizeof(struct elem));
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    run_ms(200);
    ExpectGolden("pages_main_name_only.pbm");
}

// Elements off the screen, unknown sources and missing icons draw what fits.
TEST_F(Pages, BadLayoutDrawsWhatFits)
{
    BootToMain([](const std::string &data) {
        std::string m = ReadFile(data + "/models/model1.ini");
        m = m.substr(0, m.find("[gui-128x64]"));
        m += "[gui-128x64]\n"
             "Big-box=100,12,Timer1\n"          // cut at the right edge
             "Small-box=10,60,Timer2\n"         // cut at the bottom
             "Small-box=200,20,Timer2\n"        // entirely off the screen
             "Bargraph=2,12,Ch30\n"             // unknown source
             "Bargraph=8,12,Ch1\n"
             "V-trim=14,12,9\n"                 // unknown trim
             "Toggle=20,12,40,0,0,HOLD\n"       // beyond the first strip: its icon 0
             "Toggle=30,12,130,0,0,FMODE\n"     // strip 2 is missing
             "Model=80,40\n";                   // the icon is cut at the corner
        WriteFile(data + "/models/model1.ini", m);
        WriteFile(data + "/modelico/heli.bmp", "not a bitmap");
    });
    run_ms(200);
    ExpectGolden("pages_main_bad_layout.pbm");
}

// model1's layout holds 13 elements; index 13 is the first free place.
void add_element(int i, unsigned x, unsigned y, unsigned type, uint8_t src)
{
    struct elem *e = &Model.pagecfg2.elem[i];
    memset(e, 0, sizeof(*e));
    e->blob[0] = (uint8_t)x;
    e->blob[1] = (uint8_t)(((x >> 8) & 1) | (y << 1));
    e->blob[2] = (uint8_t)(((y >> 7) & 3) | (type << 2));
    e->src = src;
}

const char *label_text(guiLabel_t &l)
{
    return l.strCallback(&l.header, l.cb_data);
}

int32_t bar_value(const guiBarGraph_t &b)
{
    return b.CallBack(b.cb_data);
}

void aileron_step(char key)
{
    char text[2] = {key, 0};
    GUI_KeyDown(key, text, 0);
    GUI_KeyUp(key, text, 0);
    run_ms(200);
}

// A stick step is 20 %: "r" moves the aileron stick (Ch2 of model1) up, "f" down.
TEST_F(Pages, ChannelBoxesBarsAndTrimsFollowTheirSources)
{
    BootToMain();
    add_element(13, 60, 12, ELEM_SMALLBOX, BOX_SRC_CHAN1 + 2);   // Ch3: throttle at its minimum
    add_element(14, 60, 24, ELEM_SMALLBOX, BOX_SRC_CHAN1 + 1);   // Ch2: aileron
    add_element(15, 56, 12, ELEM_BAR, 2);                        // Ch2
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    run_ms(200);
    union mainpage_elem *o = gui_objs.u.mainpage.elem;
    EXPECT_STREQ(label_text(o[13].box), "-100%");
    EXPECT_STREQ(label_text(o[14].box), "  0%");
    EXPECT_EQ(bar_value(o[15].bar), 0);
    aileron_step('r');
    EXPECT_STREQ(label_text(o[14].box), " 20%");
    EXPECT_EQ(bar_value(o[15].bar), 2000);
    aileron_step('f');
    aileron_step('f');
    EXPECT_STREQ(label_text(o[14].box), "-20%");
    EXPECT_EQ(bar_value(o[15].bar), -2000);
    // Element 0 is the V-trim of trim 2 (TRIMLV+, step code 10: one unit a
    // press); the bar shows the trim's value x 100.
    EXPECT_EQ(bar_value(o[0].bar), 0);
    GUI_KeyDown('Q', "Q", 1);   // TRIMLV+
    run_ms(100);
    GUI_KeyUp('Q', "Q", 1);
    run_ms(200);
    EXPECT_EQ(bar_value(o[0].bar), 100);
}

// A toggle on a source that is not a switch: position 1 while its value is above 0.
TEST_F(Pages, ToggleOnAStickShowsPositionOneAboveCentre)
{
    BootToMain();
    struct elem *e = &Model.pagecfg2.elem[6];   // the HOLD toggle, icons 4 and 5
    e->src = INP_AILERON;
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    run_ms(200);
    const guiImage_t &img = gui_objs.u.mainpage.elem[6].img;
    EXPECT_EQ(img.x_off, 4 * 8);
    aileron_step('r');
    EXPECT_EQ(img.x_off, 5 * 8);
    e->extra[0] = 0;
    aileron_step('f');
    EXPECT_TRUE(img.header.flags & OBJ_HIDDEN);   // position 0 has no icon now
    aileron_step('r');
    EXPECT_FALSE(img.header.flags & OBJ_HIDDEN);
}

struct ElemCase {
    unsigned type;
    uint16_t w, h;
    const char *name;
};
class ElementTypes : public Pages, public ::testing::WithParamInterface<ElemCase> {};

TEST_P(ElementTypes, EachTypeHasItsSizeAndName)
{
    uint16_t w = 999, h = 999;
    GetElementSize(GetParam().type, &w, &h);
    EXPECT_EQ(w, GetParam().w);
    EXPECT_EQ(h, GetParam().h);
    EXPECT_STREQ(GetElemName(GetParam().type), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Types, ElementTypes, ::testing::Values(
    ElemCase{ELEM_SMALLBOX, 48, 10, "Small-box"}, ElemCase{ELEM_BIGBOX, 48, 14, "Big-box"},
    ElemCase{ELEM_TOGGLE, 8, 11, "Toggle"}, ElemCase{ELEM_BAR, 4, 24, "Bargraph"},
    ElemCase{ELEM_VTRIM, 4, 49, "V-trim"}, ElemCase{ELEM_HTRIM, 49, 4, "H-trim"},
    ElemCase{ELEM_MODELICO, 52, 36, "Model"}, ElemCase{ELEM_BATTERY, 26, 6, "Battery"},
    ElemCase{ELEM_TXPOWER, 26, 6, "TxPower"}, ElemCase{9, 0, 0, ""}, ElemCase{15, 0, 0, ""}));

// Big boxes count as small boxes, horizontal trims as vertical ones; the
// first empty place ends the search.
TEST_F(Pages, FindNextElementSearchesTheTypesGroupUpToTheEndOfTheList)
{
    BootToMain();
    memset(Model.pagecfg2.elem, 0, sizeof(Model.pagecfg2.elem));
    add_element(0, 1, 1, ELEM_BIGBOX, 1);
    add_element(1, 1, 1, ELEM_TOGGLE, 1);
    add_element(2, 1, 1, ELEM_SMALLBOX, 2);
    add_element(3, 1, 1, ELEM_HTRIM, 1);
    add_element(4, 1, 1, ELEM_VTRIM, 2);
    add_element(6, 1, 1, ELEM_BAR, 1);   // after the empty place 5: not in the list
    const struct { unsigned type; int from, found; } rows[] = {
        {ELEM_SMALLBOX, 0, 0}, {ELEM_SMALLBOX, 1, 2}, {ELEM_BIGBOX, 1, 2}, {ELEM_BIGBOX, 3, -1},
        {ELEM_VTRIM, 0, 3}, {ELEM_HTRIM, 4, 4}, {ELEM_TOGGLE, 0, 1}, {ELEM_BAR, 0, -1},
    };
    for (const auto &r : rows)
        EXPECT_EQ(MAINPAGE_FindNextElem(r.type, r.from), r.found) << r.type << " from " << r.from;
}

TEST_F(Pages, WidgetLocationOfAnElement)
{
    BootToMain();
    struct elem e;
    uint16_t x = 0, y = 0, w = 0, h = 0;
    ELEM_SetPos(&e, 62, 25, ELEM_BAR);
    ASSERT_EQ(GetWidgetLoc(&e, &x, &y, &w, &h), 1);
    EXPECT_EQ(x, 62);
    EXPECT_EQ(y, 25);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 24);
    ELEM_SetPos(&e, 0, 0, ELEM_BAR);     // an empty place
    EXPECT_EQ(GetWidgetLoc(&e, &x, &y, &w, &h), 0);
    ELEM_SetPos(&e, 10, 10, 9);          // no such type
    EXPECT_EQ(GetWidgetLoc(&e, &x, &y, &w, &h), 0);
}

TEST_F(Pages, BoxSourceNamesTimersTelemetryAndChannels)
{
    BootToMain();
    char str[TELEM_STR_LEN];
    const struct { int src; const char *name; } rows[] = {
        {1, "Timer1"}, {4, "Timer4"}, {33, "Ch1"}, {44, "Ch12"}, {45, "Virt1"}, {54, "Virt10"},
    };
    for (const auto &r : rows) {
        EXPECT_STREQ(GetBoxSource(str, r.src), r.name) << r.src;
        EXPECT_STREQ(GetBoxSourceReal(str, r.src), r.name) << r.src;
    }
}

// ---------------------------------------------------------------- dialogs
struct DialogCase {
    const char *name;
    std::function<void()> show;
};

class Dialogs : public Pages, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(Dialogs, DialogOverTheMainPage)
{
    BootToMain();
    GetParam().show();
    run_ms(300);
    EXPECT_TRUE(PAGE_DialogVisible());
    ExpectGolden(std::string("pages_dialog_") + GetParam().name + ".pbm");
    keys("Exit");
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

const char *missing_cyrf_a7105[TX_MODULE_LAST] = {"CYRF6936", "A7105", nullptr, nullptr, nullptr};
const char *missing_multi[TX_MODULE_LAST] = {nullptr, "A7105", nullptr, nullptr, "MultiMod"};
const char *missing_cc2500[TX_MODULE_LAST] = {nullptr, nullptr, "CC2500", nullptr, nullptr};

INSTANTIATE_TEST_SUITE_P(All, Dialogs, ::testing::Values(
    DialogCase{"lowbatt", [] { PAGE_ShowLowBattDialog(); }},
    DialogCase{"invalid_module", [] { PAGE_ShowInvalidModule(); }},
    DialogCase{"missing_two", [] { PAGE_ShowModuleDialog(missing_cyrf_a7105); }},
    DialogCase{"missing_multimod", [] { PAGE_ShowModuleDialog(missing_multi); }},
    DialogCase{"missing_one", [] { PAGE_ShowModuleDialog(missing_cc2500); }},
    DialogCase{"warning", [] { PAGE_ShowWarning("Title", "Line one\nline two"); }},
    DialogCase{"binding", [] {
        PROTOCOL_SetBindState(12000);
        PAGE_ShowBindingDialog(0);
    }},
    DialogCase{"binding_unlimited", [] {
        PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
        PAGE_ShowBindingDialog(0);
    }},
    DialogCase{"stdmixer", [] { PAGE_ShowInvalidStandardMixerDialog(nullptr); }},
    DialogCase{"permtimer", [] { PAGE_ShowResetPermTimerDialog(nullptr, 2); }}),
    [](const ::testing::TestParamInfo<DialogCase> &info) { return std::string(info.param.name); });

TEST_F(Pages, OneDialogAtATime)
{
    BootToMain();
    PAGE_ShowWarning(nullptr, "first");
    PAGE_ShowLowBattDialog();
    PAGE_ShowInvalidModule();
    PAGE_ShowResetPermTimerDialog(nullptr, 0);
    EXPECT_STREQ((const char *)gui_objs.dialog.string_cb(&gui_objs.dialog.header, nullptr),
                 "first");
}

TEST_F(Pages, BindingDialogCountsDownAndStaysClosedOnceClosed)
{
    BootToMain();
    PROTOCOL_SetBindState(12000);
    PAGE_ShowBindingDialog(0);
    run_ms(100);
    const char *text = gui_objs.dialog.string_cb(&gui_objs.dialog.header, nullptr);
    EXPECT_STREQ(text, "Binding VUZE heli...\nPress ENT to stop\n11 seconds left");
    run_ms(3000);
    PAGE_ShowBindingDialog(1);
    EXPECT_STREQ(text, "Binding VUZE heli...\nPress ENT to stop\n8 seconds left");
    keys("Enter");   // Ok stops binding
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    PROTOCOL_SetBindState(5000);
    PAGE_ShowBindingDialog(1);   // an update never reopens it
    EXPECT_FALSE(PAGE_DialogVisible());
    PAGE_ShowBindingDialog(0);
    EXPECT_TRUE(PAGE_DialogVisible());
    PAGE_CloseBindingDialog();
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Pages, BindingDialogCutsTheModelNameToNineCharacters)
{
    BootToMain();
    strlcpy(Model.name, "Long model name", sizeof(Model.name));
    PROTOCOL_SetBindState(PROTO_BIND_UNLIMITED);
    PAGE_ShowBindingDialog(0);
    EXPECT_STREQ(gui_objs.dialog.string_cb(&gui_objs.dialog.header, nullptr),
                 "Binding Long mode...\nPress ENT to stop");
}

TEST_F(Pages, PermanentTimerResetOnOkOnly)
{
    BootToMain();
    Model.timer[1].val = 123456;
    PAGE_ShowResetPermTimerDialog(nullptr, 1);
    EXPECT_STREQ(gui_objs.dialog.string_cb(&gui_objs.dialog.header, nullptr),
                 "Do you really want\nto reset the\n permanent timer 2?");
    keys("Enter");   // Cancel is selected first
    EXPECT_EQ(Model.timer[1].val, 123456u);
    PAGE_ShowResetPermTimerDialog(nullptr, 1);
    keys("Up Enter");     // Ok
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.timer[1].val, 0u);
}

TEST_F(Pages, StandardMixerResetLoadsTheTemplateOnOk)
{
    BootToMain();
    for (int i = 0; i < NUM_OUT_CHANNELS; i++) {
        struct Limit &l = Model.limits[i];
        l.flags = 0x01;
        l.safetysw = INP_HOLD1;
        l.safetyval = -50;
        l.max = l.min = 90;
        l.servoscale = 40;
        l.servoscale_neg = 60;
        l.failsafe = 20;
        l.speed = 30;
        l.subtrim = 100;
    }
    PAGE_ShowInvalidStandardMixerDialog(nullptr);
    keys("Up Enter");   // Ok
    EXPECT_FALSE(PAGE_DialogVisible());
    // heli_std.ini drives Ch1 from a stick; no line of model1 survives, and
    // nothing of the old limits: the default end points and servo scale and
    // the template's own safety setting.
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    for (int i = 0; i < NUM_OUT_CHANNELS; i++) {
        const struct Limit &l = Model.limits[i];
        EXPECT_EQ(l.max, 150) << i;
        EXPECT_EQ(l.min, 150) << i;
        EXPECT_EQ(l.servoscale, 100) << i;
        EXPECT_EQ(l.servoscale_neg, 0) << i;
        EXPECT_EQ(l.flags, 0) << i;
        // The template's own: throttle (Ch3) held at -100 % by HOLD1.
        EXPECT_EQ(l.safetysw, i == 2 ? INP_HOLD1 : 0) << i;
        EXPECT_EQ(l.safetyval, i == 2 ? -100 : 0) << i;
        EXPECT_EQ(l.failsafe, 0) << i;
        EXPECT_EQ(l.speed, 0) << i;
        EXPECT_EQ(l.subtrim, 0) << i;
    }
}

TEST_F(Pages, TelemetryStateCheckExplainsWhyNot)
{
    BootToMain();
    char str[40] = "";
    PROTOCOL_Load(1);   // VUZE with its telemetry option on
    EXPECT_EQ(PAGE_TelemStateCheck(str, sizeof(str)), 1);
    Model.proto_opts[0] = 1;   // the option off
    EXPECT_EQ(PAGE_TelemStateCheck(str, sizeof(str)), 0);
    EXPECT_STREQ(str, "Telemetry\nis turned off");
    Model.protocol = PROTOCOL_NONE;
    PROTOCOL_Load(1);
    EXPECT_EQ(PAGE_TelemStateCheck(str, sizeof(str)), 0);
    EXPECT_STREQ(str, "Telemetry\nis not supported");
    char small[8];
    EXPECT_EQ(PAGE_TelemStateCheck(small, sizeof(small)), 0);
    EXPECT_STREQ(small, "Telemet");
}

// ------------------------------------------------------------ mixer save
TEST_F(Pages, SavedMixerSetupReplacesTheChannelsLines)
{
    BootToMain();
    struct mixer_page &mp = pagemem.u.mixer_page;
    memset(&mp, 0, sizeof(mp));
    mp.channel = 0;
    mp.cur_template = MIXERTEMPLATE_EXPO_DR;
    MIXER_InitMixer(&mp.mixer[0], 0);
    MIXER_InitMixer(&mp.mixer[1], 0);
    mp.mixer[1].sw = INP_HOLD1;
    mp.mixer[1].scalar = 50;
    mp.num_mixers = 2;
    EXPECT_EQ(PAGE_SaveMixerSetup(&mp), 1);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(MIXER_GetTemplate(0), MIXERTEMPLATE_EXPO_DR);
    struct Mixer lines[10];
    EXPECT_EQ(MIXER_GetMixers(0, lines, 10), 2);
}

TEST_F(Pages, RefusedMixerSetupWarnsAndKeepsTheCopy)
{
    BootToMain();
    // Fill the model's lines with other channels so that ten more do not fit.
    for (int i = 0; i < NUM_MIXERS; i++) {
        MIXER_InitMixer(&Model.mixers[i], 1 + i % 11);
    }
    struct mixer_page &mp = pagemem.u.mixer_page;
    memset(&mp, 0, sizeof(mp));
    mp.channel = 0;
    mp.cur_template = MIXERTEMPLATE_COMPLEX;
    for (int i = 0; i < 10; i++)
        MIXER_InitMixer(&mp.mixer[i], 0);
    mp.num_mixers = 10;
    struct mixer_page copy = mp;
    enum TemplateType before = MIXER_GetTemplate(0);
    EXPECT_EQ(PAGE_SaveMixerSetup(&mp), 0);
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(MIXER_GetTemplate(0), before);
    EXPECT_EQ(memcmp(&copy, &mp, sizeof(mp)), 0);
    run_ms(300);
    ExpectGolden("pages_dialog_mixer_full.pbm");
}

// ---------------------------------------------------------- small pages
TEST_F(Pages, VersionLineJoinsTargetVersionAndRevision)
{
    EXPECT_EQ(std::string(OstrevaneVersion), std::string("emu_rara7z-0.1.0-") + OSTREVANE_REVISION);
}

TEST_F(Pages, SplashDelayZeroGoesStraightToTheMainPage)
{
    Boot([](const std::string &data) { WriteFile(data + "/tx.ini", "splash_delay=0\n"); });
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

struct SplashCase {
    int delay;          // tenths of a second
    const char *key;    // pressed at 500 ms, or none
    int beeps;          // start-up tunes the splash plays
};
class Splash : public Pages, public ::testing::WithParamInterface<SplashCase> {};

TEST_P(Splash, EndsAfterItsDelayOrAtAnyNavigationButton)
{
    Boot([this](const std::string &data) {
        WriteFile(data + "/tx.ini", "splash_delay=" + std::to_string(GetParam().delay) + "\n");
    });
    // The splash's first event came about 50 ms before Boot returned.
    if (GetParam().key) {
        run_ms(350);
        EXPECT_EQ(PAGE_GetID(), PAGEID_SPLASH);
        hold(GetParam().key);
        run_ms(50);
        EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
        release(GetParam().key);
        run_ms(100);
        EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);   // the release does nothing more
        return;
    }
    testing::internal::CaptureStdout();
    run_ms(GetParam().delay * 100 - 150);
    EXPECT_EQ(PAGE_GetID(), PAGEID_SPLASH);
    run_ms(200);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ((int)LinesStartingWith(out, "beep").size(), GetParam().beeps) << out;
}

// Splashes of 0.5 s and more play the start-up tune after half a second.
INSTANTIATE_TEST_SUITE_P(Delays, Splash, ::testing::Values(
    SplashCase{30, nullptr, 1}, SplashCase{10, nullptr, 1}, SplashCase{4, nullptr, 0},
    SplashCase{35, "Enter", 0}, SplashCase{35, "Exit", 0}, SplashCase{35, "Up", 0},
    SplashCase{35, "Left", 0}));

struct LangFile {
    const char *name;
    std::string content;
};
struct LangCase {
    std::vector<LangFile> files;
    std::vector<std::string> listed;   // after "English", in listing order
};

class Languages : public Pages, public ::testing::WithParamInterface<LangCase> {};

TEST_P(Languages, ListShowsEachFileByItsFirstLine)
{
    BootToMain([this](const std::string &data) {
        for (const LangFile &f : GetParam().files)
            WriteFile(data + "/language/" + f.name, f.content);
    });
    PAGE_PushByID(PAGEID_LANGUAGE, 0);
    run_ms(200);
    guiScrollable_t *s = &gui_objs.u.lang.scrollable;
    ASSERT_EQ(s->item_count, GetParam().listed.size() + 1);
    // The listing order of the directory decides the order: compare as a set.
    std::vector<std::string> shown;
    for (int r = 0; r < s->item_count; r++) {
        guiObject_t *obj = GUI_ShowScrollableRowCol(s, r, 0);
        ASSERT_NE(obj, nullptr);
        guiLabel_t *l = (guiLabel_t *)obj;
        shown.push_back(l->strCallback(obj, l->cb_data));
    }
    EXPECT_EQ(shown[0], "English");
    std::vector<std::string> rest(shown.begin() + 1, shown.end());
    std::vector<std::string> want = GetParam().listed;
    std::sort(rest.begin(), rest.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(rest, want);
}

INSTANTIATE_TEST_SUITE_P(Files, Languages, ::testing::Values(
    LangCase{{}, {}},
    LangCase{{{"lang.de", "Deutsch\nabc=def\n"}}, {"Deutsch"}},
    LangCase{{{"LANG.fr", "Fran\xC3\xA7" "ais\r\n"}}, {"Fran\xC3\xA7" "ais"}},
    LangCase{{{"lang.es", "\xEF\xBB\xBF" "Espa\xC3\xB1ol\n"}}, {"Espa\xC3\xB1ol"}},
    LangCase{{{"lang.x", ":x\n"}, {"lang.y", "\n"}, {"lang.z", ""}}, {"Unknown", "Unknown", "Unknown"}},
    // The last line without its line end keeps every character.
    LangCase{{{"lang.nl", "Nederlands"}}, {"Nederlands"}},
    // Binary files.
    LangCase{{{"lang.bin", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10)},
              {"lang.img", "\x89PNG\r\n\x1a\n"}}, {"Unknown", "Unknown"}},
    // Files not named lang* are not languages.
    LangCase{{{"readme2.txt", "Not me\n"}, {"lang.it", "Italiano\n"}}, {"Italiano"}}));

TEST_F(Pages, LongLanguageLineIsCutToTheTextBuffer)
{
    BootToMain([](const std::string &data) {
        WriteFile(data + "/language/lang.long", std::string(1000, 'a') + "\n");
    });
    PAGE_PushByID(PAGEID_LANGUAGE, 0);
    run_ms(200);
    guiLabel_t *l = (guiLabel_t *)GUI_ShowScrollableRowCol(&gui_objs.u.lang.scrollable, 1, 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(std::string(l->strCallback(&l->header, l->cb_data)), std::string(399, 'a'));
}

TEST_F(Pages, LanguageRowSelectsTheLanguageAndGoesBack)
{
    BootToMain([](const std::string &data) {
        WriteFile(data + "/language/lang.de", "Deutsch\n");
        WriteFile(data + "/tx.ini", "language=1\n");
    });
    keys("Enter Down Enter");   // transmitter menu
    PAGE_PushByID(PAGEID_LANGUAGE, 0);
    run_ms(200);
    ExpectGolden("pages_language.pbm");
    keys("Up Enter");           // from Deutsch to English
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    EXPECT_EQ(Transmitter.language, 0);
}

}  // namespace
