#pragma once
// The mixer editor's working state; the editor pages add to it.
#include <stdint.h>
#include "buttons.h"
#include "config/model_record.h"
#include "gui/gui.h"

// The curve editor's state: it edits a copy of one working line's curve, so
// the editor's lines in the same record survive the trip there and back.
struct curve_edit {
    buttonAction_t action;    // not used
    struct Curve curve;       // the working copy
    struct Curve *curveptr;   // the curve being edited (of a line in mixer[])
    int8_t pointnum;          // the point edited; -1 both halves alike (expo, deadband)
    uint8_t reverse;          // the line's source is inverted: the graph is mirrored
};

struct mixer_page {
    buttonAction_t action;
    guiObject_t *firstObj;
    struct Mixer mixer[10];
    struct Mixer *mixer_ptr[4];
    struct Mixer *cur_mixer;
    struct Limit *limit;
    uint8_t max_scroll, entries_per_page;
    uint8_t channel;
    uint8_t num_mixers;
    uint8_t num_complex_mixers;
    uint8_t link_curves;
    int32_t raw[NUM_SOURCES];
    uint8_t list[NUM_CHANNELS];
    enum TemplateType cur_template;
    struct curve_edit edit;
};
