// GUI object core: the object list, selection, button routing and redraw.
#include "gui/gui_internal.h"
#include "buttons.h"
#include "screen/128x64x1/lcd.h"
#include <string.h>

// List order matters twice: later objects are drawn over earlier ones, and Up and Down walk the
// same order.
guiObject_t *objHEAD;
guiObject_t *objSELECTED;
// Set just before an object gets a press or release, and consumed by GUI_TouchRelease.
guiObject_t *objTOUCHED;
guiDialog_t *objDIALOG;
// The button that stands in for Exit while a dialog is open; NULL for a dialog without buttons.
guiObject_t *objModalButton;
uint8_t FullRedraw;

static void (*select_notify)(guiObject_t *obj);
static buttonAction_t button_action;
static buttonAction_t button_modalaction;

#define NAV_FLAGS (BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS | BUTTON_PRIORITY)
// Button numbers start at 1, so number 1 maps to bit 0 and number 3 to the value 4. A number of 0
// would make the shift count invalid.
#define MASK(b) (1u << ((b) - 1))

// ------------------------------------------------------------ list
void place_object(guiObject_t *obj, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                  enum GUIType type)
{
    obj->box.x = x;
    obj->box.y = y;
    obj->box.width = width;
    obj->box.height = height;
    obj->Type = type;
}

// Appends at the tail, which puts a dialog's buttons directly behind the dialog; removal,
// navigation and refresh rely on that. Flags are added with OR so that those the constructor has
// already set survive.
void connect_object(guiObject_t *obj)
{
    obj->next = NULL;
    obj->flags |= OBJ_USED | OBJ_DIRTY;
    if (!objHEAD) {
        objHEAD = obj;
        return;
    }
    guiObject_t *last = objHEAD;
    while (last->next)
        last = last->next;
    last->next = obj;
}

// Compares addresses and does not read through obj, so the pointer may belong to an object that
// has already been released.
int GUI_IsLinked(const guiObject_t *obj)
{
    for (guiObject_t *o = objHEAD; o; o = o->next)
        if (o == obj)
            return 1;
    return 0;
}

// Leaves obj->next as it was; GUI_RemoveObj clears it afterwards. An object that is not in the
// main list changes nothing here.
static void unlink_object(guiObject_t *obj)
{
    if (objHEAD == obj) {
        objHEAD = obj->next;
        return;
    }
    for (guiObject_t *o = objHEAD; o; o = o->next) {
        if (o->next == obj) {
            o->next = obj->next;
            return;
        }
    }
}

// Undoes what the type has set up elsewhere, drops the global pointers to the object, then unlinks
// it. The memory stays with the caller, and the screen changes at the next refresh.
void GUI_RemoveObj(guiObject_t *obj)
{
    if (!obj || !OBJ_IS_USED(obj))
        return;   // removing twice leaves the list alone
    switch (obj->Type) {
    case Dialog:
        GUI_HandleModalButtons(0);
        // Everything behind the dialog goes with it, meaning its own buttons and whatever was
        // created after them. This has to happen while obj->next is still intact.
        if (obj->next)
            GUI_RemoveHierObjects(obj->next);
        objDIALOG = NULL;
        break;
    case Keyboard:
        // The action is stored inside the widget record, so it is unregistered before the caller
        // can reuse that memory.
        BUTTON_UnregisterCallback(&((guiKeyboard_t *)obj)->action);
        break;
    case Scrollbar:
        BUTTON_UnregisterCallback(&((guiScrollbar_t *)obj)->action);
        break;
    case Scrollable:
        // Rows go first, then the scrollbar embedded in the same record; neither may stay in use
        // once the scrollable is gone.
        GUI_RemoveScrollableObjs(obj);
        GUI_RemoveObj(&((guiScrollable_t *)obj)->scrollbar.header);
        break;
    default:
        break;
    }
    if (obj == objTOUCHED)
        objTOUCHED = NULL;
    if (obj == objSELECTED)
        objSELECTED = NULL;
    if (obj == objModalButton)
        objModalButton = NULL;
    // This cleared bit is what makes a second removal return at the top.
    obj->flags &= ~OBJ_USED;
    unlink_object(obj);
    obj->next = NULL;
    FullRedraw = objHEAD ? REDRAW_IF_NOT_MODAL : REDRAW_EVERYTHING;
}

