#include "config/language.h"

// This handset build has no translation tables: every word is the
// built-in English text and selecting a language only hands back its number.

const char *_tr(const char *str)
{
    return str;
}

int CONFIG_ReadLang(uint8_t idx)
{
    return idx;
}

void CONFIG_EnableLanguage(int on)
{
    (void)on;
}
