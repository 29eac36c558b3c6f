// Shapes, BMP images and the USB logo, checked pixel by pixel on the LCD image.
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "headless_run.h"
#include "lcd_image.h"
#include "screen/128x64x1/lcd.h"
#include "screen/128x64x1/usb_logo.h"

// The LCD image outlives a single test, and many tests here compare the complete set of lit
// pixels, so each one must start from a cleared screen.
class Gfx : public ::testing::Test {
protected:
    void SetUp() override { LCD_Clear(0); }
};

// ------------------------------------------------------------------ shapes
struct ShapeCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    // A plain function pointer; the table's lambdas convert to it only because they capture
    // nothing.
    void (*draw)();
    // The complete set of lit pixels, in any order, not just a sample of them.
    LcdPixels expected;
};

// Dashes begin with the gap: from x 10, length 8 and space 2 leave 10-11 dark, light 12-13, skip
// 14-15 and light 16-17. Lines give the same pixels from either end. A start of -2 passed as
// uint16_t is 65534 and must still act as -2, so a length of 4 shows only pixels 0 and 1.
static const ShapeCase shape_cases[] = {
    {"DashedLineSpace2Length8", [] { LCD_DrawDashedHLine(10, 5, 8, 2, 0xFFFF); },
     {{12, 5}, {13, 5}, {16, 5}, {17, 5}}},
    {"DashedVLineSpace3", [] { LCD_DrawDashedVLine(4, 0, 9, 3, 0xFFFF); },
     {{4, 3}, {4, 4}, {4, 5}}},
    {"SinglePointLine", [] { LCD_DrawLine(5, 5, 5, 5, 0xFFFF); }, {{5, 5}}},
    {"ShallowLine", [] { LCD_DrawLine(0, 0, 4, 2, 0xFFFF); },
     {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
    {"ShallowLineReversed", [] { LCD_DrawLine(4, 2, 0, 0, 0xFFFF); },
     {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
    {"SteepLine", [] { LCD_DrawLine(1, 1, 2, 4, 0xFFFF); },
     {{1, 1}, {1, 2}, {2, 3}, {2, 4}}},
    {"RectOutline", [] { LCD_DrawRect(2, 3, 4, 3, 0xFFFF); },
     {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {2, 4}, {5, 4}}},
    {"FillRectClippedAtCorner", [] { LCD_FillRect(126, 62, 5, 5, 0xFFFF); },
     {{126, 62}, {127, 62}, {126, 63}, {127, 63}}},
    {"VLineFromAboveTheScreen", [] { LCD_DrawFastVLine(3, -2, 4, 0xFFFF); },
     {{3, 0}, {3, 1}}},
    {"HLineFromLeftOfTheScreen", [] { LCD_DrawFastHLine((uint16_t)-2, 7, 4, 0xFFFF); },
     {{0, 7}, {1, 7}}},
    {"ZeroLengthLines", [] { LCD_DrawFastHLine(3, 3, 0, 0xFFFF); LCD_DrawFastVLine(3, 3, 0, 0xFFFF); },
     {}},
    // Midpoint walk of r = 2: the four axis points and the 8 points (1, 2), (2, 1).
    {"CircleRadius2", [] { LCD_DrawCircle(10, 10, 2, 0xFFFF); },
     {{10, 12}, {10, 8}, {12, 10}, {8, 10}, {11, 12}, {9, 12}, {11, 8}, {9, 8},
      {12, 11}, {8, 11}, {12, 9}, {8, 9}}},
    {"FilledCircleRadius2", [] { LCD_FillCircle(10, 10, 2, 0xFFFF); },
     {{8, 9}, {8, 10}, {8, 11}, {9, 8}, {9, 9}, {9, 10}, {9, 11}, {9, 12},
      {10, 8}, {10, 9}, {10, 10}, {10, 11}, {10, 12}, {11, 8}, {11, 9}, {11, 10}, {11, 11},
      {11, 12}, {12, 9}, {12, 10}, {12, 11}}},
    // Flat top (0,0)-(4,0), apex (0,4): spans of 5, 4, 3, 2, 1 pixels.
    {"FilledTriangleStaircase", [] { LCD_FillTriangle(0, 0, 4, 0, 0, 4, 0xFFFF); },
     {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1},
      {0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {0, 4}}},
    {"FilledTriangleOnOneRow", [] { LCD_FillTriangle(5, 2, 1, 2, 3, 2, 0xFFFF); },
     {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
    {"RoundRectRadius1", [] { LCD_DrawRoundRect(0, 0, 4, 4, 1, 0xFFFF); },
     {{1, 0}, {2, 0}, {1, 3}, {2, 3}, {0, 1}, {0, 2}, {3, 1}, {3, 2}}},
};

class Shapes : public Gfx, public ::testing::WithParamInterface<ShapeCase> {};

// Set equality fails on a missing pixel as well as on an extra one, so a stray pixel anywhere on
// the screen is caught.
TEST_P(Shapes, DrawExactlyTheirPixels)
{
    GetParam().draw();
    EXPECT_EQ(LcdSetPixels(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Gfx, Shapes, ::testing::ValuesIn(shape_cases),
                         [](const ::testing::TestParamInfo<ShapeCase> &i) { return i.param.name; });

// The 6 x 6 fill in colour 0 lies wholly inside the 10 x 10 one, so exactly its 36 pixels go dark.
TEST_F(Gfx, BackgroundColourClearsPixels)
{
    LCD_FillRect(0, 0, 10, 10, 0xFFFF);
    LCD_FillRect(2, 2, 6, 6, 0);
    EXPECT_EQ(LcdSetPixels().size(), 100u - 36u);
}

// Coordinates that run past 127 or below 0 must be dropped. If one wrapped round, it would light a
// pixel on the opposite side, outside both regions tested in the loop.
TEST_F(Gfx, ShapesOverTheEdgesNeverWrapOntoTheScreen)
{
    LCD_DrawCircle(2, 2, 6, 0xFFFF);
    LCD_FillCircle(125, 61, 5, 0xFFFF);
    LCD_FillRoundRect(120, 1, 20, 6, 2, 0xFFFF);
    LCD_DrawLine(120, 10, 140, 12, 0xFFFF);
    LCD_FillTriangle(125, 30, 150, 35, 125, 40, 0xFFFF);
    for (const auto &p : LcdSetPixels()) {
        // Everything drawn near the left/top edge stays within 8 pixels of it,
        // everything near the right edge within 8 of the right.
        bool near_left_top = p.first <= 8 && p.second <= 8;
        // The leftmost column of the right-hand shapes is 120, where the filled circle (125 - 5),
        // the rounded rectangle and the line begin, so 115 leaves some slack.
        bool near_right = p.first >= 115;
        EXPECT_TRUE(near_left_top || near_right) << p.first << "," << p.second;
    }
    // Clipping must cut a shape, not drop it whole. The line climbs 2 rows over 20 columns, so 7
    // columns along it has risen 0.7 and sits on row 11.
    EXPECT_TRUE(LCD_GetPixel(127, 11));   // the line reaches the edge
    // Row 35 holds the triangle's far corner at x 150, so its span covers 125 to 127 on the
    // screen.
    EXPECT_TRUE(LCD_GetPixel(127, 35));   // so does the triangle
}

// Covers outlines and fills together in one picture, including sizes too large to list pixel by
// pixel; the stored image is the expected result.
TEST_F(Gfx, TableOfShapesMatchesGolden)
{
    LCD_DrawRect(0, 0, 20, 12, 0xFFFF);
    LCD_FillRect(23, 0, 20, 12, 0xFFFF);
    LCD_DrawRoundRect(46, 0, 24, 12, 3, 0xFFFF);
    LCD_FillRoundRect(73, 0, 24, 12, 3, 0xFFFF);
    LCD_DrawCircle(108, 6, 5, 0xFFFF);
    LCD_FillCircle(121, 6, 5, 0xFFFF);
    LCD_DrawTriangle(0, 30, 10, 15, 20, 30, 0xFFFF);
    LCD_FillTriangle(23, 30, 33, 15, 43, 30, 0xFFFF);
    LCD_DrawLine(46, 15, 70, 30, 0xFFFF);
    LCD_DrawLine(46, 30, 70, 15, 0xFFFF);
    LCD_DrawDashedHLine(73, 18, 54, 3, 0xFFFF);
    LCD_DrawDashedVLine(100, 20, 12, 2, 0xFFFF);
    LCD_DrawFastHLine(73, 24, 20, 0xFFFF);
    LCD_DrawFastVLine(110, 20, 12, 0xFFFF);
    // Partly off the screen.
    LCD_FillCircle(0, 50, 10, 0xFFFF);
    // The centre is in the last column, so only the left half can show, and its rows 64 to 67 fall
    // below the screen.
    LCD_DrawCircle(127, 55, 12, 0xFFFF);
    LCD_FillRoundRect(40, 56, 30, 12, 4, 0xFFFF);
    LCD_FillRect(30, 40, 30, 10, 0xFFFF);
    LCD_FillRect(35, 43, 10, 4, 0);   // background inside a filled area
    ExpectLcdMatchesGolden("screen_shapes.pbm");
}

// ------------------------------------------------------------------ images
static void put16(std::string &s, unsigned v)
{
    // Low byte first, as BMP stores its numbers.
    s += (char)(v & 0xFF);
    s += (char)((v >> 8) & 0xFF);
}
static void put32(std::string &s, uint32_t v)
{
    // The low half goes first, which keeps all four bytes in little-endian order.
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A 16-bit BMP: rows given top row first, stored bottom-up with padding.
// compression 3 adds the four masks at offset 54 (bit fields header).
static std::string bmp(int w, int h, const std::vector<uint16_t> &top_down, uint32_t compression,
                       uint32_t rmask = 0xF800, uint32_t gmask = 0x07E0, uint32_t bmask = 0x001F,
                       uint32_t amask = 0, unsigned bits = 16)
{
    // Fields are appended in file order, so their offsets are fixed: pixel offset at 10, width 18,
    // height 22, planes 26, bits 28, compression 30, masks from 54. The tests that patch a header
    // rely on these positions.
    std::string s = "BM";
    // 14 bytes of file header plus the 56-byte info header written below; pixels start right after
    // the fourth mask.
    uint32_t offset = 70;
    put32(s, 0);
    put32(s, 0);
    put32(s, offset);
    put32(s, 56);
    put32(s, w);
    put32(s, h);
    put16(s, 1);
    put16(s, bits);
    put32(s, compression);
    put32(s, 0);
    put32(s, 0);
    put32(s, 0);
    put32(s, 0);
    put32(s, 0);
    // The masks are written for every compression value, so the pixel offset stays 70 in all files
    // built here.
    put32(s, rmask);
    put32(s, gmask);
    put32(s, bmask);
    put32(s, amask);
    // The last row is stored first, so cutting the end off a file loses the top rows of the
    // picture.
    for (int y = h - 1; y >= 0; y--) {
        for (int x = 0; x < w; x++)
            put16(s, top_down[y * w + x]);
        // Rows must fill a multiple of 4 bytes. At 2 bytes a pixel only an odd width falls short,
        // by one pixel: width 3 gives 6 bytes plus 2 of padding.
        if (w & 1)
            put16(s, 0);
    }
    return s;
}

static const uint16_t W565 = 0xFFFF, B565 = 0x0000;       // white: background
// The top bit is alpha here. Ink and paper swap against the 565 values: with an alpha mask in the
// header white is ink and black is background, without one black is ink.
static const uint16_t T1555 = 0x0000, O1555 = 0xFFFF, K1555 = 0x8000;  // transparent, white, black

class Images : public Gfx {
protected:
    TempDir dir{"screen_bmp"};
    std::string path(const char *name) { return dir.path + "/" + name; }
    // Returns the full path, so a test can build a file and pass it straight to draw().
    std::string write(const char *name, const std::string &data)
    {
        WriteFile(path(name), data);
        return path(name);
    }
    // The defaults of -1 for w and h ask for the whole image; xo and yo pick the window's top left
    // corner inside the image. The return value is what the call printed, so an empty string means
    // no diagnostic.
    std::string draw(int x, int y, const std::string &file, int w = -1, int h = -1, int xo = 0,
                     int yo = 0)
    {
        testing::internal::CaptureStdout();
        LCD_DrawWindowedImageFromFile(x, y, file.c_str(), w, h, xo, yo);
        return testing::internal::GetCapturedStdout();
    }
};

// 3 x 2, odd width (padded rows): black is ink, white paper.
static const std::vector<uint16_t> checker = {B565, W565, B565, W565, B565, W565};

TEST_F(Images, Opaque565DrawsBlackAsInkAndWhiteAsPaper)
{
    std::string f = write("c.bmp", bmp(3, 2, checker, 3));
    // Lit beforehand so that white pixels have to clear the screen; on a dark screen, skipping
    // them would look the same.
    LCD_FillRect(0, 0, 10, 10, 0xFFFF);
    EXPECT_EQ(draw(2, 2, f), "");
    // In the checker pattern black sits where x + y is even, which covers both rows.
    for (int x = 0; x < 3; x++)
        for (int y = 0; y < 2; y++)
            EXPECT_EQ(LCD_GetPixel(2 + x, 2 + y), ((x + y) & 1) == 0) << x << "," << y;
    EXPECT_TRUE(LCD_GetPixel(5, 2));   // outside the image the screen is kept
}

TEST_F(Images, PlainCompressionDrawsLikeOpaque)
{
    // Compression 0 with all masks zero: the pixels must be understood without any help from the
    // masks.
    std::string f = write("p.bmp", bmp(3, 2, checker, 0, 0, 0, 0, 0));
    draw(0, 0, f);
    EXPECT_EQ(LcdSetPixels(), (LcdPixels{{0, 0}, {2, 0}, {1, 1}}));
}

TEST_F(Images, WindowOfAnOddWidthImageMatchesTheWholeImage)
{
    // 5 x 4 image with a distinct pattern; a 2 x 2 window from (2, 1).
    std::vector<uint16_t> px(20, W565);
    // Pairs of (x, y). The window covers columns 2-3 and rows 1-2, so only (2,1), (3,2) and (2,2)
    // fall inside; the other three would show up if the window were misplaced.
    int ink[][2] = {{0, 0}, {2, 1}, {3, 2}, {4, 3}, {2, 2}, {1, 3}};
    for (auto &p : ink)
        px[p[1] * 5 + p[0]] = B565;
    std::string f = write("w.bmp", bmp(5, 4, px, 3));
    // Each stored row is 10 bytes plus 2 of padding. A reader that ignored the padding would drift
    // by one pixel with each row it skips.
    draw(50, 30, f, 2, 2, 2, 1);
    EXPECT_EQ(LcdSetPixels(), (LcdPixels{{50, 30}, {51, 31}, {50, 31}}));
}

TEST_F(Images, TransparentColumnKeepsTheScreenAndLaterPixelsStayInPlace)
{
    // 4 x 3: column 1 transparent, the rest opaque white (ink) except one black.
    std::vector<uint16_t> px = {O1555, T1555, O1555, O1555,
                                O1555, T1555, K1555, O1555,
                                O1555, T1555, O1555, O1555};
    // The nonzero fourth mask is what marks the file as having transparency.
    std::string f = write("t.bmp", bmp(4, 3, px, 3, 0x7C00, 0x03E0, 0x001F, 0x8000));
    LCD_DrawFastVLine(11, 0, 10, 0xFFFF);  // under the transparent column
    LCD_DrawFastVLine(12, 0, 10, 0xFFFF);  // under the black pixel's column
    draw(10, 5, f);
    for (int y = 5; y < 8; y++) {
        EXPECT_TRUE(LCD_GetPixel(10, y));
        EXPECT_TRUE(LCD_GetPixel(11, y)) << "kept under the transparent column";
        // Screen row 6 is image row 1, the one with the black pixel: opaque black clears the line
        // drawn there earlier, unlike a transparent pixel.
        EXPECT_EQ(LCD_GetPixel(12, y), y != 6) << "black is background";
        EXPECT_TRUE(LCD_GetPixel(13, y));
        // Column 14 is the first one right of the 4-pixel image. Ink here would mean that skipping
        // the transparent column had shifted the pixels after it.
        EXPECT_FALSE(LCD_GetPixel(14, y));
    }
    EXPECT_EQ(LCD_ImageIsTransparent(f.c_str()), 1);
}

TEST_F(Images, MissingFileLeavesABackgroundRectangleOnlyForAPositiveSize)
{
    LCD_FillRect(0, 0, 40, 20, 0xFFFF);
    // With no file there is no size to take from it, so -1 leaves nothing to clear and all 40 x 20
    // pixels stay lit.
    std::string out = draw(5, 5, path("none.bmp"), -1, -1);
    EXPECT_EQ(out, "DEBUG: LCD_DrawWindowedImageFromFile: Image not found: " + path("none.bmp") + "\n");
    EXPECT_EQ(LcdSetPixels().size(), 800u);
    // A given size is honoured without the file: columns 5-24 and rows 5-14 are cleared, 20 x 10 =
    // 200 pixels.
    draw(5, 5, path("none.bmp"), 20, 10);
    EXPECT_EQ(LcdSetPixels().size(), 800u - 200u);
    EXPECT_FALSE(LCD_GetPixel(5, 5));
    EXPECT_FALSE(LCD_GetPixel(24, 14));
    EXPECT_TRUE(LCD_GetPixel(25, 14));
}

TEST_F(Images, ZeroWidthDoesNotEvenOpenTheFile)
{
    // The same missing path prints "Image not found" for other sizes, so silence shows that the
    // size is tested first.
    EXPECT_EQ(draw(0, 0, path("none.bmp"), 0, 10), "");
    EXPECT_EQ(draw(0, 0, path("none.bmp"), 10, 0), "");
}

TEST_F(Images, WindowPastTheImagePrintsBothLinesAndDrawsNothing)
{
    std::string f = write("c.bmp", bmp(3, 2, checker, 3));
    // Offset 1 plus width 3 needs 4 columns of a 3-column image. The message prints the image's
    // size first, then the far corner of the window.
    EXPECT_EQ(draw(0, 0, f, 3, 2, 1, 0),
              "DEBUG: LCD_DrawWindowedImageFromFile (" + f +
                  "): Dimensions asked for are out of bounds\nsize: (3 x 2) bounds(4 x 2)\n");
    EXPECT_TRUE(LcdSetPixels().empty());
}

struct BadBmp {
    const char *name;
    std::string data;
    // Exact expected output. An empty string means the file is refused or skipped silently;
    // nullptr means the text depends on the path, so only the file name is looked for.
    const char *message;
};

// Takes the string by value, so one good file can serve as the base for many damaged ones. It
// overwrites in place and needs at least at + 4 bytes.
static std::string with_u32(std::string s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        s[at + i] = (char)((v >> (8 * i)) & 0xFF);
    return s;
}

static std::vector<BadBmp> bad_bmps()
{
    std::string good = bmp(3, 2, checker, 3);
    const char *read_issue = "DEBUG: LCD_DrawWindowedImageFromFile: Buffer read issue?\n";
    const char *format = "DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct\n";
    // Each entry damages one aspect of the good 3 x 2 file. The two-byte plane count is built with
    // an explicit length because its second byte is zero and would otherwise end the literal.
    // TruncatedPixels keeps 72 bytes: the 70 of the header and a single pixel.
    return {
        {"Empty", "", read_issue},
        {"ShortHeader", good.substr(0, 60), read_issue},
        {"NotBM", "XY" + good.substr(2), read_issue},
        {"TwentyFourBits", bmp(3, 2, checker, 3, 0xF800, 0x07E0, 0x1F, 0, 24), format},
        {"CompressionOne", with_u32(good, 30, 1), format},
        {"CompressionHuge", with_u32(good, 30, 0xFFFFFFFF), format},
        {"TwoPlanes", good.substr(0, 26) + std::string("\x02\x00", 2) + good.substr(28), format},
        {"OddMasks", bmp(3, 2, checker, 3, 0xF000, 0x0F00, 0xF, 0),
         "DEBUG: LCD_DrawWindowedImageFromFile: BMP Format not correct second check\n"},
        {"HugeWidth", with_u32(good, 18, 0x7FFFFFFF), nullptr},
        {"HugeHeight", with_u32(good, 22, 0xFFFFFF00), nullptr},
        {"ZeroWidth", with_u32(good, 18, 0), ""},
        {"PixelsPastTheEnd", with_u32(good, 10, 0x7FFFFFF0), ""},
        {"TruncatedPixels", good.substr(0, 72), ""},
    };
}

TEST_F(Images, HostileFilesGiveTheirDiagnosticAndDrawNothingWrong)
{
    for (const BadBmp &b : bad_bmps()) {
        SCOPED_TRACE(b.name);
        // The cases run inside one test, so SetUp does not clear the screen between them.
        LCD_Clear(0);
        std::string f = write("bad.bmp", b.data);
        std::string out = draw(0, 0, f);
        if (b.message)
            EXPECT_EQ(out, b.message);
        else
            EXPECT_NE(out.find(f), std::string::npos) << out;   // one of the size lines
        LcdPixels p = LcdSetPixels();
        for (const auto &xy : p)
            EXPECT_TRUE(xy.first < 3 && xy.second < 2) << "drawn outside the image";
        // This file does hold a little pixel data, so it is only required to stay inside the 3 x 2
        // area; the others must draw nothing.
        if (std::string(b.name) != "TruncatedPixels") {
            EXPECT_TRUE(p.empty());
        }
    }
}

TEST_F(Images, TruncatedPixelDataKeepsTheRowsRead)
{
    // Only the first stored row (the bottom one) is complete.
    std::string f = write("t.bmp", bmp(3, 2, checker, 3).substr(0, 70 + 8));
    draw(0, 0, f);
    // The bottom row is white, black, white, which gives one ink pixel at x 1. Ink at (0,0) or
    // (2,0) would mean the absent top row was drawn.
    EXPECT_EQ(LcdSetPixels(), (LcdPixels{{1, 1}}));
}

TEST_F(Images, DimensionsAndTransparencyFromTheHeader)
{
    uint16_t w = 0, h = 0;
    // The width field becomes 65541 although the file has pixels for 3 columns; the call answers
    // from the header alone.
    std::string f = write("c.bmp", with_u32(bmp(3, 2, checker, 3), 18, 0x10005));
    EXPECT_EQ(LCD_ImageDimensions(f.c_str(), &w, &h), 1);
    EXPECT_EQ(w, 5);   // the low 16 bits
    EXPECT_EQ(h, 2);
    // 0 means opaque here, but a broken file gives 0 as well, so the result alone does not tell
    // the two apart.
    EXPECT_EQ(LCD_ImageIsTransparent(f.c_str()), 0);
    EXPECT_EQ(LCD_ImageDimensions(path("none.bmp").c_str(), &w, &h), 0);
    std::string bad = write("bad.bmp", "BX");
    testing::internal::CaptureStdout();
    EXPECT_EQ(LCD_ImageDimensions(bad.c_str(), &w, &h), 0);
    EXPECT_EQ(LCD_ImageIsTransparent(bad.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "DEBUG: LCD_ImageDimensions: Buffer read issue?\n"
              "DEBUG: LCD_ImageIsTransparent: Buffer read issue?\n");
}

TEST_F(Images, ShippedBitmapsOfEachKindMatchGolden)
{
    std::string data = TestDataDir();
    // A pattern under the transparent toggle strip shows what it keeps.
    for (int x = 0; x < 128; x += 2)
        LCD_DrawFastVLine(x, 40, 11, 0xFFFF);
    LCD_DrawImageFromFile(0, 0, (data + "/modelico/heli.bmp").c_str());
    LCD_DrawImageFromFile(54, 0, (data + "/modelico/plane.bmp").c_str());
    // A 20 x 36 window starting at column 16, so a real file is also read from an offset inside
    // its rows.
    LCD_DrawWindowedImageFromFile(108, 0, (data + "/modelico/multi.bmp").c_str(), 20, 36, 16, 0);
    LCD_DrawImageFromFile(0, 40, (data + "/media/toggle0.bmp").c_str());
    LCD_DrawImageFromFile(0, 53, (data + "/media/toggle1.bmp").c_str());
    std::string plain = write("p.bmp", bmp(3, 2, checker, 0, 0, 0, 0, 0));
    LCD_DrawImageFromFile(80, 56, plain.c_str());
    ExpectLcdMatchesGolden("screen_bitmaps.pbm");
}

TEST_F(Images, ShippedSplashAndNoIconMatchGolden)
{
    std::string data = TestDataDir();
    uint16_t w, h;
    // Has to stop the test on failure: w and h are not initialised and are used below.
    ASSERT_TRUE(LCD_ImageDimensions((data + "/media/splash.bmp").c_str(), &w, &h));
    EXPECT_LE(w, 126);
    EXPECT_LT(h, 61 - 10);   // room for the version line of a 10-pixel row
    LCD_DrawImageFromFile((128 - w) / 2, 0, (data + "/media/splash.bmp").c_str());
    LCD_DrawImageFromFile(0, 37, (data + "/media/noicon.bmp").c_str());
    ExpectLcdMatchesGolden("screen_splash.pbm");
}

// ---------------------------------------------------------------- USB logo
TEST_F(Gfx, UsbLogoHeaderCoversItsRectangle)
{
    // The logo starts with three 16-bit numbers, high byte first: width, height and number of
    // runs. One byte per run follows.
    int w = usb_logo[0] << 8 | usb_logo[1], h = usb_logo[2] << 8 | usb_logo[3];
    int runs = usb_logo[4] << 8 | usb_logo[5];
    EXPECT_EQ(w, 119);
    EXPECT_EQ(h, 53);
    EXPECT_EQ(runs, 179);
    // An ASSERT because the loop below reads as many bytes as the header claims; a wrong count
    // would take it outside the array.
    ASSERT_EQ(sizeof(usb_logo), 6u + 179u);
    int pixels = 0;
    // The low 7 bits are the run's length and the top bit its colour. The lengths must add up to
    // 119 x 53 = 6307, or the runs would not exactly fill the rectangle.
    for (int i = 0; i < runs; i++)
        pixels += usb_logo[6 + i] & 0x7F;
    EXPECT_EQ(pixels, 119 * 53);
}

TEST_F(Gfx, UsbLogoReplacesItsRectangleAndMatchesGolden)
{
    // A lit screen makes both effects visible: the kept border and the background runs that clear
    // pixels.
    LCD_FillRect(0, 0, 128, 64, 0xFFFF);
    LCD_DrawUSBLogo(128, 64);
    // Centred: left edge (128 - 119) / 2 = 4, top (64 - 53) / 2 = 5; outside it
    // the screen is untouched, inside the background runs cleared it.
    EXPECT_TRUE(LCD_GetPixel(3, 30));
    // 4 + 119 = 123 is the first column right of the logo, and row 4 below is the last one above
    // it.
    EXPECT_TRUE(LCD_GetPixel(123, 30));
    EXPECT_TRUE(LCD_GetPixel(60, 4));
    EXPECT_FALSE(LCD_GetPixel(4, 5));
    ExpectLcdMatchesGolden("screen_usb_logo.pbm");
}

TEST(Rle, RunsUseTheColourBitAndTheirLength)
{
    // This is a plain TEST without the fixture, so it clears the screen itself.
    LCD_Clear(0);
    // Reads as 2 ink, 1 background, 3 ink, an empty run, 1 ink.
    const uint8_t runs[] = {0x82, 0x01, 0x83, 0x00, 0x81};
    // Both corners are inclusive, giving a window of 4 x 2. The second ink run starts at (3,0) and
    // continues at (0,1), so runs cross row ends. The seven pixels stop at (2,1), and (3,1) is
    // never written.
    LCD_DrawStart(0, 0, 3, 1, DRAW_NWSE);
    LCD_DrawRLE(runs, 5, 0xFFFF);
    LCD_DrawStop();
    EXPECT_EQ(LcdSetPixels(), (LcdPixels{{0, 0}, {1, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}}));
}