// Removes obj and all that follows it. With the list A, B, C, D and obj C, A and B remain. An
// object that is not in the list leaves everything as it was.
void GUI_RemoveHierObjects(guiObject_t *obj)
{
    if (!obj)
        return;
    if (obj == objHEAD) {
        GUI_RemoveAllObjects();
        return;
    }
    guiObject_t *prev = objHEAD;
    while (prev && prev->next != obj)
        prev = prev->next;
    if (!prev)
        return;
    // Reads prev->next afresh each round, because removing a dialog also takes out the objects
    // behind it. The loop ends because linked objects carry OBJ_USED; without that bit
    // GUI_RemoveObj would return and leave the same object in place.
    while (prev->next)
        GUI_RemoveObj(prev->next);
    FullRedraw = REDRAW_IF_NOT_MODAL;
}

void GUI_RemoveAllObjects(void)
{
    while (objHEAD)
        GUI_RemoveObj(objHEAD);
    FullRedraw = REDRAW_EVERYTHING;
}

int GUI_IsEmpty(void)
{
    return objHEAD == NULL;
}

void GUI_SetHidden(guiObject_t *obj, uint8_t state)
{
    uint8_t old = obj->flags;
    if (state)
        obj->flags |= OBJ_HIDDEN;
    else
        obj->flags &= ~OBJ_HIDDEN;
    // The dirty bit serves both directions: refresh_list erases the box of a dirty hidden object
    // and draws a dirty visible one. Setting the same state again costs nothing.
    if (old != obj->flags)
        obj->flags |= OBJ_DIRTY;
}

// Only marks the object; drawing waits for the next refresh. NULL is accepted, which lets
// GUI_SetSelected pass an empty old selection.
void _GUI_Redraw(guiObject_t *obj)
{
    if (obj)
        obj->flags |= OBJ_DIRTY;
}

void GUI_RedrawAllObjects(void)
{
    FullRedraw = REDRAW_EVERYTHING;
}

uint8_t GUI_ObjectNeedsRedraw(guiObject_t *obj)
{
    return OBJ_IS_DIRTY(obj) ? 1 : 0;
}

void GUI_GetSize(guiObject_t *obj, int32_t *width, int32_t *height)
{
    *width = obj->box.width;
    *height = obj->box.height;
}

// An open dialog wins over other modal objects; after that the first visible one in list order
// counts. Navigation and refresh start at the result and so leave out what lies before it.
guiObject_t *GUI_IsModal(void)
{
    if (objDIALOG)
        return &objDIALOG->header;
    for (guiObject_t *o = objHEAD; o; o = o->next)
        if (OBJ_IS_USED(o) && OBJ_IS_MODAL(o) && !OBJ_IS_HIDDEN(o))
            return o;
    return NULL;
}

// -------------------------------------------------------- selection
guiObject_t *GUI_GetSelected(void)
{
    return objSELECTED;
}

// NULL is ignored, so this call cannot clear the selection. Both the old and the new object are
// marked, since the highlight moves from one to the other.
void GUI_SetSelected(guiObject_t *obj)
{
    if (!obj || obj == objSELECTED)
        return;
    _GUI_Redraw(objSELECTED);
    // Changed before the notification, so a callback that asks GUI_GetSelected already gets the
    // new object.
    objSELECTED = obj;
    if (select_notify)
        select_notify(obj);
    _GUI_Redraw(obj);
}

