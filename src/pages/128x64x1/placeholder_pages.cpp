// Pages still to be built: each shows only its title until its own unit
// replaces the functions here.
#include "pages/128x64x1/pages.h"

// Gives pages a bare screen: an Init clears the old objects and shows a header with the name that
// belongs to its page ID. The Init functions share title_only and differ just in the ID they hand
// to it; their page argument is ignored. The Event and Exit functions are empty, because nothing
// is kept between calls that would need refreshing or undoing.
static void title_only(enum PageID id)
{
    // Clearing comes first, so the header is created on an empty page.
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(id));
}

void PAGE_ModelInit(int page) { (void)page; title_only(PAGEID_MODEL); }
// Empty, as a title does not change while shown.
void PAGE_ModelEvent(void) {}
void PAGE_MixerInit(int page) { (void)page; title_only(PAGEID_MIXER); }
void PAGE_TrimInit(int page) { (void)page; title_only(PAGEID_TRIM); }
void PAGE_MainLayoutInit(int page) { (void)page; title_only(PAGEID_MAINCFG); }
void PAGE_ChantestInit(int page) { (void)page; title_only(PAGEID_CHANMON); }
void PAGE_ChantestEvent(void) {}
void PAGE_ChantestExit(void) {}
void PAGE_RangeInit(int page) { (void)page; title_only(PAGEID_RANGE); }
void PAGE_RangeExit(void) {}
void PAGE_EditLimitsInit(int page) { (void)page; title_only(PAGEID_EDITLIMIT); }
void PAGE_MixTemplateInit(int page) { (void)page; title_only(PAGEID_MIXTEMPL); }
void PAGE_MixTemplateEvent(void) {}
void PAGE_EditCurvesInit(int page) { (void)page; title_only(PAGEID_EDITCURVE); }
void PAGE_LoadSaveInit(int page) { (void)page; title_only(PAGEID_LOADSAVE); }
void PAGE_ReorderInit(int page) { (void)page; title_only(PAGEID_REORDER); }
void PAGE_TrimEditInit(int page) { (void)page; title_only(PAGEID_TRIMEDIT); }
void PAGE_ToggleEditInit(int page) { (void)page; title_only(PAGEID_TGLEDIT); }
void PAGE_ModelProtoInit(int page) { (void)page; title_only(PAGEID_PROTOCFG); }
void PAGE_ModelConfigInit(int page) { (void)page; title_only(PAGEID_TYPECFG); }
void PAGE_TrainConfigInit(int page) { (void)page; title_only(PAGEID_TRAINCFG); }
void PAGE_LayoutEditInit(int page) { (void)page; title_only(PAGEID_LAYOUT); }
