/*
 * Declares the widget records and the calls that link, select, feed and draw them. Creating a
 * button or dialog fills a record the caller provides and appends it to the list, so the record
 * must stay in memory until it is removed. Input changes the selection or a widget's state and
 * sets OBJ_DIRTY; the pixels follow at GUI_RefreshScreen, which draws the dirty objects or, if
 * FullRedraw asks for it, the whole screen. A visible modal object confines navigation and partial
 * refresh to itself and the objects behind it in the list.
 */
#pragma once
// Retained GUI objects: one list of caller-owned widget records, one selected
// object, button routing to the objects and dirty-flag redraw.
// Every widget record starts with a guiObject_t header; generic operations take
// that header (pass &widget.header or a guiObject_t* returned by a create call).
#include <stdint.h>
#include "buttons.h"   // buttonAction_t

// A point on the screen where a button-emulated touch acts (no touch panel here).
struct guiPoint {
    uint16_t x, y;
};

// ------------------------------------------------------------------ core
typedef struct guiBox {
    uint16_t x, y, width, height;
} guiBox_t;

// The value selects the draw and touch handler in gui.cpp and the record type the header is cast
// to, so it must match the real widget. CheckBox and Dropdown have no case in GUI_DrawObject,
// which draws nothing for them.
enum GUIType {
    UnknownGUI = 0, Button = 1, Label = 2, Image = 3, CheckBox = 4, Dropdown = 5,
    Dialog = 6, XYGraph = 7, BarGraph = 8, TextSelect = 9, Keyboard = 10,
    Scrollbar = 11, Scrollable = 12, Rect = 13,
};

// The eight bits fill the uint8_t flags of the header completely; another flag needs a wider
// field, and GUI_SetHidden, which compares old and new flags in a uint8_t, would have to follow.
enum GUIObjFlags {
    OBJ_USED = 0x01, OBJ_HIDDEN = 0x02, OBJ_MODAL = 0x04, OBJ_DIRTY = 0x08,
    OBJ_TRANSPARENT = 0x10, OBJ_SELECTABLE = 0x20, OBJ_SCROLLABLE = 0x40,
    OBJ_ROW_START = 0x80,
};

typedef struct guiHeader {
    guiBox_t box;
    // One link per object, so an object can be in the main list or in a row list, but not in both.
    // NULL marks the tail.
    struct guiHeader *next;
    enum GUIType Type;
    uint8_t flags;
} guiObject_t;

// Nonzero means that a full redraw is pending. Value 1 gives way to an open Dialog, while 2 is
// drawn even then. A variable has the same name, so the type has to be written with the enum
// keyword.
enum FullRedraw {
    REDRAW_ONLY_DIRTY = 0, REDRAW_IF_NOT_MODAL = 1, REDRAW_EVERYTHING = 2,
};

// Text style of labels, buttons, rectangles and selectors (and of the theme).
enum LabelType {
    LABEL_NO_BOX = 0, LABEL_CENTER = 1, LABEL_FILL = 2, LABEL_TRANSPARENT = 3,
    LABEL_LEFT = 4, LABEL_RIGHT = 5, LABEL_BOX = 6, LABEL_UNDERLINE = 7,
    LABEL_SQUAREBOX = 8, LABEL_BRACKET = 9, LABEL_INVERTED = 10,
};
// None of these equals 0, the value that a record cleared with memset starts with.
enum LabelAlign { ALIGN_CENTER = 1, ALIGN_LEFT = 2, ALIGN_RIGHT = 4 };

// GUI_CreateButtonPlateText copies the whole struct, so the caller's description may be temporary.
// Of these fields GUI_DrawButton uses the font alone; its colours follow from the selection.
struct LabelDesc {
    uint8_t font;            // 0: the theme's default for the widget
    enum LabelType style;
    enum LabelAlign align;   // 0 behaves as centred
    uint16_t font_color;
    uint16_t fill_color;
    uint16_t outline_color;
};

