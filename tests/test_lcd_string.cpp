// Font files, the font registry, and text drawn and measured with them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "headless_run.h"
#include "lcd_image.h"
#include "scratch_dir.h"
#include "screen/128x64x1/lcd.h"

// Character codes with both ends included. They are stored in two bytes each, so they must fit in
// 16 bits.
struct Range {
    unsigned first, last;
};

// Builds a .fon file. Glyphs not given are one blank column wide.
static std::string font_file(int height, const std::vector<Range> &ranges,
                             const std::map<unsigned, std::string> &glyphs)
{
    // Bytes per glyph column, rounded up: height 8 needs 1, height 12 needs 2.
    int rb = (height - 1) / 8 + 1;
    std::string head, body;
    head += (char)height;
    for (const Range &r : ranges) {
        head += (char)(r.first & 0xFF);
        head += (char)(r.first >> 8);
        head += (char)(r.last & 0xFF);
        head += (char)(r.last >> 8);
    }
    // A pair of zeros ends the range table, which has no count of its own.
    head += std::string(4, '\0');
    size_t count = 0;
    for (const Range &r : ranges)
        count += r.last - r.first + 1;
    // Offsets count from the start of the file and take 3 bytes each. There is one more than there
    // are characters, because a glyph's length is the distance to the next offset.
    size_t offset = head.size() + 3 * (count + 1);
    std::string table;
    auto put24 = [&table](size_t v) {
        table += (char)(v & 0xFF);
        table += (char)((v >> 8) & 0xFF);
        table += (char)((v >> 16) & 0xFF);
    };
    for (const Range &r : ranges) {
        for (unsigned c = r.first; c <= r.last; c++) {
            auto g = glyphs.find(c);
            // A glyph given as an empty string is not the same as one left out: it gets two equal
            // offsets and so has no width at all.
            std::string bytes = g != glyphs.end() ? g->second : std::string(rb, '\0');
            put24(offset + body.size());
            body += bytes;
        }
    }
    // The closing offset; without it the last glyph would have no end.
    put24(offset + body.size());
    return head + table + body;
}

// 8-pixel glyphs: one byte per column, bit 0 the top row.
static const std::string GLYPH_A("\x7E\x09\x09\x09\x7E", 5);   // 5 columns
static const std::string GLYPH_B("\x7F\x49\x49\x49\x36", 5);
// The explicit length is needed because zero bytes would otherwise end the string at once.
static const std::string GLYPH_SPACE("\x00\x00\x00", 3);
static const std::string GLYPH_DEGREE("\x06\x09\x06", 3);

class Text : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override
    {
        // Fonts are opened by the relative path media/<name>.fon, so the test has to run inside
        // the scratch directory; failing to enter it must stop the setup.
        ASSERT_TRUE(dir.Enter("screen_font", {"media"}));
        // The registry, the current font and the font colour are shared state. Resetting them
        // makes font numbers start at 1 in each test, whatever ran before.
        FONT_Init();
        LCD_Clear(0);
        LCD_SetFontColor(0xFFFF);
        WriteFile("media/t8.fon", font_file(8, {{32, 126}, {176, 176}},
                                            {{' ', GLYPH_SPACE}, {'A', GLYPH_A}, {'B', GLYPH_B},
                                             {176, GLYPH_DEGREE}, {'z', ""}}));
    }
    void TearDown() override
    {
        FONT_Init();
        ASSERT_TRUE(dir.Leave());
    }
    // Registers the name if it is new, then makes it current. The font file must already be
    // written, or the previous font stays selected.
    uint8_t use(const char *name)
    {
        uint8_t n = FONT_GetFromString(name);
        LCD_SetFont(n);
        return n;
    }
};

TEST_F(Text, OffsetTableFollowsTheRangeTable)
{
    // Ranges (32, 126) and the zero pair: the table starts at 9; "A" is entry 33.
    std::string f = font_file(8, {{32, 126}}, {{'A', GLYPH_A}});
    // 'A' is 65 - 32 = 33 entries in, so its offset is at 9 + 3 * 33 = 108. The casts to uint8_t
    // keep bytes above 0x7F from turning negative.
    size_t a = (uint8_t)f[108] | (uint8_t)f[109] << 8 | (uint8_t)f[110] << 16;
    EXPECT_EQ(f.substr(a, 5), GLYPH_A);
    WriteFile("media/one.fon", f);
    use("one");
    uint16_t w, h;
    LCD_GetCharDimensions('A', &w, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 8);
}

TEST_F(Text, SecondRangeContinuesTheEntries)
{
    // With (32, 126) and (160, 255), character 160 uses entry 95.
    std::map<unsigned, std::string> g = {{160, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7)}};
    // 32 to 126 fills entries 0 to 94. The gap up to 160 takes no entries, so 160 comes directly
    // after them.
    WriteFile("media/two.fon", font_file(8, {{32, 126}, {160, 255}}, g));
    use("two");
    uint16_t w, h;
    LCD_GetCharDimensions(160, &w, &h);
    EXPECT_EQ(w, 7);
    LCD_GetCharDimensions(161, &w, &h);
    // 161 was given no glyph, so it has the single blank column; reading a wrong entry would show
    // another width.
    EXPECT_EQ(w, 1);
}

