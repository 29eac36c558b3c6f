// The model file reader and writer on arbitrary file contents: every field
// stays inside its record and range, and what the writer produces from the
// result reads back without a failing line and is written again byte for byte.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/ini.h"
#include "config/model.h"
#include "config/voice.h"
#include "inputs.h"
#include "protocol/protocol.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_enter_temp_dir("fuzz_model_", "models");
    fuzz_silence_stdout();            // the readers' diagnostics
    Transmitter.module_poweramp = 0x0F;
    voice_map[250].duration = 100;
    return 0;
}

static size_t slurp(const char *path, char *buf, size_t len)
{
    FILE *fh = fopen(path, "rb");
    if (!fh)
        abort();
    size_t n = fread(buf, 1, len, fh);
    fclose(fh);
    return n;
}

// The reader trims the blanks around a value (a name typed with a trailing
// space reads back without it), so lines are compared without them.
static size_t trim_values(char *buf, size_t n)
{
    size_t out = 0;
    for (size_t i = 0; i < n;) {
        size_t end = i;
        while (end < n && buf[end] != '\n')
            end++;
        size_t a = i, b = end;
        const char *eq = (const char *)memchr(buf + i, '=', end - i);
        size_t cut = eq ? (size_t)(eq - buf) + 1 : i;
        memmove(buf + out, buf + a, cut - a);
        out += cut - a;
        a = cut;
        while (a < b && (buf[a] == ' ' || (buf[a] >= '\t' && buf[a] <= '\r')))
            a++;
        while (b > a && (buf[b - 1] == ' ' || (buf[b - 1] >= '\t' && buf[b - 1] <= '\r')))
            b--;
        memmove(buf + out, buf + a, b - a);
        out += b - a;
        if (end < n)
            buf[out++] = '\n';
        i = end + 1;
    }
    return out;
}

static void check_model(void)
{
    for (int i = 0; i < NUM_MIXERS; i++) {
        if (Model.mixers[i].dest >= NUM_CHANNELS || SRC_INDEX(Model.mixers[i].src) > SRC_LAST)
            abort();
    }
    if ((unsigned)Model.protocol >= PROTOCOL_COUNT)
        abort();
    if (Model.name[MODEL_NAME_LEN - 1])
        abort();
    if (Model.icon[MODEL_NAME_LEN - 1])
        abort();
    for (int i = 0; i < NUM_ELEMS; i++) {
        const struct elem *e = &Model.pagecfg2.elem[i];
        unsigned type = (e->blob[2] >> 2) & 0x0F;
        if (type >= 9 && (e->blob[0] | e->blob[1] | e->blob[2]))
            abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *fh = fuzz_input_file(data, size);
    if (!fh)
        return 0;
    PROTOCOL_DeInit();
    clear_model(1);
    PROTOCOL_Load(1);
    ini_parse_file(fh, CONFIG_ModelIniHandler, &Model);
    fclose(fh);
    check_model();
    if (!CONFIG_WriteModel(1))
        abort();
    clear_model(1);
    PROTOCOL_Load(1);
    fh = fopen("models/model1.ini", "r");
    if (!fh)
        abort();
    int bad = ini_parse_file(fh, CONFIG_ModelIniHandler, &Model);
    fclose(fh);
    if (bad != 0)
        abort();                      // the writer only writes lines the reader accepts
    check_model();
    if (!CONFIG_WriteModel(2))
        abort();
    static char first[65536], second[65536];
    size_t n1 = trim_values(first, slurp("models/model1.ini", first, sizeof(first)));
    size_t n2 = trim_values(second, slurp("models/model2.ini", second, sizeof(second)));
    if (n1 != n2 || memcmp(first, second, n1) != 0)
        abort();                      // a written file reads back to the same file, blanks around values aside
    // The layout reader alone, as layout files are read.
    fh = fuzz_input_file(data, size);
    if (!fh)
        return 0;
    ini_parse_file(fh, CONFIG_LayoutIniHandler, &Model);
    fclose(fh);
    check_model();
    return 0;
}