// An image strip or a drawn face.
struct ImageMap {
    const char *file;        // none for a drawn face
    // Size and position of one picture; GUI_DrawImageHelper adds height to y_off for each index
    // step.
    uint16_t width, height, x_off, y_off;
};
// The values are positions in image_map, so a new name needs a table entry at the same place,
// ahead of IMAGE_MAP_END, which gives the table its size.
enum ImageNames {
    FILE_BTN96_24 = 0, FILE_BTN48_24, FILE_BTN96_16, FILE_BTN64_16, FILE_BTN48_16,
    FILE_BTN32_16, DRAW_BTN32_15, IMAGE_MAP_END,
};
// A const object in C++ is local to its source file by default. The definition must see this
// extern declaration first, or other files cannot link to the table.
extern const struct ImageMap image_map[IMAGE_MAP_END];

enum ButtonType {
    BUTTON_VUZE10 = 0, BUTTON_96, BUTTON_48, BUTTON_96x16, BUTTON_64x16, BUTTON_48x16,
    BUTTON_32x16,
};

// ---------------------------------------------------------------- widgets
// Press types given to press callbacks: 0 press, 1 long press, -1 release.
typedef const char *(*guiStrCallback_t)(guiObject_t *obj, const void *data);
// Labels and images are told the phase of the press, whereas a button callback runs at the release
// and can ask GUI_IsButtonLongPress how long it was.
typedef void (*guiPressCallback_t)(guiObject_t *obj, int8_t press_type, const void *data);
typedef void (*guiButtonCallback_t)(guiObject_t *obj, const void *data);

// Enter on a selected label goes to GUI_TouchLabel with no position, and GUI_ObjButton reports it
// as taken whatever that call returns.
typedef struct guiLabel {
    guiObject_t header;
    struct LabelDesc desc;
    guiStrCallback_t strCallback;
    guiPressCallback_t pressCallback;
    const void *cb_data;
} guiLabel_t;

// These bits belong to guiButton.flags and not to the header's flags, where the same values mean
// OBJ_USED and OBJ_HIDDEN.
enum ButtonFlagBits { BUTTON_ENABLED = 0x01, BUTTON_LONGPRESSED = 0x02 };
typedef struct guiButton {
    guiObject_t header;
    struct LabelDesc desc;
    // Gives the box its size once, at creation; GUI_DrawButton works from the box and does not
    // read the image.
    const struct ImageMap *image;
    // Without it, cb_data is drawn as the text. GUI_CreateIcon sets none, so its cb_data serves as
    // both text and callback argument.
    guiStrCallback_t strCallback;
    guiButtonCallback_t CallBack;
    const void *cb_data;
    uint8_t flags;           // bit 0 enabled, bit 1 long press seen
} guiButton_t;

typedef struct guiRect {
    guiObject_t header;
    struct LabelDesc desc;
    void (*CallBack)(guiObject_t *obj, const void *data);   // after drawing
    const void *cbData;
} guiRect_t;

typedef struct guiImage {
    guiObject_t header;
    const char *file;
    uint16_t x_off, y_off;
    uint32_t crc;            // checksum of the path text
    void (*callback)(guiObject_t *obj, int8_t press_type, const void *data);
    const void *cb_data;
} guiImage_t;

enum BarGraphDirection {
    BAR_HORIZONTAL = 0, BAR_VERTICAL = 1, TRIM_HORIZONTAL = 2, TRIM_INVHORIZONTAL = 3,
    TRIM_VERTICAL = 4,
};
typedef struct guiBarGraph {
    guiObject_t header;
    int16_t min, max;
    uint8_t direction;       // BarGraphDirection
    // Returns 32 bits while the limits hold 16, so a value can lie outside min and max.
    int32_t (*CallBack)(void *data);
    void *cb_data;
} guiBarGraph_t;

typedef struct guiXYGraph {
    guiObject_t header;
    int16_t min_x, min_y, max_x, max_y;
    uint16_t grid_x, grid_y; // 0: no grid
    int16_t (*CallBack)(int16_t xval, void *data);
    // The position is 8 bits wide and can tell apart 256 points, 0 to 255.
    uint8_t (*point_cb)(int16_t *x, int16_t *y, uint8_t pos, void *data);  // 0: no more points
    uint8_t (*touch_cb)(int16_t x, int16_t y, void *data);
    void *cb_data;
} guiXYGraph_t;

