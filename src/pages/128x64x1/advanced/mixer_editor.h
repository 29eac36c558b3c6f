#pragma once
// The mixer editor's objects, and what the curve editor uses of it.
#include <stdint.h>
#include "gui/gui.h"
#include "pages/128x64x1/pages.h"   // PAGE_ROWS

union advmixcfg_label {
    guiLabel_t lbl;
    guiButton_t but;   // a rate's link, the trim switch
};
struct advmixcfg_obj {
    guiLabel_t chan;
    guiTextSelect_t tmpl;
    guiButton_t save;
    guiScrollable_t scrollable;
    guiBarGraph_t bar;
    guiXYGraph_t graph;
    union advmixcfg_label label[PAGE_ROWS];
    guiTextSelect_t value[PAGE_ROWS];
    guiRect_t sep[PAGE_ROWS];
};

// Rebuilds the page for the template being edited; show_header 0 keeps the
// title row and replaces only the view below it.
void MIXPAGE_ChangeTemplate(int show_header);
// Marks the curve graph (and the complex view's channel bar) for redrawing.
void MIXPAGE_RedrawGraphs(void);
// Makes the working lines consistent with the template being edited.
void sync_mixers(void);
// Value callback of a percentage: data is an int8_t, -100 ... 100, steps 1/5.
const char *PAGEMIXER_SetNumberCB(guiObject_t *obj, int dir, void *data);
// A long Enter that a page takes for itself leaves the selected selector
// without its release: forget the press, so that the next one acts.
void MIXPAGE_EndSelectorPress(void);
