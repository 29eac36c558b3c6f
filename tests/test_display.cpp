// The display theme file media/config.ini and the shipped theme and fonts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>

#include "config/display.h"
#include "headless_run.h"
#include "lcd_image.h"
#include "scratch_dir.h"
#include "screen/128x64x1/lcd.h"

// Runs a test inside a scratch directory holding an empty media folder, because CONFIG_ReadDisplay
// finds media/config.ini relative to the current directory. FONT_Init runs on both sides, so fonts
// registered by one test do not reach the next.
class Theme : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(dir.Enter("screen_theme", {"media"}));
        FONT_Init();
    }
    void TearDown() override
    {
        FONT_Init();
        ASSERT_TRUE(dir.Leave());
    }
    // Reads a theme file; returns what was printed.
    std::string read(const std::string &text)
    {
        // The file has to be written before the capture starts and the theme is read. The captured
        // text is then just what the reader printed, and tests compare it with "" or with an exact
        // message.
        WriteFile("media/config.ini", text);
        testing::internal::CaptureStdout();
        CONFIG_ReadDisplay();
        return testing::internal::GetCapturedStdout();
    }
};

// No align line is given, so box_type=center has to set both style and align. The colour goes from
// 24 bits to 5-6-5 bits: ffffff becomes 0xFFFF.
TEST_F(Theme, StyleSectionSetsFontColourBoxAndAlignment)
{
    EXPECT_EQ(read("[font:title]\nfont=small\nfont_color=ffffff\nbox_type=center\n"), "");
    EXPECT_EQ(TITLE_FONT.font, FONT_GetFromString("small"));
    EXPECT_EQ(TITLE_FONT.font_color, 0xFFFF);
    EXPECT_EQ(TITLE_FONT.style, LABEL_CENTER);
    EXPECT_EQ(TITLE_FONT.align, ALIGN_CENTER);
}

// Lines for a [font:list] section and the style and alignment they must leave. A LabelAlign of 0
// means that no line set an alignment.
struct AlignCase {
    const char *lines;
    LabelType style;
    LabelAlign align;
};

class Alignment : public Theme, public ::testing::WithParamInterface<AlignCase> {};

// A box_type line may imply an alignment, but it must not overwrite one given by an align line,
// even an earlier one. The printed text is ignored here, so complaints about bogus values do not
// matter.
TEST_P(Alignment, ExplicitAlignWinsWhicheverComesFirst)
{
    read(std::string("[font:list]\n") + GetParam().lines);
    EXPECT_EQ(LIST_FONT.style, GetParam().style);
    EXPECT_EQ(LIST_FONT.align, GetParam().align);
}

INSTANTIATE_TEST_SUITE_P(Theme, Alignment, ::testing::Values(
    AlignCase{"align=left\nbox_type=right\n", LABEL_RIGHT, ALIGN_LEFT},
    AlignCase{"box_type=right\nalign=left\n", LABEL_RIGHT, ALIGN_LEFT},
    AlignCase{"box_type=left\n", LABEL_LEFT, ALIGN_LEFT},
    AlignCase{"box_type=Inverted\n", LABEL_INVERTED, (LabelAlign)0},
    AlignCase{"box_type=squarebox\nbox_type=bogus\nalign=bogus\n", LABEL_SQUAREBOX, (LabelAlign)0}));

// One small theme, the exact text it must print, and one number read back from Display. The field
// is a captureless lambda, evaluated only after the theme has been read.
struct ValueCase {
    const char *file;
    const char *printed;
    int (*field)();
    int expected;
};

// Numbers are cut to the field's width: 300 - 256 = 44, and -1 becomes 255 in a byte. Colours are
// hexadecimal with or without 0x and with spaces around them: 80 is blue 128, and 128 / 8 = 16; 08
// gives 1. [generalx] is taken as general while [xygraphs] is refused. A bar graph's fg_color also
// fills the neg and zero colours.
static const ValueCase value_cases[] = {
    {"[general]\nline_space=300\n", "", [] { return (int)Display.metrics.line_space; }, 44},
    {"[bargraph]\nfg_color=00ff00\n", "", [] { return (int)Display.bargraph.fg_color_neg; }, 0x07E0},
    {"[bargraph]\nfg_color=00ff00\n", "", [] { return (int)Display.bargraph.fg_color_zero; }, 0x07E0},
    {"[trim]\ntransparent=1\nunknown=3\n", "", [] { return (int)Display.flags; }, TRIM_TRANSPARENT},
    {"[generalx]\nheader_height=20\n", "", [] { return (int)Display.metrics.header_height; }, 20},
    {"[xygraph]\naxis_color=0xFF0000\n", "", [] { return (int)Display.xygraph.axis_color; }, 0xF800},
    {"[xygraph]\nbg_color=  80  \n", "", [] { return (int)Display.xygraph.bg_color; }, 16},
    {"[xygraph]\nbg_color=08 \n", "", [] { return (int)Display.xygraph.bg_color; }, 1},
    {"[xygraphs]\naxis_color=ffffff\n", "Could not handle [xygraphs] axis_color=ffffff\n",
     [] { return (int)Display.xygraph.axis_color; }, 0},
    {"[font_x]\nfont=small\n", "Couldn't parse font: font_x\n", [] { return 0; }, 0},
    {"[fontx]\nfont=small\n", "Could not handle [fontx] font=small\n", [] { return 0; }, 0},
    {"[general]\nbat_icon=1\nheader_time=1\n", "", [] { return (int)Display.flags; }, SHOW_BAT_ICON},
    {"[select]\nwidth=-1\ncolor=ffffff\n", "", [] { return Display.select_width + Display.select_color; },
     255 + 0xFFFF},
    {"[keyboard]\nbg_color=ffffff\nfg_key3=ffffff\n", "",
     [] { return Display.keyboard.fill_color + Display.keyboard.fg_key3; }, 2 * 0xFFFF},
    {"[listbox]\nbg_bar=ffffff\n", "Could not handle [listbox] bg_bar=ffffff\n",
     [] { return (int)Display.listbox.bg_bar; }, 0},
    {"[scrollbar]\nfg_color=ffffff\n", "", [] { return (int)Display.scrollbar.fg_color; }, 0xFFFF},
};

