// The language page in-process: the list of language files by their first
// lines, and choosing one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/tx.h"
#include "gui/gui.h"
#include "headless_run.h"
#include "page_test.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"

using namespace pagetest;

namespace {

using Pages = PageTest;

struct LangFile {
    const char *name;
    std::string content;
};
struct LangCase {
    std::vector<LangFile> files;
    // Holds one entry per file expected in the list, so three unreadable names need "Unknown"
    // three times.
    std::vector<std::string> listed;   // after "English", in listing order
};

class Languages : public Pages, public ::testing::WithParamInterface<LangCase> {};

TEST_P(Languages, ListShowsEachFileByItsFirstLine)
{
    BootToMain([this](const std::string &data) {
        for (const LangFile &f : GetParam().files)
            WriteFile(data + "/language/" + f.name, f.content);
    });
    PAGE_PushByID(PAGEID_LANGUAGE, 0);
    run_ms(200);
    guiScrollable_t *s = &gui_objs.u.lang.scrollable;
    // Fatal on a mismatch: the checks below read shown[0] and start a range at begin() + 1, which
    // need at least the "English" row.
    ASSERT_EQ(s->item_count, GetParam().listed.size() + 1);
    // The listing order of the directory decides the order: compare as a set.
    std::vector<std::string> shown;
    for (int r = 0; r < s->item_count; r++) {
        guiObject_t *obj = GUI_ShowScrollableRowCol(s, r, 0);
        ASSERT_NE(obj, nullptr);
        guiLabel_t *l = (guiLabel_t *)obj;
        // The label's text comes from its callback and is copied into a std::string at once,
        // before the next row is fetched.
        shown.push_back(l->strCallback(obj, l->cb_data));
    }
    EXPECT_EQ(shown[0], "English");
    // "English" must stay first whatever the directory order, so it is checked by position and
    // left out of the sort.
    std::vector<std::string> rest(shown.begin() + 1, shown.end());
    std::vector<std::string> want = GetParam().listed;
    // Sorting both sides ignores order but still counts duplicates.
    std::sort(rest.begin(), rest.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(rest, want);
}

// Literals such as "\xC3\xA7" "ais" are split because a hex escape would otherwise take the
// following "a" as another digit.
INSTANTIATE_TEST_SUITE_P(Files, Languages, ::testing::Values(
    LangCase{{}, {}},
    LangCase{{{"lang.de", "Deutsch\nabc=def\n"}}, {"Deutsch"}},
    LangCase{{{"LANG.fr", "Fran\xC3\xA7" "ais\r\n"}}, {"Fran\xC3\xA7" "ais"}},
    LangCase{{{"lang.es", "\xEF\xBB\xBF" "Espa\xC3\xB1ol\n"}}, {"Espa\xC3\xB1ol"}},
    LangCase{{{"lang.x", ":x\n"}, {"lang.y", "\n"}, {"lang.z", ""}}, {"Unknown", "Unknown", "Unknown"}},
    // The last line without its line end keeps every character.
    LangCase{{{"lang.nl", "Nederlands"}}, {"Nederlands"}},
    // Binary files.
    LangCase{{{"lang.bin", std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10)},
              {"lang.img", "\x89PNG\r\n\x1a\n"}}, {"Unknown", "Unknown"}},
    // Files not named lang* are not languages.
    LangCase{{{"readme2.txt", "Not me\n"}, {"lang.it", "Italiano\n"}}, {"Italiano"}}));

TEST_F(Pages, LongLanguageLineIsCutToTheTextBuffer)
{
    BootToMain([](const std::string &data) {
        WriteFile(data + "/language/lang.long", std::string(1000, 'a') + "\n");
    });
    PAGE_PushByID(PAGEID_LANGUAGE, 0);
    run_ms(200);
    guiLabel_t *l = (guiLabel_t *)GUI_ShowScrollableRowCol(&gui_objs.u.lang.scrollable, 1, 0);
    ASSERT_NE(l, nullptr);
    // Of the 1000 characters in the line, the row shows the first 399.
    EXPECT_EQ(std::string(l->strCallback(&l->header, l->cb_data)), std::string(399, 'a'));
}

TEST_F(Pages, LanguageRowSelectsTheLanguageAndGoesBack)
{
    BootToMain([](const std::string &data) {
        WriteFile(data + "/language/lang.de", "Deutsch\n");
        // Starts with language 1, Deutsch, so the page opens on that row and one Up reaches
        // English.
        WriteFile(data + "/tx.ini", "language=1\n");
    });
    // Puts the transmitter menu beneath the language page, which is where choosing a row must
    // return.
    keys("Enter Down Enter");   // transmitter menu
    PAGE_PushByID(PAGEID_LANGUAGE, 0);
    run_ms(200);
    ExpectGolden("pages_language.pbm");
    keys("Up Enter");           // from Deutsch to English
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXMENU);
    EXPECT_EQ(Transmitter.language, 0);
}

}  // namespace
