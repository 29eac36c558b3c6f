#pragma once
// The pages that edit the model's main-page layout: the main page config
// list, the layout editor and the toggle icon editor. Their objects and
// state.
#include <stdint.h>
#include "config/model_record.h"   // NUM_ELEMS
#include "gui/gui.h"
#include "pages/128x64x1/pages.h"  // PAGE_ROWS

// ------------------------------------------------------ main page config
union mainconfig_name {
    guiLabel_t label;
    guiButton_t button;
};
struct mainconfig_obj {
    guiScrollable_t scrollable;
    union mainconfig_name name[PAGE_ROWS];   // element names, "Menu N", "Add", "Load"
    guiTextSelect_t value[PAGE_ROWS];        // sources, quick pages, the new type
};

// Shared by the config list and the layout editor (one is shown at a time).
struct layout_page {
    uint8_t newelem;            // element type chosen on the "add" row
    uint8_t num_elems;          // elements in the list when the page was built
    uint8_t row_elem[NUM_ELEMS];   // the config list's rows: element index by row
    uint32_t delete_shown;      // bit i: element i's source selector shows "Delete"
    uint16_t selected_x, selected_y, selected_w, selected_h;   // the layout editor's selection
    int selected_for_move;      // element being moved, or -1
};

// Creates an element of type Layout.newelem in the first free place, centred
// on the screen below the title; its index, or -1 when the layout is full.
int create_element(void);

// ---------------------------------------------------------- layout editor
struct mainlayout_obj {
    struct LabelDesc box_style;       // square boxes
    struct LabelDesc trim_style;      // trims: brackets
    guiRect_t move_marker;
    guiLabel_t x_label, x_value, y_label, y_value;
    guiLabel_t elem[NUM_ELEMS];
};

// ---------------------------------------------------- toggle icon editor
#define TGLEDIT_COLUMNS 8
#define TGLEDIT_ICON_ROWS 4                  // rows of icons the grid shows at once
#define TGLEDIT_ICONS (TGLEDIT_COLUMNS * TGLEDIT_ICON_ROWS)
struct toggleselect_obj {
    guiButton_t revert;
    guiRect_t separator;
    guiLabel_t pos_label[3];
    guiImage_t pos_icon[3];
    guiScrollable_t scrollable;
    guiImage_t icon[TGLEDIT_ICONS];
};
struct toggle_select_page {
    uint8_t tglicons[3];        // the element's icons when the editor opened (Revert)
    uint8_t tglidx;             // the element
    uint8_t position;           // the switch position being edited
};

// Opens the toggle icon editor for element, when it has a source.
void TGLICO_Select(guiObject_t *obj, int element);
