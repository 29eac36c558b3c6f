// The model file's word tables and the page names of its quick-page lines.
#include "config/model_internal.h"

#include <strings.h>

#include "config/language.h"

const char *const MODELTYPE_WORDS[MODELTYPE_MULTI + 1] = { "heli", "plane", "multi" };
const char *const TEMPLATE_WORDS[MIXERTEMPLATE_MAX + 1] = { "none", "simple", "expo_dr", "complex", "cyclic1", "cyclic2", "cyclic3" };
const char *const MUX_WORDS[MUX_LAST] = { "replace", "multiply", "add", "max", "min", "delay", "beep", "voice" };
const char *const CURVE_WORDS[CURVE_MAX + 1] = {
    "none", "fixed", "min/max", "zero/max", "greater-than-0", "less-than-0", "absval", "expo",
    "deadband", "3point", "5point", "7point", "9point", "11point", "13point",
};
const char *const TIMER_WORDS[TIMER_LAST] = { "stopwatch", "stop-prop", "countdown", "cntdn-prop", "permanent" };
const char *const SAFETY_WORDS[SAFE_MAX + 1] = { "none", "min", "zero", "max" };
const char *const PPMIN_WORDS[PPM_IN_SOURCE + 1] = { "none", "channel", "stick", "extend" };

int MODEL_WordIndex(const char *const *table, int count, const char *value)
{
    for (int i = 0; i < count; i++)
        if (strcasecmp(table[i], value) == 0)
            return i;
    return -1;
}

const char *MODEL_WordAt(const char *const *table, int count, unsigned idx)
{
    return idx < (unsigned)count ? table[idx] : nullptr;
}

// Quick pages are stored by the page's title, in page id order: the title
// column of the page list.
static const char *const page_titles[] = {
#define PAGEDEF(id, init, event, exit, title, menu) title,
#include "pages/128x64x1/page_list.h"
#undef PAGEDEF
};

const char *MODEL_QuickPageName(int id)
{
    if (id < 0 || id >= (int)(sizeof(page_titles) / sizeof(page_titles[0])))
        return nullptr;
    return _tr(page_titles[id]);
}
