// The screenshot key under Xvfb: F12 writes the LCD image as it is shown,
// at its own size and four times magnified, beside the data directory; a
// folder that cannot be written costs one line and nothing else.
#include <gtest/gtest.h>

#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "headless_run.h"
#include "x11_window.h"

namespace {

const int LCD_X = 0, LCD_Y = 56, SCALE = 2;

struct Gray {
    int width = 0, height = 0;
    std::vector<uint8_t> px;
};

bool read_png(const std::string &path, Gray *img)
{
    png_image png;
    memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    png.format = PNG_FORMAT_GRAY;
    img->width = (int)png.width;
    img->height = (int)png.height;
    img->px.assign(PNG_IMAGE_SIZE(png), 0);
    return png_image_finish_read(&png, nullptr, img->px.data(), 0, nullptr) != 0;
}

// The window's LCD as grey levels at its own size (the red channel of each
// magnified pixel; the window's shades are greys).
bool grab_lcd(Display *dpy, Window w, Gray *img)
{
    XImage *x = XGetImage(dpy, w, LCD_X, LCD_Y, 128 * SCALE, 64 * SCALE, AllPlanes, ZPixmap);
    if (!x)
        return false;
    img->width = 128;
    img->height = 64;
    img->px.resize(128 * 64);
    for (int y = 0; y < 64; y++)
        for (int i = 0; i < 128; i++)
            img->px[y * 128 + i] = (uint8_t)((XGetPixel(x, i * SCALE, y * SCALE) >> 16) & 0xFF);
    XDestroyImage(x);
    return true;
}

class WindowScreenshot : public X11ProgramTest {
protected:
    std::string shots() const { return dir->path + "/filesystem/screenshots"; }
    void PressF12(Window win)
    {
        std::string w = std::to_string(win);
        EXPECT_EQ(system(("xdotool windowfocus " + w + " mousemove --window " + w +
                          " 100 100 key F12 >/dev/null 2>&1").c_str()), 0);
    }
    // Waits for the LCD to show the main page and stay so.
    bool Settled(Window win, Gray *lcd)
    {
        return wait_for([&] {
            Gray a;
            if (!grab_lcd(dpy, win, &a))
                return false;
            usleep(300000);
            return grab_lcd(dpy, win, lcd) && a.px == lcd->px &&
                   ReadFile(out).find("beep\n") != std::string::npos;
        }, 30);
    }
};

TEST_F(WindowScreenshot, F12WritesTheLcdAtItsSizeAndFourTimes)
{
    Window win = StartProgramWindow(true);
    ASSERT_NE(win, 0u) << ReadFile(out);
    Gray lcd;
    ASSERT_TRUE(Settled(win, &lcd));
    PressF12(win);
    std::vector<std::string> lines;
    ASSERT_TRUE(wait_for([&] {
        lines = LinesStartingWith(ReadFile(out), "Screenshot: ");
        return lines.size() == 2;
    }, 10)) << ReadFile(out);
    Gray after;
    ASSERT_TRUE(grab_lcd(dpy, win, &after));
    ASSERT_EQ(after.px, lcd.px) << "the LCD changed meanwhile";

    // Printed: the absolute paths, time-stamped, in screenshots/ beside rara7z.
    std::smatch m;
    std::string small = lines[0].substr(12), big = lines[1].substr(12);
    while (!small.empty() && small.back() == '\n') small.pop_back();
    while (!big.empty() && big.back() == '\n') big.pop_back();
    std::regex name(R"(.*/filesystem/screenshots/lcd-(\d{8}-\d{6}-\d{3})\.png)");
    ASSERT_TRUE(std::regex_match(small, m, name)) << small;
    EXPECT_EQ(big, shots() + "/lcd-" + m[1].str() + "-4x.png");
    EXPECT_EQ(std::filesystem::canonical(small), std::filesystem::canonical(shots() + "/lcd-" +
                                                                           m[1].str() + ".png"));

    Gray one, four;
    ASSERT_TRUE(read_png(small, &one)) << small;
    ASSERT_TRUE(read_png(big, &four)) << big;
    ASSERT_EQ(one.width, 128);
    ASSERT_EQ(one.height, 64);
    EXPECT_EQ(one.px, lcd.px) << "the PNG is not the LCD image";
    ASSERT_EQ(four.width, 512);
    ASSERT_EQ(four.height, 256);
    int wrong = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 512; x++)
            wrong += four.px[y * 512 + x] != one.px[(y / 4) * 128 + x / 4];
    EXPECT_EQ(wrong, 0);
    // Two shades only, the window's.
    for (uint8_t p : one.px)
        ASSERT_TRUE(p == 0x00 || p == 0xAA) << (int)p;
}

// A file where the folder should be: one line, the window goes on, nothing
// else is written.
TEST_F(WindowScreenshot, AFolderThatCannotBeWrittenCostsOneLine)
{
    dir = MakeHandsetDir(true);
    WriteFile(shots(), "in the way\n");
    out = dir->path + "/out.txt";
    pid = StartProgram({TEST_PROGRAM}, dir->path, out);
    Window win = 0;
    ASSERT_TRUE(wait_for([&] {
        std::vector<Window> w = X11_WindowsOf(dpy, pid);
        win = w.empty() ? 0 : w[0];
        return win != 0;
    }, 20));
    Gray lcd;
    ASSERT_TRUE(Settled(win, &lcd));
    PressF12(win);
    std::vector<std::string> lines;
    ASSERT_TRUE(wait_for([&] {
        lines = LinesStartingWith(ReadFile(out), "Screenshot: ");
        return !lines.empty();
    }, 10)) << ReadFile(out);
    usleep(300000);
    lines = LinesStartingWith(ReadFile(out), "Screenshot: ");
    ASSERT_EQ(lines.size(), 1u) << ReadFile(out);
    EXPECT_EQ(lines[0].rfind("Screenshot: cannot write '" + shots() + "/lcd-", 0), 0u) << lines[0];
    EXPECT_EQ(ReadFile(shots()), "in the way\n");
    EXPECT_EQ(WaitProgram(pid, 0.1), -1) << "the program ended\n" << ReadFile(out);
    pid = -1;
}

}  // namespace
