// The three menus in-process: key journeys through the main, model and
// transmitter menus in both mixer modes, judged by the page the framework
// reports.
#include <gtest/gtest.h>



#include "config/model.h"
#include "page_test.h"
#include "pages/128x64x1/pages.h"

using namespace pagetest;

namespace {

using Pages = PageTest;

// --------------------------------------------------------- key journeys
struct Journey {
    MixerMode mode;
    const char *keys;
    PageID page;
};

class PageJourney : public Pages, public ::testing::WithParamInterface<Journey> {};

TEST_P(PageJourney, KeysReachThePage)
{
    BootToMain();
    Model.mixer_mode = GetParam().mode;
    keys(GetParam().keys);
    EXPECT_EQ(PAGE_GetID(), GetParam().page)
        << "keys \"" << GetParam().keys << "\" show " << PAGE_GetName(PAGE_GetID());
}

const MixerMode ADV = MIXER_ADVANCED, STD = MIXER_STANDARD;
const Journey journeys[] = {
    // The main menu and its pages.
    {ADV, "", PAGEID_MAIN},
    {ADV, "Enter", PAGEID_MENU},
    {ADV, "Enter Enter", PAGEID_MODELMNU},
    {ADV, "Enter Down Enter", PAGEID_TXMENU},
    {ADV, "Enter Down Down Enter", PAGEID_USB},
    {ADV, "Enter Down Down Down Enter", PAGEID_ABOUT},
    {ADV, "Enter Down Down Down Down Enter", PAGEID_MODELMNU},   // wraps to the first
    {ADV, "Enter Up Enter", PAGEID_ABOUT},                       // wraps to the last
    {STD, "Enter Down Down Down Enter", PAGEID_ABOUT},
    // The model menu: six entries in advanced mode, four in standard mode.
    {ADV, "Enter Enter Enter", PAGEID_MODEL},
    {ADV, "Enter Enter Down Enter", PAGEID_MIXER},
    {ADV, "Enter Enter Down Down Enter", PAGEID_TIMER},
    {ADV, "Enter Enter Down Down Down Enter", PAGEID_TELEMCFG},
    {ADV, "Enter Enter Down Down Down Down Enter", PAGEID_TRIM},
    {ADV, "Enter Enter Down Down Down Down Down Enter", PAGEID_MAINCFG},   // scrolled
    {ADV, "Enter Enter Up Enter", PAGEID_MAINCFG},
    {STD, "Enter Enter Enter", PAGEID_MODEL},
    {STD, "Enter Enter Down Enter", PAGEID_TIMER},
    {STD, "Enter Enter Down Down Enter", PAGEID_TELEMCFG},
    {STD, "Enter Enter Down Down Down Enter", PAGEID_MAINCFG},
    {STD, "Enter Enter Down Down Down Down Enter", PAGEID_MODEL},   // wraps to the first
    {STD, "Enter Enter Up Enter", PAGEID_MAINCFG},
    // The transmitter menu.
    {ADV, "Enter Down Enter Enter", PAGEID_TXCFG},
    {ADV, "Enter Down Enter Down Enter", PAGEID_CHANMON},
    {ADV, "Enter Down Enter Down Down Enter", PAGEID_TELEMMON},
    {ADV, "Enter Down Enter Down Down Down Enter", PAGEID_RANGE},
    {STD, "Enter Down Enter Down Down Down Enter", PAGEID_RANGE},
    // Back: Exit goes back one page, a long Exit to the main page.
    {ADV, "Enter Exit", PAGEID_MAIN},
    {ADV, "Enter Enter Down Enter Exit", PAGEID_MODELMNU},
    {ADV, "Enter Enter Down Enter Exit Exit", PAGEID_MENU},
    {ADV, "Enter Enter Down Enter Exit Exit Exit", PAGEID_MAIN},
    {ADV, "Enter Enter Down Enter LongExit", PAGEID_MAIN},
    {STD, "Enter Down Enter Down Enter LongExit", PAGEID_MAIN},
    {ADV, "Enter Down Down Down Enter LongExit", PAGEID_MAIN},
    {ADV, "Exit", PAGEID_MAIN},                                  // nothing on the main page
    // Each menu keeps its own position.
    {ADV, "Enter Down Enter Exit Enter", PAGEID_TXMENU},
    {ADV, "Enter Enter Down Down Exit Down Enter Down Exit Up Enter Enter", PAGEID_TIMER},
    {ADV, "Enter Down Enter Down Down Exit Enter Enter", PAGEID_TELEMMON},
    {ADV, "Enter Enter Down Down Down Down Down LongExit Enter Enter Enter", PAGEID_MAINCFG},
};
INSTANTIATE_TEST_SUITE_P(Menus, PageJourney, ::testing::ValuesIn(journeys));

}  // namespace
