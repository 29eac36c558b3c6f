// GUI widgets: golden screens of the test page, drawing details, selectors,
// scrollable lists, the keyboard and dialogs, driven through the button layer.
#include "gui_test_page.h"
#include "gui/gui_internal.h"
#include "config/display.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/gui_state.h"
#include "target/common/headless/headless.h"

using namespace gtp;

namespace {

// Builds widgets or whole test pages, sends them button events with hold, run_ms, release and
// press, and checks the selection, the widget fields and the pixels. Keys change state at once,
// but the screen follows only at GUI_RefreshScreen, so pixel checks come after a refresh. Widgets
// stay linked in the GUI after a test body returns, which is why they are static or part of the
// shared page tp and are removed in TearDown. Golden cases run a setup function and compare the
// whole screen; the other tests check single rules of labels, bars, lists, the keyboard and
// dialogs.
class GuiWidgets : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override
    {
        GUI_RemoveAllObjects();
        BUTTON_Init();
    }
};

// Adds up LCD_GetPixel over the box, so a result of w * h means completely filled and 0 means
// blank.
int count_set(int x, int y, int w, int h)
{
    int n = 0;
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            n += LCD_GetPixel(i, j);
    return n;
}

// ------------------------------------------------------------ golden screens
struct GoldenCase {
    const char *name;
    // A plain function pointer, so the lambdas in the table can capture nothing and work on the
    // shared page tp instead.
    void (*setup)();
};

// Jumps straight to a widget, so a case does not depend on how many presses lead there from the
// top of the page.
void select_obj(guiObject_t *obj)
{
    GUI_SetSelected(obj);
}

// A setup builds its page and sends the keys; the final refresh is left to the test, so a new
// entry can end with a key press.
const GoldenCase golden_cases[] = {
    {"gui_widgets", [] { show_widgets(); }},
    {"gui_widgets_label", [] { show_widgets(); press(BUT_DOWN); }},
    {"gui_widgets_button", [] { show_widgets(); press(BUT_DOWN); press(BUT_DOWN); }},
    {"gui_widgets_select", [] { show_widgets(); select_obj(&tp.select.header); press(BUT_RIGHT); }},
    {"gui_widgets_image", [] { show_widgets(); press(BUT_UP); press(BUT_UP); }},
    {"gui_widgets_image_changed", [] { show_widgets(); press(BUT_UP); press(BUT_UP); press(BUT_ENTER); }},
    {"gui_graphs", [] { show_graphs(); }},
    {"gui_graphs_bracket", [] { show_graphs(); press(BUT_DOWN); }},
    {"gui_graphs_squarebox", [] { show_graphs(); press(BUT_DOWN); press(BUT_DOWN); }},
    {"gui_graphs_right", [] { show_graphs(); press(BUT_DOWN); press(BUT_UP); }},
    {"gui_list_top", [] { show_list(); press(BUT_DOWN); press(BUT_DOWN); }},
    {"gui_list_scrolled", [] {
         show_list();
         for (int i = 0; i < 7; i++)
             press(BUT_DOWN);
     }},
    {"gui_keyboard_alpha", [] {
         show_widgets();
         // The text is put into the page's buffer before the keyboard opens on it.
         strcpy(tp.text, "Ostrevane");
         open_keyboard(KEYBOARD_ALPHA);
         press(BUT_RIGHT);
     }},
    {"gui_keyboard_caps", [] {
         show_widgets();
         open_keyboard(KEYBOARD_ALPHA);
         press(BUT_DOWN);
         press(BUT_DOWN);
         press(BUT_ENTER);   // CAP
         press(BUT_RIGHT);
         press(BUT_ENTER);   // types Z
     }},
    {"gui_keyboard_symbols", [] {
         show_widgets();
         open_keyboard(KEYBOARD_ALPHA);
         press(BUT_UP);      // row 3, the switch key
         press(BUT_ENTER);
         // The switch key has changed the layout; the refresh brings the new one up before the
         // next key moves across it.
         GUI_RefreshScreen();
         press(BUT_UP);
         press(BUT_ENTER);   // types the full stop
     }},
    {"gui_keyboard_num", [] {
         show_widgets();
         strcpy(tp.number, "1234");
         open_keyboard(KEYBOARD_NUM);
         press(BUT_DOWN);
     }},
    {"gui_dialog", [] {
         show_widgets();
         select_obj(&tp.button.header);
         press(BUT_ENTER);
     }},
    {"gui_dialog_ok", [] {
         show_widgets();
         select_obj(&tp.button.header);
         press(BUT_ENTER);
         press(BUT_UP);
     }},
};

class GuiGolden : public ::testing::TestWithParam<GoldenCase> {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { GUI_RemoveAllObjects(); }
};