enum TextSelectType {
    TEXTSELECT_224 = 0, TEXTSELECT_128, TEXTSELECT_64, TEXTSELECT_96, TEXTSELECT_VUZE10,
};
// dir 0 shows, -1/+1 small step, -2/+2 large step; returns the text to show.
typedef const char *(*guiValueCallback_t)(guiObject_t *obj, int dir, void *data);
typedef void (*guiSelectCallback_t)(guiObject_t *obj, void *data);
typedef const char *(*guiInputValueCallback_t)(guiObject_t *obj, int src, int value, void *data);
typedef struct guiTextSelect {
    guiObject_t header;
    const struct ImageMap *button;
    uint8_t state;           // 0 idle, 1 left, 2 right, 4 centre; 0x80 long press stepped
    enum TextSelectType type;
    guiValueCallback_t ValueCB;
    guiSelectCallback_t SelectCB;
    // Optional: without it GUI_HandleInput ignores input for this selector.
    guiInputValueCallback_t InputValueCB;
    void *cb_data;
    struct LabelDesc desc;
    uint8_t enable;          // bit 0 arrows, bit 1 press
} guiTextSelect_t;

typedef struct guiScrollbar {
    guiObject_t header;
    uint8_t state;
    uint8_t num_items;
    uint8_t cur_pos;
    // GUI_RemoveObj hands it to BUTTON_UnregisterCallback all the same.
    buttonAction_t action;   // unused on this handset
    guiObject_t *parent;
    int (*callback)(guiObject_t *obj, uint8_t pos, int8_t direction, void *data);
    void *cb_data;
} guiScrollbar_t;

typedef struct guiScrollable {
    guiObject_t header;
    // Eight bits limit a list to 255 items.
    uint8_t item_count;
    uint8_t row_height;
    uint8_t selectable_rows, visible_rows;
    uint8_t cur_row;
    uint8_t max_visible_rows;
    // A list of its own, linked through the same next field as the main list. While it is not
    // NULL, a partial refresh checks the rows and skips the scrollable's own draw call.
    guiObject_t *head;       // the row objects
    // Embedded, so it shares the lifetime of the scrollable; GUI_RemoveObj removes it together
    // with its owner.
    guiScrollbar_t scrollbar;
    int (*row_cb)(int absrow, int relrow, int y, void *data);
    guiObject_t *(*getobj_cb)(int relrow, int col, void *data);
    int (*size_cb)(int absrow, void *data);   // none: one unit per row
    void *cb_data;
} guiScrollable_t;

// Rows a page provides storage for; a scrollable never builds more.
#define GUI_MAX_SCROLLABLE_ROWS 7

enum KeyboardType { KEYBOARD_ALPHA = 0, KEYBOARD_NUM = 1, KEYBOARD_SPECIAL = 2 };
typedef struct guiKeyboard {
    guiObject_t header;
    uint8_t last_row;
    uint8_t last_col;
    uint8_t lastchar;
    char *text;
    int32_t max_size;        // letters: most characters; digits: largest value
    uint8_t flags;           // bit 0 capitals, bit 1 highlight follows the buttons
    enum KeyboardType type;
    // Lives in this record, so the keyboard must pass through GUI_RemoveObj before the memory is
    // used for something else.
    buttonAction_t action;
    void (*CallBack)(guiObject_t *obj, void *data);
    int *cb_data;            // set to 0 on Exit, raised to at least 1 on DONE
} guiKeyboard_t;

// A single button is placed in but1, whichever of the two it is; dtOkCancel puts Ok in but1 and
// Cancel in but2. The last one created becomes selected and also answers Exit. With dtNone nothing
// is selected.
enum DialogType { dtOk = 0, dtCancel = 1, dtOkCancel = 2, dtNone = 3 };
typedef const char *(*guiDialogStrCallback_t)(guiObject_t *obj, void *data);
// Gets state 1 for Ok and 0 for Cancel. It runs after the dialog has been removed and its record
// is no longer read, so it may open the next dialog, even in the same record.
typedef void (*guiDialogCallback_t)(uint8_t state, void *data);
typedef struct guiDialog {
    guiObject_t header;
    // Area of the message drawn last. GUI_DrawDialog clears just this area before new text; a
    // width or height of 0, as after creation, makes it paint the frame as well.
    guiBox_t txtbox;
    // Both are linked into the main list behind the dialog, and removing the dialog takes them
    // along.
    guiButton_t but1, but2;
    const char *title;
    guiDialogStrCallback_t string_cb;
    guiDialogCallback_t CallBack;
    // With string_cb set, this is passed to both callbacks. Without it, this is the message text
    // itself, and CallBack receives NULL on closing.
    void *cbData;
} guiDialog_t;

