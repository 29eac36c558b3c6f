// The INI reader on arbitrary file contents: nothing may overrun, every text
// handed to the handler must fit the reader's buffers.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "config/ini.h"
#include "fuzz_support.h"

static int check_pair(void *user, const char *section, const char *name, const char *value)
{
    unsigned *calls = (unsigned *)user;
    if (strlen(section) >= INI_MAX_SECTION || strlen(name) >= INI_MAX_LINE ||
        strlen(value) >= INI_MAX_LINE)
        abort();
    ++*calls;
    // Vary the answer so the fail and stop paths run too.
    switch ((name[0] + value[0] + *calls) % 7) {
    case 0: return 0;
    case 1: return -1;
    default: return 1;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *fh = fuzz_input_file(data, size);
    if (!fh)
        return 0;
    unsigned calls = 0;
    int result = ini_parse_file(fh, check_pair, &calls);
    fclose(fh);
    if (result < 0)
        abort();  // -1 is only for a file that cannot be opened
    return 0;
}
