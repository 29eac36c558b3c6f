// Arbitrary bytes as the pages' outside data: the first byte chooses a
// language file (its first line names it on the language page) or a main-page
// layout record with quick pages (built, refreshed, stepped through, drawn).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "buttons.h"
#include "config/display.h"
#include "config/model_record.h"
#include "gui/gui.h"
#include "mixer.h"
#include "pages/128x64x1/pages.h"
#include "screen/128x64x1/lcd.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char dir[] = "/tmp/fuzz_pagesXXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0 || mkdir("language", 0755) != 0)
        abort();
    CONFIG_ReadDisplay();   // no theme file: the defaults
    return 0;
}

static void start(void)
{
    BUTTON_Init();
    GUI_RemoveAllObjects();
    GUI_HandleButtons(1);
    MIXER_Init();
    PAGE_Init();   // splash delay 0: straight to the main page
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    clear_model(1);
    if (data[0] & 1) {
        FILE *fh = fopen("language/lang.fz", "wb");
        if (!fh)
            return 0;
        fwrite(data + 1, 1, size - 1, fh);
        fclose(fh);
        start();
        PAGE_PushByID(PAGEID_LANGUAGE, 0);
        GUI_DrawScreen();
        PAGE_Pop();
        return 0;
    }
    size_t n = size - 1 < sizeof(Model.pagecfg2) ? size - 1 : sizeof(Model.pagecfg2);
    memcpy(&Model.pagecfg2, data + 1, n);
    start();
    PAGE_Event();
    GUI_DrawScreen();
    for (int i = 0; i < 5; i++)
        PAGE_ChangeQuick((data[0] & 2) ? 1 : -1);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    PAGE_Event();
    GUI_RefreshScreen();
    return 0;
}
