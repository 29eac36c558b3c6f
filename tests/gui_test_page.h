/*
 * Sets up a temporary working directory once per test program, then lets tests build one of three
 * pages, drive it with simulated keys and compare the LCD with a stored image. A test calls
 * reset(), then a show_ function, then press() or hold() and release(), and finally
 * expect_golden(). The widgets, their text buffers and the counters that callbacks raise all live
 * in the single object tp, so a test can read there what a key press caused. Time moves only when
 * the key helpers advance now_ms, which makes press lengths repeatable. Pages replace one another
 * from inside callbacks, and each starts by removing the objects of the one before.
 */
#pragma once
// A test page that places every GUI widget (not shipped), the handset set-up
// the GUI tests share (fonts, a theme, two bitmaps in a fresh data directory)
// and key presses through the window's key handling and the button layer.
// Include it from exactly one source file of a test program.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#include "buttons.h"
#include "config/display.h"
#include "gui/gui.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/gui_state.h"
#include "target/common/headless/headless.h"
#include "target/common/filesystems/tfp_printf.h"

namespace gtp {

// ------------------------------------------------------------- data directory
// A theme written for the tests, so that the golden screens do not follow
// changes of the shipped one.
inline const char theme_ini[] =
    "[general]\n"
    "header_height=12\nheader_widget_height=10\nline_height=10\nline_space=10\n"
    "[font:default]\nfont=small\nfont_color=ffffff\n"
    "[font:label]\nfont=small\nfont_color=ffffff\n"
    "[font:dialogbody]\nfont=small\nfont_color=ffffff\n"
    "[keyboard]\nfont=keyboard\nbg_color=000000\n"
    "fg_key1=ffffff\nbg_key1=000000\nfg_key2=ffffff\nbg_key2=000000\n"
    "fg_key3=ffffff\nbg_key3=000000\n"
    "[bargraph]\noutline_color=ffffff\nbg_color=000000\n"
    "[trim]\noutline_color=ffffff\nbg_color=000000\n"
    "[xygraph]\nbg_color=000000\nfg_color=ffffff\ngrid_color=ffffff\naxis_color=ffffff\n"
    "point_color=ffffff\noutline_color=ffffff\n";

// Stores the low byte first, as BMP headers and pixels need; the caller must have sized the buffer
// to hold at + 2 bytes.
inline void put16(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
inline void put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// A 16-bit BMP of w x h; pixel(x, y) gives the stored 16-bit value (y from the top).
template <typename F>
inline void write_bmp(const char *path, int w, int h, int transparent, F pixel)
{
    // BMP rows are padded to a multiple of 4 bytes: a width of 15 gives 30 + 2 = 32, and a width
    // of 16 gives 32 with no padding.
    int stride = 2 * w + ((w & 1) ? 2 : 0);
    // The pixels start at byte 70, after the 14-byte file header and a 56-byte info header that
    // includes the four colour masks. A 16 x 16 image takes 70 + 32 * 16 = 582 bytes.
    std::vector<uint8_t> b(70 + stride * h, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, b.size());
    put32(b, 10, 70);
    put32(b, 14, 56);
    put32(b, 18, w);
    put32(b, 22, h);
    put16(b, 26, 1);
    put16(b, 28, 16);
    // Compression 3 means that the channel masks below define the pixel layout.
    put32(b, 30, 3);
    // The transparent form has 5 bits per colour with bit 15 as alpha; the opaque form is 5-6-5
    // with no alpha mask.
    put32(b, 54, transparent ? 0x7C00 : 0xF800);
    put32(b, 58, transparent ? 0x03E0 : 0x07E0);
    put32(b, 62, 0x001F);
    put32(b, 66, transparent ? 0x8000 : 0);
    // A positive height means the file stores the bottom row first, so y = 0 of a 16-row image is
    // written at 70 + 15 * 32 = 550.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            put16(b, 70 + (h - 1 - y) * stride + 2 * x, pixel(x, y));
    FILE *fh = fopen(path, "wb");
    ASSERT_NE(fh, nullptr);
    fwrite(b.data(), 1, b.size(), fh);
    fclose(fh);
}

inline void copy_file(const std::string &from, const std::string &to)
{
    FILE *in = fopen(from.c_str(), "rb");
    // A fatal assertion leaves only this function; the caller carries on with the next step, and
    // the test is marked as failed.
    ASSERT_NE(in, nullptr) << "missing " << from;
    FILE *out = fopen(to.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), in)) > 0)
        fwrite(buf, 1, n, out);
    fclose(in);
    fclose(out);
}

