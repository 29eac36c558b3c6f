// Seeded random keys over the mixer list, the mixer, curve and limits
// editors and the reorder list (run under the sanitizers by `make test`):
// whatever the order, the model's mixer table stays one the mixer can walk.
#include <gtest/gtest.h>
#include <string.h>

#include <random>
#include <string>

#include "curves.h"
#include "gui/gui.h"
#include "inputs.h"
#include "misc.h"
#include "mixer.h"
#include "page_test.h"
#include "pages/128x64x1/advanced/mixer_list.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "target/common/emu/gui_state.h"

using namespace pagetest;

namespace {

// At most 88 lines, the used ones first and grouped by destination, every
// index in range, only channels whose template keeps lines have them, and
// the free records zero.
void expect_consistent_table(const std::string &context)
{
    static const struct Mixer zero = {};
    int last_dest = -1, free_from = -1;
    for (int i = 0; i < NUM_MIXERS; i++) {
        const struct Mixer &m = Model.mixers[i];
        if (SRC_INDEX(m.src) == 0) {
            if (free_from < 0)
                free_from = i;
            ASSERT_EQ(memcmp(&m, &zero, sizeof(m)), 0) << context << ": free record " << i;
            continue;
        }
        ASSERT_LT(free_from, 0) << context << ": line " << i << " after the free record " << free_from;
        ASSERT_LT(m.dest, NUM_CHANNELS) << context << ": line " << i;
        ASSERT_GE((int)m.dest, last_dest) << context << ": line " << i << " out of its group";
        last_dest = m.dest;
        ASSERT_LT(SRC_INDEX(m.src), (unsigned)NUM_SOURCES) << context;
        ASSERT_LT(SRC_INDEX(m.sw), (unsigned)NUM_SOURCES) << context;
        ASSERT_LE(CURVE_TYPE(&m.curve), (unsigned)CURVE_MAX) << context;
        ASSERT_LT(m.flags & 0x0F, MUX_LAST) << context;
        ASSERT_EQ(m.flags & ~0x1F, 0) << context;
        unsigned t = Model.templates[m.dest];
        ASSERT_TRUE(t >= MIXERTEMPLATE_SIMPLE && t <= MIXERTEMPLATE_COMPLEX)
            << context << ": line " << i << " of channel " << (int)m.dest << " with template " << t;
    }
    for (int ch = 0; ch < NUM_CHANNELS; ch++)
        ASSERT_LE(Model.templates[ch], MIXERTEMPLATE_MAX) << context;
}

bool on_mixer_pages()
{
    switch (PAGE_GetID()) {
    case PAGEID_MIXER: case PAGEID_MIXTEMPL: case PAGEID_EDITCURVE: case PAGEID_EDITLIMIT:
    case PAGEID_REORDER:
        return true;
    default:
        return false;
    }
}

// Keys by weight: mostly moving and stepping, sometimes acting and leaving.
const struct { const char *key; int weight; } key_weights[] = {
    {"Up", 6}, {"Down", 8}, {"Left", 6}, {"Right", 8}, {"Enter", 8}, {"Exit", 2},
    {"LongLeft", 1}, {"LongRight", 2}, {"LongEnter", 4}, {"LongUp", 1}, {"LongDown", 1},
    {"LongExit", 1}, {"stick", 2},
};

struct Walk {
    const char *name;
    uint32_t seed;
    int keys;
    bool crowded;   // the model's lines almost all in use
};

class MixerRandomKeys : public PageTest, public ::testing::WithParamInterface<Walk> {};

// Ten complex lines for channel 7 and virtual channels 1-7: 86 lines.
void crowd_the_table()
{
    struct Mixer lines[10];
    for (int ch = 6; ch < 6 + 8; ch++) {
        int dest = ch == 6 ? 6 : ch + 5;
        for (int i = 0; i < 10; i++) {
            memset(&lines[i], 0, sizeof(lines[i]));
            MIXER_InitMixer(&lines[i], dest);
            lines[i].src = (uint8_t)(1 + (i + ch) % 14);
        }
        MIXER_SetTemplate(dest, MIXERTEMPLATE_COMPLEX);
        ASSERT_EQ(MIXER_SetMixers(lines, 10), 1);
    }
}

// Back to the mixer pages at a random depth: the list, the editor of a
// random channel, or the curve editor on its first line.
void enter_mixer_pages(std::mt19937 &rng)
{
    PAGE_PushByID(PAGEID_MIXER, 0);
    unsigned depth = rng() % 3;
    if (depth == 0)
        return;
    int row = (int)(rng() % (unsigned)(MIXPAGE_NumOutChannels() + NUM_VIRT_CHANNELS));
    guiObject_t *tmpl = GUI_ShowScrollableRowCol(&gui_objs.u.advmixer.scrollable, row, 1);
    if (!tmpl)
        return;
    GUI_SetSelected(tmpl);
    keys("Enter");
    if (depth == 1 || PAGE_GetID() != PAGEID_MIXTEMPL)
        return;
    struct mixer_page &mp = pagemem.u.mixer_page;
    struct Curve *curve = &mp.mixer[0].curve;
    if (CURVE_TYPE(curve) <= CURVE_FIXED)
        curve->type = CURVE_MIN_MAX + rng() % (CURVE_MAX - CURVE_FIXED);
    mp.edit.curveptr = curve;
    PAGE_PushByID(PAGEID_EDITCURVE, 0);
}

TEST_P(MixerRandomKeys, LeaveTheMixerTableConsistent)
{
    const Walk &w = GetParam();
    MIXPAGE_ResetListPosition();
    BootToMain();
    if (w.crowded)
        crowd_the_table();
    std::mt19937 rng(w.seed);
    int total = 0;
    for (const auto &k : key_weights)
        total += k.weight;
    const char sticks[] = "qaedwsrfxz";
    int visited[PAGEID_LAST] = {};
    int changes = 0;   // keys that changed the mixer table
    for (int n = 0; n < w.keys; n++) {
        uint32_t before = Crc(Model.mixers, sizeof(Model.mixers));
        if (!on_mixer_pages() && !PAGE_GetModal() && !GUI_IsModal())
            enter_mixer_pages(rng);
        visited[PAGE_GetID()]++;
        int r = (int)(rng() % (unsigned)total);
        const char *key = nullptr;
        for (const auto &k : key_weights)
            if ((r -= k.weight) < 0) {
                key = k.key;
                break;
            }
        std::string context = std::string(w.name) + " key " + std::to_string(n) + " " + key +
                              " on page " + std::to_string((int)PAGE_GetID());
        if (strcmp(key, "stick") == 0) {
            char c[2] = {sticks[rng() % (sizeof(sticks) - 1)], 0};
            GUI_KeyDown(c[0], c, 0);
            GUI_KeyUp(c[0], c, 0);
            run_ms(100);
        } else {
            keys(key);
        }
        expect_consistent_table(context);
        if (HasFatalFailure())
            return;
        changes += Crc(Model.mixers, sizeof(Model.mixers)) != before;
    }
    EXPECT_GT(changes, 10) << "the walk hardly changed the table";
    // The walk went through every page it is meant to test.
    for (PageID id : {PAGEID_MIXER, PAGEID_MIXTEMPL, PAGEID_EDITCURVE, PAGEID_EDITLIMIT,
                      PAGEID_REORDER})
        EXPECT_GT(visited[id], 0) << "page " << id << " never shown";
    printf("%d table changes\n", changes);
}

const Walk walks[] = {
    {"Seed1", 1, 6000, false},
    {"Seed2", 2, 6000, false},
    {"Seed3", 3, 6000, true},
    {"Seed4", 20240607, 6000, true},
};
INSTANTIATE_TEST_SUITE_P(Walks, MixerRandomKeys, ::testing::ValuesIn(walks),
                         [](const ::testing::TestParamInfo<Walk> &i) { return std::string(i.param.name); });

// Settings that point nowhere, on every page: nothing is read past its
// table, what names nothing shows as none.
class MixerBroken : public PageTest {};

TEST_F(MixerBroken, EveryPageOpensOnSettingsThatPointNowhere)
{
    MIXPAGE_ResetListPosition();
    BootToMain();
    Model.num_channels = 200;
    for (int ch = 0; ch < NUM_CHANNELS; ch++)
        Model.templates[ch] = (uint8_t)(ch % 2 ? 0xEE : MIXERTEMPLATE_COMPLEX);
    for (int i = 0; i < NUM_MIXERS; i++) {
        struct Mixer &m = Model.mixers[i];
        m.src = (uint8_t)(0x80 | (45 + i % 83));
        m.dest = (uint8_t)(i % 40);
        m.sw = (uint8_t)(0x50 + i);
        m.curve.type = (uint32_t)(15 + i);
        m.flags = 0xFF;
    }
    for (int ch = 0; ch < NUM_OUT_CHANNELS; ch++)
        Model.limits[ch].safetysw = 0xFF;
    std::mt19937 rng(7);
    const char *const moves[] = {"Down", "Right", "Enter", "Up", "Left", "LongRight", "Exit"};
    for (int n = 0; n < 600; n++) {
        if (!on_mixer_pages() && !PAGE_GetModal() && !GUI_IsModal())
            PAGE_PushByID(PAGEID_MIXER, 0);
        keys(moves[rng() % 7]);
    }
    // The limits editor takes a switch it cannot name for none.
    keys("Enter Exit LongExit");
    ASSERT_EQ(PAGE_GetID(), PAGEID_MAIN);
    Model.limits[3].safetysw = 0xFF;
    PAGE_PushByID(PAGEID_EDITLIMIT, 3);
    ASSERT_EQ(PAGE_GetID(), PAGEID_EDITLIMIT);
    EXPECT_EQ(Model.limits[3].safetysw, 0);
}

}  // namespace
