#pragma once
// A test page that places every GUI widget (not shipped), the handset set-up
// the GUI suites share (fonts, a theme, two bitmaps in a scratch data
// directory) and key presses through the window's key handling and the
// button layer. Include it from exactly one source file of a test program:
// that program then makes the data directory once, before its first test.
#include <gtest/gtest.h>
#include <stdint.h>

#include "buttons.h"
#include "gui/gui.h"

namespace gtp {

// --------------------------------------------------------------- key presses
// The main loop's button scan at the 5 ms rate, for ms milliseconds.
void run_ms(uint32_t ms);
void hold(int button);      // BUT_*: arrows, Enter and Exit by their keys
void release(int button);
// Press for ms (100: a short press; 600 and more: long presses), then let go.
void press(int button, uint32_t ms = 100);

// ------------------------------------------------------------------ the page
enum PageId { PAGE_NONE, PAGE_WIDGETS, PAGE_GRAPHS, PAGE_LIST };
#define LIST_ROWS 10
#define ROW_SLOTS 7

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
    char text[21];
    char number[8];
    int kb_result;
    int kb_done;
    int dialog_results;
    char row_text[ROW_SLOTS][12];
    char value_text[12];
};
extern TestPage tp;

extern const struct LabelDesc plain;   // no box, centred, white text

// The three screens of the test page; each replaces every object.
void show_widgets();
void show_graphs();
void show_list();
// A keyboard into tp.text (alpha) or tp.number (numeric); a dialog over the page.
void open_keyboard(enum KeyboardType type);
void open_dialog(enum DialogType type);

// Start state of every GUI test: fresh modules, the widgets page drawn, nothing selected.
void reset();

// Compares the LCD image with tests/golden/NAME.pbm; UPDATE_GOLDEN=1 rewrites it.
void expect_golden(const char *name);

::testing::Environment *NewGuiEnvironment();
inline ::testing::Environment *const gui_environment =
    ::testing::AddGlobalTestEnvironment(NewGuiEnvironment());

}  // namespace gtp
