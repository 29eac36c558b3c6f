// The pages, one row each, in page id order (the ids are stored in model
// files as quick pages, by name):
//
//   PAGEDEF(id, init, event, exit, title, menu)
//
// event and exit are NO_EVENT / NO_EXIT for a page without one. title is the
// page's header, menu entry and model-file name ("" for the pages opened only
// from another page). menu is the page's entry in the three menus:
// MENU_MAIN, MENU_MODEL or MENU_TX combined with the mixer modes it is listed
// in (MODES_ALL or MODES_ADVANCED), or NO_MENU; a menu lists its pages in the
// order of this list.
//
// No includes and no guard: each user defines PAGEDEF (and whatever of
// NO_EVENT, NO_EXIT, _tr_noop and the menu codes its expansion uses), includes
// this file and undefines PAGEDEF again. A new page is one row here, its unit
// and its test.
PAGEDEF(PAGEID_MAIN, PAGE_MainInit, PAGE_MainEvent, PAGE_MainExit, _tr_noop("Main page"), NO_MENU)
PAGEDEF(PAGEID_MENU, PAGE_MenuInit, NO_EVENT, NO_EXIT, _tr_noop("Main menu"), NO_MENU)
PAGEDEF(PAGEID_MODELMNU, PAGE_ModelMenuInit, NO_EVENT, NO_EXIT, _tr_noop("Model menu"), MENU_MAIN | MODES_ALL)
PAGEDEF(PAGEID_TXMENU, PAGE_TxMenuInit, NO_EVENT, NO_EXIT, _tr_noop("Transmitter menu"), MENU_MAIN | MODES_ALL)
PAGEDEF(PAGEID_USB, PAGE_USBInit, PAGE_USBEvent, PAGE_USBExit, _tr_noop("USB"), MENU_MAIN | MODES_ALL)
PAGEDEF(PAGEID_ABOUT, PAGE_AboutInit, NO_EVENT, NO_EXIT, _tr_noop("About Ostrevane"), MENU_MAIN | MODES_ALL)
PAGEDEF(PAGEID_MODEL, PAGE_ModelInit, PAGE_ModelEvent, NO_EXIT, _tr_noop("Model setup"), MENU_MODEL | MODES_ALL)
PAGEDEF(PAGEID_MIXER, PAGE_MixerInit, NO_EVENT, NO_EXIT, _tr_noop("Mixer"), MENU_MODEL | MODES_ADVANCED)
PAGEDEF(PAGEID_TIMER, PAGE_TimerInit, PAGE_TimerEvent, NO_EXIT, _tr_noop("Timers"), MENU_MODEL | MODES_ALL)
PAGEDEF(PAGEID_TELEMCFG, PAGE_TelemconfigInit, PAGE_TelemconfigEvent, NO_EXIT, _tr_noop("Telemetry config"), MENU_MODEL | MODES_ALL)
PAGEDEF(PAGEID_TRIM, PAGE_TrimInit, NO_EVENT, NO_EXIT, _tr_noop("Trims"), MENU_MODEL | MODES_ADVANCED)
PAGEDEF(PAGEID_MAINCFG, PAGE_MainLayoutInit, NO_EVENT, NO_EXIT, _tr_noop("Main page config"), MENU_MODEL | MODES_ALL)
PAGEDEF(PAGEID_TXCFG, PAGE_TxConfigureInit, NO_EVENT, NO_EXIT, _tr_noop("Transmitter config"), MENU_TX | MODES_ALL)
PAGEDEF(PAGEID_CHANMON, PAGE_ChantestInit, PAGE_ChantestEvent, PAGE_ChantestExit, _tr_noop("Channel monitor"), MENU_TX | MODES_ALL)
PAGEDEF(PAGEID_TELEMMON, PAGE_TelemtestInit, PAGE_TelemtestEvent, NO_EXIT, _tr_noop("Telemetry monitor"), MENU_TX | MODES_ALL)
PAGEDEF(PAGEID_RANGE, PAGE_RangeInit, NO_EVENT, PAGE_RangeExit, _tr_noop("Range Test"), MENU_TX | MODES_ALL)
PAGEDEF(PAGEID_SPLASH, PAGE_SplashInit, PAGE_SplashEvent, PAGE_SplashExit, _tr_noop("Welcome"), NO_MENU)
PAGEDEF(PAGEID_EDITLIMIT, PAGE_EditLimitsInit, NO_EVENT, NO_EXIT, "", NO_MENU)
PAGEDEF(PAGEID_MIXTEMPL, PAGE_MixTemplateInit, PAGE_MixTemplateEvent, NO_EXIT, "", NO_MENU)
PAGEDEF(PAGEID_EDITCURVE, PAGE_EditCurvesInit, NO_EVENT, NO_EXIT, "", NO_MENU)
PAGEDEF(PAGEID_LOADSAVE, PAGE_LoadSaveInit, NO_EVENT, NO_EXIT, "", NO_MENU)
PAGEDEF(PAGEID_REORDER, PAGE_ReorderInit, NO_EVENT, NO_EXIT, "", NO_MENU)
PAGEDEF(PAGEID_LANGUAGE, PAGE_LanguageInit, NO_EVENT, NO_EXIT, "", NO_MENU)
PAGEDEF(PAGEID_CALIB, PAGE_CalibInit, NO_EVENT, NO_EXIT, "", NO_MENU)
PAGEDEF(PAGEID_TRIMEDIT, PAGE_TrimEditInit, NO_EVENT, NO_EXIT, "", NO_MENU)
PAGEDEF(PAGEID_TGLEDIT, PAGE_ToggleEditInit, NO_EVENT, NO_EXIT, "", NO_MENU)
PAGEDEF(PAGEID_PROTOCFG, PAGE_ModelProtoInit, NO_EVENT, NO_EXIT, "", NO_MENU)
PAGEDEF(PAGEID_TYPECFG, PAGE_ModelConfigInit, NO_EVENT, NO_EXIT, "", NO_MENU)
PAGEDEF(PAGEID_TRAINCFG, PAGE_TrainConfigInit, NO_EVENT, NO_EXIT, "", NO_MENU)
PAGEDEF(PAGEID_LAYOUT, PAGE_LayoutEditInit, NO_EVENT, NO_EXIT, "", NO_MENU)