TEST_P(GuiGolden, ScreenMatchesGolden)
{
    GetParam().setup();
    GUI_RefreshScreen();
    expect_golden(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Screens, GuiGolden, ::testing::ValuesIn(golden_cases),
                         [](const ::testing::TestParamInfo<GoldenCase> &info) {
                             // The name also becomes part of the test name, so it must be unique
                             // and hold only letters, digits and underscores, as GoogleTest
                             // requires.
                             return std::string(info.param.name);
                         });

// ------------------------------------------------------------------- labels
TEST_F(GuiWidgets, ZeroWidthBoxLabelHasNoBoxAndIsItsTextWide)
{
    // Static because the GUI keeps the label linked until TearDown, after this function has
    // returned.
    static guiLabel_t label;
    struct LabelDesc d = plain;
    d.style = LABEL_BOX;
    GUI_CreateLabelBox(&label, 10, 10, 0, 10, &d, nullptr, nullptr, "ab");
    EXPECT_EQ(label.desc.style, LABEL_NO_BOX);
    GUI_SetSelected(&label.header);   // the highlight fills the drawn box
    GUI_SetSelectable(&label.header, 1);
    GUI_RefreshScreen();
    uint16_t tw, th;
    // The text is measured in the current font, so the label's font has to be set before asking
    // for the width.
    LCD_SetFont(DEFAULT_FONT.font);
    LCD_GetStringDimensions("ab", &tw, &th);
    // The filled box covers columns 10 to 10 + tw, which is tw + 1 columns; the next one must be
    // blank.
    EXPECT_TRUE(LCD_GetPixel(10 + tw, 12));    // text width + 1 wide
    EXPECT_FALSE(LCD_GetPixel(10 + tw + 1, 12));
}

TEST_F(GuiWidgets, SelectedNoBoxLabelIsFilledWithTextInTheComplement)
{
    static guiLabel_t label;
    // Here a press callback is given, though an empty one, and the label shows its highlight
    // without a call to GUI_SetSelectable.
    GUI_CreateLabelBox(&label, 10, 10, 40, 12, &plain, nullptr,
                       [](guiObject_t *, int8_t, const void *) {}, "I");
    GUI_SetSelected(&label.header);
    GUI_RefreshScreen();
    EXPECT_EQ(count_set(10, 10, 40, 1), 40);   // filled top row
    EXPECT_LT(count_set(10, 10, 40, 12), 40 * 12);   // the text is cut out
}

TEST_F(GuiWidgets, RightAlignedTextEndsAtTheBoxEdge)
{
    static guiLabel_t label;
    struct LabelDesc d = plain;
    d.align = ALIGN_RIGHT;
    GUI_CreateLabelBox(&label, 20, 10, 40, 10, &d, nullptr, nullptr, "III");
    GUI_RefreshScreen();
    uint16_t tw, th;
    LCD_SetFont(DEFAULT_FONT.font);
    LCD_GetStringDimensions("III", &tw, &th);
    int start = 20 + 40 - (tw + 1);   // e.g. a 20-pixel text starts at x + 19
    // The two checks pin the start from both sides: nothing is drawn left of it, and something is
    // drawn within the next three columns.
    EXPECT_EQ(count_set(0, 10, start, 10), 0);
    EXPECT_GT(count_set(start, 10, 3, 10), 0);
}

// ------------------------------------------------------------- bars, graph
TEST_F(GuiWidgets, BarGraphAtZeroFillsHalfItsInside)
{
    static guiBarGraph_t bar;
    // Without a value callback the bar shows 0, the middle of -100 to 100.
    GUI_CreateBarGraph(&bar, 10, 10, 22, 6, -100, 100, BAR_HORIZONTAL, nullptr, nullptr);
    GUI_RefreshScreen();
    // outline at x 10 and 31; 20 inner columns of which (20 * 100 / 200) = 10 are filled
    for (int x = 11; x <= 20; x++)
        EXPECT_TRUE(LCD_GetPixel(x, 12)) << x;
    for (int x = 21; x <= 30; x++)
        EXPECT_FALSE(LCD_GetPixel(x, 12)) << x;
}

TEST_F(GuiWidgets, TrimAtCentreShowsTheWideMarkerAndExtendedRangeTicks)
{
    static guiBarGraph_t trim, ext;
    GUI_CreateBarGraph(&trim, 10, 10, 51, 6, -100, 100, TRIM_HORIZONTAL, nullptr, nullptr);
    GUI_CreateBarGraph(&ext, 10, 30, 51, 6, -125, 125, TRIM_HORIZONTAL, nullptr, nullptr);
    GUI_RefreshScreen();
    // centre x = 10 + 50 / 2 = 35: a 3-pixel bar 34..36 of full height
    for (int x = 34; x <= 36; x++)
        EXPECT_EQ(count_set(x, 10, 1, 6), 6) << x;
    // Rows 11 to 14 leave out the outline at rows 10 and 15, so a blank column here means the
    // marker ends at 36.
    EXPECT_EQ(count_set(37, 11, 1, 4), 0);
    EXPECT_TRUE(LCD_GetPixel(35, 9));   // centre tick above the outline
    // +-100 of +-125: offsets (225 * 50) / 250 = 45 and (25 * 50) / 250 = 5
    EXPECT_TRUE(LCD_GetPixel(15, 29));
    EXPECT_TRUE(LCD_GetPixel(55, 29));
    EXPECT_FALSE(LCD_GetPixel(15, 9));   // no such ticks on the plain range
}

TEST_F(GuiWidgets, CurveAtMinimumRunsAlongTheBottomRow)
{
    static guiXYGraph_t graph;
    // The curve gives the lowest y for every x, so it belongs on the last row of the box, 10 + 30
    // - 1 = 39, across all 40 columns.
    GUI_CreateXYGraph(&graph, 10, 10, 40, 30, -100, -100, 100, 100, 0, 0,
                      [](int16_t, void *) -> int16_t { return -100; }, nullptr, nullptr,
                      nullptr);
    GUI_RefreshScreen();
    EXPECT_EQ(count_set(10, 39, 40, 1), 40);
    // only outline and axes above it
    EXPECT_EQ(count_set(11, 11, 10, 10), 0);
}

// ------------------------------------------------------------------ buttons
TEST_F(GuiWidgets, ButtonActsOnReleaseAndTellsALongPress)
{
    // The callback is a lambda without captures, so it can only report through static variables.
    // They outlive the test and are set again at its start.
    static int calls, was_long;
    calls = was_long = 0;
    static guiButton_t button;
    GUI_CreateButtonPlateText(&button, 10, 10, 40, 12, &plain, nullptr,
        [](guiObject_t *obj, const void *) { calls++; was_long = GUI_IsButtonLongPress(obj); },
        "Go");
    GUI_SetSelected(&button.header);
    hold(BUT_ENTER);
    // 100 ms is well short of the 500 ms that make a long press; the 800 ms further down are past
    // it.
    run_ms(100);
    EXPECT_EQ(calls, 0);   // not on the press
    release(BUT_ENTER);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(was_long, 0);
    hold(BUT_ENTER);
    run_ms(800);
    EXPECT_EQ(calls, 1);   // a long press alone does nothing
    release(BUT_ENTER);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(was_long, 1);
}

TEST_F(GuiWidgets, DisabledButtonLosesItsOutlineOnly)
{
    static guiButton_t button;
    // The text is empty, so pixel 20,10 on the top edge can come only from the outline.
    GUI_CreateButtonPlateText(&button, 10, 10, 40, 12, &plain, nullptr, nullptr, "");
    GUI_RefreshScreen();
    EXPECT_TRUE(LCD_GetPixel(20, 10));
    GUI_ButtonEnable(&button.header, 0);
    // Disabling only marks the button for a redraw; the outline goes away at the refresh that
    // follows.
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&button.header));
    GUI_RefreshScreen();
    EXPECT_FALSE(LCD_GetPixel(20, 10));
    EXPECT_FALSE(GUI_IsButtonEnabled(&button.header));
}

