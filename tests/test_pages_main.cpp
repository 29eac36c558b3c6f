// The main page in-process: its timer keys, the boxes, bars, trims and
// toggles of the model's layout, what a bad layout draws, and the layout
// element helpers and toggle icons it uses.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "config/display.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "headless_run.h"
#include "inputs.h"
#include "page_test.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "target/common/emu/gui_state.h"
#include "telemetry.h"
#include "timer.h"

using namespace pagetest;

namespace {

using Pages = PageTest;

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

}  // namespace