// -------------------------------------------------------- list and state
void GUI_RemoveObj(guiObject_t *obj);
// Removes obj and everything created after it, which suits dropping a page that was built on top
// of another.
void GUI_RemoveHierObjects(guiObject_t *obj);
void GUI_RemoveAllObjects(void);
int GUI_IsEmpty(void);
// Takes effect on the screen at the next GUI_RefreshScreen, as do the redraw calls below.
void GUI_SetHidden(guiObject_t *obj, uint8_t state);
void _GUI_Redraw(guiObject_t *obj);
void GUI_RedrawAllObjects(void);
uint8_t GUI_ObjectNeedsRedraw(guiObject_t *obj);
void GUI_GetSize(guiObject_t *obj, int32_t *width, int32_t *height);
// Returns the object that confines input and refresh, or NULL if there is none.
guiObject_t *GUI_IsModal(void);

// ------------------------------------------------------------- selection
guiObject_t *GUI_GetSelected(void);
// Passing NULL leaves the selection as it is.
void GUI_SetSelected(guiObject_t *obj);
void GUI_SetSelectable(guiObject_t *obj, uint8_t selectable);
uint8_t GUI_IsSelectable(guiObject_t *obj);
void GUI_Select1stSelectableObj(void);
void GUI_SelectionNotify(void (*notify_cb)(guiObject_t *obj));
// Passing NULL starts at the first candidate; the result is NULL if there is nothing to select.
guiObject_t *GUI_GetNextSelectable(guiObject_t *obj);
guiObject_t *GUI_GetPrevSelectable(guiObject_t *obj);

// --------------------------------------------------------- input routing
void GUI_HandleButtons(uint8_t enable);
// GUI_CreateDialog switches this on and removing the dialog switches it off, so the two have to
// stay paired.
void GUI_HandleModalButtons(uint8_t enable);
uint8_t GUI_ObjButton(guiObject_t *obj, uint32_t button, uint8_t flags);
void GUI_TouchRelease(void);
void GUI_HandleInput(int source, int value);
uint32_t GUI_GetRemappedButtons(void);
uint8_t GUI_CheckTouch(const struct guiPoint *coords, uint8_t long_press);

// --------------------------------------------------------------- drawing
void GUI_DrawScreen(void);
// The regular call after changes: it draws what is dirty and then updates the display.
// GUI_DrawScreen repaints everything regardless of the dirty flags.
void GUI_RefreshScreen(void);
// Draws without looking at the hidden flag; the list functions test it before they call.
void GUI_DrawObject(guiObject_t *obj);
void GUI_DrawObjects(void);
void GUI_DrawBackground(uint16_t x, uint16_t y, uint16_t w, uint16_t h);
void GUI_DrawImageHelper(uint16_t x, uint16_t y, const struct ImageMap *map, uint8_t idx);

// ----------------------------------------------------------------- label
guiObject_t *GUI_CreateLabelBox(guiLabel_t *label, uint16_t x, uint16_t y, uint16_t width,
    uint16_t height, const struct LabelDesc *desc, guiStrCallback_t strCallback,
    guiPressCallback_t pressCallback, const void *data);
void GUI_DrawLabel(guiObject_t *obj);
void GUI_SetLabelDesc(guiLabel_t *label, const struct LabelDesc *desc);
void GUI_DrawLabelHelper(uint16_t x, uint16_t y, uint16_t w, uint16_t h, const char *str,
    const struct LabelDesc *desc, uint8_t is_selected);
// The coordinates are NULL when the press comes from a button, as in GUI_ObjButton and
// GUI_TouchRelease.
uint8_t GUI_TouchLabel(guiObject_t *obj, const struct guiPoint *coords, int8_t press_type);

// ---------------------------------------------------------------- button
guiObject_t *GUI_CreateButton(guiButton_t *button, uint16_t x, uint16_t y, enum ButtonType type,
    guiStrCallback_t strCallback, guiButtonCallback_t CallBack, const void *cb_data);
guiObject_t *GUI_CreateButtonPlateText(guiButton_t *button, uint16_t x, uint16_t y,
    uint16_t width, uint16_t height, const struct LabelDesc *desc, guiStrCallback_t strCallback,
    guiButtonCallback_t CallBack, const void *cb_data);
