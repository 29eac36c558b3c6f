// The GUI object core: list, selection, navigation through the button layer,
// redraw, and a random-key run over the test page.
#include "gui_test_page.h"
#include "gui/gui_internal.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/gui_state.h"
#include "target/common/headless/headless.h"

#include <set>

using namespace gtp;

namespace {

// TearDown also resets the button layer, since some of these tests register handlers of their own.
class Gui : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override
    {
        GUI_RemoveAllObjects();
        BUTTON_Init();
    }
};

// ------------------------------------------------------------ navigation table
enum Setup { ON_WIDGETS, ON_WIDGETS_HIDDEN_BUTTON, ON_GRAPHS, ON_LIST, ON_DIALOG };

// Lets the tables name objects in plain text. "none" and an unknown name both return null, but the
// unknown one also fails the test, so a misspelt name cannot pass as "none". For rows the digits
// after the prefix count: row4 asks for row 4, column 0.
guiObject_t *find(const std::string &name)
{
    if (name == "none") return nullptr;
    if (name == "label") return &tp.label.header;
    if (name == "button") return &tp.button.header;
    if (name == "select") return &tp.select.header;
    if (name == "image") return &tp.image.header;
    if (name == "bracket") return &tp.bracket.header;
    if (name == "squarebox") return &tp.squarebox.header;
    if (name == "right") return &tp.right.header;
    if (name == "back") return &tp.back.header;
    if (name == "ok") return &tp.dialog.but1.header;
    if (name == "cancel") return &tp.dialog.but2.header;
    if (name.rfind("row", 0) == 0)
        return GUI_GetScrollableObj(&tp.list, atoi(name.c_str() + 3), 0);
    ADD_FAILURE() << "unknown object " << name;
    return nullptr;
}

struct NavCase {
    Setup setup;
    const char *from;
    int key;
    uint32_t hold_ms;
    const char *to;
};

// Up and Down move round a ring: label, button, select, image and label again, or back, row0 to
// row9 and back again. A hidden object is skipped. In the dialog just ok and cancel take part, and
// closing it returns the selection to the button that opened it, unless that button is gone.
const NavCase nav_cases[] = {
    {ON_WIDGETS, "none", BUT_DOWN, 100, "label"},
    {ON_WIDGETS, "none", BUT_UP, 100, "label"},
    {ON_WIDGETS, "label", BUT_DOWN, 100, "button"},
    {ON_WIDGETS, "button", BUT_DOWN, 100, "select"},
    {ON_WIDGETS, "select", BUT_DOWN, 100, "image"},
    {ON_WIDGETS, "image", BUT_DOWN, 100, "label"},
    {ON_WIDGETS, "label", BUT_UP, 100, "image"},
    {ON_WIDGETS, "select", BUT_UP, 100, "button"},
    {ON_WIDGETS, "label", BUT_DOWN, 550, "select"},   // one long-press step, then the release
    {ON_WIDGETS, "label", BUT_EXIT, 100, "none"},
    {ON_WIDGETS, "none", BUT_EXIT, 100, "none"},
    {ON_WIDGETS, "select", BUT_RIGHT, 100, "select"},
    {ON_WIDGETS, "label", BUT_ENTER, 100, "label"},
    {ON_WIDGETS_HIDDEN_BUTTON, "label", BUT_DOWN, 100, "select"},
    {ON_WIDGETS_HIDDEN_BUTTON, "select", BUT_UP, 100, "label"},
    {ON_GRAPHS, "none", BUT_DOWN, 100, "bracket"},
    {ON_GRAPHS, "bracket", BUT_DOWN, 100, "squarebox"},
    {ON_GRAPHS, "right", BUT_DOWN, 100, "bracket"},
    {ON_GRAPHS, "bracket", BUT_UP, 100, "right"},
    {ON_LIST, "none", BUT_DOWN, 100, "back"},
    {ON_LIST, "back", BUT_DOWN, 100, "row0"},
    {ON_LIST, "row0", BUT_DOWN, 100, "row1"},
    {ON_LIST, "row0", BUT_UP, 100, "back"},
    {ON_LIST, "row4", BUT_DOWN, 100, "row5"},
    {ON_LIST, "row5", BUT_UP, 100, "row4"},
    {ON_LIST, "back", BUT_UP, 100, "row9"},
    {ON_LIST, "row9", BUT_DOWN, 100, "back"},
    {ON_LIST, "row3", BUT_LEFT, 100, "row3"},
    {ON_DIALOG, "cancel", BUT_UP, 100, "ok"},
    {ON_DIALOG, "ok", BUT_DOWN, 100, "cancel"},
    {ON_DIALOG, "cancel", BUT_DOWN, 100, "ok"},
    {ON_DIALOG, "cancel", BUT_EXIT, 100, "button"},
    {ON_DIALOG, "ok", BUT_EXIT, 100, "button"},
    {ON_DIALOG, "cancel", BUT_ENTER, 100, "button"},
    {ON_DIALOG, "ok", BUT_ENTER, 100, "none"},   // Ok opens the list: the button is gone
};

