// Every row of the three menus, in both mixer modes, opens a page that shows
// more than its title.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "config/display.h"
#include "config/model.h"
#include "headless_run.h"
#include "lcd_image.h"
#include "page_test.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"

using namespace pagetest;

namespace {

// Set pixels below the page header.
int PixelsBelowHeader()
{
    int n = 0;
    // A point on the row equal to header_height counts as below the header, because the comparison
    // includes it.
    for (const auto &p : LcdSetPixels())
        n += p.second >= Display.metrics.header_height;
    return n;
}

struct Mode {
    const char *name;
    const char *tx_ini;
    MixerMode mixer_mode;
};

class MenuWalk : public PageTest, public ::testing::WithParamInterface<Mode> {};

TEST_P(MenuWalk, EveryRowOpensAPageThatShowsMoreThanItsTitle)
{
    // The lambda takes its own copy of the text, and the mixer mode check below proves that the
    // written tx.ini took effect before any menu is walked.
    std::string tx = GetParam().tx_ini;
    BootToMain([tx](const std::string &data) { WriteFile(data + "/tx.ini", tx); });
    ASSERT_EQ(Model.mixer_mode, GetParam().mixer_mode);
    // The key strings start from the main page and serve twice: alone to open the menu, and as the
    // prefix of the path to each row.
    const struct {
        const char *keys;
        PageID menu;
    } menus[] = {
        {"Enter", PAGEID_MENU},
        {"Enter Enter", PAGEID_MODELMNU},
        {"Enter Down Enter", PAGEID_TXMENU},
    };
    std::set<int> reached;
    for (const auto &menu : menus) {
        PAGE_ResetMenus();
        keys(menu.keys);
        ASSERT_EQ(PAGE_GetID(), menu.menu);
        // The row count is read while the menu is still the current page, before LongExit leaves
        // it.
        int rows = gui_objs.u.menu.scrollable.item_count;
        ASSERT_GT(rows, 0);
        keys("LongExit");
        ASSERT_EQ(PAGE_GetID(), PAGEID_MAIN);
        for (int k = 0; k < rows; k++) {
            PAGE_ResetMenus();   // each menu from its first row again
            std::string path = menu.keys;
            // Row k, counted from 0, needs k presses: for k = 2 the first menu gets "Enter Down
            // Down Enter".
            for (int i = 0; i < k; i++)
                path += " Down";
            keys(path + " Enter");
            // The opened page gets 300 ms to draw before its id and pixels are read.
            run_ms(300);
            PageID id = PAGE_GetID();
            reached.insert(id);
            std::string where = std::string(PAGE_GetName(menu.menu)) + " row " +
                                std::to_string(k + 1) + ": " + PAGE_GetName(id);
            // A bad row is only recorded so that the walk goes on, but failing to get back to the
            // main page ends the test, since the next key path would start from the wrong place.
            EXPECT_NE(id, menu.menu) << where;
            EXPECT_GT(PixelsBelowHeader(), 0) << where << " shows only its title";
            keys("LongExit");
            ASSERT_EQ(PAGE_GetID(), PAGEID_MAIN) << where;
        }
    }
    if (GetParam().mixer_mode == MIXER_ADVANCED) {
        // The pages listed in the advanced mode only are reached too.
        for (PageID id : {PAGEID_MIXER, PAGEID_TRIM})
            EXPECT_TRUE(reached.count(id)) << PAGE_GetName(id) << " is no menu row";
    }
}

INSTANTIATE_TEST_SUITE_P(MixerModes, MenuWalk, ::testing::Values(
    Mode{"Advanced", "", MIXER_ADVANCED},
    Mode{"Standard", "current_model=3\n", MIXER_STANDARD}),
    [](const ::testing::TestParamInfo<Mode> &i) { return std::string(i.param.name); });

}  // namespace
