#pragma once
// The start-up the page benches share (header only: it uses the program's
// own firmware and BENCH_DATA_DIR). A bench builds its page once:
//
//   static bool open_monitor() { ...; PAGE_PushByID(PAGEID_CHANMON, 0); GUI_DrawScreen(); return true; }
//   if (!BENCH_StartPages("bench_monitor", open_monitor) || PAGE_GetID() != PAGEID_CHANMON) ...
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_program.h"
#include "config/display.h"
#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "pages/128x64x1/pages.h"
#include "screen/128x64x1/lcd.h"
#include "target/common/emu/fs.h"
#include "target/common/emu/gui_state.h"
#include "target/common/headless/headless.h"

inline std::string &BENCH_PagesDir()
{
    static std::string dir;   // removed at exit
    return dir;
}

inline void BENCH_RemovePagesDir()
{
    if (!BENCH_PagesDir().empty()) {
        std::error_code ec;
        std::filesystem::remove_all(BENCH_PagesDir(), ec);
    }
}

// Enters a fresh copy of the data directory "<who>.XXXXXX" (removed at exit),
// starts the handset as far as the pages need it (clock at 10 s, LCD, inputs,
// file system, fonts, toggle icons, transmitter and display settings, model 1,
// the default font, no objects), then open_page() opens the page. The
// firmware's lines go to /dev/null meanwhile. False when the copy, the mount
// or open_page failed (the copy's failure is said on stderr).
inline bool BENCH_StartPages(const char *who, bool (*open_page)())
{
    std::string dir = BENCH_MakeDataDir((std::string(who) + ".").c_str());
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        dir.clear();
    }
    if (dir.empty()) {
        fprintf(stderr, "%s: cannot copy the data directory %s\n", who, BENCH_DATA_DIR);
        return false;
    }
    BENCH_PagesDir() = dir;
    atexit(BENCH_RemovePagesDir);
    fflush(stdout);
    int saved_stdout = dup(1);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    close(devnull);

    HEADLESS_Install();
    HEADLESS_SetTime(10000);
    LCD_Init();
    CHAN_Init();
    bool ok = FS_Mount(nullptr, "");
    if (ok) {
        FONT_Init();
        TGLICO_Init();
        CONFIG_LoadTx();
        CONFIG_ReadDisplay();
        CONFIG_ReadModel(1);
        LCD_SetFont(DEFAULT_FONT.font);
        LCD_SetFontColor(DEFAULT_FONT.font_color);
        GUI_RemoveAllObjects();
        ok = open_page();
    }

    fflush(stdout);
    dup2(saved_stdout, 1);
    close(saved_stdout);
    return ok;
}