class GuiNavigation : public ::testing::TestWithParam<NavCase> {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { GUI_RemoveAllObjects(); }
};

TEST_P(GuiNavigation, KeyMovesSelectionAsAUserSeesIt)
{
    const NavCase &c = GetParam();
    switch (c.setup) {
    case ON_WIDGETS_HIDDEN_BUTTON:
        show_widgets();
        GUI_SetHidden(&tp.button.header, 1);
        break;
    case ON_GRAPHS: show_graphs(); break;
    case ON_LIST: show_list(); break;
    case ON_DIALOG:
        show_widgets();
        GUI_SetSelected(&tp.button.header);
        press(BUT_ENTER);   // the button opens the dialog
        ASSERT_EQ(objDIALOG, &tp.dialog);
        break;
    default: show_widgets(); break;
    }
    std::string from = c.from;
    if (from.rfind("row", 0) == 0)
        GUI_ShowScrollableRowCol(&tp.list, atoi(from.c_str() + 3), 0);
    guiObject_t *start = find(from);
    if (start)
        GUI_SetSelected(start);
    // For "none" nothing was set, so this also proves that the page comes up without a selection.
    ASSERT_EQ(GUI_GetSelected(), start);
    GUI_RefreshScreen();

    press(c.key, c.hold_ms);

    // The target is looked up after the key, so a row name refers to the list as it is scrolled by
    // then.
    EXPECT_EQ(GUI_GetSelected(), find(c.to)) << "from " << c.from << " key " << c.key;
}

INSTANTIATE_TEST_SUITE_P(Table, GuiNavigation, ::testing::ValuesIn(nav_cases));

// ------------------------------------------------------------------- core
TEST_F(Gui, ExitWithNothingSelectedPassesOnToLaterHandlers)
{
    // Static because the callback is a plain function pointer: its lambda may capture nothing and
    // so cannot reach a local variable. It outlives the test and is therefore reset by hand.
    static int seen;
    seen = 0;
    static buttonAction_t later;
    BUTTON_RegisterCallback(&later, CHAN_ButtonMask(BUT_EXIT), BUTTON_PRESS | BUTTON_RELEASE,
        [](uint32_t, unsigned flags, void *) -> unsigned { seen |= flags; return 1; }, nullptr);
    show_widgets();
    press(BUT_EXIT);
    EXPECT_EQ(seen & BUTTON_PRESS, BUTTON_PRESS);

    // Presses and releases are both gathered in seen, so the zero below means that the release was
    // held back too.
    seen = 0;
    GUI_SetSelected(&tp.label.header);
    press(BUT_EXIT);
    EXPECT_EQ(seen, 0);   // consumed: it cleared the selection
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    BUTTON_UnregisterCallback(&later);
}

TEST_F(Gui, SelectionNotifyHearsEveryChangeAndTheClearing)
{
    static std::vector<guiObject_t *> heard;
    heard.clear();
    // Registered before the page is built, so the total of 3 also shows that building it announces
    // nothing.
    GUI_SelectionNotify([](guiObject_t *obj) { heard.push_back(obj); });
    show_widgets();
    press(BUT_DOWN);
    press(BUT_DOWN);
    press(BUT_EXIT);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], &tp.label.header);
    EXPECT_EQ(heard[1], &tp.button.header);
    EXPECT_EQ(heard[2], nullptr);
}