void GUI_SetSelectable(guiObject_t *obj, uint8_t selectable)
{
    if (selectable) {
        obj->flags |= OBJ_SELECTABLE;
        return;
    }
    // An object that loses this bit while selected also loses the selection, without a call to
    // select_notify.
    obj->flags &= ~OBJ_SELECTABLE;
    if (obj == objSELECTED) {
        objSELECTED = NULL;
        _GUI_Redraw(obj);
    }
}

uint8_t GUI_IsSelectable(guiObject_t *obj)
{
    return OBJ_IS_SELECTABLE(obj) ? 1 : 0;
}

void GUI_Select1stSelectableObj(void)
{
    for (guiObject_t *o = objHEAD; o; o = o->next) {
        if (OBJ_IS_SELECTABLE(o)) {
            GUI_SetSelected(o);
            return;
        }
    }
}

void GUI_SelectionNotify(void (*notify_cb)(guiObject_t *obj))
{
    // There is one slot: a new callback replaces the previous one, and NULL switches notification
    // off.
    select_notify = notify_cb;
}

static int is_visible_selectable(const guiObject_t *o)
{
    return !OBJ_IS_HIDDEN(o) && OBJ_IS_SELECTABLE(o);
}

// Looks forward from origObj and wraps at the end. With A, B, C all selectable, C leads back to A.
// Inside a scrollable the rows are used up first, then the search goes on behind the scrollable.
guiObject_t *GUI_GetNextSelectable(guiObject_t *origObj)
{
    if (!objHEAD)
        return NULL;
    guiObject_t *obj = origObj;
    if (obj && OBJ_IS_ROWCHILD(obj)) {
        guiScrollable_t *scrl = GUI_FindScrollableParent(obj);
        if (scrl) {
            guiObject_t *next = GUI_ScrollableGetNextSelectable(scrl, obj);
            if (next)
                return next;
            obj = &scrl->header;
        } else {
            obj = NULL;   // a row object that no list holds any more
        }
    }
    guiObject_t *o;
    if (obj) {
        o = obj->next;
    } else {
        guiObject_t *modal = GUI_IsModal();
        // Starting at the modal object keeps the wrap inside it, so objects under a dialog are not
        // reached.
        o = modal ? modal : objHEAD;
    }
    for (; o; o = o->next) {
        if (!is_visible_selectable(o))
            continue;
        if (o->Type == Scrollable)
            return GUI_ScrollableGetNextSelectable((guiScrollable_t *)o, NULL);
        return o;
    }
    // Wraps by searching once more from the start. The second call has no origin and so ends with
    // NULL instead of recursing again.
    return origObj ? GUI_GetNextSelectable(NULL) : NULL;
}

// The list has links in one direction only, so this scans from the start and remembers the last
// candidate before obj. With A, B, C, B gives A; A has none before it and takes C from the second
// scan.
guiObject_t *GUI_GetPrevSelectable(guiObject_t *origObj)
{
    guiObject_t *obj = origObj;
    if (obj && OBJ_IS_ROWCHILD(obj)) {
        guiScrollable_t *scrl = GUI_FindScrollableParent(obj);
        if (scrl) {
            guiObject_t *prev = GUI_ScrollableGetPrevSelectable(scrl, obj);
            if (prev)
                return prev;
            obj = &scrl->header;
        } else {
            obj = NULL;
        }
    }
    guiObject_t *modal = GUI_IsModal();
    guiObject_t *last = NULL;
    guiObject_t *o = modal ? modal : objHEAD;
    for (; o && o != obj; o = o->next)
        if (is_visible_selectable(o))
            last = o;
    // The second scan runs only if the first one really stopped at obj; an obj outside the scanned
    // range gives no wrap.
    if (!last && obj && o == obj) {
        for (o = obj->next; o; o = o->next)
            if (is_visible_selectable(o))
                last = o;
    }
    // With no other candidate the object is its own predecessor, and handle_buttons then leaves
    // the selection alone.
    if (!last)
        last = obj;
    if (last && last->Type == Scrollable)
        return GUI_ScrollableGetPrevSelectable((guiScrollable_t *)last, NULL);
    return last;
}