// ------------------------------------------------------------------- images
TEST_F(GuiWidgets, ImageChangeNoticesANewPathAndTextChangedInPlace)
{
    static guiImage_t image;
    // A writable array, so that the test can change the text while the pointer held by the image
    // stays the same.
    static char path[32] = "media/ring.bmp";
    GUI_CreateImageOffset(&image, 0, 0, 16, 16, 0, 0, path, nullptr, nullptr);
    EXPECT_FALSE(image.header.flags & OBJ_TRANSPARENT);
    GUI_RefreshScreen();
    GUI_ChangeImage(&image, path, 0, 0);
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&image.header));
    // The address is still the old one, so comparing pointers would miss this change and leave the
    // old picture on the screen.
    strcpy(path, "media/cross.bmp");
    GUI_ChangeImage(&image, path, 0, 0);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&image.header));
    EXPECT_TRUE(image.header.flags & OBJ_TRANSPARENT);
    GUI_RefreshScreen();
    // Same path, but another offset: that alone must cause a redraw.
    GUI_ChangeImage(&image, path, 0, 2);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&image.header));
}

TEST_F(GuiWidgets, ReplaceImageTakesTheNewImageSize)
{
    static guiImage_t image;
    GUI_CreateImageOffset(&image, 0, 0, 30, 20, 0, 0, "media/none.bmp", nullptr, nullptr);
    // The box was created as 30 by 20; replacing the image resizes it to the 16 by 16 of the new
    // file.
    GUI_ReplaceImage(&image, "media/ring.bmp", 0, 0);
    EXPECT_EQ(image.header.box.width, 16);
    EXPECT_EQ(image.header.box.height, 16);
}

