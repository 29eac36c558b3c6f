// Pages still to be built: each shows only its title until its own unit
// replaces the functions here.
#include "pages/128x64x1/pages.h"

static void title_only(enum PageID id)
{
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(id));
}

void PAGE_TimerInit(int page) { (void)page; title_only(PAGEID_TIMER); }
void PAGE_TimerEvent(void) {}
void PAGE_TelemconfigInit(int page) { (void)page; title_only(PAGEID_TELEMCFG); }
void PAGE_TelemconfigEvent(void) {}
void PAGE_TxConfigureInit(int page) { (void)page; title_only(PAGEID_TXCFG); }
void PAGE_TelemtestInit(int page) { (void)page; title_only(PAGEID_TELEMMON); }
void PAGE_TelemtestEvent(void) {}
void PAGE_CalibInit(int page) { (void)page; title_only(PAGEID_CALIB); }