class Values : public Theme, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(Values, AreStoredAsTheFieldHoldsThem)
{
    // Reading comes first, because the lambda on the next line looks at the global Display that
    // the read fills.
    EXPECT_EQ(read(GetParam().file), GetParam().printed);
    EXPECT_EQ(GetParam().field(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Theme, Values, ::testing::ValuesIn(value_cases));

// Fonts are numbered in the order they are registered: tiny comes first, so small gets 2. The
// keyboard font must stay 0, which shows that the write did not spill into another setting.
TEST_F(Theme, ListBoxFontGoesIntoTheLowByte)
{
    read("[font:tiny]\nfont=tiny\n[listbox]\nfont=small\n");
    EXPECT_EQ(Display.listbox.font, 2);
    EXPECT_EQ(Display.keyboard.font, 0);
}

// A theme without a [general] section still gets heights that can be used. Explicit values are cut
// to a byte and then raised to at least 1: 256 becomes 0 and then 1. A line_space of 0 would break
// the division that counts list rows.
TEST_F(Theme, WithoutMetricsRowsKeepUsableHeights)
{
    read("[font:default]\nfont=small\n");
    EXPECT_EQ(Display.metrics.header_height, 12);
    EXPECT_EQ(Display.metrics.header_widget_height, 10);
    EXPECT_EQ(Display.metrics.line_height, 10);
    EXPECT_EQ(Display.metrics.line_space, 11);
    read("[general]\nline_height=0\nline_space=256\n");
    EXPECT_EQ(Display.metrics.line_height, 1);
    EXPECT_EQ(Display.metrics.line_space, 1);
}

TEST_F(Theme, MissingFileGivesTheDefaultsSilently)
{
    // Captures by hand instead of calling read(), which would create the very file that has to be
    // absent.
    testing::internal::CaptureStdout();
    CONFIG_ReadDisplay();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(DEFAULT_FONT.font_color, 0xFFFF);
    EXPECT_EQ(DEFAULT_FONT.font, 0);   // nothing registered, nothing to fall back on
    EXPECT_EQ(TITLE_FONT.font, 0);
    EXPECT_EQ(Display.metrics.line_space, 11);
}

// The first theme gives the default style a colour but no font, so it takes tiny, the first font
// registered, and keeps its own colour 0. In the second theme its own font, big, wins over the
// earlier tiny.
TEST_F(Theme, DefaultStyleTakesItsOwnFontOrElseTheFirstRegistered)
{
    read("[font:title]\nfont=tiny\n[font:bigbox]\nfont=big\n[font:default]\nfont_color=0\n");
    EXPECT_EQ(DEFAULT_FONT.font, FONT_GetFromString("tiny"));
    EXPECT_EQ(DEFAULT_FONT.font_color, 0);
    // Empties the font registry, so the second theme registers its fonts from the start.
    FONT_Init();
    read("[font:title]\nfont=tiny\n[font:default]\nfont=big\n");
    EXPECT_EQ(DEFAULT_FONT.font, FONT_GetFromString("big"));
}

// ------------------------------------------------------- the shipped theme
class ShippedTheme : public ::testing::Test {
protected:
    // The current directory belongs to the whole process, so TearDown has to put it back for the
    // tests that follow.
    char old_cwd[4096];
    std::shared_ptr<TempDir> copy;   // the build's data directory stays as built
    // The change of directory must come before CONFIG_ReadDisplay, which uses a relative path. The
    // screen is cleared because the golden tests compare what is drawn on it.
    void SetUp() override
    {
        ASSERT_TRUE(getcwd(old_cwd, sizeof(old_cwd)));
        copy = MakeHandsetDir();
        ASSERT_EQ(chdir((copy->path + "/filesystem/rara7z").c_str()), 0);
        FONT_Init();
        LCD_Clear(0);
        testing::internal::CaptureStdout();
        CONFIG_ReadDisplay();
        read_output = testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        FONT_Init();
        // Leaves the copied directory while copy still holds it; the member is released only after
        // TearDown.
        ASSERT_EQ(chdir(old_cwd), 0);
    }
    std::string read_output;
};

// The metrics equal the built-in defaults. They give (64 - 12) / 11 = 4 full rows under the
// header.
TEST_F(ShippedTheme, ReadsCleanlyWithTheWorkingMetrics)
{
    EXPECT_EQ(read_output, "");
    EXPECT_EQ(Display.metrics.header_height, 12);
    EXPECT_EQ(Display.metrics.header_widget_height, 10);
    EXPECT_EQ(Display.metrics.line_height, 10);
    EXPECT_EQ(Display.metrics.line_space, 11);
    // At most 7 list rows below the header.
    EXPECT_LE((64 - Display.metrics.header_height) / Display.metrics.line_space, 7);
}

// Font 0 means no font, so a style left at 0 ends the test. For the others, silence from
// LCD_SetFont and the same number from LCD_GetFont show that the font opened. "Wg" measures a tall
// letter together with a descender.
TEST_F(ShippedTheme, EveryStyleNamesAFontThatOpensAndFitsItsUse)
{
    for (int i = 0; i < FONT_VAL_COUNT; i++) {
        SCOPED_TRACE(i);
        uint8_t n = Display.font[i].font;
        ASSERT_NE(n, 0);
        testing::internal::CaptureStdout();
        LCD_SetFont(n);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(LCD_GetFont(), n);
        uint16_t w, h;
        LCD_GetStringDimensions("Wg", &w, &h);
        EXPECT_LE(h, i == BIGBOX_FONT_VAL || i == BIGBOXNEG_FONT_VAL ? 12 : Display.metrics.line_height);
    }
    // The keyboard font is kept outside the style table, so the loop does not cover it.
    LCD_SetFont(Display.keyboard.font);
    EXPECT_EQ(LCD_GetFont(), Display.keyboard.font);
}

struct ShippedFont {
    const char *name;
    uint16_t max_height;
    uint16_t advance;   // width of "0" plus its gap
};

// Characters are drawn over each other at 0,0, since only the printed text counts: drawing must
// print nothing for codes 32 to 126 and for the degree sign, which is C2 B0 in UTF-8.
TEST_F(ShippedTheme, FontsCoverAsciiAndTheDegreeSign)
{
    const ShippedFont fonts[] = {{"tiny", 6, 4}, {"small", 10, 5}, {"bigbox", 12, 6}, {"keyboard", 9, 6}};
    for (const ShippedFont &f : fonts) {
        SCOPED_TRACE(f.name);
        LCD_SetFont(FONT_GetFromString(f.name));
        uint16_t w, h;
        LCD_GetStringDimensions("0", &w, &h);
        EXPECT_LE(h, f.max_height);
        EXPECT_EQ(w, f.advance);
        testing::internal::CaptureStdout();
        for (uint32_t c = 32; c <= 126; c++)
            LCD_PrintCharXY(0, 0, c);
        LCD_PrintStringXY(0, 0, "\xC2\xB0");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        LCD_Clear(0);
    }
}

TEST_F(ShippedTheme, FontsMatchGolden)
{
    // Each font on its own line, a second line of letters for the two small ones.
    const char *names[] = {"tiny", "small", "bigbox", "keyboard", "tiny", "small"};
    int y = 0;
    for (int i = 0; i < 6; i++) {
        LCD_SetFont(FONT_GetFromString(names[i]));
        LCD_SetFontColor(0xFFFF);
        uint16_t w, h;
        LCD_GetStringDimensions("A", &w, &h);
        // The literal is split before "C" because a hex escape takes as many hex digits as follow;
        // unsplit, it would read as \xB0C.
        LCD_PrintStringXY(0, y, i < 4 ? "Ostrevane 12:34 -5.0\xC2\xB0" "C"
                                      : "AaBbGgJjQqWwYy %&@#()[]{}|!?");
        // Moves down by the measured height and a one-pixel gap, so fonts of different heights do
        // not overlap.
        y += h + 1;
    }
    ExpectLcdMatchesGolden("screen_fonts.pbm");
}

// Cell i sits at column i % 6 and row i / 6; style 7 is drawn at 21,16. The grid spans 126 x 64
// pixels, which holds 24 styles at most.
TEST_F(ShippedTheme, EachStyleMatchesGolden)
{
    // "Ab" in every style's font and colour, 6 columns x 4 rows of 21 x 16 cells.
    for (int i = 0; i < FONT_VAL_COUNT; i++) {
        LCD_SetFont(Display.font[i].font);
        LCD_SetFontColor(Display.font[i].font_color);
        LCD_PrintStringXY(21 * (i % 6), 16 * (i / 6), "Ab");
    }
    ExpectLcdMatchesGolden("screen_styles.pbm");
}