// ---------------------------------------------------------------- selectors
struct StepCase {
    // The sign of dir gives the direction and its size the step: 1 takes shortstep, 2 takes
    // longstep. changed is 0 when the value ends where it began.
    int value, min, max, dir, shortstep, longstep, result;
    uint8_t changed;
};
// A stepped value is rounded to the nearest multiple of shortstep and kept within min and max.
// From 2, a step of 5 gives 7, which is nearer to 5; from 3 it gives 8, which is nearer to 10.
// From 3, a long step down gives -2, which stops at 0.
const StepCase step_cases[] = {
    {5, 0, 10, 1, 1, 5, 6, 1},
    {5, 0, 10, 2, 1, 5, 10, 1},
    {10, 0, 10, 1, 1, 5, 10, 0},
    {3, 0, 100, -2, 1, 5, 0, 1},
    {12, 0, 100, 1, 5, 20, 15, 1},    // 17 rounded to the step
    {23, 0, 100, -1, 5, 20, 20, 1},   // 18 rounded
    {-12, -100, 100, 1, 5, 20, -5, 1},   // -7 rounded
    {2, 0, 100, 1, 5, 20, 5, 1},      // 7 gives 5
    {3, 0, 100, 1, 5, 20, 10, 1},     // 8 gives 10
    {0, 0, 10, -1, 1, 5, 0, 0},
};
class GuiStep : public ::testing::TestWithParam<StepCase> {};
TEST_P(GuiStep, TextSelectHelperStepsAndRounds)
{
    const StepCase &c = GetParam();
    // 9 is neither result, so the helper has to write the flag even when the value does not
    // change.
    uint8_t changed = 9;
    EXPECT_EQ(GUI_TextSelectHelper(c.value, c.min, c.max, c.dir, c.shortstep, c.longstep, &changed),
              c.result);
    EXPECT_EQ(changed, c.changed);
}
INSTANTIATE_TEST_SUITE_P(Table, GuiStep, ::testing::ValuesIn(step_cases));

TEST_F(GuiWidgets, RightChangesOnceOnReleaseAndStepsLargeWhileHeld)
{
    show_widgets();
    GUI_SetSelected(&tp.select.header);
    tp.value = 0;
    hold(BUT_RIGHT);
    run_ms(100);
    EXPECT_EQ(tp.value, 0);
    release(BUT_RIGHT);
    EXPECT_EQ(tp.value, 1);
    hold(BUT_RIGHT);
    run_ms(505);   // the first long press, just after 500 ms: +5
    EXPECT_EQ(tp.value, 6);
    run_ms(100);   // repeat: +5, at the end
    EXPECT_EQ(tp.value, 10);
    release(BUT_RIGHT);
    EXPECT_EQ(tp.value, 10);
    // The value starts away from both ends, so a second step on release would show: 6 - 5 is 1,
    // and any further step would reach 0.
    tp.value = 6;
    hold(BUT_LEFT);
    run_ms(505);
    release(BUT_LEFT);
    EXPECT_EQ(tp.value, 1);   // one large step, nothing on release
}

TEST_F(GuiWidgets, SelectorActionRunsOnEnterReleaseOrOnEveryKeyWithoutArrows)
{
    static int actions;
    actions = 0;
    static guiTextSelect_t sel;
    GUI_CreateTextSelectPlate(&sel, 10, 10, 60, 10, &plain,
        [](guiObject_t *, void *) { actions++; },
        [](guiObject_t *, int, void *) -> const char * { return "v"; }, nullptr);
    EXPECT_EQ(sel.desc.style, LABEL_BOX);
    GUI_SetSelected(&sel.header);
    hold(BUT_ENTER);
    EXPECT_EQ(actions, 0);
    release(BUT_ENTER);
    EXPECT_EQ(actions, 1);
    // With the arrows disabled, left and right run the action as Enter does, so the two presses
    // raise the count from 1 to 3.
    GUI_TextSelectEnable(&sel, 0);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(&sel.header));
    press(BUT_LEFT);
    press(BUT_RIGHT);
    EXPECT_EQ(actions, 3);
    // Disabling the press takes the box away and makes Enter do nothing, so the count stays at 3.
    GUI_TextSelectEnablePress(&sel, 0);
    EXPECT_EQ(sel.desc.style, LABEL_NO_BOX);
    press(BUT_ENTER);
    EXPECT_EQ(actions, 3);
}

// -------------------------------------------------------------- scrollables
struct ListShape {
    int items;
    int selectable_every;   // rows with a selector: every n-th (0: none)
    int relrow_max;         // highest slot asked for
    int rows_built;
};
// Written by spec_row and reset by make_list; it records what the list asked of its row callback.
ListShape shape;
// One widget per visible slot, not per item: a row that scrolls into view reuses the storage of
// its slot.
guiLabel_t rows_label[ROW_SLOTS];
guiTextSelect_t rows_sel[ROW_SLOTS];
guiScrollable_t list;

