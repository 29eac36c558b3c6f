// Converts a bitmap face (the misc-fixed PCF faces, read through FreeType)
// into the handset's .fon format.
//
//   fontconv FACE OUTPUT.fon [RANGES]
//
// RANGES is a comma-separated list of code point ranges, "32-126,176-176" by
// default. Each glyph keeps the cell's columns except the spacing column at
// its right (the text layer adds one blank column after every character),
// unless the glyph has ink there.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

// Both ends are inclusive. The order of the ranges in the list is also the order of the glyphs in
// the output.
struct Range {
    unsigned first, last;
};

// Base 0 lets strtoul take hex as well as decimal, so "0x20-0x7E" equals "32-126". A number
// without '-' becomes a range of one code point. Bad input ends the program with status 2, so the
// caller gets 1 to 20 valid ranges.
static std::vector<Range> parse_ranges(const char *text)
{
    std::vector<Range> ranges;
    const char *p = text;
    while (*p) {
        char *end;
        unsigned first = strtoul(p, &end, 0), last = first;
        if (*end == '-')
            last = strtoul(end + 1, &end, 0);
        // Each end is stored in two bytes, hence the 0xFFFF limit. A 0-0 range would look the same
        // as the four zero bytes that follow the range table, and text that is not a number also
        // parses as 0-0.
        if (last < first || last > 0xFFFF || (first == 0 && last == 0)) {
            fprintf(stderr, "fontconv: bad range at '%s'\n", p);
            exit(2);
        }
        ranges.push_back({first, last});
        p = *end == ',' ? end + 1 : end;
        if (*end && *end != ',') {
            fprintf(stderr, "fontconv: bad range list '%s'\n", text);
            exit(2);
        }
    }
    if (ranges.empty() || ranges.size() > 20) {
        fprintf(stderr, "fontconv: 1 to 20 ranges are needed\n");
        exit(2);
    }
    return ranges;
}

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: fontconv FACE OUTPUT.fon [RANGES]\n");
        return 2;
    }
    std::vector<Range> ranges = parse_ranges(argc > 3 ? argv[3] : "32-126,176-176");

    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face)) {
        fprintf(stderr, "fontconv: cannot read %s\n", argv[1]);
        return 1;
    }
    if (face->num_fixed_sizes < 1 || FT_Select_Size(face, 0)) {
        fprintf(stderr, "fontconv: %s is not a bitmap face\n", argv[1]);
        return 1;
    }
    int height = face->available_sizes[0].height;
    // FreeType metrics are in 1/64 pixel, so the shift gives whole pixels.
    int ascent = face->size->metrics.ascender >> 6;
    if (height < 1 || height > 255) {
        fprintf(stderr, "fontconv: unusable height %d\n", height);
        return 1;
    }
    // Bytes per column, rounded up: a height of 8 needs 1, a height of 13 needs 2.
    int rb = (height - 1) / 8 + 1;

    std::vector<std::vector<uint8_t>> glyphs;
    for (const Range &r : ranges) {
        for (unsigned c = r.first; c <= r.last; c++) {
            std::vector<uint8_t> cols;
            if (FT_Get_Char_Index(face, c) == 0 ||
                FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) {
                fprintf(stderr, "fontconv: %s has no glyph U+%04X, left blank\n", argv[1], c);
                // A missing glyph still takes one blank column, because glyphs are found by
                // position and skipping one would shift all that follow.
                cols.assign(rb * 1, 0);
                glyphs.push_back(cols);
                continue;
            }
            FT_GlyphSlot g = face->glyph;
            int advance = (int)(g->advance.x >> 6);
            int cell = advance > 1 ? advance : 1;
            std::vector<std::vector<int>> ink(cell, std::vector<int>(height, 0));
            int rightmost = -1;
            for (unsigned row = 0; row < g->bitmap.rows; row++) {
                for (unsigned col = 0; col < g->bitmap.width; col++) {
                    const uint8_t *line = g->bitmap.buffer + row * g->bitmap.pitch;
                    if (!(line[col / 8] & (0x80 >> (col % 8))))
                        continue;
                    // bitmap_top counts up from the baseline while y counts down from the cell's
                    // top: with ascent 11 and bitmap_top 9, the first bitmap row lands at y = 2.
                    int x = g->bitmap_left + (int)col, y = ascent - g->bitmap_top + (int)row;
                    if (x < 0 || x >= cell || y < 0 || y >= height)
                        continue;
                    ink[x][y] = 1;
                    if (x > rightmost)
                        rightmost = x;
                }
            }
            // A 6-pixel cell normally gives 5 columns, but ink in column 5 makes it 6.
            int width = cell > 1 ? cell - 1 : 1;
            if (rightmost >= width)
                width = rightmost + 1;
            if (width * rb > 80) {
                fprintf(stderr, "fontconv: glyph U+%04X is too wide\n", c);
                return 1;
            }
            // Columns are stored left to right, rb bytes each, with the top pixel in bit 0. With
            // rb = 2, the pixel x = 2, y = 9 sets bit 1 of byte 5.
            cols.assign(width * rb, 0);
            for (int x = 0; x < width; x++)
                for (int y = 0; y < height; y++)
                    if (ink[x][y])
                        cols[x * rb + y / 8] |= 1 << (y % 8);
            glyphs.push_back(cols);
        }
    }

    std::vector<uint8_t> out;
    out.push_back((uint8_t)height);
    for (const Range &r : ranges) {
        out.push_back(r.first & 0xFF);
        out.push_back(r.first >> 8);
        out.push_back(r.last & 0xFF);
        out.push_back(r.last >> 8);
    }
    out.insert(out.end(), 4, 0);
    // Offsets count from the start of the file. The default ranges hold 96 glyphs: 13 bytes of
    // header plus 97 entries of 3 bytes put the first glyph at 304.
    size_t offset = out.size() + 3 * (glyphs.size() + 1);
    auto put24 = [&out](size_t v) {
        out.push_back(v & 0xFF);
        out.push_back((v >> 8) & 0xFF);
        out.push_back((v >> 16) & 0xFF);
    };
    for (const auto &g : glyphs) {
        put24(offset);
        offset += g.size();
    }
    // The extra entry marks the end of the last glyph, so every glyph's size is the difference of
    // two neighbouring offsets.
    put24(offset);
    // Offsets only grow, so checking the last one covers the whole table.
    if (offset > 0xFFFFFF) {
        fprintf(stderr, "fontconv: font too large\n");
        return 1;
    }
    for (const auto &g : glyphs)
        out.insert(out.end(), g.begin(), g.end());

    FILE *fh = fopen(argv[2], "wb");
    // fclose is checked too, since buffered data may fail to reach the disk only then.
    if (!fh || fwrite(out.data(), 1, out.size(), fh) != out.size() || fclose(fh) != 0) {
        fprintf(stderr, "fontconv: cannot write %s\n", argv[2]);
        return 1;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return 0;
}
