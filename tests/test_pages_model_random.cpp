// Seeded random keys over the model setup page, its sub-pages, its keyboards
// and the model file list (under the sanitizers): after every key the model
// and the pages are consistent, and at the end every file the handset wrote
// reads back without a word from the reader.
#include <gtest/gtest.h>
#include <dirent.h>
#include <string.h>

#include <map>
#include <set>
#include <string>

#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "headless_run.h"
#include "inputs.h"
#include "model_pages.h"
#include "page_test.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"

using namespace pagetest;

namespace {

std::map<std::string, std::string> Files(const std::string &dir)
{
    std::map<std::string, std::string> files;
    if (DIR *d = opendir(dir.c_str())) {
        while (struct dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                files[e->d_name] = ReadFile(dir + "/" + e->d_name);
        closedir(d);
    }
    return files;
}

bool OnModelPages()
{
    switch (PAGE_GetID()) {
    case PAGEID_MODEL: case PAGEID_TYPECFG: case PAGEID_PROTOCFG: case PAGEID_TRAINCFG:
    case PAGEID_LOADSAVE:
        return true;
    default:
        return false;
    }
}

// What no key on these pages may ever leave behind.
void ExpectConsistent(const std::string &where)
{
    SCOPED_TRACE(where);
    EXPECT_LE((unsigned)Model.type, (unsigned)MODELTYPE_MULTI);
    EXPECT_LT((unsigned)Model.tx_power, (unsigned)TXPOWER_LAST);
    EXPECT_LT((unsigned)Model.protocol, (unsigned)PROTOCOL_COUNT);
    EXPECT_LE(Model.num_channels, PROTO_MAX_CHANNELS);
    EXPECT_LT((unsigned)Model.swash_type, (unsigned)SWASH_TYPE_LAST);
    EXPECT_LE(Model.swash_invert, 7);
    for (uint8_t mix : Model.swashmix)
        EXPECT_LE(mix, 100);
    EXPECT_LE(Model.num_ppmin & 0x3F, MAX_PPM_IN_CHANNELS);
    for (int8_t map : Model.ppm_map) {
        EXPECT_GE(map, -1);
        EXPECT_LE(map, SRC_LAST);
    }
    EXPECT_GE(Model.ppmin_centerpw, 1000);
    EXPECT_LE(Model.ppmin_centerpw, 1800);
    EXPECT_GE(Model.ppmin_deltapw, 100);
    EXPECT_LE(Model.ppmin_deltapw, 700);
    EXPECT_LE(SRC_INDEX(Model.train_sw), SRC_LAST);
    EXPECT_LT(strnlen(Model.name, sizeof(Model.name)), sizeof(Model.name));
    EXPECT_LT(strnlen(Model.icon, sizeof(Model.icon)), sizeof(Model.icon));
    if (Model.icon[0]) {
        EXPECT_EQ(strncmp(Model.icon, "modelico/", 9), 0) << Model.icon;
    }
    EXPECT_LE(Model.fixed_id, 999999u);
    const char *const *opts = PROTOCOL_GetOptions();
    for (int k = 0; k < PROTOCOL_OptionCount(opts); k++) {
        struct ProtoOption opt;
        ASSERT_TRUE(PROTOCOL_GetOption(opts, k, &opt));
        EXPECT_EQ(PROTOCOL_ClampOption(&opt, Model.proto_opts[k]), Model.proto_opts[k]) << opt.name;
    }
    EXPECT_GE(CONFIG_GetCurrentModel(), 1);
    EXPECT_LE(CONFIG_GetCurrentModel(), 10);
    // The keyboard and only the keyboard holds the page.
    guiObject_t *modal = GUI_IsModal();
    EXPECT_EQ(PAGE_GetModal() != 0, modal && modal->Type == Keyboard);
    guiObject_t *sel = GUI_GetSelected();
    if (sel) {
        EXPECT_TRUE(sel->flags & OBJ_USED);
    }
}

const int KEYBOARD_SHOWN = -1;   // a page id of its own

class RandomKeys : public PageTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RandomKeys, NeverLeaveABadRecordOrFile)
{
    BootToMain();
    const std::string models = Data() + "/models";
    std::map<std::string, std::string> shipped = Files(models);
    PAGE_PushByID(PAGEID_MODEL, 0);
    uint32_t seed = GetParam();
    std::set<int> seen;
    // Exit is drawn half as often as each other key, so that the walk stays
    // on the pages rather than going back to the menus all the time.
    static const char *const keys_drawn[] = {"Left", "Right", "Up", "Down", "Enter",
                                             "Left", "Right", "Up", "Down", "Enter", "Exit"};
    for (int step = 0; step < 1000; step++) {
        if (!OnModelPages() && !GUI_IsModal()) {
            for (int i = 0; i < 6 && PAGE_GetID() != PAGEID_MAIN; i++)
                press(PAGE_DialogVisible() ? "Enter" : "Exit", 1000);
            PAGE_PushByID(PAGEID_MODEL, 0);
        }
        seed = seed * 1664525u + 1013904223u;
        const char *key = keys_drawn[(seed >> 8) % 11];
        uint32_t ms = ((seed >> 20) % 10) == 0 ? 800 : 100;   // now and then a long press
        press(key, ms);
        seen.insert(GUI_IsModal() && GUI_IsModal()->Type == Keyboard ? KEYBOARD_SHOWN : (int)PAGE_GetID());
        ExpectConsistent("seed " + std::to_string(GetParam()) + " step " + std::to_string(step) +
                         " after " + key + " on " + std::to_string(PAGE_GetID()));
        if (HasFatalFailure() || ::testing::Test::HasFailure())
            return;
    }
    // Switched off: what the power-off path saves.
    if (GUI_IsModal())
        press("Exit");
    CONFIG_SaveModelIfNeeded();
    CONFIG_SaveTxIfNeeded();
    int written = 0;
    for (const auto &f : Files(models)) {
        EXPECT_EQ(f.first.find(".tmp"), std::string::npos) << f.first << " left behind";
        auto was = shipped.find(f.first);
        if (was != shipped.end() && was->second == f.second)
            continue;
        written++;
        EXPECT_EQ(modelpages::ReadBackProblems(models + "/" + f.first), "") << f.first;
    }
    RecordProperty("files_written", written);
    // The walk went where it had to.
    EXPECT_TRUE(seen.count(PAGEID_LOADSAVE));
    EXPECT_TRUE(seen.count(KEYBOARD_SHOWN));
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomKeys, ::testing::Values(1u, 22u, 333u, 4444u, 55555u));

}  // namespace
