// The GUI test page and the handset set-up the GUI suites share.
#include "gui_test_page.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "buttons.h"
#include "config/display.h"
#include "lcd_image.h"
#include "scratch_dir.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/gui_state.h"
#include "target/common/filesystems/tfp_printf.h"
#include "target/common/headless/headless.h"

namespace gtp {

// ------------------------------------------------------------- data directory
// A theme written for the tests, so that the golden screens do not follow
// changes of the shipped one.
static const char theme_ini[] =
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

// Stores the low 16 bits of v in little-endian order, as BMP needs; higher bits are dropped. The
// vector must already reach at + 1, because nothing here grows it.
static void put16(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    b[at] = v & 0xFF;
    b[at + 1] = (v >> 8) & 0xFF;
}
// The low half goes first, so the four bytes end up little-endian too: 0x7C00 is stored as 00 7C
// 00 00.
static void put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// A 16-bit BMP of w x h; pixel(x, y) gives the stored 16-bit value (y from the top).
template <typename F>
static void write_bmp(const char *path, int w, int h, int transparent, F pixel)
{
    // BMP rows take a multiple of 4 bytes. At 2 bytes a pixel only an odd width needs padding: w =
    // 3 gives 6 + 2 = 8, w = 16 gives 32.
    int stride = 2 * w + ((w & 1) ? 2 : 0);
    // 70 bytes are the 14-byte file header and a 56-byte info header, with the pixels right
    // behind. The zero fill covers padding and the header fields not set below. A 16 x 16 image
    // takes 70 + 512 = 582 bytes.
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
    // Compression 3 means that colour masks describe the pixels, so the four masks from offset 54
    // must be filled in. They choose 5-5-5 colour with bit 15 as alpha for a transparent image,
    // and 5-6-5 without alpha otherwise.
    put32(b, 30, 3);
    put32(b, 54, transparent ? 0x7C00 : 0xF800);
    put32(b, 58, transparent ? 0x03E0 : 0x07E0);
    put32(b, 62, 0x001F);
    put32(b, 66, transparent ? 0x8000 : 0);
    // A positive height means that rows are stored bottom up, so the row index is flipped: with h
    // = 16, y = 0 lands at 70 + 15 * 32 = 550, the last row of the file.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            put16(b, 70 + (h - 1 - y) * stride + 2 * x, pixel(x, y));
    FILE *fh = fopen(path, "wb");
    ASSERT_NE(fh, nullptr);
    fwrite(b.data(), 1, b.size(), fh);
    fclose(fh);
}

// A failed ASSERT leaves only this function: the failure is recorded, and the caller goes on with
// its next file.
static void copy_file(const std::string &from, const std::string &to)
{
    FILE *in = fopen(from.c_str(), "rb");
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

// Fills the scratch directory (the working directory) with the fonts, the
// test theme and two icons.
static void fill_data_dir()
{
    for (const char *f : {"small", "tiny", "bigbox", "keyboard"})
        copy_file(std::string(TEST_DATA_DIR) + "/media/" + f + ".fon",
                  std::string("media/") + f + ".fon");
    FILE *fh = fopen("media/config.ini", "w");
    ASSERT_NE(fh, nullptr);
    fputs(theme_ini, fh);
    fclose(fh);
    fh = fopen("media/sound.ini", "w");   // silent: no tunes
    ASSERT_NE(fh, nullptr);
    fclose(fh);
    // An opaque ring (black pixels are drawn) and a transparent cross.
    write_bmp("media/ring.bmp", 16, 16, 0, [](int x, int y) {
        // Coordinates are doubled so that the centre, between pixels 7 and 8, is the whole number
        // 15. The limits 100 and 225 are then radii of 5 and 7.5 pixels. In row 7, x = 0 gives 226
        // (outside), x = 1 gives 170 and x = 2 gives 122 (ring), x = 3 gives 82 (inside).
        int dx = 2 * x - 15, dy = 2 * y - 15, d = dx * dx + dy * dy;
        return (d >= 100 && d <= 225) ? 0x0000 : 0xFFFF;
    });
    write_bmp("media/cross.bmp", 16, 16, 1, [](int x, int y) {
        return (x == y || x == 15 - y) ? 0xFFFF : 0x0000;   // bit 15: opaque
    });
}

// --------------------------------------------------------------- key presses
static uint32_t now_ms = 1000;

// The 0 for other buttons is what sends hold and release down their second path, the channel
// button mask in gui.buttons.
static int key_of(int button)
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
void run_ms(uint32_t ms)
{
    // The clock moves before each scan, so the handler sees the new time. Time is rounded up to
    // whole steps: 12 ms makes three scans and 15 ms. now_ms is not set back between tests, so
    // time only goes forward.
    for (uint32_t t = 0; t < ms; t += 5) {
        now_ms += 5;
        HEADLESS_SetTime(now_ms);
        BUTTON_Handler();
    }
}

void hold(int button)
{
    if (key_of(button))
        GUI_KeyDown(key_of(button), nullptr, 0);
    else
        gui.buttons |= CHAN_ButtonMask(button);
    // One scan follows at once, so the button layer has seen the new state when the call returns.
    run_ms(5);
}

void release(int button)
{
    if (key_of(button))
        GUI_KeyUp(key_of(button), nullptr, 0);
    else
        gui.buttons &= ~CHAN_ButtonMask(button);
    run_ms(5);
}

// The scans in hold and release add to the time: ms = 100 advances the clock by 5 + 100 + 5 + 50 =
// 160 ms. The last 50 ms let the button layer settle before the next press.
void press(int button, uint32_t ms)
{
    hold(button);
    run_ms(ms);
    release(button);
    run_ms(50);
}

// ------------------------------------------------------------------ the page
TestPage tp;


const struct LabelDesc plain = {0, LABEL_NO_BOX, ALIGN_CENTER, 0xFFFF, 0, 0};

// Four labels on two pages share this counter, so it tells that one of them was pressed, not
// which.
static void label_pressed(guiObject_t *, int8_t press_type, const void *)
{
    if (press_type == -1)
        tp.label_presses++;
}

static void image_pressed(guiObject_t *, int8_t press_type, const void *)
{
    if (press_type != -1)
        return;
    // show_widgets reads the same flag, so the chosen picture survives a change of page until
    // reset clears it to the ring.
    tp.image_toggled ^= 1;
    GUI_ChangeImage(&tp.image, tp.image_toggled ? "media/cross.bmp" : "media/ring.bmp", 0, 0);
}

static void keyboard_done(guiObject_t *obj, void *)
{
    tp.kb_done++;
    // The keyboard is removed before the redraw, so that the redraw brings back the page under it
    // without the keyboard.
    GUI_RemoveObj(obj);
    GUI_RedrawAllObjects();
}

void open_keyboard(enum KeyboardType type)
{
    if (type == KEYBOARD_NUM)
        GUI_CreateKeyboard(&tp.keyboard, type, tp.number, 999999, keyboard_done, &tp.kb_result);
    else
        GUI_CreateKeyboard(&tp.keyboard, type, tp.text, 20, keyboard_done, &tp.kb_result);
}

static void dialog_closed(uint8_t state, void *)
{
    // Counted for every state, so a test can also see a dialog that closed without leaving the
    // page.
    tp.dialog_results++;
    if (state == 1)
        show_list();   // the page under the dialog goes away
}

void open_dialog(enum DialogType type)
{
    GUI_CreateDialog(&tp.dialog, 2, 8, 124, 48, "Test", nullptr, dialog_closed, type,
                     (void *)"Go to the list?");
}

static void button_pressed(guiObject_t *, const void *)
{
    open_dialog(dtOkCancel);
}

static const char *value_text(guiObject_t *, int dir, void *)
{
    uint8_t changed = 0;
    // The helper applies dir within 0..10 and sets changed. The bars keep no copy of the value but
    // fetch it through bar_value and trim_value, so without the redraws they would go on showing
    // the old one.
    tp.value = GUI_TextSelectHelper(tp.value, 0, 10, dir, 1, 5, &changed);
    if (changed) {   // the bars show the value too
        _GUI_Redraw(&tp.hbar.header);
        _GUI_Redraw(&tp.vbar.header);
        _GUI_Redraw(&tp.vtrim.header);
        _GUI_Redraw(&tp.htrim.header);
    }
    tfp_snprintf(tp.value_text, sizeof(tp.value_text), "%d", tp.value);
    return tp.value_text;
}

static void select_pressed(guiObject_t *, void *)
{
    open_keyboard(KEYBOARD_ALPHA);
}

// Spreads the selector's 0..10 over the bars' -100..100: 0 gives -100, 5 gives 0, 7 gives 40.
static int32_t bar_value(void *)
{
    return tp.value * 20 - 100;
}

// The same for the horizontal trim's wider range of -125..125: 7 gives 50, 10 gives 125.
static int32_t trim_value(void *)
{
    return tp.value * 25 - 125;
}

void show_widgets()
{
    // The page's widgets live in tp and are set up again on every visit, so the old ones must
    // leave the GUI first.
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

// A square that keeps its sign: -50 gives -25, 50 gives 25, and the ends stay at -100 and 100,
// inside the graph's axes.
static int16_t curve(int16_t x, void *)
{
    return (int16_t)((int32_t)x * (x < 0 ? -x : x) / 100);
}

static uint8_t curve_points(int16_t *x, int16_t *y, uint8_t pos, void *)
{
    // Positions 0, 1 and 2 give x = -100, 0 and 100, with y taken from curve so that the points
    // lie on the line; 0 reports that there is no further point.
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
    // One descriptor is changed from label to label, so settings carry over: the first two keep
    // the centring of plain, and the last must replace the right alignment set before it.
    struct LabelDesc d = plain;
    d.style = LABEL_BRACKET;
    GUI_CreateLabelBox(&tp.bracket, 68, 2, 56, 13, &d, nullptr, label_pressed, "Bracket");
    d.style = LABEL_SQUAREBOX;
    GUI_CreateLabelBox(&tp.squarebox, 68, 18, 56, 13, &d, nullptr, label_pressed, "Square");
    d.style = LABEL_NO_BOX;
    d.align = ALIGN_RIGHT;
    GUI_CreateLabelBox(&tp.right, 68, 34, 56, 10, &d, nullptr, label_pressed, "Right");
    d.style = LABEL_UNDERLINE;
    d.align = ALIGN_LEFT;
    GUI_CreateLabelBox(&tp.underline, 68, 48, 56, 10, &d, nullptr, nullptr, "Under");
}

static void back_pressed(guiObject_t *, const void *)
{
    show_widgets();
}

static const char *row_value_text(guiObject_t *, int dir, void *data)
{
    // data carries the absolute row number itself, not an address; list_row packs it the same way.
    int row = (int)(intptr_t)data;
    tp.row_value[row] = GUI_TextSelectHelper(tp.row_value[row], 0, 99, dir, 1, 10, nullptr);
    // Several rows are on screen together, so each has its own buffer; with a shared one, an
    // earlier row's text would change under it.
    static char buf[LIST_ROWS][8];
    tfp_snprintf(buf[row], sizeof(buf[row]), "%d", tp.row_value[row]);
    return buf[row];
}

static void row_select_pressed(guiObject_t *, void *)
{
    open_keyboard(KEYBOARD_NUM);
}

// relrow picks the widget slot, absrow the text and the value. Slots are reused while scrolling,
// but the values stay with their absolute row in tp.row_value.
static int list_row(int absrow, int relrow, int y, void *)
{
    EXPECT_LT(relrow, ROW_SLOTS);
    // EXPECT_LT records a failure but does not return, so this check is what keeps a bad index out
    // of the slot arrays.
    if (relrow >= ROW_SLOTS)
        return 0;
    tfp_snprintf(tp.row_text[relrow], sizeof(tp.row_text[relrow]), "Row %d", absrow);
    struct LabelDesc left = plain;
    left.align = ALIGN_LEFT;
    GUI_CreateLabelBox(&tp.row_label[relrow], 2, y, 50, 10, &left, nullptr, nullptr,
                       tp.row_text[relrow]);
    GUI_CreateTextSelectPlate(&tp.row_select[relrow], 60, y, 60, 10, &plain, row_select_pressed,
                              row_value_text, (void *)(intptr_t)absrow);
    return 1;
}

// Each row offers one object, its selector in column 0, which matches the 1 that list_row returns.
static guiObject_t *list_obj(int relrow, int col, void *)
{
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

void reset()
{
    BUTTON_Init();
    // Objects and selection go before the memset, since the GUI would otherwise still refer to
    // widgets in tp that have been zeroed.
    GUI_RemoveAllObjects();
    GUI_SelectionNotify(nullptr);
    GUI_HandleButtons(1);
    gui.buttons = 0;
    memset(&tp, 0, sizeof(tp));
    // The middle of 0..10, where bar_value and trim_value both give 0.
    tp.value = 5;
    run_ms(20);
    // No page is open at this point: tp.page is PAGE_NONE and the screen is blank, so a test calls
    // one of the show functions next.
    LCD_Clear(0);
}

void expect_golden(const char *name)
{
    ExpectLcdMatchesGolden(std::string(name) + ".pbm");
}

// ----------------------------------------------------------------- environment
namespace {
// Once per test program: the data directory, the fonts and the theme.
class GuiEnvironment : public ::testing::Environment {
  public:
    void SetUp() override
    {
        // Must come first: the files below are written and read by relative paths. If it fails,
        // SetUp returns before anything is written to the wrong directory.
        ASSERT_TRUE(dir.Enter("ostrevane_gui_", {"media"}));
        fill_data_dir();
        FONT_Init();
        CONFIG_ReadDisplay();
        LCD_Init();
        HEADLESS_SetTime(now_ms);
    }
    void TearDown() override { ASSERT_TRUE(dir.Leave()); }

  private:
    ScratchDir dir;
};
}  // namespace

::testing::Environment *NewGuiEnvironment()
{
    // GoogleTest owns a registered environment and deletes it, so callers must not.
    return new GuiEnvironment;
}

}  // namespace gtp
