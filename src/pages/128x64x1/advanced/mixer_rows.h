#pragma once
// The rows of the mixer editor's views: the objects of each list slot and
// the values they edit. Only the mixer editor's units use this.
#include <stdint.h>
#include "gui/gui.h"

// Row identifiers of the views; the complex view shows its rows 3-11 as
// list rows 0-8, and there the common rows are its rows 7-9.
enum { COMMON_SRC = 0, COMMON_CURVE, COMMON_SCALE };
enum { SIMPLE_OFFSET = 3, SIMPLE_LAST };
enum { EXPO_SWITCH1 = 3, EXPO_LINK1, EXPO_SCALE1, EXPO_SWITCH2, EXPO_LINK2, EXPO_SCALE2, EXPO_LAST };
enum {
    COMPLEX_MIXER = 3, COMPLEX_PAGE, COMPLEX_SWITCH, COMPLEX_MUX, COMPLEX_SRC, COMPLEX_CURVE,
    COMPLEX_SCALE, COMPLEX_OFFSET, COMPLEX_TRIM, COMPLEX_LAST
};
#define COMPLEX_FIRST COMPLEX_MIXER

// A view is about to be built: no slot holds a row.
void MIXROW_ForgetSlots(void);
// The scrollable's row, size and object callbacks of the three views.
int MIXROW_Simple(int absrow, int relrow, int y, void *data);
int MIXROW_Expo(int absrow, int relrow, int y, void *data);
int MIXROW_ExpoSize(int absrow, void *data);
int MIXROW_Complex(int absrow, int relrow, int y, void *data);
int MIXROW_ComplexSize(int absrow, void *data);
guiObject_t *MIXROW_GetObj(int relrow, int col, void *data);
// Selection callback of the expo view: the graph shows the selected rate.
void MIXROW_ExpoSelected(guiObject_t *obj);
// Enables the source selector unless the line is a fixed value.
void MIXROW_SetSourceEnable(void);

// Kept by the editor's page: the line the graph shows (redrawn on a change).
void MIXPAGE_SetGraphLine(struct Mixer *line);
