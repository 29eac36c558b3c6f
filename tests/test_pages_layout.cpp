// The pages that edit the main-page layout, in-process: the main page config
// list (sources, "Delete", adding, quick pages), the layout editor and the
// toggle icon editor. Navigation tables, the layout rules, bad layouts and a
// seeded random walk that must leave the layout record consistent.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>

#include "config/layout.h"
#include "config/model.h"
#include "gui/gui.h"
#include "headless_run.h"
#include "inputs.h"
#include "page_objects.h"
#include "page_test.h"
#include "pages/128x64x1/layout_pages.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"
#include "telemetry.h"

using namespace pagetest;

namespace {

using Pages = PageTest;

#define LP (pagemem.u.layout_page)

// Page entries from the main page of model1 (advanced mixer mode).
const char MAINCFG_KEYS[] = "Enter Enter Up Enter";

int count_elems()
{
    int n = 0;
    while (n < NUM_ELEMS && ELEM_USED(&Model.pagecfg2.elem[n]))
        n++;
    return n;
}

struct elem *elem_at(int i)
{
    return &Model.pagecfg2.elem[i];
}

void put_elem(int i, unsigned x, unsigned y, unsigned type, uint8_t src)
{
    memset(elem_at(i), 0, sizeof(struct elem));
    ELEM_SetPos(elem_at(i), x, y, type);
    elem_at(i)->src = src;
}

// Presses `key` until the selected object reads `want` (at most n presses).
bool select_by(const char *key, const std::string &want, int n = 40)
{
    for (int i = 0; i < n && DescribeSelected() != want; i++)
        keys(key);
    return DescribeSelected() == want;
}

// ------------------------------------------------------ navigation tables
struct Nav {
    const char *prep;    // keys after the page opened
    const char *from;    // the object selected then
    const char *key;
    const char *to;      // the object selected after the key ("" not checked)
    PageID page;         // the page shown after the key
    int elems;           // elements in the layout afterwards; -1 not checked
};

void PrintTo(const Nav &n, std::ostream *os)
{
    *os << "\"" << n.prep << "\" " << n.from << " " << n.key;
}

void run_nav(const char *open, PageID page, const Nav &n)
{
    keys(open);
    ASSERT_EQ(PAGE_GetID(), page);
    keys(n.prep);
    ASSERT_EQ(DescribeSelected(), n.from) << "after \"" << n.prep << "\"";
    keys(n.key);
    EXPECT_EQ(PAGE_GetID(), n.page) << n.prep << " / " << n.key;
    if (n.to[0]) {
        EXPECT_EQ(DescribeSelected(), n.to) << n.prep << " / " << n.key;
    }
    if (n.elems >= 0) {
        EXPECT_EQ(count_elems(), n.elems);
    }
    for (int i = 0; i < NUM_ELEMS; i++)
        EXPECT_NE(elem_at(i)->src, 255) << "element " << i;
}

const char UP10[] = "Up Up Up Up Up Up Up Up Up Up";   // from Box1 to the Model row

class MainConfigNav : public Pages, public ::testing::WithParamInterface<Nav> {};
TEST_P(MainConfigNav, KeyMovesSelectionOrActs)
{
    BootToMain();
    run_nav(MAINCFG_KEYS, PAGEID_MAINCFG, GetParam());
}
const Nav maincfg_nav[] = {
    // The rows: boxes, toggles, trims, model, battery, power, quick pages, add, load.
    {"", "sel:Timer1", "Down", "sel:Timer2", PAGEID_MAINCFG, 13},
    {"Down", "sel:Timer2", "Down", "btn:Toggle1", PAGEID_MAINCFG, 13},
    {"Down Down", "btn:Toggle1", "Down", "sel:HOLD", PAGEID_MAINCFG, 13},
    {"Down Down", "btn:Toggle1", "Right", "btn:Toggle1", PAGEID_MAINCFG, 13},
    {"Down Down", "btn:Toggle1", "Enter", "", PAGEID_TGLEDIT, 13},
    {"", "sel:Timer1", "Up", "btn:Load", PAGEID_MAINCFG, 13},
    {"Up", "btn:Load", "Up", "btn:Add", PAGEID_MAINCFG, 13},
    {"Up", "btn:Load", "Enter", "", PAGEID_LOADSAVE, 13},
    {"Up Up", "btn:Add", "Up", "sel:Small-box", PAGEID_MAINCFG, 13},
    {"Up Up", "btn:Add", "Enter", "sel:Timer1", PAGEID_MAINCFG, 14},
    {"Up Up Up", "sel:Small-box", "Right", "sel:Big-box", PAGEID_MAINCFG, 13},
    {"Up Up Up", "sel:Small-box", "Left", "sel:Small-box", PAGEID_MAINCFG, 13},
    {"Up Up Up", "sel:Small-box", "Up", "sel:None", PAGEID_MAINCFG, 13},   // Menu 4
    // Quick pages: None, then the pages 2-15; nothing below None.
    {"Up Up Up Up", "sel:None", "Right", "sel:Model menu", PAGEID_MAINCFG, 13},
    {"Up Up Up Up", "sel:None", "Left", "sel:None", PAGEID_MAINCFG, 13},
    {"Up Up Up Up Right", "sel:Model menu", "Left", "sel:None", PAGEID_MAINCFG, 13},
    // Sources: a step, "Delete" below None, back to None, Enter deletes.
    {"", "sel:Timer1", "Right", "sel:Timer2", PAGEID_MAINCFG, 13},
    {"", "sel:Timer1", "Left", "sel:None", PAGEID_MAINCFG, 13},
    {"Left", "sel:None", "Left", "sel:Delete", PAGEID_MAINCFG, 13},
    {"Left Left", "sel:Delete", "Right", "sel:None", PAGEID_MAINCFG, 13},
    {"Left Left", "sel:Delete", "Down", "sel:Timer2", PAGEID_MAINCFG, 13},
    {"Left Left", "sel:Delete", "Enter", "sel:Timer2", PAGEID_MAINCFG, 12},
    {"", "sel:Timer1", "Enter", "sel:Timer1", PAGEID_MAINCFG, 13},   // Enter without Delete
    {UP10, "sel:None", "Left", "sel:Delete", PAGEID_MAINCFG, 13},       // the model icon
    {UP10, "sel:None", "Right", "sel:None", PAGEID_MAINCFG, 13},
    // Leaving.
    {"", "sel:Timer1", "LongEnter", "", PAGEID_LAYOUT, 13},
    {"", "sel:Timer1", "Exit", "", PAGEID_MODELMNU, 13},
    {"", "sel:Timer1", "LongExit", "", PAGEID_MAIN, 13},
};
INSTANTIATE_TEST_SUITE_P(Cases, MainConfigNav, ::testing::ValuesIn(maincfg_nav));

class LayoutNav : public Pages, public ::testing::WithParamInterface<Nav> {};
TEST_P(LayoutNav, KeyMovesSelectionOrElement)
{
    BootToMain();
    keys(MAINCFG_KEYS);
    run_nav("LongEnter", PAGEID_LAYOUT, GetParam());
}
// The boxes of model1 in element order: V-trim 1 at (2, 12), the model icon,
// the two timer boxes, battery, power, four toggles, V-trim 2, H-trims 3, 4.
const Nav layout_nav[] = {
    {"", "lbl:1@2,12", "Down", "lbl:Model@8,12", PAGEID_LAYOUT, 13},
    {"", "lbl:1@2,12", "Up", "lbl:4@71,59", PAGEID_LAYOUT, 13},
    {"Down Down Down Down", "lbl:B: 1@70,40", "Down", "lbl:P: 1@96,40", PAGEID_LAYOUT, 13},
    {"", "lbl:1@2,12", "Right", "lbl:1@2,12", PAGEID_LAYOUT, 13},   // not moving: nothing
    {"Enter", "lbl:1@2,12", "Right", "lbl:1@3,12", PAGEID_LAYOUT, 13},
    {"Enter", "lbl:1@2,12", "Left", "lbl:1@1,12", PAGEID_LAYOUT, 13},
    {"Enter", "lbl:1@2,12", "Down", "lbl:1@2,13", PAGEID_LAYOUT, 13},
    {"Enter", "lbl:1@2,12", "Up", "lbl:1@2,11", PAGEID_LAYOUT, 13},
    {"Enter", "lbl:1@2,12", "Enter", "lbl:1@2,12", PAGEID_LAYOUT, 13},
    {"Enter", "lbl:1@2,12", "Exit", "lbl:1@2,12", PAGEID_LAYOUT, 13},   // puts it down
    {"Enter Exit", "lbl:1@2,12", "Down", "lbl:Model@8,12", PAGEID_LAYOUT, 13},
    {"Enter Left Left Exit", "lbl:1@0,12", "Left", "lbl:1@0,12", PAGEID_LAYOUT, 13},
    {"", "lbl:1@2,12", "Exit", "", PAGEID_MAINCFG, 13},
    {"", "lbl:1@2,12", "LongExit", "", PAGEID_MAINCFG, 13},   // back on the release only
};
INSTANTIATE_TEST_SUITE_P(Cases, LayoutNav, ::testing::ValuesIn(layout_nav));

class ToggleNav : public Pages, public ::testing::WithParamInterface<Nav> {};
TEST_P(ToggleNav, KeyPicksPositionOrIcon)
{
    BootToMain();
    keys(MAINCFG_KEYS);
    run_nav("Down Down Enter", PAGEID_TGLEDIT, GetParam());   // Toggle1: HOLD, icons 4 and 5
}
#define ICON(n) "img:media/toggle0.bmp+" #n
const Nav toggle_nav[] = {
    {"", ICON(32), "Right", ICON(40), PAGEID_TGLEDIT, 13},
    {"", ICON(32), "Left", ICON(24), PAGEID_TGLEDIT, 13},
    {"", ICON(32), "Down", ICON(40), PAGEID_TGLEDIT, 13},   // position 1 and its icon
    {"", ICON(32), "Up", ICON(40), PAGEID_TGLEDIT, 13},     // two positions: wraps to 1
    {"Down", ICON(40), "Down", ICON(32), PAGEID_TGLEDIT, 13},
    {"Right Right", ICON(48), "Enter", ICON(48), PAGEID_TGLEDIT, 13},
    {"Left Left Left Left", ICON(0), "Left", "btn:Revert", PAGEID_TGLEDIT, 13},
    {"Left Left Left Left Left", "btn:Revert", "Right", ICON(0), PAGEID_TGLEDIT, 13},
    {"", ICON(32), "Exit", "", PAGEID_MAINCFG, 13},
    {"", ICON(32), "LongExit", "", PAGEID_MAINCFG, 13},
};
INSTANTIATE_TEST_SUITE_P(Cases, ToggleNav, ::testing::ValuesIn(toggle_nav));

// ------------------------------------------------------- main page config
TEST_F(Pages, ElementsAreListedByKindAndNumberedWithinIt)
{
    BootToMain();
    memset(Model.pagecfg2.elem, 0, sizeof(Model.pagecfg2.elem));
    put_elem(0, 10, 10, ELEM_BATTERY, 0);
    put_elem(1, 10, 20, ELEM_BAR, 2);
    put_elem(2, 10, 30, ELEM_BIGBOX, 1);
    put_elem(3, 10, 40, ELEM_HTRIM, 3);
    put_elem(4, 10, 50, ELEM_SMALLBOX, BOX_SRC_CHAN1);
    put_elem(5, 20, 10, ELEM_VTRIM, 1);
    keys(MAINCFG_KEYS);
    // Rows: Box1 Box2 Bar1 Trimbar1 Trimbar2 Battery1.
    const uint8_t rows[] = {2, 4, 1, 3, 5, 0};
    ASSERT_EQ(LP.num_elems, 6);
    for (int r = 0; r < 6; r++)
        EXPECT_EQ(LP.row_elem[r], rows[r]) << r;
    EXPECT_STREQ((const char *)gui_objs.u.mainconfig.name[0].label.cb_data, "Box1");
    ExpectGolden("pages_maincfg_kinds.pbm");
    const char *texts[] = {"sel:Timer1", "sel:Ch1", "sel:Ch2", "sel:Trim3", "sel:Trim1", "sel:None"};
    for (const char *t : texts) {
        EXPECT_EQ(DescribeSelected(), t);
        keys("Down");
    }
}

TEST_F(Pages, DeleteStaysOnThePageUntilEnter)
{
    BootToMain();
    keys(MAINCFG_KEYS);
    keys(UP10);   // the model icon's row
    keys("Left");
    EXPECT_EQ(DescribeSelected(), "sel:Delete");
    EXPECT_EQ(elem_at(1)->src, 0);   // the record never holds 255
    ExpectGolden("pages_maincfg_delete.pbm");
    keys("Exit");
    EXPECT_EQ(count_elems(), 13);
    EXPECT_EQ(ELEM_TYPE(elem_at(1)), (unsigned)ELEM_MODELICO);
    // Reopened (the model menu kept its place), the row shows its source again.
    keys("Enter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
    EXPECT_EQ(LP.delete_shown, 0u);
}

TEST_F(Pages, DeletingTheSecondOfThreeBoxesRenumbersTheThird)
{
    BootToMain();
    put_elem(13, 10, 30, ELEM_SMALLBOX, 3);   // Box3: Timer3
    keys(MAINCFG_KEYS);
    keys("Down Left Left Left");   // Box2: Timer2 -> Timer1 -> None -> Delete
    ASSERT_EQ(DescribeSelected(), "sel:Delete");
    keys("Enter");
    EXPECT_EQ(count_elems(), 13);
    EXPECT_EQ(DescribeSelected(), "sel:Timer3");
    EXPECT_STREQ((const char *)gui_objs.u.mainconfig.name[1].label.cb_data, "Box2");
    EXPECT_EQ(ELEM_TYPE(elem_at(3)), (unsigned)ELEM_BATTERY);   // the later ones moved down
    EXPECT_EQ(elem_at(12)->src, 3);
    EXPECT_FALSE(ELEM_USED(elem_at(13)));
}

TEST_F(Pages, TwoRowsShowingDeleteKeepTheirMarksWhenOneIsDeleted)
{
    BootToMain();
    keys(MAINCFG_KEYS);
    keys("Left Left");   // Box1 (element 2) shows Delete
    keys(UP10);   // the model icon's row (element 1)
    keys("Left");
    ASSERT_EQ(LP.delete_shown, (1u << 1) | (1u << 2));
    keys("Enter");
    EXPECT_EQ(ELEM_TYPE(elem_at(1)), (unsigned)ELEM_BIGBOX);
    EXPECT_EQ(LP.delete_shown, 1u << 1);   // the big box, now element 1
    EXPECT_EQ(elem_at(1)->src, 0);
}

TEST_F(Pages, AddingCentresTheElementAndAFullLayoutTakesNoMore)
{
    BootToMain();
    memset(Model.pagecfg2.elem, 0, sizeof(Model.pagecfg2.elem));
    keys(MAINCFG_KEYS);
    LP.newelem = ELEM_BAR;
    ASSERT_EQ(create_element(), 0);
    EXPECT_EQ(ELEM_X(elem_at(0)), 62u);
    EXPECT_EQ(ELEM_Y(elem_at(0)), 25u);
    LP.newelem = ELEM_BIGBOX;
    ASSERT_EQ(create_element(), 1);
    EXPECT_EQ(ELEM_X(elem_at(1)), 40u);
    EXPECT_EQ(ELEM_Y(elem_at(1)), 30u);
    for (int i = 2; i < NUM_ELEMS; i++)
        put_elem(i, 1, 1, ELEM_TOGGLE, INP_HOLD0);
    PAGE_ChangeByID(PAGEID_MAINCFG, 0);
    keys("Up Up Enter");   // "Add" on a full layout
    EXPECT_EQ(count_elems(), NUM_ELEMS);
    EXPECT_EQ(create_element(), -1);
    EXPECT_EQ(LP.num_elems, NUM_ELEMS);
    EXPECT_EQ(OBJ_USED & gui_objs.u.mainconfig.scrollable.header.flags, OBJ_USED);
    EXPECT_EQ(gui_objs.u.mainconfig.scrollable.item_count, NUM_ELEMS + 6);
}

// Box sources: timers 1-4, the telemetry values the protocol sends, channels.
struct BoxStep {
    int telemetry;   // 1: the protocol sends its telemetry
    uint8_t from;
    int dir;
    uint8_t to;
};
class BoxSources : public Pages, public ::testing::WithParamInterface<BoxStep> {};
TEST_P(BoxSources, TelemetryValuesAreOfferedOnlyWhenSent)
{
    BootToMain();
    if (!GetParam().telemetry)
        Model.proto_opts[0] = 1;   // VUZE's telemetry option off
    PROTOCOL_Load(1);
    elem_at(2)->src = GetParam().from;
    keys(MAINCFG_KEYS);
    keys(GetParam().dir > 0 ? "Right" : "Left");
    EXPECT_EQ(elem_at(2)->src, GetParam().to);
}
const uint8_t LAST_VUZE = (uint8_t)(BOX_SRC_TELEM1 - 1 + TELEM_VUZE_LAST - 1);
INSTANTIATE_TEST_SUITE_P(Steps, BoxSources, ::testing::Values(
    BoxStep{0, 4, 1, BOX_SRC_CHAN1}, BoxStep{0, BOX_SRC_CHAN1, -1, 4},
    BoxStep{1, 4, 1, BOX_SRC_TELEM1}, BoxStep{1, LAST_VUZE, 1, BOX_SRC_CHAN1},
    BoxStep{1, BOX_SRC_CHAN1, -1, LAST_VUZE}, BoxStep{1, BOX_SRC_LAST, 1, BOX_SRC_LAST},
    BoxStep{0, 200, -1, BOX_SRC_LAST}));   // a source out of range comes back into it

TEST_F(Pages, QuickPageSlotsOfferOnlyThePagesTwoToFifteen)
{
    BootToMain();
    Model.pagecfg2.quickpage[3] = PAGEID_TRIMEDIT;   // not a quick page: shown as None
    keys(MAINCFG_KEYS);
    keys("Up Up Up Up");   // Menu 4
    EXPECT_EQ(DescribeSelected(), "sel:None");
    for (int id = PAGEID_MODELMNU; id <= PAGEID_RANGE; id++) {
        keys("Right");
        EXPECT_EQ(Model.pagecfg2.quickpage[3], id);
        EXPECT_EQ(DescribeSelected(), std::string("sel:") + PAGE_GetName(id));
    }
    keys("Right");
    EXPECT_EQ(Model.pagecfg2.quickpage[3], PAGEID_RANGE);
    for (int i = 0; i < 16; i++)
        keys("Left");
    EXPECT_EQ(Model.pagecfg2.quickpage[3], 0);
    EXPECT_EQ(DescribeSelected(), "sel:None");
    for (int id = 0; id < PAGEID_LAST; id++)
        EXPECT_EQ(PAGE_IsValidQuickPage(id), id >= 2 && id <= 15) << id;
}

TEST_F(Pages, QuickPageRowsAndTheAddAndLoadRows)
{
    BootToMain();
    keys(MAINCFG_KEYS);
    keys("Up Up Up Right Right");   // the new type: Toggle
    ExpectGolden("pages_maincfg_bottom.pbm");
}

// ---------------------------------------------------------- layout editor
TEST_F(Pages, HoldingRightMovesTenPerRepeatAndStopsAtTheEdge)
{
    BootToMain();
    keys(MAINCFG_KEYS);
    keys("LongEnter Down Down");   // the big box at (70, 12), 48 wide
    ASSERT_EQ(DescribeSelected(), "lbl:1@70,12");
    keys("Enter");
    hold("Right");
    run_ms(300);
    EXPECT_EQ(ELEM_X(elem_at(2)), 71u);   // the press: one pixel
    run_ms(300);
    EXPECT_EQ(ELEM_X(elem_at(2)), 80u);   // the first repeat: ten, cut at 128 - 48
    run_ms(500);
    release("Right");
    run_ms(100);
    EXPECT_EQ(ELEM_X(elem_at(2)), 80u);
    EXPECT_EQ(LP.selected_for_move, 2);
    EXPECT_EQ(DescribeSelected(), "lbl:1@80,12");
    EXPECT_EQ(LP.selected_x, 80);
}

TEST_F(Pages, AMovedElementNeverReachesTheTopRow)
{
    BootToMain();
    keys(MAINCFG_KEYS);
    keys("LongEnter Down Down Enter LongUp LongUp");   // the big box from y 12
    EXPECT_EQ(ELEM_Y(elem_at(2)), 1u);
    EXPECT_EQ(count_elems(), 13);
    keys("LongDown LongDown LongDown LongDown LongDown LongDown");
    EXPECT_EQ(ELEM_Y(elem_at(2)), 64u - 14u);
    ExpectGolden("pages_layout_moving.pbm");
}

TEST_F(Pages, ModelIconMovesWithinTheScreenByItsIconSize)
{
    BootToMain();
    keys(MAINCFG_KEYS);
    keys("LongEnter Down Enter");
    uint16_t w = LP.selected_w, h = LP.selected_h;
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    keys("LongRight LongRight LongRight LongRight LongRight LongRight LongRight LongRight");
    EXPECT_EQ(ELEM_X(elem_at(1)), (unsigned)(128 - w));
}

// --------------------------------------------------------- toggle editor
TEST_F(Pages, PickingAnIconChangesThePositionAndRevertPutsAllBack)
{
    BootToMain();
    keys(MAINCFG_KEYS);
    keys("Down Down Down Down Down Down Down Down Enter");   // Toggle4: SW B, icons 64-66
    ASSERT_EQ(PAGE_GetID(), PAGEID_TGLEDIT);
    EXPECT_EQ(DescribeSelected(), "img:media/toggle1.bmp+0");
    keys("Up");   // three positions: Up from 0 is 2
    EXPECT_EQ(pagemem.u.toggle_select_page.position, 2);
    keys("Left Left Left Enter");
    EXPECT_EQ(elem_at(9)->extra[2], 15);   // the last icon of the first strip
    ExpectGolden("pages_toggle_swb.pbm");
    keys("Down Right Right Enter");   // position 0: icon 64 -> 66
    EXPECT_EQ(elem_at(9)->extra[0], 66);
    ASSERT_TRUE(select_by("Left", "btn:Revert"));
    keys("Enter");
    EXPECT_EQ(elem_at(9)->extra[0], 64);
    EXPECT_EQ(elem_at(9)->extra[1], 65);
    EXPECT_EQ(elem_at(9)->extra[2], 66);
    EXPECT_EQ(pagemem.u.toggle_select_page.position, 0);
}

TEST_F(Pages, IconZeroOfTheFirstStripMeansNoIcon)
{
    BootToMain();
    keys(MAINCFG_KEYS);
    keys("Down Down Enter");
    ASSERT_TRUE(select_by("Left", ICON(0)));
    keys("Enter");
    EXPECT_EQ(elem_at(6)->extra[0], 0);
    keys("LongExit");
    ASSERT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
    keys("LongExit");
    run_ms(200);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MAIN);
    EXPECT_TRUE(gui_objs.u.mainpage.elem[6].img.header.flags & OBJ_HIDDEN);   // HOLD in 0
}

TEST_F(Pages, ToggleWithoutSourceOpensNoEditor)
{
    BootToMain();
    elem_at(6)->src = 0;
    keys(MAINCFG_KEYS);
    keys("Down Down Enter");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
    PAGE_PushByID(PAGEID_TGLEDIT, 40);   // nor for a bad element
    EXPECT_EQ(PAGE_GetID(), PAGEID_TGLEDIT);
    keys("Down Enter Right");
    keys("Exit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
}

TEST_F(Pages, WithoutIconStripsTheEditorShowsNoGridAndKeysDoNoHarm)
{
    BootToMain([](const std::string &data) {
        std::remove((data + "/media/toggle0.bmp").c_str());
        std::remove((data + "/media/toggle1.bmp").c_str());
    });
    keys(MAINCFG_KEYS);
    keys("Down Down Enter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_TGLEDIT);
    EXPECT_EQ(gui_objs.u.toggleselect.scrollable.item_count, 0);
    keys("Left Right Right Enter Down Up Enter");
    EXPECT_EQ(elem_at(6)->extra[0], 4);
    EXPECT_EQ(elem_at(6)->extra[1], 5);
    keys("Exit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAINCFG);
}

// ------------------------------------------------------------- bad layouts
// A layout record no file gives: unknown types, sources out of range,
// elements off the screen, an element after the end of the list.
void bad_record()
{
    memset(Model.pagecfg2.elem, 0, sizeof(Model.pagecfg2.elem));
    put_elem(0, 100, 12, ELEM_BIGBOX, 200);
    put_elem(1, 300, 300, ELEM_SMALLBOX, 2);
    put_elem(2, 20, 12, ELEM_BAR, 99);
    put_elem(3, 30, 12, ELEM_VTRIM, 9);
    put_elem(4, 40, 12, ELEM_TOGGLE, 0x7F);
    put_elem(5, 50, 12, 12, 3);               // no such type
    put_elem(6, 127, 63, ELEM_MODELICO, 0);
    put_elem(7, 60, 30, ELEM_TOGGLE, INP_SWA0);
    Model.pagecfg2.elem[7].extra[0] = 0xFF;   // beyond every strip
    put_elem(9, 5, 5, ELEM_BAR, 1);           // after the empty place: not in the list
    Model.pagecfg2.quickpage[0] = 200;
}

TEST_F(Pages, BadLayoutRecordOpensEveryPageAndDrawsWhatFits)
{
    BootToMain();
    bad_record();
    keys(MAINCFG_KEYS);
    EXPECT_EQ(LP.num_elems, 8);
    EXPECT_EQ(DescribeSelected(), "sel:None");   // the big box's source 200
    ExpectGolden("pages_maincfg_bad.pbm");
    keys("Right");
    EXPECT_EQ(elem_at(0)->src, BOX_SRC_LAST);
    keys("LongEnter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_LAYOUT);
    ExpectGolden("pages_layout_bad.pbm");
    keys("Down Enter Left");   // the box at (300, 300) comes back onto the screen
    EXPECT_EQ(ELEM_X(elem_at(1)), 128u - 48u);
    EXPECT_EQ(ELEM_Y(elem_at(1)), 300u);
    keys("Up");
    EXPECT_EQ(ELEM_Y(elem_at(1)), 64u - 10u);
    keys("Exit Exit");
    ASSERT_TRUE(select_by("Down", "btn:Toggle2"));
    keys("Enter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_TGLEDIT);
    EXPECT_EQ(DescribeSelected(), ICON(0));
    keys("LongExit LongExit");
    run_ms(200);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

TEST_F(Pages, LayoutFileWithMoreElementsThanTheRecordKeepsTheFirst27)
{
    BootToMain([](const std::string &data) {
        std::string m = ReadFile(data + "/models/model1.ini");
        m = m.substr(0, m.find("[gui-128x64]"));
        m += "[gui-128x64]\n";
        for (int i = 0; i < 30; i++)
            m += "Small-box=" + std::to_string(i * 7 % 120) + "," + std::to_string(1 + i * 2) +
                 ",Timer" + std::to_string(i % 4 + 1) + "\n";
        m += "Bargraph=200,200,Ch40\nquickpage1=Welcome\n";
        WriteFile(data + "/models/model1.ini", m);
    });
    EXPECT_EQ(count_elems(), NUM_ELEMS);
    EXPECT_EQ(Model.pagecfg2.quickpage[0], 0);
    keys(MAINCFG_KEYS);
    keys("Up Up Enter");   // Add: no room
    EXPECT_EQ(count_elems(), NUM_ELEMS);
    keys("LongEnter");
    ExpectGolden("pages_layout_full.pbm");
}

// ---------------------------------------------------- the layout record
// What every page must leave in the record: a packed list of known
// elements, sources in their ranges (never 255), quick pages 0 or 2-15,
// icons that exist or 0.
void expect_consistent(const char *when)
{
    int n = count_elems();
    for (int i = n; i < NUM_ELEMS; i++)
        ASSERT_FALSE(ELEM_USED(elem_at(i))) << when << ": element " << i << " after the end";
    for (int i = 0; i < n; i++) {
        const struct elem *e = elem_at(i);
        unsigned type = ELEM_TYPE(e), src = e->src;
        ASSERT_LT(type, (unsigned)ELEM_LAST) << when;
        ASSERT_NE(src, 255u) << when << ": element " << i;
        switch (type) {
        case ELEM_SMALLBOX: case ELEM_BIGBOX: ASSERT_LE(src, (unsigned)BOX_SRC_LAST) << when; break;
        case ELEM_BAR: ASSERT_LE(src, (unsigned)NUM_CHANNELS) << when; break;
        case ELEM_VTRIM: case ELEM_HTRIM: ASSERT_LE(src, (unsigned)NUM_TRIMS) << when; break;
        case ELEM_TOGGLE: ASSERT_LE(SRC_INDEX(src), (unsigned)SRC_LAST) << when; break;
        default: break;   // no source: the pages leave it as it is
        }
        for (int k = 0; k < 3 && type == ELEM_TOGGLE; k++) {
            unsigned icon = e->extra[k];
            ASSERT_LT(icon & 0x3F, (unsigned)TGLICO_IconCount(icon >> 6) + (icon == 0)) << when;
        }
        uint16_t x, y, w, h;
        ASSERT_TRUE(GetWidgetLoc(e, &x, &y, &w, &h));
        ASSERT_TRUE(x != 0 || y != 0);
    }
    for (int q = 0; q < NUM_QUICKPAGES; q++) {
        int id = Model.pagecfg2.quickpage[q];
        ASSERT_TRUE(id == 0 || (id >= 2 && id <= 15)) << when << ": quick page " << id;
    }
    if (PAGE_GetID() == PAGEID_MAINCFG) {
        ASSERT_EQ(LP.delete_shown >> n, 0u) << when;
        ASSERT_EQ(LP.num_elems, n) << when;
    }
}

void leave_to_main()
{
    for (int i = 0; i < 8 && PAGE_GetID() != PAGEID_MAIN; i++)
        PAGE_Pop();
}

struct Walk {
    unsigned seed;
    bool bad_start;   // start from the shipped layout, or from a record off screen
};
class RandomKeys : public Pages, public ::testing::WithParamInterface<Walk> {};

TEST_P(RandomKeys, LayoutRecordStaysConsistent)
{
    BootToMain();
    if (GetParam().bad_start) {
        memset(Model.pagecfg2.elem, 0, sizeof(Model.pagecfg2.elem));
        put_elem(0, 300, 12, ELEM_BIGBOX, 3);
        put_elem(1, 20, 200, ELEM_TOGGLE, INP_SWB0);
        put_elem(2, 127, 63, ELEM_MODELICO, 0);
        for (int i = 3; i < NUM_ELEMS; i++)
            put_elem(i, 1 + i, 1 + i, (unsigned)(i % ELEM_LAST), (uint8_t)(i % 3));
    }
    std::mt19937 rng(GetParam().seed);
    const char *const names[] = {"Up", "Down", "Left", "Right", "Enter", "Exit"};
    const PageID mine[] = {PAGEID_MAINCFG, PAGEID_LAYOUT, PAGEID_TGLEDIT, PAGEID_TRIM,
                           PAGEID_TRIMEDIT, PAGEID_CHANMON, PAGEID_RANGE};
    for (int step = 0; step < 1500; step++) {
        PageID now = PAGE_GetID();
        bool on_mine = false;
        for (PageID p : mine)
            on_mine |= p == now;
        if (!on_mine) {
            // Back into the pages under test: the config page most of the time.
            leave_to_main();
            const PageID entry[] = {PAGEID_MAINCFG, PAGEID_MAINCFG, PAGEID_TRIM, PAGEID_CHANMON,
                                    PAGEID_RANGE};
            PAGE_PushByID(entry[rng() % 5], 0);
        }
        std::string key = names[rng() % 6];
        // Exit rarely, so the walk stays deep in the pages; some long presses.
        if (key == "Exit" && rng() % 3)
            key = names[rng() % 5];
        hold(key);
        run_ms(rng() % 4 == 0 ? 700 + rng() % 600 : 100);
        release(key);
        run_ms(100);
        std::string when = "step " + std::to_string(step) + " " + key + " on page " +
                           std::to_string(now);
        expect_consistent(when.c_str());
        if (HasFatalFailure())
            return;
    }
    leave_to_main();
    EXPECT_EQ(Model.tx_power, TXPOWER_150mW);   // a range test never stays on
}
INSTANTIATE_TEST_SUITE_P(Seeds, RandomKeys, ::testing::Values(
    Walk{1, false}, Walk{2, false}, Walk{3, false}, Walk{17, true}, Walk{23, true}));

// ------------------------------------------------- quick pages in the file
TEST_F(Pages, ModelFileReadsAndWritesOnlyQuickPagesTwoToFifteen)
{
    BootToMain([](const std::string &data) {
        std::string m = ReadFile(data + "/models/model1.ini");
        m.insert(m.find("[voice]"),
                 "quickpage1=Welcome\nquickpage2=Main menu\nquickpage3=Range Test\nquickpage4=\n");
        WriteFile(data + "/models/model1.ini", m);
    });
    EXPECT_EQ(Model.pagecfg2.quickpage[0], 0);
    EXPECT_EQ(Model.pagecfg2.quickpage[1], 0);
    EXPECT_EQ(Model.pagecfg2.quickpage[2], PAGEID_RANGE);
    EXPECT_EQ(Model.pagecfg2.quickpage[3], 0);
    Model.pagecfg2.quickpage[0] = PAGEID_MENU;
    Model.pagecfg2.quickpage[1] = PAGEID_SPLASH;
    Model.pagecfg2.quickpage[3] = PAGEID_LAYOUT;
    ASSERT_EQ(CONFIG_WriteModel(1), 1);
    std::string saved = ReadFile(Data() + "/models/model1.ini");
    EXPECT_EQ(LinesStartingWith(saved, "quickpage").size(), 1u) << saved;
    EXPECT_NE(saved.find("quickpage3=Range Test\n"), std::string::npos);
}

}  // namespace
