// The pages end to end: the headless handset on a copy of the shipped data
// directory, driven by key scripts, judged by the screens it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless_run.h"

namespace {

// Rows of the version line (tiny style, at the bottom of the splash and on
// the about page): it carries the source revision, so the golden screens
// leave it out and the tests check it is drawn.
struct Rows {
    // The end row is not included, so {53, 63} covers rows 53 to 62 and {0, 0} covers none.
    int from, to;   // [from, to)
};
const Rows SPLASH_VERSION = {53, 63};
const Rows ABOUT_VERSION = {45, 55};

// Counts the lit pixels across the full width of the rows. A blank area gives 0, which lets tests
// ask for an empty screen as well as for a drawn line.
int SetPixels(const Pbm &p, Rows rows)
{
    int n = 0;
    for (int y = rows.from; y < rows.to; y++)
        for (int x = 0; x < p.width; x++)
            n += p.at(x, y);
    return n;
}

// The screen with the given rows cleared, compared with the golden.
void ExpectGoldenWithout(const std::string &pbm, Rows rows, const std::string &golden)
{
    Pbm p;
    ASSERT_TRUE(ReadPbm(pbm, &p)) << pbm;
    // Must come before the rows are cleared: afterwards a missing version line would look just
    // like one that was drawn.
    EXPECT_GT(SetPixels(p, rows), 20) << "the version line is not drawn";
    for (int y = rows.from; y < rows.to; y++)
        for (int x = 0; x < p.width; x++)
            p.px[(size_t)y * p.width + x] = 0;
    // The masked picture goes to a file of its own, so the screen as drawn is still there to look
    // at after a failure.
    std::string masked = pbm + ".masked.pbm";
    ASSERT_TRUE(WritePbm(masked, p));
    ExpectScreenMatchesGolden(masked, golden);
}

// model1 with safety settings for the throttle channel (which starts at its
// minimum) and the aileron stick (centred).
HeadlessOptions UnsafeModel1()
{
    // The changes are made by opt.prepare on the run's own copy of the data, so model1 is unsafe
    // for this run only.
    HeadlessOptions opt;
    opt.prepare = [](const std::string &dir) {
        std::string path = dir + "/filesystem/rara7z/models/model1.ini";
        std::string m = ReadFile(path);
        size_t at = m.find("[safety]\n");
        ASSERT_NE(at, std::string::npos);
        // 9 is the length of "[safety]" plus its newline. The new lines therefore land directly
        // under the heading, ahead of the entries already there and inside the right section.
        m.insert(at + 9, "Auto=max\nAIL=max\n");
        WriteFile(path, m);
        // Without the splash delay the safety dialog is already up at the first screen, 500 ms
        // into the script.
        WriteFile(dir + "/filesystem/rara7z/tx.ini", "splash_delay=0\n");
    };
    return opt;
}

// ------------------------------------------------------------------ boot
TEST(PagesHeadless, BootShowsTheSplashThenTheMainPageOfModel1)
{
    // The first screen is taken after 1 s, with the splash still up, and the second 3 s later,
    // when it has gone by itself.
    HeadlessRun r = RunHeadless("wait 1000\nscreen splash.pbm\nwait 3000\nscreen main.pbm\n"
                                "press Enter\nscreen menu.pbm\n");
    EXPECT_EQ(r.status, 0) << r.out;
    ExpectGoldenWithout(r.dir + "/splash.pbm", SPLASH_VERSION, "pages_splash.pbm");
    ExpectScreenMatchesGolden(r, "main.pbm", "pages_main.pbm");
    ExpectScreenMatchesGolden(r, "menu.pbm", "pages_menu_main.pbm");
}

TEST(PagesHeadless, AnyButtonEndsTheSplashEarly)
{
    HeadlessRun r = RunHeadless("wait 500\npress Down\nscreen main.pbm\n");
    EXPECT_EQ(r.status, 0);
    // The same golden as after a normal boot: the button that ends the splash does nothing more on
    // the main page.
    ExpectScreenMatchesGolden(r, "main.pbm", "pages_main.pbm");
}

TEST(PagesHeadless, MissingSplashPictureLeavesOnlyTheVersionLine)
{
    HeadlessOptions opt;
    opt.prepare = [](const std::string &dir) {
        std::remove((dir + "/filesystem/rara7z/media/splash.bmp").c_str());
    };
    HeadlessRun r = RunHeadless("wait 1000\nscreen splash.pbm\n", opt);
    EXPECT_EQ(r.status, 0);
    Pbm p;
    ASSERT_TRUE(ReadPbm(r.dir + "/splash.pbm", &p));
    // Everything above the version line, rows 0 to 52, has to be blank, while the line itself is
    // still drawn.
    EXPECT_EQ(SetPixels(p, {0, SPLASH_VERSION.from}), 0);
    EXPECT_GT(SetPixels(p, SPLASH_VERSION), 20);
}

// A 128 x 20 picture: wider than the splash shows.
std::string WideBmp()
{
    const int w = 128, h = 20;
    // 66 bytes come before the pixels: 14 of file header, 40 of picture header and 12 for the
    // three colour masks. Pixels take two bytes each, so the file has 66 + 128 * 20 * 2 = 5186
    // bytes. A row is 256 bytes, a multiple of four, and needs no padding.
    std::string b(66 + w * h * 2, '\0');
    // BMP numbers are stored low byte first: 66 becomes 42 00 00 00 in hex.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = (char)((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, (uint32_t)b.size());
    // Offset of the first pixel, followed by the size of the picture header, the width and the
    // height.
    put32(10, 66);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    // One colour plane, and then 16 bits per pixel. Both are two-byte fields whose high byte is
    // already 0.
    b[26] = 1;
    b[28] = 16;
    put32(30, 3);                 // bit fields 5-6-5
    put32(54, 0xF800);
    put32(58, 0x07E0);
    put32(62, 0x001F);            // every pixel 0: black, drawn
    return b;
}

TEST(PagesHeadless, SplashPictureWiderThan126IsNotShown)
{
    HeadlessRun r = RunHeadless("wait 1000\nscreen splash.pbm\n",
                                WithFiles({{"media/splash.bmp", WideBmp()}}));
    EXPECT_EQ(r.status, 0);
    Pbm p;
    ASSERT_TRUE(ReadPbm(r.dir + "/splash.pbm", &p));
    // The picture is all black, so even a part of it would leave lit pixels here. None in rows 0
    // to 52 means that it was left out altogether, not cut to fit.
    EXPECT_EQ(SetPixels(p, {0, SPLASH_VERSION.from}), 0);
}

// ---------------------------------------------------------------- menus
struct MenuScreens {
    const char *name;
    HeadlessOptions opt;
    // Only the model menu depends on the mixer mode; the main and transmitter menus are compared
    // with the same goldens in both cases.
    const char *model_menu_golden;
};

class PagesMenus : public ::testing::TestWithParam<MenuScreens> {};

TEST_P(PagesMenus, EachMenuListsItsPages)
{
    // One run visits all three menus: Exit leaves the model menu for the main menu, and Down then
    // moves to the entry below it.
    HeadlessRun r = RunHeadless("wait 4000\npress Enter\nscreen main_menu.pbm\n"
                                "press Enter\nscreen model_menu.pbm\n"
                                "press Exit\npress Down\npress Enter\nscreen tx_menu.pbm\n",
                                GetParam().opt);
    EXPECT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r, "main_menu.pbm", "pages_menu_main.pbm");
    ExpectScreenMatchesGolden(r, "model_menu.pbm", GetParam().model_menu_golden);
    ExpectScreenMatchesGolden(r, "tx_menu.pbm", "pages_menu_tx.pbm");
}