// Makes a fresh data directory with the fonts, the test theme and two icons,
// and changes into it. Returns its path.
inline std::string make_data_dir()
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/ostrevane_gui_XXXXXX";
    char *dir = mkdtemp(tmpl);
    // EXPECT is used because googletest's fatal assertions cannot stand in a function that returns
    // a value.
    EXPECT_NE(dir, nullptr);
    std::string root = dir;
    std::string media = root + "/media";
    mkdir(media.c_str(), 0755);
    for (const char *f : {"small", "tiny", "bigbox", "keyboard"})
        copy_file(std::string(TEST_DATA_DIR) + "/media/" + f + ".fon", media + "/" + f + ".fon");
    FILE *fh = fopen((media + "/config.ini").c_str(), "w");
    fputs(theme_ini, fh);
    fclose(fh);
    fh = fopen((media + "/sound.ini").c_str(), "w");   // silent: no tunes
    fclose(fh);
    // An opaque ring (black pixels are drawn) and a transparent cross.
    write_bmp((media + "/ring.bmp").c_str(), 16, 16, 0, [](int x, int y) {
        // Doubling the coordinates puts the centre at 7.5 without fractions. The limits 100 and
        // 225 are then squared doubled radii, a ring from 5 to 7.5 pixels: (1, 7) gives 169 + 1 =
        // 170 and is black, (3, 7) gives 82 and is white.
        int dx = 2 * x - 15, dy = 2 * y - 15, d = dx * dx + dy * dy;
        return (d >= 100 && d <= 225) ? 0x0000 : 0xFFFF;
    });
    write_bmp((media + "/cross.bmp").c_str(), 16, 16, 1, [](int x, int y) {
        return (x == y || x == 15 - y) ? 0xFFFF : 0x0000;   // bit 15: opaque
    });
    // The pages name their pictures by relative paths such as media/ring.bmp, and expect_golden
    // writes screen.pbm to the current directory, so both depend on this change.
    EXPECT_EQ(chdir(root.c_str()), 0);
    return root;
}

// --------------------------------------------------------------- key presses
inline uint32_t now_ms = 1000;

// Returns 0 for a button without a key; hold() and release() then set or clear its bit in
// gui.buttons directly.
inline int key_of(int button)
{
    switch (button) {
    case BUT_LEFT:  return KEY_LEFT;
    case BUT_RIGHT: return KEY_RIGHT;
    case BUT_UP:    return KEY_UP;
    case BUT_DOWN:  return KEY_DOWN;
    case BUT_ENTER: return KEY_RETURN;
    case BUT_EXIT:  return KEY_ESCAPE;
    default:        return 0;
    }
}

// The main loop's button scan at the 5 ms rate, for ms milliseconds.
inline void run_ms(uint32_t ms)
{
    // Time goes in whole steps of 5 ms, so 12 runs three scans and advances 15 ms. The clock is
    // set before each scan so that the handler sees the new time. now_ms is never set back, not
    // even by reset().
    for (uint32_t t = 0; t < ms; t += 5) {
        now_ms += 5;
        HEADLESS_SetTime(now_ms);
        BUTTON_Handler();
    }
}

inline void hold(int button)
{
    if (key_of(button))
        GUI_KeyDown(key_of(button), nullptr, 0);
    else
        gui.buttons |= CHAN_ButtonMask(button);
    // One scan runs at once, so the button layer has seen the new state when this returns.
    run_ms(5);
}