// ---------------------------------------------------- input routing
static int8_t press_type(unsigned flags)
{
    // Release is tested first and wins if both bits are set.
    if (flags & BUTTON_RELEASE)
        return -1;
    return (flags & BUTTON_LONGPRESS) ? 1 : 0;
}

// Returns nonzero if the object took the button. A selector gets Left, Right and Enter; buttons,
// labels and images react to Enter alone.
uint8_t GUI_ObjButton(guiObject_t *obj, uint32_t button, uint8_t flags)
{
    int8_t type = press_type(flags);
    switch (obj->Type) {
    case TextSelect:
        GUI_PressTextSelect(obj, button, type);
        return 1;
    case Button:
        if (!(button & MASK(BUT_ENTER)))
            return 0;
        objTOUCHED = obj;
        // GUI_TouchButton answers 0 to a long press, so that event counts as not taken unless
        // handle_buttons sees a modal object.
        return GUI_TouchButton(obj, type);
    case Label:
        if (!(button & MASK(BUT_ENTER)))
            return 0;
        objTOUCHED = obj;
        GUI_TouchLabel(obj, NULL, type);
        return 1;
    case Image:
        if (!(button & MASK(BUT_ENTER)))
            return 0;
        objTOUCHED = obj;
        GUI_TouchImage(obj, NULL, type);
        return 1;
    default:
        return 0;
    }
}

// Delivers a release to the touched object without a position. Type is read before the handler
// runs and obj is not read after it, because the handler may remove the object.
void GUI_TouchRelease(void)
{
    guiObject_t *obj = objTOUCHED;
    if (!obj)
        return;
    switch (obj->Type) {
    case Button:     GUI_TouchButton(obj, -1); break;
    case Label:      GUI_TouchLabel(obj, NULL, -1); break;
    case Image:      GUI_TouchImage(obj, NULL, -1); break;
    case TextSelect: GUI_TouchTextSelect(obj, NULL, -1); break;
    case Keyboard:   GUI_TouchKeyboard(obj, NULL, -1); break;
    case Scrollbar:  GUI_TouchScrollbar(obj, NULL, -1); break;
    default: break;
    }
    objTOUCHED = NULL;
}

static unsigned handle_buttons(uint32_t button, unsigned flags, void *data)
{
    (void)data;
    // Taken before the dispatch, since a button callback may close the modal object; the event
    // still counts as taken by it.
    int modal = GUI_IsModal() != NULL;
    if (button & (MASK(BUT_LEFT) | MASK(BUT_RIGHT) | MASK(BUT_ENTER))) {
        if (objSELECTED)
            return GUI_ObjButton(objSELECTED, button, flags) || modal;
        return modal;
    }
    if (!(button & (MASK(BUT_UP) | MASK(BUT_DOWN) | MASK(BUT_EXIT))))
        return 0;
    // A plain press of Up, Down or Exit is claimed without acting; the step follows on long press
    // or release. Exit is left to others when nothing is selected and nothing is modal.
    if (!(flags & (BUTTON_RELEASE | BUTTON_LONGPRESS))) {
        if ((button & MASK(BUT_EXIT)) && !objSELECTED && !modal)
            return 0;
        return 1;
    }
    // With nothing selected, Up behaves like Down and picks the first candidate.
    if ((button & MASK(BUT_DOWN)) || ((button & MASK(BUT_UP)) && !objSELECTED)) {
        guiObject_t *obj = GUI_GetNextSelectable(objSELECTED);
        if (obj && obj != objSELECTED)
            GUI_SetSelected(obj);
        return 1;
    }
    if (button & MASK(BUT_UP)) {
        guiObject_t *obj = GUI_GetPrevSelectable(objSELECTED);
        if (obj && obj != objSELECTED)
            GUI_SetSelected(obj);
        return 1;
    }
    // Exit
    if (flags & BUTTON_LONGPRESS)
        return 1;
    // Exit first gives up what is active here: it closes the dialog with state 0, or drops the
    // selection and reports NULL to the notify callback.
    if (objSELECTED) {
        if (objDIALOG) {
            DialogClose(objDIALOG, 0);
        } else {
            _GUI_Redraw(objSELECTED);
            objSELECTED = NULL;
            if (select_notify)
                select_notify(NULL);
        }
    }
    return 1;
}