INSTANTIATE_TEST_SUITE_P(MixerModes, PagesMenus, ::testing::Values(
    MenuScreens{"Advanced", HeadlessOptions(), "pages_menu_model_advanced.pbm"},
    // model3 "Heli standard" is in standard mixer mode.
    MenuScreens{"Standard", WithFiles({{"tx.ini", "current_model=3\n"}}),
                "pages_menu_model_standard.pbm"}),
    [](const ::testing::TestParamInfo<MenuScreens> &i) { return std::string(i.param.name); });

TEST(PagesHeadless, ModelMenuScrollsToItsLastEntry)
{
    HeadlessRun r = RunHeadless("wait 4000\npress Enter\npress Enter\n"
                                "press Down\npress Down\npress Down\npress Down\npress Down\n"
                                "screen scrolled.pbm\n");
    EXPECT_EQ(r.status, 0);
    ExpectScreenMatchesGolden(r, "scrolled.pbm", "pages_menu_model_scrolled.pbm");
}

// The keys reach each page of the menus; a long Exit comes back to the main page.
struct Reach {
    const char *keys;       // pressed one after another from the main page
    const char *golden;     // the page reached
    // A to of 0 means that the page has no version line and the whole screen is compared.
    Rows version;           // rows left out of the comparison, if any
};

class PagesReach : public ::testing::TestWithParam<Reach> {};