inline void release(int button)
{
    if (key_of(button))
        GUI_KeyUp(key_of(button), nullptr, 0);
    else
        gui.buttons &= ~CHAN_ButtonMask(button);
    run_ms(5);
}

// Press for ms (100: a short press; 600 and more: long presses), then let go.
inline void press(int button, uint32_t ms = 100)
{
    // The default of 100 holds the button for 105 ms, counting the scan in hold(), and then lets
    // 55 ms pass after the release before returning.
    hold(button);
    run_ms(ms);
    release(button);
    run_ms(50);
}

// ------------------------------------------------------------------ the page
enum PageId { PAGE_NONE, PAGE_WIDGETS, PAGE_GRAPHS, PAGE_LIST };
#define LIST_ROWS 10
// Widgets exist per visible row, not per list row, and are reused as the list scrolls. A list 50
// high with rows of 10 shows five full rows, so seven slots leave some spare.
#define ROW_SLOTS 7

// The GUI is given pointers to these members, so the object must outlive the page that uses them.
// reset() clears it with memset, so members must stay plain data for which all zero bytes are a
// valid state.
struct TestPage {
    PageId page;
    // widgets page
    guiLabel_t title, label, inverted;
    guiButton_t button;
    guiTextSelect_t select;
    guiImage_t image;
    guiRect_t rect;
    guiBarGraph_t hbar, vbar, htrim, vtrim;
    // graphs page
    guiXYGraph_t graph;
    guiLabel_t bracket, squarebox, right, underline;
    // list page
    guiButton_t back;
    guiScrollable_t list;
    guiLabel_t row_label[ROW_SLOTS];
    guiTextSelect_t row_select[ROW_SLOTS];
    // modal objects
    guiKeyboard_t keyboard;
    guiDialog_t dialog;

    int value;                 // the widgets page's selector, 0..10
    int row_value[LIST_ROWS];
    int label_presses;
    int image_toggled;
    // Holds the 20 characters allowed by open_keyboard plus the terminator.
    char text[21];
    // The number keyboard is limited to 999999, six digits and a terminator.
    char number[8];
    int kb_result;
    int kb_done;
    // Counts every closing of the dialog, whichever button closed it.
    int dialog_results;
    char row_text[ROW_SLOTS][12];
    char value_text[12];
};
inline TestPage tp;

void show_widgets();
void show_graphs();
void show_list();

// The common starting style: the pages copy it and change single fields, so a change here shows up
// in many golden screens.
inline const struct LabelDesc plain = {0, LABEL_NO_BOX, ALIGN_CENTER, 0xFFFF, 0, 0};

inline void label_pressed(guiObject_t *, int8_t press_type, const void *)
{
    // Only calls with press_type -1 count. The labels of two pages share this counter, so a test
    // should look at its change or start from reset().
    if (press_type == -1)
        tp.label_presses++;
}

inline void image_pressed(guiObject_t *, int8_t press_type, const void *)
{
    if (press_type != -1)
        return;
    // The flag outlives the page: show_widgets() reads it to recreate the image with the picture
    // last shown.
    tp.image_toggled ^= 1;
    GUI_ChangeImage(&tp.image, tp.image_toggled ? "media/cross.bmp" : "media/ring.bmp", 0, 0);
}

inline void keyboard_done(guiObject_t *obj, void *)
{
    tp.kb_done++;
    // The keyboard is removed first, so that the redraw brings back only the page beneath it.
    GUI_RemoveObj(obj);
    GUI_RedrawAllObjects();
}

inline void open_keyboard(enum KeyboardType type)
{
    // The limit means different things: the largest value for the number keyboard, the longest
    // text for the others.
    if (type == KEYBOARD_NUM)
        GUI_CreateKeyboard(&tp.keyboard, type, tp.number, 999999, keyboard_done, &tp.kb_result);
    else
        GUI_CreateKeyboard(&tp.keyboard, type, tp.text, 20, keyboard_done, &tp.kb_result);
}

