#pragma once
// Language selection and the translation lookup every user-interface text
// goes through. This build carries no translations: _tr returns its argument.

#include <stdint.h>

// Translate a user-interface word; returns the built-in English text.
const char *_tr(const char *str);
#define _tr_noop(x) (x)

// Select language idx; this build loads nothing and returns idx.
int CONFIG_ReadLang(uint8_t idx);
// Switch translation on or off around file writing (no effect in this build).
void CONFIG_EnableLanguage(int on);