TEST_F(Gui, RemovingTheSelectedObjectClearsItAndRepaintsEverything)
{
    show_widgets();
    // Settles the redraw still pending from building the page, so the value checked below comes
    // from the removal.
    GUI_RefreshScreen();
    GUI_SetSelected(&tp.button.header);
    GUI_RemoveObj(&tp.button.header);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    EXPECT_FALSE(tp.button.header.flags & OBJ_USED);
    EXPECT_EQ(FullRedraw, REDRAW_IF_NOT_MODAL);
    GUI_RefreshScreen();
    EXPECT_EQ(FullRedraw, REDRAW_ONLY_DIRTY);
    // Removing it again leaves the list alone.
    GUI_RemoveObj(&tp.button.header);
    EXPECT_TRUE(GUI_IsLinked(&tp.label.header));
}

TEST_F(Gui, RemoveHierObjectsTakesTheObjectAndEverythingAfterIt)
{
    show_widgets();
    GUI_RemoveHierObjects(&tp.image.header);
    EXPECT_TRUE(GUI_IsLinked(&tp.select.header));
    EXPECT_FALSE(GUI_IsLinked(&tp.image.header));
    EXPECT_FALSE(GUI_IsLinked(&tp.inverted.header));
    // The title heads the list, so this takes everything. An empty list asks for
    // REDRAW_EVERYTHING, where the single removal in the test above asks for REDRAW_IF_NOT_MODAL.
    GUI_RemoveHierObjects(&tp.title.header);
    EXPECT_TRUE(GUI_IsEmpty());
    EXPECT_EQ(FullRedraw, REDRAW_EVERYTHING);
}

TEST_F(Gui, HiddenDirtyObjectIsClearedToBackgroundAndNotDrawn)
{
    show_widgets();
    GUI_RefreshScreen();
    // Shows that the label was really drawn; otherwise the blank check below would prove nothing.
    ASSERT_TRUE(LCD_GetPixel(2, 15));   // the label's box outline
    GUI_SetHidden(&tp.label.header, 1);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&tp.label.header));
    GUI_RefreshScreen();
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&tp.label.header));
    for (int x = 2; x < 42; x++)
        for (int y = 13; y < 24; y++)
            ASSERT_FALSE(LCD_GetPixel(x, y)) << x << "," << y;
}

TEST_F(Gui, UnselectableObjectIsDeselectedWithoutNotice)
{
    static int notices;
    notices = 0;
    show_widgets();
    GUI_SetSelected(&tp.select.header);
    // Registered after the selection, so that just the effect of GUI_SetSelectable is counted.
    GUI_SelectionNotify([](guiObject_t *) { notices++; });
    GUI_SetSelectable(&tp.select.header, 0);
    EXPECT_EQ(GUI_GetSelected(), nullptr);
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&tp.select.header));
}

TEST_F(Gui, TrimButtonsStillReachTheirHandlerUnderADialog)
{
    static int trims;
    trims = 0;
    static buttonAction_t trim_action;
    BUTTON_RegisterCallback(&trim_action, 0xFF, BUTTON_PRESS | BUTTON_LONGPRESS,
        [](uint32_t, unsigned, void *) -> unsigned { trims++; return 1; }, nullptr);
    show_widgets();
    open_dialog(dtOkCancel);
    press(BUT_TRIM_LV_POS);
    EXPECT_EQ(trims, 1);
    EXPECT_EQ(objDIALOG, &tp.dialog);
    BUTTON_UnregisterCallback(&trim_action);
}

// While a dialog is open, REDRAW_IF_NOT_MODAL leaves the page below it alone: the removed title's
// pixels stay, although the refresh sets FullRedraw back to REDRAW_ONLY_DIRTY. Removing all
// objects raises it to REDRAW_EVERYTHING, and then the old pixels go.
TEST_F(Gui, RemovingUnderAnOpenDialogRepaintsOnlyFromTheDialogOn)
{
    show_widgets();
    open_dialog(dtOk);
    GUI_RefreshScreen();
    ASSERT_TRUE(LCD_GetPixel(1, 8));   // the title's underline left of the dialog
    GUI_RemoveObj(&tp.title.header);   // under the dialog
    EXPECT_EQ(FullRedraw, REDRAW_IF_NOT_MODAL);
    GUI_RefreshScreen();
    EXPECT_TRUE(LCD_GetPixel(1, 8));   // not repainted
    EXPECT_EQ(FullRedraw, REDRAW_ONLY_DIRTY);
    GUI_RemoveAllObjects();
    EXPECT_EQ(FullRedraw, REDRAW_EVERYTHING);
    GUI_RefreshScreen();
    EXPECT_FALSE(LCD_GetPixel(1, 8));
}

