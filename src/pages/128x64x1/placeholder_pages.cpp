// Pages still to be built: each shows only its title until its own unit
// replaces the functions here.
#include "pages/128x64x1/pages.h"

static void title_only(enum PageID id)
{
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(id));
}

void PAGE_ModelInit(int page) { (void)page; title_only(PAGEID_MODEL); }
void PAGE_ModelEvent(void) {}
void PAGE_MixerInit(int page) { (void)page; title_only(PAGEID_MIXER); }
void PAGE_TimerInit(int page) { (void)page; title_only(PAGEID_TIMER); }
void PAGE_TimerEvent(void) {}
void PAGE_TelemconfigInit(int page) { (void)page; title_only(PAGEID_TELEMCFG); }
void PAGE_TelemconfigEvent(void) {}
void PAGE_TxConfigureInit(int page) { (void)page; title_only(PAGEID_TXCFG); }
void PAGE_TelemtestInit(int page) { (void)page; title_only(PAGEID_TELEMMON); }
void PAGE_TelemtestEvent(void) {}
void PAGE_EditLimitsInit(int page) { (void)page; title_only(PAGEID_EDITLIMIT); }
void PAGE_MixTemplateInit(int page) { (void)page; title_only(PAGEID_MIXTEMPL); }
void PAGE_MixTemplateEvent(void) {}
void PAGE_EditCurvesInit(int page) { (void)page; title_only(PAGEID_EDITCURVE); }
void PAGE_LoadSaveInit(int page) { (void)page; title_only(PAGEID_LOADSAVE); }
void PAGE_ReorderInit(int page) { (void)page; title_only(PAGEID_REORDER); }
void PAGE_CalibInit(int page) { (void)page; title_only(PAGEID_CALIB); }
void PAGE_ModelProtoInit(int page) { (void)page; title_only(PAGEID_PROTOCFG); }
void PAGE_ModelConfigInit(int page) { (void)page; title_only(PAGEID_TYPECFG); }
void PAGE_TrainConfigInit(int page) { (void)page; title_only(PAGEID_TRAINCFG); }
