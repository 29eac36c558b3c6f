// Writes 16-bit BMP files for the handset from text pictures.
//
//   bmpgen SOURCE.txt OUTPUT.bmp
//
// The source starts with header lines, then the picture, one text line per
// pixel row: '#' ink (a dark pixel on the LCD), '.' paper, ' ' or '-'
// transparent (1555 layout only). Header lines:
//   layout 565 | 1555 | plain   pixel layout (bit fields 5-6-5, bit fields
//                               1-5-5-5 with transparency, or no compression)
//   size W H                    picture size in pixels
//   strip                       the picture is a row of W x H tiles given one
//                               after the other, separated by blank lines
// Lines starting with ';' are comments.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

enum Layout { L565, L1555, LPLAIN };

static void die(const char *src, int line, const char *msg)
{
    fprintf(stderr, "%s:%d: %s\n", src, line, msg);
    exit(1);
}

static void put16(std::vector<uint8_t> &b, unsigned v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
static void put32(std::vector<uint8_t> &b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: bmpgen SOURCE.txt OUTPUT.bmp\n");
        return 2;
    }
    FILE *in = fopen(argv[1], "r");
    if (!in) {
        fprintf(stderr, "bmpgen: cannot read %s\n", argv[1]);
        return 1;
    }
    Layout layout = L565;
    int w = 0, h = 0, strip = 0, lineno = 0, in_art = 0;
    std::vector<std::vector<std::string>> tiles(1);
    char buf[1024];
    while (fgets(buf, sizeof(buf), in)) {
        lineno++;
        std::string line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty() && line[0] == ';')
            continue;
        if (!in_art) {
            if (line.empty())
                continue;
            if (line.rfind("layout ", 0) == 0) {
                std::string v = line.substr(7);
                layout = v == "565" ? L565 : v == "1555" ? L1555 : v == "plain" ? LPLAIN
                                                                  : (die(argv[1], lineno, "unknown layout"), L565);
                continue;
            }
            if (line.rfind("size ", 0) == 0) {
                if (sscanf(line.c_str() + 5, "%d %d", &w, &h) != 2 || w < 1 || h < 1)
                    die(argv[1], lineno, "bad size");
                continue;
            }
            if (line == "strip") {
                strip = 1;
                continue;
            }
            in_art = 1;
        }
        if (line.empty()) {
            if (strip && !tiles.back().empty())
                tiles.emplace_back();
            continue;
        }
        if ((int)line.size() > w)
            die(argv[1], lineno, "row longer than the picture width");
        line.resize(w, '.');
        tiles.back().push_back(line);
    }
    fclose(in);
    if (w == 0)
        die(argv[1], lineno, "no size given");
    if (tiles.back().empty())
        tiles.pop_back();
    for (auto &t : tiles) {
        if ((int)t.size() > h)
            die(argv[1], lineno, "picture taller than its height");
        t.resize(h, std::string(w, '.'));
    }
    int total_w = w * (int)tiles.size();

    std::vector<uint8_t> pixels;
    for (int y = h - 1; y >= 0; y--) {   // rows are stored bottom-up
        for (const auto &t : tiles) {
            for (int x = 0; x < w; x++) {
                char c = t[y][x];
                unsigned v;
                if (c == '#')
                    v = layout == L1555 ? 0x8421 : 0x0000;       // dark grey / black
                else if (c == ' ' || c == '-') {
                    if (layout != L1555)
                        die(argv[1], 0, "transparent pixels need the 1555 layout");
                    v = 0x0000;
                } else
                    v = layout == L1555 ? 0x8000 : 0xFFFF;       // opaque black / white
                put16(pixels, v);
            }
        }
        if (total_w & 1)
            put16(pixels, 0);
    }

    unsigned info = layout == L1555 ? 108 : 40;
    unsigned masks = layout == L565 ? 12 : 0;
    uint32_t offset = 14 + info + masks;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + (uint32_t)pixels.size());
    put32(out, 0);
    put32(out, offset);
    put32(out, info);
    put32(out, total_w);
    put32(out, h);
    put16(out, 1);
    put16(out, 16);
    put32(out, layout == LPLAIN ? 0 : 3);
    put32(out, (uint32_t)pixels.size());
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    if (layout == L565) {
        put32(out, 0xF800);
        put32(out, 0x07E0);
        put32(out, 0x001F);
    } else if (layout == L1555) {
        put32(out, 0x7C00);
        put32(out, 0x03E0);
        put32(out, 0x001F);
        put32(out, 0x8000);
        put32(out, 0x73524742);          // "sRGB" colour space
        out.insert(out.end(), 36 + 12, 0); // end points and gamma
    }
    if (out.size() != offset) {
        fprintf(stderr, "bmpgen: header size mismatch\n");
        return 1;
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    FILE *fh = fopen(argv[2], "wb");
    if (!fh || fwrite(out.data(), 1, out.size(), fh) != out.size() || fclose(fh) != 0) {
        fprintf(stderr, "bmpgen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