TEST_F(Gui, StickMovementReachesTheSelectedSourceSelector)
{
    static int calls;
    calls = 0;
    static guiTextSelect_t src;
    GUI_CreateTextSourcePlate(&src, 0, 0, 60, 10, &plain, nullptr,
        [](guiObject_t *, int, void *) -> const char * { return "x"; },
        [](guiObject_t *, int, int, void *) -> const char * { calls++; return "y"; }, nullptr);
    GUI_HandleInput(3, 100);
    EXPECT_EQ(calls, 0);
    GUI_SetSelected(&src.header);
    // Clears the dirty mark left by selecting, so the last check can be met only by the stick
    // input. Drawing does not call the counting callback, or the total would exceed 1.
    GUI_RefreshScreen();
    GUI_HandleInput(3, 100);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&src.header));
}

// ------------------------------------------------------------ random keys
// Walks the list and the row lists: every object linked once, marked used,
// no loop; the selection, the dialog and the touched object are linked.
void expect_consistent_list()
{
    // Top-level objects and rows share one set, so an object linked in both places is caught. They
    // share the count too, and at most 63 pass. ASSERT leaves just this function, which is why the
    // caller wraps it in ASSERT_NO_FATAL_FAILURE.
    std::set<guiObject_t *> seen;
    int count = 0;
    for (guiObject_t *o = objHEAD; o; o = o->next) {
        ASSERT_LT(++count, 64) << "object list loops";
        ASSERT_TRUE(seen.insert(o).second) << "object linked twice";
        ASSERT_TRUE(o->flags & OBJ_USED);
        ASSERT_FALSE(o->flags & OBJ_SCROLLABLE);
        if (o->Type == Scrollable) {
            for (guiObject_t *r = ((guiScrollable_t *)o)->head; r; r = r->next) {
                ASSERT_LT(++count, 64) << "row list loops";
                ASSERT_TRUE(seen.insert(r).second);
                ASSERT_TRUE((r->flags & (OBJ_USED | OBJ_SCROLLABLE)) == (OBJ_USED | OBJ_SCROLLABLE));
            }
        }
    }
    // Null is allowed for these three pointers; any other value must have been met in the walk.
    if (objSELECTED) {
        ASSERT_TRUE(seen.count(objSELECTED)) << "an unlinked object is selected";
    }
    if (objTOUCHED) {
        ASSERT_TRUE(seen.count(objTOUCHED));
    }
    if (objDIALOG) {
        ASSERT_TRUE(seen.count(&objDIALOG->header));
    }
    int dialogs = 0;
    for (guiObject_t *o : seen)
        dialogs += o->Type == Dialog;
    ASSERT_LE(dialogs, 1);
}

// Each visible object, drawn alone, stays inside its box (one pixel of
// margin for outlines and ticks) and its box inside the screen.
void expect_drawn_inside(guiObject_t *o)
{
    // x + width is already one past the last column, so the upper bounds include the margin: a box
    // at x 2 with width 40 covers 2 to 41, and columns 1 to 42 pass.
    const guiBox_t &b = o->box;
    if (o->Type == Keyboard)
        return;   // paints the whole screen
    ASSERT_LE(b.x + b.width, 128) << "type " << o->Type;
    ASSERT_LE(b.y + b.height, 64) << "type " << o->Type;
    // Wipes the whole screen so that every lit pixel belongs to this object. The caller has to
    // repaint afterwards.
    LCD_Clear(0);
    GUI_DrawObject(o);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
            if (LCD_GetPixel(x, y)) {
                ASSERT_TRUE(x >= b.x - 1 && x <= b.x + b.width && y >= b.y - 1 &&
                            y <= b.y + b.height)
                    << "type " << o->Type << " drew " << x << "," << y << " outside " << b.x
                    << "," << b.y << " " << b.width << "x" << b.height;
            }
}

void expect_everything_inside()
{
    // With a dialog open the walk starts there, because the page under it is not repainted in that
    // state.
    guiObject_t *modal = GUI_IsModal();
    for (guiObject_t *o = modal ? modal : objHEAD; o; o = o->next) {
        if (o->flags & OBJ_HIDDEN)
            continue;
        expect_drawn_inside(o);
        if (o->Type == Scrollable)
            for (guiObject_t *r = ((guiScrollable_t *)o)->head; r; r = r->next)
                if (!(r->flags & OBJ_HIDDEN))
                    expect_drawn_inside(r);
    }
    // The checks leave a single object on the LCD. Without this repaint the next incremental
    // refresh would build on a wrong screen.
    GUI_RedrawAllObjects();
    GUI_RefreshScreen();
}

