// The USB page: turns the handset's USB drive on until Enter is pressed again.
#include "pages/128x64x1/pages.h"

#include "buttons.h"
#include "config/display.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx_record.h"
#include "misc.h"
#include "misc_waits.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/periph.h"
#include "target/common/filesystems/tfp_printf.h"

#define OBJ (gui_objs.u.usb)
#define UP (pagemem.u.usb_page)

static char usb_text[48];

static void draw_page(int usb_on)
{
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_USB));
    tfp_snprintf(usb_text, sizeof(usb_text), "%s %s", _tr("Press ENT to turn \nUSB drive"),
                 usb_on ? _tr("Off") : _tr("On"));
    GUI_CreateLabelBox(&OBJ.label, 0, 15, LCD_WIDTH, 40, &DEFAULT_FONT, nullptr, nullptr,
                       usb_text);
}

static unsigned usb_cb(uint32_t buttons, unsigned flags, void *data)
{
    (void)buttons;
    (void)data;
    if (flags != BUTTON_RELEASE)
        return 1;   // presses, and the release after a long press, do nothing
    draw_page(1);
    GUI_RefreshScreen();
    CONFIG_SaveModelIfNeeded();
    USB_Enable(0, 1);
    wait_release();
    wait_press();
    wait_release();
    USB_Disable();
    // The model files may have changed over USB.
    CONFIG_ReadModel(Transmitter.current_model);
    draw_page(0);
    return 1;
}

void PAGE_USBInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    draw_page(0);
    BUTTON_RegisterCallback(&UP.action, BUTTON_MASK_ENTER,
                            BUTTON_PRESS | BUTTON_RELEASE | BUTTON_PRIORITY, usb_cb, nullptr);
}

void PAGE_USBEvent(void) {}

void PAGE_USBExit(void)
{
    BUTTON_UnregisterCallback(&UP.action);
}
