// The about page: the project's web address and the firmware version.
#include "pages/128x64x1/pages.h"

#include "config/display.h"
#include "config/language.h"
#include "pages/128x64x1/page_mem.h"
#include "screen/128x64x1/lcd.h"

// Fills the screen with three fixed labels below the header, 15 pixels apart: the project address,
// a translated caption and the firmware version, after the previous page's objects have been
// removed.
#define ROW_1_Y 15
#define ROW_2_Y 30
#define ROW_3_Y 45
#define PROJECT_ADDRESS "ostrevane.example.org"

#define OBJ (gui_objs.u.about)

void PAGE_AboutInit(int page)
{
    (void)page;
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_ABOUT));
    uint16_t lh = Display.metrics.line_height;
    // With no text callback, the last argument is the label's string itself.
    GUI_CreateLabelBox(&OBJ.label[0], 0, ROW_1_Y, LCD_WIDTH, lh, &DEFAULT_FONT, nullptr, nullptr,
                       PROJECT_ADDRESS);
    GUI_CreateLabelBox(&OBJ.label[1], 0, ROW_2_Y, LCD_WIDTH, lh, &DEFAULT_FONT, nullptr, nullptr,
                       _tr("Ostrevane FW version:"));
    GUI_CreateLabelBox(&OBJ.label[2], 0, ROW_3_Y, LCD_WIDTH, lh, &TINY_FONT, nullptr, nullptr,
                       OstrevaneVersion);
}