TEST_F(Text, TwelvePixelGlyphOfTenBytesIsFiveWide)
{
    // At 12 pixels a column takes 2 bytes, so 10 bytes make 5 columns.
    WriteFile("media/t12.fon", font_file(12, {{65, 65}}, {{65, std::string(10, '\x01')}}));
    use("t12");
    uint16_t w, h;
    LCD_GetCharDimensions('A', &w, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 12);
}

struct Measure {
    const char *text;
    uint16_t w, h;
};

class Measuring : public Text, public ::testing::WithParamInterface<Measure> {};

TEST_P(Measuring, CountsEveryGapAndLineBreak)
{
    use("t8");
    uint16_t w = 0, h = 0;
    LCD_GetStringDimensions(GetParam().text, &w, &h);
    EXPECT_EQ(w, GetParam().w);
    EXPECT_EQ(h, GetParam().h);
}

// Every character adds its width plus a one-pixel gap, the last one included, and each further
// line adds the height plus 1. Empty text still measures one line high.
INSTANTIATE_TEST_SUITE_P(Text, Measuring, ::testing::Values(
    Measure{"AB", 12, 8},          // 5 + 1 + 5 + 1
    Measure{"A\nB", 6, 17},        // the wider line, 2 x 8 + 1
    Measure{"", 0, 8},
    Measure{"\xC2\xB0", 4, 8},     // the degree sign, 3 + 1
    Measure{"A\xFF", 10, 8}));     // a bad byte counts as the first glyph (space, 3 + 1)

TEST_F(Text, LineBreakReturnsToTheStartColumn)
{
    use("t8");
    LCD_PrintStringXY(10, 20, "A\nB");
    LcdPixels p = LcdSetPixels();
    // Column 0 of A (0x7E: rows 1-6) at x 10; column 0 of B (0x7F: rows 0-6) at
    // x 10, 9 rows lower.
    EXPECT_TRUE(p.count({10, 21}) && !p.count({10, 20}));
    EXPECT_TRUE(p.count({10, 29}) && p.count({10, 35}) && !p.count({10, 36}));
    // Both glyphs are 5 wide. Had the line break kept the column, B would start at 16, after A's 5
    // columns and the gap.
    for (const auto &xy : p)
        EXPECT_TRUE(xy.first >= 10 && xy.first < 15) << xy.first;
}

TEST_F(Text, GlyphIsDrawnColumnByColumnInTheFontColour)
{
    use("t8");
    LCD_PrintCharXY(0, 0, 'A');
    LcdPixels a;
    // Builds the expected pixels from the glyph bytes themselves: byte x is column x, bit y is row
    // y.
    for (int x = 0; x < 5; x++)
        for (int y = 0; y < 8; y++)
            if ((uint8_t)GLYPH_A[x] & (1 << y))
                a.insert({x, y});
    EXPECT_EQ(LcdSetPixels(), a);
    // Clear bits leave the screen as it was; colour 0 draws background.
    LCD_FillRect(20, 0, 10, 8, 0xFFFF);
    LCD_SetFontColor(0);
    LCD_PrintCharXY(20, 0, 'A');
    // The first A stays; of the filled 10 x 8, the second A's ink is cleared.
    EXPECT_EQ(LcdSetPixels().size(), a.size() + (80 - a.size()));
}

TEST_F(Text, UnknownCharacterShowsTheFirstGlyph)
{
    // The first glyph is two full columns, 2 x 8 = 16 pixels, which cannot be confused with the 20
    // pixels of B.
    WriteFile("media/solid.fon", font_file(8, {{65, 66}}, {{65, std::string(2, '\xFF')}, {66, GLYPH_B}}));
    use("solid");
    LCD_PrintCharXY(0, 0, 0x263A);
    EXPECT_EQ(LcdSetPixels().size(), 16u);
}

TEST_F(Text, ZeroWidthGlyphDrawsNothingAndSaysSo)
{
    use("t8");
    testing::internal::CaptureStdout();
    LCD_PrintStringXY(0, 0, "z");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not locate character U-007a\n");
    EXPECT_TRUE(LcdSetPixels().empty());
}

TEST_F(Text, OversizedGlyphIsCutToTheBuffer)
{
    // 12-pixel font (2 bytes a column), a 100-byte glyph: 40 columns kept,
    // each with rows 0 and 8 set.
    WriteFile("media/wide.fon", font_file(12, {{65, 65}}, {{65, std::string(100, '\x01')}}));
    // 100 bytes at 2 a column would be 50 columns; 40 columns, or 80 bytes, are kept and drawn
    // instead of refusing the glyph.
    use("wide");
    testing::internal::CaptureStdout();
    LCD_PrintCharXY(0, 0, 'A');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Character '0065' is larger than allowed size\n");
    LcdPixels p = LcdSetPixels();
    EXPECT_EQ(p.size(), 80u);
    EXPECT_TRUE(p.count({39, 0}) && p.count({39, 8}) && !p.count({40, 0}));
}

