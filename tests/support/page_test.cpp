// The in-process page fixture: fresh module state, the main loop's start-up,
// key presses through the window's key handling.
#include "page_test.h"

#include <unistd.h>

#include "buttons.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "main_loop.h"
#include "screen/128x64x1/lcd.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"
#include "target/common/emu/clock.h"
#include "target/common/emu/gui_state.h"
#include "target/common/headless/headless.h"
#include "telemetry.h"

namespace pagetest {

void run_ms(uint32_t ms)
{
    for (uint32_t i = 0; i < ms; i++) {
        HEADLESS_Advance(1);
        if (priority_ready)
            EventLoop();
    }
}

static int key_of(const std::string &name)
{
    if (name == "Left") return KEY_LEFT;
    if (name == "Right") return KEY_RIGHT;
    if (name == "Up") return KEY_UP;
    if (name == "Down") return KEY_DOWN;
    if (name == "Enter") return KEY_RETURN;
    if (name == "Exit") return KEY_ESCAPE;
    ADD_FAILURE() << "unknown key " << name;
    return 0;
}

void hold(const std::string &name) { GUI_KeyDown(key_of(name), nullptr, 0); }
void release(const std::string &name) { GUI_KeyUp(key_of(name), nullptr, 0); }

void press(const std::string &name, uint32_t ms)
{
    hold(name);
    run_ms(ms);
    release(name);
    run_ms(100);
}

void keys(const std::string &seq)
{
    size_t pos = 0;
    while (pos < seq.size()) {
        size_t end = seq.find(' ', pos);
        if (end == std::string::npos)
            end = seq.size();
        std::string k = seq.substr(pos, end - pos);
        pos = end + 1;
        if (k.empty())
            continue;
        if (k.rfind("Long", 0) == 0)
            press(k.substr(4), 1000);
        else
            press(k);
    }
}

}  // namespace pagetest

static const uint32_t BOOT_MS = 10000;        // the virtual clock at the start
static const uint32_t BOOT_SETTLE_MS = 150;   // Boot returns this long after it

void PageTest::SetUp()
{
    char buf[1024];
    start_cwd_ = getcwd(buf, sizeof(buf)) ? buf : ".";
}

void PageTest::TearDown()
{
    GUI_RemoveAllObjects();
    BUTTON_Init();
    EXPECT_EQ(chdir(start_cwd_.c_str()), 0);
}

void PageTest::Boot(std::function<void(const std::string &)> prepare)
{
    dir = MakeHandsetDir(true);
    if (prepare)
        prepare(Data());
    ASSERT_EQ(chdir(dir->path.c_str()), 0);
    // What a fresh program starts with, for the modules that keep state from
    // the test before.
    HEADLESS_Install();
    HEADLESS_SetTime(BOOT_MS);
    BUTTON_Init();
    PROTOCOL_DeInit();
    FONT_Init();
    TGLICO_Init();
    TELEMETRY_Init();   // its freshness windows follow the virtual clock
    GUI_RemoveAllObjects();
    MAIN_Start(0);
    // The start-up waited for the first 100 ms tick; the tests count their
    // times from BOOT_SETTLE_MS after the start.
    uint32_t elapsed = CLOCK_getms() - BOOT_MS;
    pagetest::run_ms(elapsed < BOOT_SETTLE_MS ? BOOT_SETTLE_MS - elapsed : 0);
}

void PageTest::BootToMain(std::function<void(const std::string &)> prepare)
{
    Boot(prepare);
    pagetest::run_ms(Transmitter.splash_delay * 100 + 200);
    ASSERT_EQ(PAGE_GetID(), PAGEID_MAIN);
}

void PageTest::ExpectGolden(const std::string &name)
{
    std::string path = dir->path + "/screen.pbm";
    ASSERT_TRUE(HEADLESS_WritePBM(path.c_str()));
    ExpectScreenMatchesGolden(path, name);
}
