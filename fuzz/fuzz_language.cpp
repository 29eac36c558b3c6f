// The language calls on arbitrary words and language numbers: the lookup
// hands back the word itself and selection its number.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "config/language.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char word[256];
    size_t n = size < sizeof(word) - 1 ? size : sizeof(word) - 1;
    memcpy(word, data, n);
    word[n] = '\0';
    CONFIG_EnableLanguage(size & 1);
    if (_tr(word) != word || strcmp(_tr(word), word) != 0)
        abort();
    uint8_t idx = size ? data[0] : 0;
    if (CONFIG_ReadLang(idx) != idx)
        abort();
    CONFIG_EnableLanguage(1);
    return 0;
}