inline void dialog_closed(uint8_t state, void *)
{
    tp.dialog_results++;
    if (state == 1)
        show_list();   // the page under the dialog goes away
}

inline void open_dialog(enum DialogType type)
{
    GUI_CreateDialog(&tp.dialog, 2, 8, 124, 48, "Test", nullptr, dialog_closed, type,
                     (void *)"Go to the list?");
}

inline void button_pressed(guiObject_t *, const void *)
{
    open_dialog(dtOkCancel);
}

static const char *value_text(guiObject_t *, int dir, void *)
{
    uint8_t changed = 0;
    // Keeps the value within 0 to 10 and moves it by dir, with 1 and 5 as the small and large
    // steps. One callback thus both changes the value and supplies its text.
    tp.value = GUI_TextSelectHelper(tp.value, 0, 10, dir, 1, 5, &changed);
    if (changed) {   // the bars show the value too
        _GUI_Redraw(&tp.hbar.header);
        _GUI_Redraw(&tp.vbar.header);
        _GUI_Redraw(&tp.vtrim.header);
        _GUI_Redraw(&tp.htrim.header);
    }
    // The text goes into tp because the returned pointer must stay valid after this function ends.
    tfp_snprintf(tp.value_text, sizeof(tp.value_text), "%d", tp.value);
    return tp.value_text;
}

inline void select_pressed(guiObject_t *, void *)
{
    open_keyboard(KEYBOARD_ALPHA);
}

inline int32_t bar_value(void *)
{
    // Maps 0..10 onto the -100..100 range of the bars that use it: 0 gives -100, 5 gives 0 and 7
    // gives 40.
    return tp.value * 20 - 100;
}

inline int32_t trim_value(void *)
{
    // Maps 0..10 onto -125..125, the range given to the horizontal trim: 5 gives 0 and 7 gives 50.
    return tp.value * 25 - 125;
}

void show_widgets()
{
    // Must come first: the widget structs are reused each time a page is built, and tp.title
    // belongs to both this page and the list.
    GUI_RemoveAllObjects();
    tp.page = PAGE_WIDGETS;
    struct LabelDesc title = plain;
    title.style = LABEL_UNDERLINE;
    GUI_CreateLabelBox(&tp.title, 0, 0, 128, 10, &title, nullptr, nullptr, "Widgets");
    struct LabelDesc box = plain;
    box.style = LABEL_BOX;
    GUI_CreateLabelBox(&tp.label, 2, 13, 40, 11, &box, nullptr, label_pressed, "Label");
    GUI_CreateButtonPlateText(&tp.button, 46, 12, 36, 13, &plain, nullptr, button_pressed, "Btn");
    GUI_CreateTextSelectPlate(&tp.select, 86, 13, 40, 11, &plain, select_pressed, value_text,
                              nullptr);
    GUI_CreateImageOffset(&tp.image, 4, 29, 16, 16, 0, 0,
                          tp.image_toggled ? "media/cross.bmp" : "media/ring.bmp",
                          image_pressed, nullptr);
    struct LabelDesc outline = plain;
    outline.outline_color = 0xFFFF;
    GUI_CreateRect(&tp.rect, 26, 29, 28, 16, &outline);
    GUI_CreateBarGraph(&tp.hbar, 58, 29, 32, 8, -100, 100, BAR_HORIZONTAL, bar_value, nullptr);
    GUI_CreateBarGraph(&tp.vbar, 94, 28, 8, 20, -100, 100, BAR_VERTICAL, bar_value, nullptr);
    GUI_CreateBarGraph(&tp.vtrim, 110, 28, 6, 30, -100, 100, TRIM_VERTICAL, bar_value, nullptr);
    GUI_CreateBarGraph(&tp.htrim, 4, 54, 50, 6, -125, 125, TRIM_HORIZONTAL, trim_value, nullptr);
    struct LabelDesc inv = plain;
    inv.style = LABEL_INVERTED;
    GUI_CreateLabelBox(&tp.inverted, 58, 41, 32, 10, &inv, nullptr, nullptr, "Inv");
}