guiObject_t *GUI_CreateIcon(guiButton_t *button, uint16_t x, uint16_t y,
    const struct ImageMap *image, guiButtonCallback_t CallBack, const void *cb_data);
void GUI_DrawButton(guiObject_t *obj);
uint16_t GUI_ButtonWidth(enum ButtonType type);
uint16_t GUI_ButtonHeight(enum ButtonType type);
// Changes the outline that marks an enabled button; it leaves the selectable flag alone.
void GUI_ButtonEnable(guiObject_t *obj, uint8_t enable);
uint8_t GUI_IsButtonEnabled(guiObject_t *obj);
uint8_t GUI_IsButtonLongPress(guiObject_t *obj);
uint8_t GUI_TouchButton(guiObject_t *obj, int8_t press_type);

// ------------------------------------------------------------------ rect
guiObject_t *GUI_CreateRect(guiRect_t *rect, uint16_t x, uint16_t y, uint16_t width,
    uint16_t height, const struct LabelDesc *desc);
guiObject_t *GUI_CreateRectCB(guiRect_t *rect, uint16_t x, uint16_t y, uint16_t width,
    uint16_t height, const struct LabelDesc *desc,
    void (*CallBack)(guiObject_t *obj, const void *data), const void *data);
void GUI_DrawRect(guiObject_t *obj);

// ----------------------------------------------------------------- image
guiObject_t *GUI_CreateImageOffset(guiImage_t *image, uint16_t x, uint16_t y, uint16_t width,
    uint16_t height, uint16_t x_off, uint16_t y_off, const char *file,
    void (*CallBack)(guiObject_t *obj, int8_t press_type, const void *data),
    const void *cb_data);
void GUI_DrawImage(guiObject_t *obj);
uint8_t GUI_TouchImage(guiObject_t *obj, const struct guiPoint *coords, int8_t press_type);
void GUI_ChangeImage(guiImage_t *image, const char *file, uint16_t x_off, uint16_t y_off);
void GUI_ReplaceImage(guiImage_t *image, const char *file, uint16_t x_off, uint16_t y_off);

// ---------------------------------------------------------------- graphs
guiObject_t *GUI_CreateBarGraph(guiBarGraph_t *graph, uint16_t x, uint16_t y, uint16_t width,
    uint16_t height, int16_t min, int16_t max, uint8_t direction,
    int32_t (*Callback)(void *data), void *cb_data);
void GUI_DrawBarGraph(guiObject_t *obj);
guiObject_t *GUI_CreateXYGraph(guiXYGraph_t *graph, uint16_t x, uint16_t y, uint16_t width,
    uint16_t height, int16_t min_x, int16_t min_y, int16_t max_x, int16_t max_y,
    uint16_t gridx, uint16_t gridy, int16_t (*Callback)(int16_t xval, void *data),
    uint8_t (*point_cb)(int16_t *x, int16_t *y, uint8_t pos, void *data),
    uint8_t (*touch_cb)(int16_t x, int16_t y, void *data), void *cb_data);
void GUI_DrawXYGraph(guiObject_t *obj);

// ----------------------------------------------------------- text select
guiObject_t *GUI_CreateTextSelectPlate(guiTextSelect_t *select, uint16_t x, uint16_t y,
    uint16_t width, uint16_t height, const struct LabelDesc *desc,
    guiSelectCallback_t select_cb, guiValueCallback_t value_cb, void *cb_data);
guiObject_t *GUI_CreateTextSourcePlate(guiTextSelect_t *select, uint16_t x, uint16_t y,
    uint16_t width, uint16_t height, const struct LabelDesc *desc,
    guiSelectCallback_t select_cb, guiValueCallback_t value_cb,
    guiInputValueCallback_t input_value_cb, void *cb_data);
void GUI_DrawTextSelect(guiObject_t *obj);
uint8_t GUI_PressTextSelect(guiObject_t *obj, uint32_t button, int8_t press_type);
uint8_t GUI_TouchTextSelect(guiObject_t *obj, const struct guiPoint *coords, int8_t press_type);
int GUI_TextSelectHelper(int value, int min, int max, int dir, int shortstep, int longstep,
    uint8_t *changed);