// Builds one row for the list. absrow is the item and decides what the row holds; relrow is the
// slot on the screen and decides which storage it uses. The counters are updated before the slot
// check, so a request for a slot that does not exist is still recorded.
int spec_row(int absrow, int relrow, int y, void *)
{
    shape.rows_built++;
    if (relrow > shape.relrow_max)
        shape.relrow_max = relrow;
    if (relrow >= ROW_SLOTS)
        return 0;   // no storage: the list must never ask
    GUI_CreateLabelBox(&rows_label[relrow], 0, y, 30, 4, &plain, nullptr, nullptr, "");
    // With selectable_every at 0 the first half fails and the modulo is never reached. The item
    // number goes in as callback data, which is how abs_row later tells which item is selected.
    if (shape.selectable_every && absrow % shape.selectable_every == 0)
        GUI_CreateTextSelectPlate(&rows_sel[relrow], 40, y, 40, 4, &plain, nullptr,
            [](guiObject_t *, int, void *) -> const char * { return ""; },
            (void *)(intptr_t)absrow);
    return 1;
}

// Gives -1 for no selection. The object must be a selector built by spec_row: the cast would
// misread any other widget, such as the list header itself.
int abs_row(guiObject_t *obj)
{
    return obj ? (int)(intptr_t)((guiTextSelect_t *)obj)->cb_data : -1;
}

guiObject_t *make_list(int items, int every, int height, int row_height)
{
    // Set before the list is created, since spec_row reads the spacing from here. The highest slot
    // starts at -1 so that slot 0 counts as one asked for.
    shape = {items, every, -1, 0};
    return GUI_CreateScrollable(&list, 0, 0, 128, height, row_height, items, spec_row, nullptr,
                                nullptr, nullptr);
}

TEST_F(GuiWidgets, ListOfTenInFiveRowsScrollsOneRowPastTheBottom)
{
    make_list(10, 1, 50, 10);
    EXPECT_EQ(list.visible_rows, 5);
    EXPECT_FALSE(list.scrollbar.header.flags & OBJ_HIDDEN);
    // The first Down selects item 0; the four in the loop reach item 4, the last of the five
    // visible rows, without scrolling.
    press(BUT_DOWN);
    for (int i = 0; i < 4; i++)
        press(BUT_DOWN);
    EXPECT_EQ(abs_row(GUI_GetSelected()), 4);
    EXPECT_EQ(list.cur_row, 0);
    press(BUT_DOWN);
    EXPECT_EQ(abs_row(GUI_GetSelected()), 5);
    EXPECT_EQ(list.cur_row, 1);
    // The bar follows the middle visible row, the top row plus half the visible ones: 1 + 2 = 3.
    EXPECT_EQ(list.scrollbar.cur_pos, 1 + 5 / 2);
}

TEST_F(GuiWidgets, ListWhoseRowsAllFitHidesItsScrollBar)
{
    make_list(3, 1, 50, 10);
    // The box has room for five rows, but no more are counted than there are items.
    EXPECT_EQ(list.visible_rows, 3);
    EXPECT_TRUE(list.scrollbar.header.flags & OBJ_HIDDEN);
}

TEST_F(GuiWidgets, ListWithoutSelectableRowsIsSelectedWholeAndScrollsByARow)
{
    make_list(10, 0, 50, 10);
    // With nothing to select inside, the list takes the selection itself and Up and Down move the
    // top row.
    EXPECT_EQ(GUI_GetSelected(), &list.header);
    press(BUT_DOWN);
    EXPECT_EQ(list.cur_row, 1);
    press(BUT_DOWN);
    EXPECT_EQ(list.cur_row, 2);
    press(BUT_UP);
    EXPECT_EQ(list.cur_row, 1);
    EXPECT_EQ(GUI_GetSelected(), &list.header);
}

// The metrics may ask for more rows than a page has slots for: at most 7 are built.
TEST_F(GuiWidgets, VisibleRowsAreCappedAtTheRowSlots)
{
    make_list(20, 1, 64, 4);   // (2 + 64) / 4 = 16 rows by the metrics
    EXPECT_EQ(list.max_visible_rows, GUI_MAX_SCROLLABLE_ROWS);
    EXPECT_EQ(list.visible_rows, 7);
    press(BUT_DOWN);
    for (int row = 1; row < 20; row++) {
        press(BUT_DOWN);
        // Stops at the first item that was skipped or lost, as later rows would then fail for the
        // same reason.
        ASSERT_EQ(abs_row(GUI_GetSelected()), row);
    }
    EXPECT_LT(shape.relrow_max, ROW_SLOTS);
    // With seven rows in view the last top row is 20 - 7 = 13.
    EXPECT_EQ(list.cur_row, 13);
}

TEST_F(GuiWidgets, ZeroRowHeightIsNeverDividedBy)
{
    make_list(10, 1, 40, 0);
    EXPECT_EQ(list.max_visible_rows, GUI_MAX_SCROLLABLE_ROWS);
    EXPECT_LT(shape.relrow_max, ROW_SLOTS);
    // Twelve presses on ten items go past the end, so scrolling is checked against the slot limit
    // as well as the first build.
    for (int i = 0; i < 12; i++)
        press(BUT_DOWN);
    EXPECT_LT(shape.relrow_max, ROW_SLOTS);
}

