// The real handset window under Xvfb: after the splash it shows the main page,
// and the keys lead through the menus and back in the LCD image.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "headless_run.h"
#include "x11_window.h"

namespace {

// The LCD, magnified twice, at this place of the window.
const int LCD_X = 0, LCD_Y = 56, SCALE = 2;

// The LCD image of the window as a 128 x 64 screen (1: the dark shade).
bool grab_lcd(Display *dpy, Window w, Pbm *pbm)
{
    XImage *img = XGetImage(dpy, w, LCD_X, LCD_Y, 128 * SCALE, 64 * SCALE, AllPlanes, ZPixmap);
    if (!img)
        return false;
    pbm->width = 128;
    pbm->height = 64;
    pbm->px.assign(128 * 64, 0);
    bool ok = true;
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 128; x++) {
            unsigned long p = XGetPixel(img, x * SCALE, y * SCALE) & 0xFFFFFF;
            ok = ok && (p == 0x000000 || p == 0xAAAAAA);
            pbm->px[y * 128 + x] = p == 0x000000;
        }
    }
    XDestroyImage(img);
    return ok;
}

bool same(const Pbm &a, const Pbm &b)
{
    return a.width == b.width && a.height == b.height && a.px == b.px;
}

class WindowPages : public X11ProgramTest {};

// A key held as a finger would (the buttons are scanned every 5 ms), after
// focusing the window.
bool press_key(Window win, const char *key, double hold_s)
{
    std::string w = std::to_string(win);
    std::string cmd = "xdotool windowfocus " + w + " && xdotool mousemove --window " + w +
                      " 100 100 && xdotool keydown " + key + " && sleep " +
                      std::to_string(hold_s) + " && xdotool keyup " + key;
    return system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

Pbm golden(const char *name)
{
    Pbm p;
    EXPECT_TRUE(ReadPbm(std::string(TEST_SOURCE_DIR) + "/golden/" + name, &p)) << name;
    return p;
}

// After the splash the main page of model1; then a journey through the
// menus, each step judged by the LCD image against the headless goldens.
TEST_F(WindowPages, MainPageThenTheMenusFollowTheKeys)
{
    Window win = StartProgramWindow(true);
    ASSERT_NE(win, 0u) << ReadFile(out);

    Pbm lcd;
    // The splash lasts 3.5 s, then the main page of model1.
    Pbm main_page = golden("pages_main.pbm");
    ASSERT_TRUE(wait_for([&] { return grab_lcd(dpy, win, &lcd) && same(lcd, main_page); }, 30))
        << "the main page is not shown\n" << ReadFile(out);

    struct Step {
        const char *key;
        double hold_s;
        const char *shows;
    };
    const Step journey[] = {
        {"Return", 0.2, "pages_menu_main.pbm"},
        {"Return", 0.2, "pages_menu_model_advanced.pbm"},
        {"Escape", 0.2, "pages_menu_main.pbm"},        // back, still on "Model menu"
        {"Down", 0.2, nullptr},
        {"Down", 0.2, "pages_menu_main_usb.pbm"},
        {"Up", 0.2, nullptr},
        {"Return", 0.2, "pages_menu_tx.pbm"},
        {"Escape", 1.2, "pages_main.pbm"},             // a long Exit: the main page
    };
    for (const Step &s : journey) {
        ASSERT_TRUE(press_key(win, s.key, s.hold_s)) << s.key;
        if (!s.shows)
            continue;
        Pbm want = golden(s.shows);
        EXPECT_TRUE(wait_for([&] { return grab_lcd(dpy, win, &lcd) && same(lcd, want); }, 10))
            << "after " << s.key << " the LCD does not show " << s.shows;
    }
}

}  // namespace
