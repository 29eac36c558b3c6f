// The program: the handset window, or with --headless SCRIPT the headless
// handset driven by a key script.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "main_loop.h"
#include "config/tx_record.h"
#include "target/common/emu/frsky_telemetry.h"
#include "target/common/emu/spi.h"
#include "target/common/emu/vuze_telemetry.h"
#include "target/common/emu/window/window.h"
#include "target/common/headless/headless.h"

// No receivers on the desktop: the platform's stand-ins make their frames up.
static uint8_t desktop_receivers(const struct SPI_Exchange *x)
{
    return x->module == CC2500 ? EMU_FrskyTelemetryResponder(x) : EMU_VuzeTelemetryResponder(x);
}

int main(int argc, char **argv)
{
    // A file-size limit makes a save fail like a full disk (the old file
    // stays) instead of killing the program in the middle of it.
    signal(SIGXFSZ, SIG_IGN);
    if (argc == 3 && strcmp(argv[1], "--headless") == 0) {
        if (!HEADLESS_LoadScript(argv[2]))
            return 2;
        HEADLESS_Install();
    } else if (argc == 1) {
        const char *display = getenv("DISPLAY");
        if (!display || !*display) {
            fprintf(stderr, "No display (DISPLAY is unset): run the headless handset instead: "
                            "%s --headless SCRIPT\n", argv[0]);
            return 1;
        }
        WINDOW_Install();
    } else {
        fprintf(stderr, "usage: %s [--headless SCRIPT]   (SCRIPT - reads standard input)\n", argv[0]);
        return 2;
    }
    // No receiver on the desktop: make its frames up, unless a script sets
    // the telemetry values itself.
    if (!HEADLESS_ScriptDrivesTelemetry())
        SPI_Responder = desktop_receivers;
    MAIN_Run();
}