// Acts on the press by sending the target a release at once, and swallows events that carry
// neither press nor long press. Buttons other than Exit and Enter are returned as not taken.
static unsigned handle_modalbuttons(uint32_t button, unsigned flags, void *data)
{
    (void)data;
    if (!(flags & (BUTTON_PRESS | BUTTON_LONGPRESS)))
        return 1;
    if (button & MASK(BUT_EXIT)) {
        // For dtOkCancel this is the Cancel button, so Exit closes with state 0; for dtOk it is Ok
        // and the state is 1. Without buttons the pointer is NULL and Exit is swallowed without
        // effect.
        objTOUCHED = objModalButton;
        GUI_TouchRelease();
        return 1;
    }
    if (button & MASK(BUT_ENTER)) {
        objTOUCHED = objSELECTED ? objSELECTED : objModalButton;
        GUI_TouchRelease();
        return 1;
    }
    return 0;
}

void GUI_HandleButtons(uint8_t enable)
{
    if (enable)
        BUTTON_RegisterCallback(&button_action, BUTTON_MASK_NAV, NAV_FLAGS, handle_buttons, NULL);
    else
        BUTTON_UnregisterCallback(&button_action);
}

void GUI_HandleModalButtons(uint8_t enable)
{
    if (enable)
        BUTTON_RegisterCallback(&button_modalaction, 0xFFFFFFFFu, NAV_FLAGS,
                                handle_modalbuttons, NULL);
    else
        BUTTON_UnregisterCallback(&button_modalaction);
}

// Feeds an input source to the selected selector. The text returned by InputValueCB is dropped, as
// the redraw shows the result.
void GUI_HandleInput(int source, int value)
{
    guiObject_t *obj = objSELECTED;
    if (!obj || obj->Type != TextSelect)
        return;
    guiTextSelect_t *select = (guiTextSelect_t *)obj;
    if (!select->InputValueCB)
        return;
    select->InputValueCB(obj, source, value, select->cb_data);
    _GUI_Redraw(obj);
}

uint32_t GUI_GetRemappedButtons(void)
{
    return 0;
}

uint8_t GUI_CheckTouch(const struct guiPoint *coords, uint8_t long_press)
{
    (void)coords;
    (void)long_press;
    return 0;
}

// ---------------------------------------------------------- drawing
void GUI_DrawObject(guiObject_t *obj)
{
    switch (obj->Type) {
    case Button:     GUI_DrawButton(obj); break;
    case Label:      GUI_DrawLabel(obj); break;
    case Image:      GUI_DrawImage(obj); break;
    case Dialog:     GUI_DrawDialog(obj); break;
    case Keyboard:   GUI_DrawKeyboard(obj); break;
    case XYGraph:    GUI_DrawXYGraph(obj); break;
    case BarGraph:   GUI_DrawBarGraph(obj); break;
    case Rect:       GUI_DrawRect(obj); break;
    case TextSelect: GUI_DrawTextSelect(obj); break;
    case Scrollbar:  GUI_DrawScrollbar(obj); break;
    case Scrollable: GUI_DrawScrollable(obj); break;
    default: break;
    }
    // Cleared after drawing, so a draw callback that marks its own object dirty does not cause
    // another redraw.
    obj->flags &= ~OBJ_DIRTY;
}

