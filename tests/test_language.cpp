// Language selection: this build has no translations.
#include <gtest/gtest.h>

#include "config/language.h"

TEST(Language, LookupReturnsTheEnglishText)
{
    const char *word = "Model setup";
    // Both sides are const char pointers, so this compares addresses, not text: the lookup must
    // hand back the very pointer it was given.
    EXPECT_EQ(_tr(word), word);
    CONFIG_EnableLanguage(0);
    EXPECT_EQ(_tr(word), word);
    CONFIG_EnableLanguage(1);
}

TEST(Language, SelectingALanguageReturnsItsNumber)
{
    EXPECT_EQ(CONFIG_ReadLang(0), 0);
    EXPECT_EQ(CONFIG_ReadLang(3), 3);
}