// A position saved on a longer list comes back clamped: no empty rows.
TEST_F(GuiWidgets, SavedScrollPositionIsClampedToTheListLength)
{
    make_list(10, 1, 50, 10);
    // Showing item 9 moves the list to its last full page, 10 - 5 = 5, which puts item 9 in slot
    // 4.
    guiObject_t *obj = GUI_ShowScrollableRowCol(&list, 9, 0);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(list.cur_row, 5);
    int saved = GUI_ScrollableGetObjRowOffset(&list, rows_sel[4].header.flags & OBJ_USED
                                                         ? &rows_sel[4].header : obj);
    // The saved position keeps the top row above the low byte and the slot within it.
    EXPECT_EQ(saved >> 8, 5);
    EXPECT_EQ(saved & 0xFF, 4);
    GUI_RemoveAllObjects();
    make_list(7, 1, 50, 10);
    guiObject_t *back = GUI_ShowScrollableRowOffset(&list, saved);
    // Seven items with five visible allow a top row of at most 7 - 5 = 2. The saved slot 4 is
    // kept, so the selection lands on item 2 + 4 = 6.
    EXPECT_EQ(list.cur_row, 2);   // rows 2-6 fill the box
    EXPECT_EQ(list.visible_rows, 5);
    EXPECT_EQ(abs_row(back), 6);
}

TEST_F(GuiWidgets, UpSkipsRowsWithoutASelectableObject)
{
    make_list(10, 2, 50, 10);   // selectors on even rows only
    press(BUT_DOWN);
    EXPECT_EQ(abs_row(GUI_GetSelected()), 0);
    press(BUT_DOWN);
    EXPECT_EQ(abs_row(GUI_GetSelected()), 2);
    press(BUT_UP);
    EXPECT_EQ(abs_row(GUI_GetSelected()), 0);
}

// ----------------------------------------------------------------- keyboard
class GuiKeyboard : public GuiWidgets {
  protected:
    // Fills the buffer the chosen keyboard type edits and draws the keyboard, so the highlighted
    // key is known before the first press.
    void open(enum KeyboardType type, const char *text)
    {
        strcpy(type == KEYBOARD_NUM ? tp.number : tp.text, text);
        open_keyboard(type);
        GUI_RefreshScreen();
    }
};

TEST_F(GuiKeyboard, NewLetterKeyboardTypesLowerCaseQAndCapitalsAfterCap)
{
    open(KEYBOARD_ALPHA, "");
    // lastchar names the key by its capital letter even while the keyboard types lower case.
    EXPECT_EQ(tp.keyboard.lastchar, 'Q');
    press(BUT_ENTER);
    EXPECT_STREQ(tp.text, "q");
    press(BUT_DOWN);
    press(BUT_DOWN);
    press(BUT_LEFT);   // col 0 - 1 wraps to DEL; one more Right would wrap to CAP
    EXPECT_EQ(tp.keyboard.lastchar, 8);
    press(BUT_RIGHT);
    EXPECT_EQ(tp.keyboard.lastchar, 9);
    press(BUT_ENTER);   // CAP
    press(BUT_UP);
    press(BUT_UP);
    press(BUT_ENTER);
    EXPECT_STREQ(tp.text, "qQ");
}

struct KbMove {
    std::vector<int> keys;
    std::vector<uint8_t> seen;   // lastchar after each key
};
TEST_F(GuiKeyboard, HighlightMovesAndWrapsAsTheLayoutSays)
{
    open(KEYBOARD_ALPHA, "");
    // One walk, not separate cases: a line starts at the key where the line before ended. Codes
    // below 32 are the special keys, such as 8 for DEL and 6 for DONE.
    const KbMove moves[] = {
        {{BUT_LEFT}, {'P'}},                                   // Left from Q wraps to P
        {{BUT_DOWN, BUT_DOWN, BUT_DOWN}, {'L', 8, 6}},          // L, DEL, DONE
        {{BUT_RIGHT}, {1}},                                    // DONE wraps to the switch key
        {{BUT_UP, BUT_UP, BUT_UP}, {8, 'L', 'P'}},             // column 9 remembered
        {{BUT_RIGHT}, {'Q'}},
        {{BUT_DOWN, BUT_LEFT}, {'A', 'L'}},
    };
    for (const KbMove &m : moves)
        for (size_t i = 0; i < m.keys.size(); i++) {
            press(m.keys[i]);
            EXPECT_EQ(tp.keyboard.lastchar, m.seen[i]) << "key " << m.keys[i];
        }
}

// After Up or Down the remembered column may lie past the row: Left still moves.
TEST_F(GuiKeyboard, FirstLeftAfterMovingToAShorterRowMoves)
{
    open(KEYBOARD_ALPHA, "");
    press(BUT_LEFT);   // P, column 9
    press(BUT_DOWN);   // L: row 1 has 9 keys
    ASSERT_EQ(tp.keyboard.lastchar, 'L');
    // Row 1 ends at column 8. Counting from the remembered 9 would give 8, which is L again, so
    // the column has to be cut to the row before the step.
    press(BUT_LEFT);
    EXPECT_EQ(tp.keyboard.lastchar, 'K');
}

