#pragma once
// Shared between the units of the GUI (object core and widgets); not for pages.
#include "gui/gui.h"

extern guiObject_t *objHEAD;        // first object of the list
extern guiObject_t *objSELECTED;
extern guiObject_t *objTOUCHED;     // object a button-emulated touch acts on
extern guiDialog_t *objDIALOG;      // the open dialog
extern guiObject_t *objModalButton; // button that Exit activates in a dialog
extern uint8_t FullRedraw;          // enum FullRedraw

#define OBJ_IS_USED(o)       ((o)->flags & OBJ_USED)
#define OBJ_IS_HIDDEN(o)     ((o)->flags & OBJ_HIDDEN)
#define OBJ_IS_MODAL(o)      ((o)->flags & OBJ_MODAL)
#define OBJ_IS_DIRTY(o)      ((o)->flags & OBJ_DIRTY)
#define OBJ_IS_TRANSPARENT(o) ((o)->flags & OBJ_TRANSPARENT)
#define OBJ_IS_SELECTABLE(o) ((o)->flags & OBJ_SELECTABLE)
#define OBJ_IS_ROWCHILD(o)   ((o)->flags & OBJ_SCROLLABLE)
#define OBJ_IS_ROWSTART(o)   ((o)->flags & OBJ_ROW_START)

#define GUI_SCREEN_W 128
#define GUI_SCREEN_H 64

// Append obj to the end of the current list; marks it used and dirty.
void connect_object(guiObject_t *obj);
// Set a new object's box and kind (before connect_object).
void place_object(guiObject_t *obj, uint16_t x, uint16_t y, uint16_t width, uint16_t height,
                  enum GUIType type);
// Whether obj is linked into the main list.
int GUI_IsLinked(const guiObject_t *obj);
// Draw every object of a list starting at first (hidden ones only lose their dirty flag).
void GUI_DrawObjectList(guiObject_t *first);
