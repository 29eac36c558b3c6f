// The range test: the radio's power lowered to its minimum while the user
// walks away from the model, and restored when the test ends or the page is
// left.
#include "pages/128x64x1/pages.h"

#include <string.h>

#include "buttons.h"
#include "config/display.h"
#include "config/language.h"
#include "config/layout.h"
#include "config/model.h"
#include "misc.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/range_page.h"
#include "protocol/protocol.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/filesystems/tfp_printf.h"

// Runs the test by changing Model.tx_power and keeping the old value in the page's state. ENT goes
// through RANGE_test, which lets set_test switch the power and then rebuilds the page if it is the
// current one. PAGE_RangeInit has to run before that, since it decides whether a test is possible.
// PAGE_RangeExit calls set_test directly, so no page is redrawn on the way out.
#define OBJ (gui_objs.u.range)
#define RP (pagemem.u.range_page)

#define TEXT_Y 15

static char range_text[96];

static const char *power_name(unsigned power)
{
    // A power outside the name table gives an empty string instead of a read past its end.
    return power < TXPOWER_LAST ? TXPOWER_Names[power] : "";
}

static unsigned range_action_cb(uint32_t buttons, unsigned flags, void *data)
{
    if (!(buttons & CHAN_ButtonMask(BUT_ENTER)))
        return PAGE_DefaultActionCB(buttons, flags, data);
    // Toggles on release; the press is still reported as handled, so the default action does not
    // see ENT.
    if (flags & BUTTON_RELEASE)
        RANGE_test(!RP.testing);
    return 1;
}

static void show_page(void)
{
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_RANGE));
    if (RP.possible) {
        PAGE_SetActionCB(range_action_cb);
        if (RP.testing)
            tfp_snprintf(range_text, sizeof(range_text), "%s %s\n%s %s\n%s",
                         _tr("Power reduced to"), power_name(Model.tx_power), _tr("from"),
                         power_name(RP.old_power), _tr("Press ENT to stop test."));
        else
            strlcpy(range_text, _tr("Press ENT to start test."), sizeof(range_text));
    } else {
        strlcpy(range_text, _tr("No range test possible."), sizeof(range_text));
    }
    GUI_CreateLabelBox(&OBJ.label, 0, TEXT_Y, LCD_WIDTH, LCD_HEIGHT - TEXT_Y, &DEFAULT_FONT,
                       nullptr, nullptr, range_text);
}

// The power changes in the model only; the running protocol picks it up.
static void set_test(int start)
{
    start = start ? 1 : 0;
    // A second start must stop here: it would save the lowered 100uW as old_power and lose the
    // real setting.
    if (RP.testing == start || (start && !RP.possible))
        return;
    if (start) {
        RP.old_power = Model.tx_power;
        Model.tx_power = TXPOWER_100uW;
    } else {
        Model.tx_power = RP.old_power;
    }
    RP.testing = start;
}

void RANGE_test(int start)
{
    set_test(start);
    if (PAGE_GetID() == PAGEID_RANGE)
        show_page();
}

void PAGE_RangeInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    memset(&RP, 0, sizeof(RP));
    RP.old_power = Model.tx_power;
    // A model already at 100uW has nothing to lower, so it gets no test.
    RP.possible = PROTOCOL_HasPowerAmp(Model.protocol) && Model.tx_power != TXPOWER_100uW;
    show_page();
}

void PAGE_RangeExit(void)
{
    set_test(0);
}