TEST_P(PagesReach, KeysReachThePageAndLongExitComesBack)
{
    std::string script = "wait 4000\n";
    std::string keys = GetParam().keys;
    // Turns each word into a press line of its own, so "Enter Down Enter" gives three. After the
    // last word pos is one past the end of the string, which stops the loop.
    for (size_t pos = 0; pos < keys.size();) {
        size_t end = keys.find(' ', pos);
        if (end == std::string::npos)
            end = keys.size();
        script += "press " + keys.substr(pos, end - pos) + "\n";
        pos = end + 1;
    }
    // Holding Exit for 1000 ms makes it a long press, which must return to the main page from any
    // depth reached here.
    script += "screen page.pbm\npress Exit 1000\nscreen back.pbm\n";
    HeadlessRun r = RunHeadless(script);
    EXPECT_EQ(r.status, 0) << r.out;
    if (GetParam().version.to)
        ExpectGoldenWithout(r.dir + "/page.pbm", GetParam().version, GetParam().golden);
    else
        ExpectScreenMatchesGolden(r, "page.pbm", GetParam().golden);
    ExpectScreenMatchesGolden(r, "back.pbm", "pages_main.pbm");
}

// The two About cases come from opposite sides: three Downs, or one Up that wraps from the first
// entry to the last.
INSTANTIATE_TEST_SUITE_P(Pages, PagesReach, ::testing::Values(
    Reach{"Enter", "pages_menu_main.pbm", {0, 0}},
    Reach{"Enter Enter", "pages_menu_model_advanced.pbm", {0, 0}},
    Reach{"Enter Down Enter", "pages_menu_tx.pbm", {0, 0}},
    Reach{"Enter Down Down Enter", "pages_usb.pbm", {0, 0}},
    Reach{"Enter Down Down Down Enter", "pages_about.pbm", ABOUT_VERSION},
    Reach{"Enter Up Enter", "pages_about.pbm", ABOUT_VERSION}));

// ------------------------------------------------------------------ USB
TEST(PagesHeadless, UsbPageTurnsTheDriveOnUntilEnterAgain)
{
    // Enter for 1000 ms must leave the page as it was. The next short Enter turns the drive on and
    // the one after it turns it off, and Exit still works afterwards.
    HeadlessRun r = RunHeadless("wait 4000\npress Enter\npress Down\npress Down\npress Enter\n"
                                "press Enter 1000\nscreen long.pbm\n"    // a long press: nothing
                                "press Enter\nscreen on.pbm\n"
                                "wait 500\npress Enter\nwait 200\nscreen off.pbm\n"
                                "press Exit\nscreen menu.pbm\n");
    EXPECT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r, "long.pbm", "pages_usb.pbm");
    ExpectScreenMatchesGolden(r, "on.pbm", "pages_usb_on.pbm");
    ExpectScreenMatchesGolden(r, "off.pbm", "pages_usb.pbm");
    ExpectScreenMatchesGolden(r, "menu.pbm", "pages_menu_main_usb.pbm");
    // One wait for the drive's end: release, press, release.
    EXPECT_EQ(LinesStartingWith(r.out, "Wait Press").size(), 1u) << r.out;
    // The count above shows that the wait ran once; this shows its messages in order and with
    // nothing between them.
    size_t press = r.out.find("Wait Press\nPressed\nWait Release\n");
    EXPECT_NE(press, std::string::npos) << r.out;
}

// --------------------------------------------------------------- safety
TEST(PagesHeadless, SafetyDialogNamesEachUnsafeInputUntilAllAreSafe)
{
    // Enter accepts the throttle warning only, and the aileron's follows. After the key line no
    // button is pressed, so the second dialog has to go away by itself.
    HeadlessRun r = RunHeadless("wait 500\nscreen first.pbm\n"
                                "press Enter\nwait 300\nscreen second.pbm\n"
                                "key r 5\nwait 300\nscreen safe.pbm\n",
                                UnsafeModel1());
    EXPECT_EQ(r.status, 0) << r.out;
    ExpectScreenMatchesGolden(r, "first.pbm", "pages_dialog_safety_throttle.pbm");
    ExpectScreenMatchesGolden(r, "second.pbm", "pages_dialog_safety_aileron.pbm");
    ExpectScreenMatchesGolden(r, "safe.pbm", "pages_main.pbm");
}

TEST(PagesHeadless, ExitOnTheSafetyDialogAcceptsLikeOk)
{
    // Two Exits, one for each unsafe input. The Enter after them must open the main menu, which
    // shows that no dialog is left to take the key.
    HeadlessRun r = RunHeadless("wait 500\npress Exit\nwait 300\npress Exit\nwait 300\n"
                                "screen after.pbm\npress Enter\nscreen menu.pbm\n",
                                UnsafeModel1());
    EXPECT_EQ(r.status, 0);
    ExpectScreenMatchesGolden(r, "after.pbm", "pages_main.pbm");
    ExpectScreenMatchesGolden(r, "menu.pbm", "pages_menu_main.pbm");
}

}  // namespace