TEST_F(Text, RegistryIgnoresCaseAndHoldsTenNames)
{
    // The first free number is 1, because 0 stands for no font.
    EXPECT_EQ(FONT_GetFromString("Small"), 1);
    EXPECT_EQ(FONT_GetFromString("SMALL"), 1);
    EXPECT_EQ(FONT_GetFromString("verylongname"), 2);   // stored cut to 8 characters
    EXPECT_EQ(FONT_GetFromString("verylongname"), 3);   // and never found again in full
    EXPECT_EQ(FONT_GetFromString("verylong"), 2);
    // Fills the remaining slots, so the next new name has to fail.
    for (int i = 4; i <= 10; i++)
        EXPECT_EQ(FONT_GetFromString(("f" + std::to_string(i)).c_str()), i);
    testing::internal::CaptureStdout();
    EXPECT_EQ(FONT_GetFromString("eleventh"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown font: eleventh\n");
    // A full registry still finds the names it holds.
    EXPECT_EQ(FONT_GetFromString("f7"), 7);
}

TEST_F(Text, SelectingReturnsThePreviousFont)
{
    uint8_t t8 = FONT_GetFromString("t8");
    // 0 is the previous font here because SetUp has reset the registry and selected nothing;
    // passing 0 later deselects the font again.
    EXPECT_EQ(LCD_SetFont(t8), 0);
    EXPECT_EQ(LCD_GetFont(), t8);
    EXPECT_EQ(LCD_SetFont(0), t8);
    EXPECT_EQ(LCD_GetFont(), 0);
}

struct BadFont {
    const char *name;
    std::string data;
    const char *message;
};

static std::vector<BadFont> bad_fonts()
{
    // Height 8, then 21 copies of the range 65 to 65 and a proper end pair, so only the number of
    // ranges can be the reason for refusal.
    std::string many(1, '\x08');
    for (int i = 0; i < 21; i++)
        many += std::string("\x41\x00\x41\x00", 4);
    many += std::string(4, '\0');
    return {
        {"Empty", "", "Failed to read height from font\n"},
        {"HeightOnly", "\x08", "Failed to parse font range table\n"},
        {"CutRangeTable", std::string("\x08\x20\x00\x7E", 4), "Failed to parse font range table\n"},
        {"TwentyOneRanges", many, "Failed to parse font range table\n"},
        {"BackwardRange", std::string("\x08\x7E\x00\x20\x00\x00\x00\x00\x00", 9),
         "Failed to parse font range table\n"},
    };
}

TEST_F(Text, BrokenFontLeavesThePreviousFontCurrent)
{
    uint8_t good = use("t8");
    for (const BadFont &b : bad_fonts()) {
        SCOPED_TRACE(b.name);
        // Each case reuses the name "bad", so it takes a single registry slot, and the changed
        // file has to be read again at every selection.
        WriteFile("media/bad.fon", b.data);
        testing::internal::CaptureStdout();
        EXPECT_EQ(LCD_SetFont(FONT_GetFromString("bad")), good);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), b.message);
        EXPECT_EQ(LCD_GetFont(), good);
        uint16_t w, h;
        LCD_GetCharDimensions('A', &w, &h);
        // Measuring 'A' shows that the old font's data still works, not just that its number was
        // kept.
        EXPECT_EQ(w, 5);
    }
    testing::internal::CaptureStdout();
    LCD_SetFont(FONT_GetFromString("missing"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Couldn't open font file: media/missing.fon\n");
    EXPECT_EQ(LCD_GetFont(), good);
}

TEST_F(Text, OffsetsPastTheEndDrawNothing)
{
    // One range of one character whose offsets point far beyond the file.
    std::string f("\x08\x41\x00\x41\x00\x00\x00\x00\x00\xF0\xFF\x7F\xF8\xFF\x7F", 15);
    WriteFile("media/past.fon", f);
    use("past");
    testing::internal::CaptureStdout();
    // Three characters give three messages, so one failed glyph does not end the string.
    LCD_PrintStringXY(0, 0, "AAA");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not locate character U-0041\n"
                                                      "Could not locate character U-0041\n"
                                                      "Could not locate character U-0041\n");
    EXPECT_TRUE(LcdSetPixels().empty());
    // A truncated offset table and an end before the beginning: the same.
    WriteFile("media/cut.fon", f.substr(0, 12));
    use("cut");
    testing::internal::CaptureStdout();
    LCD_PrintCharXY(0, 0, 'A');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not locate character U-0041\n");
    EXPECT_TRUE(LcdSetPixels().empty());
}

TEST_F(Text, NoFontDrawsAndMeasuresNothing)
{
    // Starts at 1 so that the zero height must have been written by the call.
    uint16_t w = 1, h = 1;
    LCD_GetStringDimensions("AB", &w, &h);
    EXPECT_EQ(h, 0);
    testing::internal::CaptureStdout();
    LCD_PrintStringXY(0, 0, "A");
    // Ends the capture and drops the text; only the untouched screen matters here.
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(LcdSetPixels().empty());
}