void GUI_TextSelectEnable(guiTextSelect_t *select, uint8_t enable);
void GUI_TextSelectEnablePress(guiTextSelect_t *select, uint8_t enable);
uint8_t GUI_IsTextSelectEnabled(guiObject_t *obj);

// ------------------------------------------------------------ scrollable
guiObject_t *GUI_CreateScrollable(guiScrollable_t *scrollable, uint16_t x, uint16_t y,
    uint16_t width, uint16_t height, uint8_t row_height, uint8_t item_count,
    int (*row_cb)(int absrow, int relrow, int y, void *data),
    guiObject_t *(*getobj_cb)(int relrow, int col, void *data),
    int (*size_cb)(int absrow, void *data), void *data);
void GUI_DrawScrollable(guiObject_t *obj);
// Called by GUI_RemoveObj before the embedded scrollbar is removed.
void GUI_RemoveScrollableObjs(guiObject_t *obj);
guiObject_t *GUI_GetScrollableObj(guiScrollable_t *scrollable, int absrow, int col);
guiObject_t *GUI_ShowScrollableRowCol(guiScrollable_t *scrollable, int absrow, int col);
guiObject_t *GUI_ShowScrollableRowOffset(guiScrollable_t *scrollable, int row_idx);
int GUI_ScrollableGetObjRowOffset(guiScrollable_t *scrollable, guiObject_t *obj);
// A NULL result for a given row object tells GUI_GetNextSelectable to continue behind the
// scrollable. A NULL obj is passed when navigation enters the scrollable from outside.
guiObject_t *GUI_ScrollableGetNextSelectable(guiScrollable_t *scrollable, guiObject_t *obj);
guiObject_t *GUI_ScrollableGetPrevSelectable(guiScrollable_t *scrollable, guiObject_t *obj);
// NULL means that no scrollable holds the object; navigation then starts over, and DialogClose
// uses the answer to decide whether the old selection still exists.
guiScrollable_t *GUI_FindScrollableParent(guiObject_t *obj);
int GUI_ScrollableCurrentRow(guiScrollable_t *scrollable);
int GUI_ScrollableVisibleRows(guiScrollable_t *scrollable);

guiObject_t *GUI_CreateScrollbar(guiScrollbar_t *scrollbar, uint16_t x, uint16_t y,
    uint16_t height, uint8_t num_items, guiObject_t *parent,
    int (*press_cb)(guiObject_t *obj, uint8_t pos, int8_t direction, void *data), void *data);
void GUI_DrawScrollbar(guiObject_t *obj);
void GUI_SetScrollbar(guiScrollbar_t *scrollbar, uint8_t pos);
uint8_t GUI_GetScrollbarNumItems(guiScrollbar_t *scrollbar);
uint8_t GUI_TouchScrollbar(guiObject_t *obj, const struct guiPoint *coords, int8_t press_type);

// ------------------------------------------------------ keyboard, dialog
guiObject_t *GUI_CreateKeyboard(guiKeyboard_t *keyboard, enum KeyboardType type, char *text,
    int32_t max_size, void (*CallBack)(guiObject_t *obj, void *data), int *cb_data);
void GUI_DrawKeyboard(guiObject_t *obj);
uint8_t GUI_TouchKeyboard(guiObject_t *obj, const struct guiPoint *coords, int8_t press_type);

// Buttons sit 3 above the lower edge: with y 2 and height 60 their top is 2 + 60 - 15 - 3 = 44.
// For dtOkCancel with x 10 and width 100 they start at 22 and 61, which leaves a gap of 2. One
// dialog is tracked at a time, in objDIALOG.
guiObject_t *GUI_CreateDialog(guiDialog_t *dialog, uint16_t x, uint16_t y, uint16_t width,
    uint16_t height, const char *title, guiDialogStrCallback_t string_cb,
    guiDialogCallback_t CallBack, enum DialogType dgType, void *data);
void GUI_DrawDialog(guiObject_t *obj);
void GUI_DialogDrawBackground(uint16_t x, uint16_t y, uint16_t w, uint16_t h);
// Removes the dialog, calls its callback, and then gives the selection back to the object that had
// it before, provided that object is still linked. If the callback opened another dialog, the
// return waits until that one closes.
void DialogClose(guiDialog_t *dialog, uint8_t state);