TEST_F(GuiKeyboard, SwitchKeyChangesLayoutAndKeepsTheHighlightOnIt)
{
    open(KEYBOARD_ALPHA, "");
    press(BUT_UP);
    ASSERT_EQ(tp.keyboard.lastchar, 1);
    press(BUT_ENTER);
    EXPECT_EQ(tp.keyboard.type, KEYBOARD_SPECIAL);
    // The highlighted code belongs to the new layout only after it is drawn, so the refresh has to
    // come before lastchar is read.
    GUI_RefreshScreen();
    EXPECT_EQ(tp.keyboard.lastchar, 2);   // "ABC"
    press(BUT_ENTER);
    EXPECT_EQ(tp.keyboard.type, KEYBOARD_ALPHA);
    GUI_RefreshScreen();
    EXPECT_EQ(tp.keyboard.lastchar, 1);
}

TEST_F(GuiKeyboard, DigitKeyboardKeepsItsValueLimit)
{
    open(KEYBOARD_NUM, "99999");
    press(BUT_DOWN);
    press(BUT_DOWN);
    press(BUT_RIGHT);
    press(BUT_RIGHT);
    ASSERT_EQ(tp.keyboard.lastchar, '9');
    press(BUT_ENTER);
    EXPECT_STREQ(tp.number, "999999");
    // A seventh 9 would pass the limit, so the key is refused and the text stays as it was.
    press(BUT_ENTER);
    EXPECT_STREQ(tp.number, "999999");
    // Changes the text under the open keyboard. The 5 typed below replaces this lone zero, giving
    // "5" and not "05".
    strcpy(tp.number, "0");
    press(BUT_DOWN);   // row 3: 0, DONE
    press(BUT_UP);
    press(BUT_UP);     // row 1: 4 5 6, column 2 -> 6
    press(BUT_LEFT);
    ASSERT_EQ(tp.keyboard.lastchar, '5');
    press(BUT_ENTER);
    EXPECT_STREQ(tp.number, "5");
}

TEST_F(GuiKeyboard, LengthLimitStopsTypingAndDelHandlesEmptyText)
{
    open(KEYBOARD_ALPHA, "abcdefghijklmnopqrst");   // 20 = the limit
    press(BUT_ENTER);
    EXPECT_STREQ(tp.text, "abcdefghijklmnopqrst");
    press(BUT_DOWN);
    press(BUT_DOWN);
    press(BUT_LEFT);   // DEL
    press(BUT_ENTER);
    EXPECT_STREQ(tp.text, "abcdefghijklmnopqrs");
    hold(BUT_ENTER);   // one character at the press, then everything
    EXPECT_STREQ(tp.text, "abcdefghijklmnopqr");
    // Passes the 500 ms of a long press, at which DEL empties the text.
    run_ms(600);
    release(BUT_ENTER);
    EXPECT_STREQ(tp.text, "");
    press(BUT_ENTER);
    EXPECT_STREQ(tp.text, "");
}

TEST_F(GuiKeyboard, DelRemovesAWholeMultiByteCharacter)
{
    // The last character takes two bytes in UTF-8. Removing just one would leave half a character,
    // so DEL has to take both.
    open(KEYBOARD_ALPHA, "a\xc3\xa9");   // a, e acute
    press(BUT_DOWN);
    press(BUT_DOWN);
    press(BUT_LEFT);
    press(BUT_ENTER);
    EXPECT_STREQ(tp.text, "a");
}

TEST_F(GuiKeyboard, ExitClearsTheResultAndDoneRaisesIt)
{
    open(KEYBOARD_ALPHA, "x");
    // A value other than 0 is put in first, so the 0 after Exit must come from the keyboard.
    tp.kb_result = 5;
    press(BUT_EXIT);
    EXPECT_EQ(tp.kb_result, 0);
    EXPECT_EQ(tp.kb_done, 1);
    EXPECT_FALSE(tp.keyboard.header.flags & OBJ_USED);

    open(KEYBOARD_ALPHA, "x");
    tp.kb_result = 0;
    press(BUT_UP);
    press(BUT_LEFT);   // DONE
    press(BUT_ENTER);
    EXPECT_EQ(tp.kb_result, 1);
    open(KEYBOARD_ALPHA, "x");
    // DONE raises a result of 0 to 1 but leaves one that is already set, so the 3 must survive.
    tp.kb_result = 3;
    press(BUT_UP);
    press(BUT_LEFT);
    press(BUT_ENTER);
    EXPECT_EQ(tp.kb_result, 3);
    // The count covers all three closings in this test: one by Exit and two by DONE.
    EXPECT_EQ(tp.kb_done, 3);
}