std::vector<uint8_t> screen()
{
    std::vector<uint8_t> s(128 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 128; x++)
            s[y * 128 + x] = LCD_GetPixel(x, y);
    return s;
}

// Xorshift generator whose state is the seed, so the same seed repeats the same run. Zero would
// stay zero for ever and is replaced by 1. From 1, the shift by 13 gives 8193, the shift by 17
// changes nothing, and the shift by 5 gives 270369.
uint32_t next_random(uint32_t *s)
{
    uint32_t x = *s ? *s : 1;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return *s = x;
}

class GuiRandomKeys : public ::testing::TestWithParam<uint32_t> {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { GUI_RemoveAllObjects(); }
};

TEST_P(GuiRandomKeys, ListStaysConsistentAndDrawingStaysOnScreen)
{
    uint32_t seed = GetParam();
    // Each step toggles one of these, so several can be down at once. Seed 1 begins with 270369 %
    // 7 = 1, BUT_RIGHT; the next number, 67634689, gives r = 89 and a wait of 400 + 890 = 1290 ms.
    const int buttons[] = {BUT_LEFT, BUT_RIGHT, BUT_UP, BUT_DOWN, BUT_ENTER, BUT_EXIT,
                           BUT_TRIM_LH_POS};
    show_widgets();
    GUI_RefreshScreen();
    uint32_t since_refresh = 0;
    for (int step = 0; step < 1500; step++) {
        int b = buttons[next_random(&seed) % 7];
        uint32_t mask = CHAN_ButtonMask(b);
        if (gui.buttons & mask)
            release(b);
        else
            hold(b);
        // Hold for a while: mostly short, sometimes into long presses.
        uint32_t r = next_random(&seed) % 100;
        // r below 70 waits 5 to 74 ms, 70 to 89 waits 1100 to 1290 ms, and the rest 50 ms. The
        // loop below moves in 5 ms steps, so a wait of 7 becomes 10.
        uint32_t wait = r < 70 ? 5 + r : (r < 90 ? 400 + 10 * r : 50);
        // The number is drawn before gui.buttons is tested, so a step uses three numbers whatever
        // is held down.
        if (next_random(&seed) % 4 == 0 && gui.buttons) {
            // let every button go: releases in any order
            for (int k : buttons)
                if (gui.buttons & CHAN_ButtonMask(k))
                    release(k);
        }
        for (uint32_t t = 0; t < wait; t += 5) {
            run_ms(5);
            since_refresh += 5;
            if (since_refresh >= 100) {
                since_refresh = 0;
                GUI_RefreshScreen();
            }
        }
        ASSERT_NO_FATAL_FAILURE(expect_consistent_list()) << "seed " << GetParam() << " step " << step;
        if (step % 25 == 0) {
            // The order matters: refresh incrementally, keep a copy, then draw the whole screen
            // and compare. A difference means that a change was never marked for redraw.
            // expect_everything_inside comes last because it wipes the LCD.
            GUI_RefreshScreen();
            std::vector<uint8_t> incremental = screen();
            HEADLESS_WritePBM("incremental.pbm");
            GUI_DrawScreen();
            HEADLESS_WritePBM("full.pbm");
            // Compared with == inside ASSERT_TRUE so that a failure does not dump the pixel
            // vectors; the two PBM files show the difference.
            ASSERT_TRUE(incremental == screen())
                << "the refresh missed a change; seed " << GetParam() << " step " << step;
            ASSERT_NO_FATAL_FAILURE(expect_everything_inside()) << "step " << step;
        }
    }
    for (int k : buttons)
        if (gui.buttons & CHAN_ButtonMask(k))
            release(k);
    // The run visited the pages, the keyboard and the dialog.
    EXPECT_GT(tp.kb_done + tp.dialog_results, 0);
}

// Each seed is a separate test, and the failure texts name seed and step so that a run can be
// repeated.
INSTANTIATE_TEST_SUITE_P(Seeds, GuiRandomKeys, ::testing::Values(1u, 0x5eedu, 2024u, 77777u));

}  // namespace