inline int16_t curve(int16_t x, void *)
{
    // A square curve that keeps the sign: 50 gives 25, -50 gives -25, and the ends stay at -100
    // and 100.
    return (int16_t)((int32_t)x * (x < 0 ? -x : x) / 100);
}

inline uint8_t curve_points(int16_t *x, int16_t *y, uint8_t pos, void *)
{
    // Positions 0, 1 and 2 give points at x = -100, 0 and 100; returning 0 from position 3 on ends
    // the sequence.
    if (pos > 2)
        return 0;
    *x = (int16_t)(-100 + 100 * pos);
    *y = curve(*x, nullptr);
    return 1;
}

void show_graphs()
{
    GUI_RemoveAllObjects();
    tp.page = PAGE_GRAPHS;
    GUI_CreateXYGraph(&tp.graph, 2, 2, 60, 60, -100, -100, 100, 100, 50, 50, curve,
                      curve_points, nullptr, nullptr);
    struct LabelDesc d = plain;
    d.style = LABEL_BRACKET;
    GUI_CreateLabelBox(&tp.bracket, 68, 2, 56, 13, &d, nullptr, label_pressed, "Bracket");
    d.style = LABEL_SQUAREBOX;
    GUI_CreateLabelBox(&tp.squarebox, 68, 18, 56, 13, &d, nullptr, label_pressed, "Square");
    d.style = LABEL_NO_BOX;
    d.align = ALIGN_RIGHT;
    GUI_CreateLabelBox(&tp.right, 68, 34, 56, 10, &d, nullptr, label_pressed, "Right");
    d.style = LABEL_UNDERLINE;
    // The description is reused from label to label, so the right alignment set above would
    // otherwise carry over.
    d.align = ALIGN_LEFT;
    GUI_CreateLabelBox(&tp.underline, 68, 48, 56, 10, &d, nullptr, nullptr, "Under");
}

inline void back_pressed(guiObject_t *, const void *)
{
    show_widgets();
}

static const char *row_value_text(guiObject_t *, int dir, void *data)
{
    // The callback data is the absolute row number itself, stored in the pointer by list_row, so
    // the value stays with its row when scrolling puts it in another slot.
    int row = (int)(intptr_t)data;
    tp.row_value[row] = GUI_TextSelectHelper(tp.row_value[row], 0, 99, dir, 1, 10, nullptr);
    // One buffer per row lets the texts of several visible rows exist at the same time.
    static char buf[LIST_ROWS][8];
    tfp_snprintf(buf[row], sizeof(buf[row]), "%d", tp.row_value[row]);
    return buf[row];
}

inline void row_select_pressed(guiObject_t *, void *)
{
    // The keyboard edits tp.number, shared by all rows; the row's own value changes only through
    // row_value_text.
    open_keyboard(KEYBOARD_NUM);
}

inline int list_row(int absrow, int relrow, int y, void *)
{
    // EXPECT records the failure but does not stop, so the check after it is what keeps the slot
    // arrays from being overrun.
    EXPECT_LT(relrow, ROW_SLOTS);
    if (relrow >= ROW_SLOTS)
        return 0;
    // absrow picks the content and relrow the slot: with the list scrolled down by three, slot 0
    // shows "Row 3".
    tfp_snprintf(tp.row_text[relrow], sizeof(tp.row_text[relrow]), "Row %d", absrow);
    struct LabelDesc left = plain;
    left.align = ALIGN_LEFT;
    GUI_CreateLabelBox(&tp.row_label[relrow], 2, y, 50, 10, &left, nullptr, nullptr,
                       tp.row_text[relrow]);
    GUI_CreateTextSelectPlate(&tp.row_select[relrow], 60, y, 60, 10, &plain, row_select_pressed,
                              row_value_text, (void *)(intptr_t)absrow);
    return 1;
}

static guiObject_t *list_obj(int relrow, int col, void *)
{
    // Only the value selector can be reached, as column 0; the row label is never handed out.
    // Other columns and rows outside the slots give nullptr.
    if (relrow < 0 || relrow >= ROW_SLOTS || col != 0)
        return nullptr;
    return &tp.row_select[relrow].header;
}