// ------------------------------------------------------------------- dialogs
TEST_F(GuiWidgets, OkCancelDialogPlacesItsButtonsAndExitCancels)
{
    static guiDialog_t dialog;
    static int result;
    static void *given;
    result = -1;
    // Starts as a valid address, so that the null seen later must have been passed by the dialog.
    given = &result;
    GUI_CreateDialog(&dialog, 2, 5, 124, 50, nullptr, nullptr,
        [](uint8_t state, void *data) { result = state; given = data; }, dtOkCancel,
        (void *)"Message");
    EXPECT_EQ(dialog.but1.header.box.x, 26);
    EXPECT_EQ(dialog.but2.header.box.x, 65);
    // The buttons start 18 pixels above the lower edge of the dialog, here at row 37.
    EXPECT_EQ(dialog.but1.header.box.y, 5 + 50 - 18);
    EXPECT_EQ(dialog.but2.header.box.y, 5 + 50 - 18);
    EXPECT_EQ(GUI_GetSelected(), &dialog.but2.header);   // Cancel
    GUI_RefreshScreen();
    press(BUT_EXIT);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(given, nullptr);   // the message is no data of the owner
    EXPECT_EQ(objDIALOG, nullptr);
}

TEST_F(GuiWidgets, DialogWithAStringCallbackPassesItsData)
{
    static guiDialog_t dialog;
    static int owner_data, result;
    static void *given;
    // Given a string callback, the dialog takes its message from there, and the last argument is
    // the owner's data, handed to the result callback.
    GUI_CreateDialog(&dialog, 10, 10, 100, 40, nullptr,
        [](guiObject_t *, void *) -> const char * { return "Bind"; },
        [](uint8_t state, void *data) { result = state; given = data; }, dtOk, &owner_data);
    EXPECT_EQ(dialog.but1.header.box.x, 10 + (100 - 37) / 2);
    press(BUT_ENTER);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(given, &owner_data);
}

// The callback may close the page: the old selection is not brought back then.
TEST_F(GuiWidgets, DialogReselectsThePreviousObjectOnlyWhileItIsLinked)
{
    show_widgets();
    GUI_SetSelected(&tp.select.header);
    // Opening the dialog takes the selection away from the selector; closing it has to bring it
    // back.
    open_dialog(dtOkCancel);
    press(BUT_EXIT);   // Cancel: the page stays
    EXPECT_EQ(GUI_GetSelected(), &tp.select.header);

    open_dialog(dtOkCancel);
    // The dialog opens on Cancel, so Up is needed to reach Ok.
    press(BUT_UP);
    press(BUT_ENTER);   // Ok: the callback shows the list page
    EXPECT_EQ(tp.page, PAGE_LIST);
    EXPECT_FALSE(tp.select.header.flags & OBJ_USED);
    // The selector has left the GUI with its page, so selecting it again would point at an
    // unlinked object.
    EXPECT_EQ(GUI_GetSelected(), nullptr);
}

// The message sits centred in the space above the buttons: box y +
// (box height - text height - 15) / 2, truncated toward zero (small font: 8 px
// a line, 1 px between lines).
struct DialogTextCase {
    uint16_t y, height;
    const char *text;
    uint16_t text_y;
};
// The last row has a box too low for three lines, so the offset is negative and the text starts
// above the box, at 20 - 5 = 15.
const DialogTextCase dialog_text_cases[] = {
    {5, 50, "Message", 5 + 13},       // (50 - 8 - 15) / 2 = 13
    {2, 60, "a\nb\nc", 2 + 9},         // (60 - 26 - 15) / 2 = 9
    {20, 30, "a\nb\nc", 20 - 5},       // (30 - 26 - 15) / 2 = -11 / 2 = -5
};

TEST_F(GuiWidgets, DialogMessageIsCentredAboveTheButtons)
{
    for (const DialogTextCase &c : dialog_text_cases) {
        static guiDialog_t dialog;
        GUI_CreateDialog(&dialog, 2, c.y, 124, c.height, nullptr, nullptr, nullptr, dtOk,
                         (void *)c.text);
        GUI_RefreshScreen();
        EXPECT_EQ(dialog.txtbox.x, 12) << c.text;
        EXPECT_EQ(dialog.txtbox.y, c.text_y) << c.y << " " << c.height;
        // The same static dialog is created again in the next pass, so it must be unlinked first.
        GUI_RemoveAllObjects();
    }
}

TEST_F(GuiWidgets, DialogRedrawsItsFrameAfterAFullRepaint)
{
    show_widgets();
    open_dialog(dtOk);
    GUI_RefreshScreen();
    ASSERT_TRUE(LCD_GetPixel(40, 8));   // top edge of the frame
    // A full repaint also draws the page under the dialog, so the frame has to be drawn again on
    // top of it.
    GUI_RedrawAllObjects();
    GUI_RefreshScreen();
    EXPECT_TRUE(LCD_GetPixel(40, 8));
    EXPECT_TRUE(LCD_GetPixel(40, 9));   // the inner frame
}

}  // namespace