void GUI_DrawObjectList(guiObject_t *first)
{
    for (guiObject_t *o = first; o; o = o->next) {
        if (OBJ_IS_HIDDEN(o))
            o->flags &= ~OBJ_DIRTY;
        else
            GUI_DrawObject(o);
    }
}

void GUI_DrawObjects(void)
{
    GUI_DrawObjectList(objHEAD);
}

void GUI_DrawBackground(uint16_t x, uint16_t y, uint16_t w, uint16_t h)
{
    if (w == 0 || h == 0)
        return;
    // During a full redraw the screen is cleared once by the whole-screen request; smaller
    // requests are skipped so that they do not wipe objects already drawn.
    if (FullRedraw) {
        if (w == GUI_SCREEN_W && h == GUI_SCREEN_H)
            LCD_FillRect(x, y, w, h, 0);
        return;
    }
    if (objDIALOG)
        GUI_DialogDrawBackground(x, y, w, h);
    else
        LCD_FillRect(x, y, w, h, 0);
}

void GUI_DrawScreen(void)
{
    GUI_DrawBackground(0, 0, GUI_SCREEN_W, GUI_SCREEN_H);
    // Must stay nonzero while the objects draw: it suppresses the partial clears and tells
    // GUI_DrawDialog to repaint its frame.
    FullRedraw = REDRAW_IF_NOT_MODAL;
    GUI_DrawObjects();
    FullRedraw = REDRAW_ONLY_DIRTY;
    LCD_ForceUpdate();
}

// Refreshes the main list when start is NULL, or the row list of a scrollable when called from
// below.
static void refresh_list(guiObject_t *start)
{
    guiObject_t *modal = GUI_IsModal();
    if (FullRedraw) {
        // Under an open Dialog a REDRAW_IF_NOT_MODAL request is dropped and just dirty objects are
        // drawn. REDRAW_EVERYTHING, or a modal object of another type, still gets the full redraw.
        if (!modal || modal->Type != Dialog || FullRedraw == REDRAW_EVERYTHING) {
            GUI_DrawScreen();
            return;
        }
        FullRedraw = REDRAW_ONLY_DIRTY;
    }
    guiObject_t *first = start ? start : (modal ? modal : objHEAD);
    // Newly hidden boxes are erased in a pass of their own, before anything is drawn, so that
    // erasing cannot cut into a neighbour drawn in this refresh.
    for (guiObject_t *o = first; o; o = o->next) {
        if (OBJ_IS_HIDDEN(o) && OBJ_IS_DIRTY(o)) {
            GUI_DrawBackground(o->box.x, o->box.y, o->box.width, o->box.height);
            o->flags &= ~OBJ_DIRTY;
        }
    }
    for (guiObject_t *o = first; o; o = o->next) {
        if (OBJ_IS_HIDDEN(o))
            continue;
        // A scrollable that has rows is not drawn itself here; its rows are checked one by one
        // instead.
        if (o->Type == Scrollable && ((guiScrollable_t *)o)->head) {
            refresh_list(((guiScrollable_t *)o)->head);
        } else if (OBJ_IS_DIRTY(o)) {
            if (OBJ_IS_TRANSPARENT(o))
                GUI_DrawBackground(o->box.x, o->box.y, o->box.width, o->box.height);
            GUI_DrawObject(o);
        }
    }
}

void GUI_RefreshScreen(void)
{
    refresh_list(NULL);
    LCD_ForceUpdate();
}

void GUI_DrawImageHelper(uint16_t x, uint16_t y, const struct ImageMap *map, uint8_t idx)
{
    // Pictures of a strip lie below one another: with height 16 and y_off 0, idx 2 starts at 32.
    LCD_DrawWindowedImageFromFile(x, y, map->file, map->width, map->height, map->x_off,
                                  map->y_off + idx * map->height);
}