void show_list()
{
    GUI_RemoveAllObjects();
    tp.page = PAGE_LIST;
    struct LabelDesc left = plain;
    left.align = ALIGN_LEFT;
    GUI_CreateLabelBox(&tp.title, 0, 0, 80, 11, &left, nullptr, nullptr, "List");
    GUI_CreateButtonPlateText(&tp.back, 90, 0, 36, 11, &plain, nullptr, back_pressed, "Back");
    GUI_CreateScrollable(&tp.list, 0, 12, 128, 50, 10, LIST_ROWS, list_row, list_obj, nullptr,
                         nullptr);
}

// Start state of every GUI test: fresh modules, the widgets page drawn, nothing selected.
inline void reset()
{
    BUTTON_Init();
    // Objects are removed before the memset below, while their structs in tp are still intact. No
    // page is built here: tp.page ends as PAGE_NONE, and the test calls a show_ function itself.
    GUI_RemoveAllObjects();
    GUI_SelectionNotify(nullptr);
    GUI_HandleButtons(1);
    gui.buttons = 0;
    memset(&tp, 0, sizeof(tp));
    // The middle of the range, which puts all bars and trims at 0.
    tp.value = 5;
    // Four scans with no button down let the button layer settle before the test presses anything.
    run_ms(20);
    LCD_Clear(0);
}

// ------------------------------------------------------------ golden screens
// Compares the LCD image with tests/golden/NAME.pbm; UPDATE_GOLDEN=1 rewrites it.
inline void expect_golden(const char *name)
{
    std::string golden = std::string(TEST_SOURCE_DIR) + "/golden/" + name + ".pbm";
    const char *update = getenv("UPDATE_GOLDEN");
    // Only the exact value 1 rewrites the image. That run returns without comparing, so it shows
    // nothing about whether the screen was right.
    if (update && strcmp(update, "1") == 0) {
        ASSERT_TRUE(HEADLESS_WritePBM(golden.c_str()));
        return;
    }
    ASSERT_TRUE(HEADLESS_WritePBM("screen.pbm"));
    FILE *a = fopen("screen.pbm", "rb");
    FILE *b = fopen(golden.c_str(), "rb");
    ASSERT_NE(b, nullptr) << "no golden screen " << golden << " (run with UPDATE_GOLDEN=1)";
    // At most 2048 bytes of each file are read. Both buffers are then cut to the length read, so
    // files of different length also count as different.
    std::vector<char> da(2048), db(2048);
    size_t na = fread(da.data(), 1, da.size(), a), nb = fread(db.data(), 1, db.size(), b);
    fclose(a);
    fclose(b);
    da.resize(na);
    db.resize(nb);
    char cwd[256] = "";
    EXPECT_TRUE(da == db) << "screen differs from " << golden << " (see screen.pbm in "
                          << (getcwd(cwd, sizeof(cwd)) ? cwd : "?") << ")";
}

}  // namespace gtp

namespace gtp {
// Once per test program: the data directory, the fonts and the theme.
class GuiEnvironment : public ::testing::Environment {
  public:
    void SetUp() override
    {
        // Must run first: it changes into the directory from which the fonts and the theme are
        // then loaded.
        dir = make_data_dir();
        FONT_Init();
        CONFIG_ReadDisplay();
        LCD_Init();
        HEADLESS_SetTime(now_ms);
    }
    void TearDown() override
    {
        // Kept after a failure: it holds the screen that differed.
        if (::testing::UnitTest::GetInstance()->failed_test_count() == 0 && !dir.empty()) {
            // With an error code, a failed removal does not throw and so cannot disturb the test
            // result.
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }
    std::string dir;
};
// The initialiser registers the environment before main() starts the tests. Googletest takes
// ownership of the object, so it must not be deleted here.
inline ::testing::Environment *const gui_environment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);
}  // namespace gtp
