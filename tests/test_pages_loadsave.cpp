// The model file list in-process, in its five uses: loading a model, copying
// the current model to a slot, applying a template, choosing an icon with its
// preview and loading a main-page layout; where the keys lead, what each row
// reads, what Enter does, and broken, unreadable and unwritable files.
#include <gtest/gtest.h>
#include <dirent.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "config/model.h"
#include "config/tx.h"
#include "gui/gui.h"
#include "headless_run.h"
#include "lcd_image.h"
#include "model_pages.h"
#include "page_test.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"
#include "protocol/protocol.h"

using namespace pagetest;
using modelpages::Repeat;

namespace {

guiScrollable_t *List() { return &gui_objs.u.modelload.scrollable; }
int SelectedRow() { return modelpages::Selected(List()).row; }

// The text of a built row.
std::string Row(int row)
{
    // Only visible rows have a label object. A row outside the window gives a marker text, so the
    // comparison fails readably instead of indexing outside the name array. Unlike the keys, this
    // never scrolls: move the selection near the row first.
    int rel = row - GUI_ScrollableCurrentRow(List());
    if (rel < 0 || rel >= GUI_ScrollableVisibleRows(List()))
        return "<row not built>";
    guiLabel_t *l = &gui_objs.u.modelload.name[rel];
    return l->strCallback(&l->header, l->cb_data);
}

// The files of dir with extension ext, in the order the file system lists
// them (the order the page shows them in), as the handset sees their names.
std::vector<std::string> Listing(const std::string &dir, const char *ext)
{
    // Tests look up the row they expect in this list, because directory order differs between
    // machines. A folder that can't be opened gives an empty list.
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d)
        return names;
    while (struct dirent *e = readdir(d)) {
        // Names are cut to 12 characters before the extension is compared, so "longfilename.ini"
        // becomes "longfilename" and is left out. The length check below keeps "." and ".." from
        // being read before their start.
        std::string n = std::string(e->d_name).substr(0, 12);
        if (n.size() >= 4 && strcasecmp(n.c_str() + n.size() - 4, ext) == 0)
            names.push_back(n);
    }
    closedir(d);
    return names;
}

// Gives -1 for a name that isn't there. Icon rows add 1 for the "Default" row on top, which would
// turn a missing file into row 0.
int IndexOf(const std::vector<std::string> &names, const std::string &name)
{
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == name)
            return (int)i;
    return -1;
}

// Set pixels of the icon preview's area.
int PreviewPixels()
{
    // Counts lit pixels from column 76 rightwards in rows 20 to 55. This tells whether a preview
    // is drawn at all, without a golden picture that would depend on the order of the files.
    int n = 0;
    for (const auto &p : LcdSetPixels())
        if (p.first >= 76 && p.second >= 20 && p.second < 56)
            n++;
    return n;
}

class FileList : public PageTest {
  protected:
    // The handset on slot 1 (or the one tx.ini names), the model setup page
    // open, then keys.
    void Open(const std::string &to, std::function<void(const std::string &)> prepare = nullptr,
              int slot = 1)
    {
        // The callback changes the data folder before the handset starts from it, so the model,
        // the lists and the settings are read from the prepared files.
        BootToMain([&](const std::string &data) {
            // Slot 1 needs no tx.ini. Leaving it out lets the cancelling tests take an empty read
            // of that file as proof that the handset saved none.
            if (slot != 1)
                WriteFile(data + "/tx.ini", "current_model=" + std::to_string(slot) + "\n");
            if (prepare)
                prepare(data);
        });
        // Three Enters lead through the main menu and the model menu to the model setup page. The
        // keys in "to" start from there.
        keys("Enter Enter Enter");
        ASSERT_EQ(PAGE_GetID(), PAGEID_MODEL);
        Keys(to);
    }
    // Repeat expands counts such as "Down*6" before the keys are pressed.
    void Keys(const std::string &seq) { keys(Repeat(seq)); }
    // File reads the copy this run works on, Shipped the original test data. Equal contents show
    // that the run left the file as it was, or wrote the very same bytes.
    std::string File(const std::string &rel) { return ReadFile(Data() + "/" + rel); }
    std::string Shipped(const std::string &rel) { return ReadFile(TestDataDir() + "/" + rel); }
};

// ------------------------------------------------------------ navigation
struct Nav {
    const char *name;
    const char *keys;
    PageID page;
    // Compared only when the list is still open; cases that leave it put -1 here.
    int row;
};

class FileListNav : public FileList, public ::testing::WithParamInterface<Nav> {};

TEST_P(FileListNav, KeyLeadsTo)
{
    Open("Enter");   // "Load..."
    ASSERT_EQ(PAGE_GetID(), PAGEID_LOADSAVE);
    EXPECT_EQ(SelectedRow(), 0);
    Keys(GetParam().keys);
    EXPECT_EQ(PAGE_GetID(), GetParam().page);
    // The list's objects mean something only while its page is open, so the row is not read after
    // leaving it.
    if (GetParam().page == PAGEID_LOADSAVE) {
        EXPECT_EQ(SelectedRow(), GetParam().row);
    }
    EXPECT_EQ(CONFIG_GetCurrentModel(), 1);   // nothing here loads another model
}

// The shipped data has ten model slots, so wrapping up from the first lands on row 9. The first
// field becomes part of the test's name and must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, FileListNav, ::testing::Values(
    Nav{"DownToTheNextSlot", "Down", PAGEID_LOADSAVE, 1},
    Nav{"DownPastTheScreenScrolls", "Down*6", PAGEID_LOADSAVE, 6},
    Nav{"UpFromTheFirstWrapsToTheLast", "Up", PAGEID_LOADSAVE, 9},
    Nav{"DownFromTheLastWrapsToTheFirst", "Up Down", PAGEID_LOADSAVE, 0},
    Nav{"LeftAndRightDoNothing", "Down Left Right", PAGEID_LOADSAVE, 1},
    Nav{"EnterOnTheCurrentModelGoesBack", "Enter", PAGEID_MODEL, -1},
    Nav{"ExitGoesBackWithoutLoading", "Down Exit", PAGEID_MODEL, -1},
    Nav{"LongExitGoesToTheMainPage", "Down LongExit", PAGEID_MAIN, -1}),
    [](const ::testing::TestParamInfo<Nav> &info) { return std::string(info.param.name); });

// ------------------------------------------------------------ load, copy
TEST_F(FileList, LoadListStartsAtTheCurrentModelAndMarksItUnsaved)
{
    Open("", nullptr, 2);
    ASSERT_STREQ(Model.name, "Plane");
    // Any difference from the loaded model counts as a change; this one makes the row say
    // "(unsaved)".
    Model.swashmix[0]++;   // changed since it was loaded
    Keys("Enter");
    EXPECT_EQ(List()->item_count, 10);
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(Row(0), "1: VUZE heli");
    EXPECT_EQ(Row(1), "2: Plane (unsaved)");
    EXPECT_EQ(Row(2), "3: Heli standard");
    ExpectGolden("pages_loadsave_load.pbm");
    Keys("Enter");   // the current model: nothing but back
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    // Still changed means the model was not loaded again, which would have dropped the edit. The
    // next check shows it was not saved either.
    EXPECT_TRUE(CONFIG_IsModelChanged());
    EXPECT_EQ(File("models/model2.ini"), Shipped("models/model2.ini"));
}

TEST_F(FileList, LoadingAnotherModelSavesTheChangedOneAndStartsTheNew)
{
    Open("");
    // A mark to look for in model1.ini: it gets there only if the old model is saved before the
    // new one takes its place in Model.
    Model.fixed_id = 777;
    Keys("Enter Down Enter");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    EXPECT_EQ(CONFIG_GetCurrentModel(), 2);
    EXPECT_STREQ(Model.name, "Plane");
    EXPECT_FALSE(CONFIG_IsModelChanged());
    EXPECT_NE(File("models/model1.ini").find("fixed_id=777\n"), std::string::npos);
    EXPECT_NE(File("tx.ini").find("current_model=2\n"), std::string::npos);
    // Loading must also leave the new model's protocol running, not just fill in its data.
    EXPECT_NE(PROTOCOL_State() & PROTOSTATE_STARTED, 0);
    EXPECT_EQ(modelpages::ReadBackProblems(Data() + "/models/model1.ini"), "");
}

TEST_F(FileList, CopyToWritesTheSlotAndMakesTheCopyCurrent)
{
    Open("Right Enter");   // "Copy To..."
    ASSERT_EQ(PAGE_GetID(), PAGEID_LOADSAVE);
    EXPECT_EQ(SelectedRow(), 0);
    ExpectGolden("pages_loadsave_copy.pbm");
    Keys("Down*2 Enter");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    EXPECT_EQ(CONFIG_GetCurrentModel(), 3);
    EXPECT_STREQ(Model.name, "VUZE heli");
    // The model was not edited, so the copy must match the shipped model1 byte for byte. Two Downs
    // from row 0 reach row 2, which is slot 3.
    EXPECT_EQ(File("models/model3.ini"), Shipped("models/model1.ini"));
    EXPECT_EQ(File("models/model1.ini"), Shipped("models/model1.ini"));
}

TEST_F(FileList, CopyOntoTheCurrentSlotIsReportedAndChangesNothing)
{
    Open("Right Enter");
    Model.swashmix[0] = 77;
    Keys("Enter");
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(PAGE_GetID(), PAGEID_LOADSAVE);
    ExpectGolden("pages_loadsave_copy_current.pbm");
    // Enter only closes the dialog and the list stays open beneath it, so a separate Exit is
    // needed to leave.
    Keys("Enter Exit");
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    EXPECT_EQ(Model.swashmix[0], 77);
    EXPECT_TRUE(CONFIG_IsModelChanged());
    EXPECT_EQ(File("models/model1.ini"), Shipped("models/model1.ini"));
}

TEST_F(FileList, CopyToASlotThatCannotBeWrittenIsReportedAndLosesNothing)
{
    // The slot's file is read-only (the writer never replaces it), and a
    // directory with something in it stands beside it.
    Open("Right Enter", [](const std::string &data) {
        chmod((data + "/models/model3.ini").c_str(), 0444);
        // A directory under the temporary file's name can't be opened for writing as a file, and
        // the file inside stops it from being removed as an empty one.
        mkdir((data + "/models/model3.ini.tmp").c_str(), 0755);
        WriteFile(data + "/models/model3.ini.tmp/keep", "user data");
    });
    Model.swashmix[0] = 77;
    Keys("Down*2 Enter");
    EXPECT_TRUE(PAGE_DialogVisible());
    EXPECT_EQ(PAGE_GetID(), PAGEID_LOADSAVE);
    ExpectGolden("pages_loadsave_copy_failed.pbm");
    Keys("Enter");
    // After a failed copy the handset must stay on slot 1 with the edit still marked as unsaved,
    // or the user would lose it without knowing.
    EXPECT_EQ(CONFIG_GetCurrentModel(), 1);
    EXPECT_EQ(Model.swashmix[0], 77);
    EXPECT_TRUE(CONFIG_IsModelChanged());
    EXPECT_EQ(File("models/model3.ini"), Shipped("models/model3.ini"));
    EXPECT_EQ(File("models/model3.ini.tmp/keep"), "user data");
    EXPECT_EQ(File("models/model1.ini"), Shipped("models/model1.ini"));
}

// A slot whose file is there but cannot be read (a directory stands for it:
// the tests run with every permission).
void UnreadableSlot(const std::string &data, int n)
{
    std::string path = data + "/models/model" + std::to_string(n) + ".ini";
    // The file has to go first, since mkdir fails while the name is taken. The file put inside
    // lets the tests check that nothing replaced the directory.
    std::remove(path.c_str());
    mkdir(path.c_str(), 0755);
    WriteFile(path + "/keep", "user data");
}

TEST_F(FileList, CopyOntoAnUnreadableSlotIsRefused)
{
    Open("Right Enter", [](const std::string &data) { UnreadableSlot(data, 4); });
    // The slot counts as present although it can't be read, so it stays in the list, under "NONE"
    // for want of a name.
    EXPECT_EQ(List()->item_count, 10);
    Keys("Down*3");
    EXPECT_EQ(Row(3), "4: NONE");
    Keys("Enter");
    EXPECT_TRUE(PAGE_DialogVisible());
    Keys("Enter");
    EXPECT_EQ(CONFIG_GetCurrentModel(), 1);
    EXPECT_EQ(File("models/model4.ini/keep"), "user data");
}

TEST_F(FileList, BrokenAndUnreadableModelFilesAreListed)
{
    Open("", [](const std::string &data) {
        // The length is given because the text begins with a zero byte; built from the bare
        // literal, the string would be empty.
        std::string garbage("\x00\xff\x01[radio\nname\n=\x02\x03\n", 16);
        // As 37 is odd, the first 256 steps produce each byte value once, so the parser meets all
        // of them.
        for (int i = 0; i < 300; i++)
            garbage += (char)(i * 37);
        WriteFile(data + "/models/model2.ini", garbage);
        UnreadableSlot(data, 3);
        WriteFile(data + "/models/model4.ini", "[radio]\nprotocol=VUZE\n");   // no name
        WriteFile(data + "/models/model5.ini", "name=" + std::string(150, 'x') + "\n");   // longer than the name
        std::remove((data + "/models/model8.ini").c_str());   // a gap ends the list
    });
    Keys("Enter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_LOADSAVE);
    // Slots 1 to 7 remain: the missing eighth ends the count, even though files for later slots
    // exist.
    EXPECT_EQ(List()->item_count, 7);
    EXPECT_EQ(Row(2), "3: NONE");
    EXPECT_EQ(Row(3), "4: NONE");
    EXPECT_EQ(Row(4).substr(0, 8), "5: xxxxx");
    // The 150-character name must be cut to fit the row's text.
    EXPECT_LT(Row(4).size(), 48u);
    // Loading the unreadable slot never saves over it.
    Keys("Down*2 Enter");
    EXPECT_EQ(CONFIG_GetCurrentModel(), 3);
    Model.swashmix[0] = 77;
    // The model was just changed, yet the save must report that it wrote nothing, because the
    // slot's own contents were never read.
    EXPECT_EQ(CONFIG_SaveModelIfNeeded(), 0);
    EXPECT_EQ(File("models/model3.ini/keep"), "user data");
    // The list opens on the current slot, row 2, so one Down reaches slot 4.
    Keys("Enter Down Enter");   // the broken file loads leniently
    EXPECT_EQ(CONFIG_GetCurrentModel(), 4);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
}

// -------------------------------------------------------------- template
TEST_F(FileList, TemplateRowsNameTheTemplatesAndEnterAppliesOne)
{
    Open("Right*2 Enter");   // "Template.."
    ASSERT_EQ(PAGE_GetID(), PAGEID_LOADSAVE);
    std::vector<std::string> names = Listing(Data() + "/template", ".ini");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(List()->item_count, 3);
    EXPECT_EQ(SelectedRow(), 0);
    const struct { const char *file, *name; } templates[] = {
        {"plane.ini", "Plane"}, {"multi.ini", "Multirotor"}, {"heli_std.ini", "Heli standard"},
    };
    for (const auto &t : templates) {
        // Rows are numbered from 1 in directory order: a template found at index 2 must read "3: "
        // and then the name from inside its file.
        int r = IndexOf(names, t.file);
        ASSERT_GE(r, 0) << t.file;
        EXPECT_EQ(Row(r), std::to_string(r + 1) + ": " + t.name);
    }
    int plane = IndexOf(names, "plane.ini");
    Keys("Down*" + std::to_string(plane) + " Enter");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    // A template sets the type and the mixers but keeps the model's name and protocol, and the
    // result stays unsaved.
    EXPECT_EQ(Model.type, MODELTYPE_PLANE);
    EXPECT_STREQ(Model.name, "VUZE heli");
    EXPECT_EQ(Model.protocol, PROTOCOL_VUZE);
    EXPECT_EQ(Model.templates[0], MIXERTEMPLATE_EXPO_DR);
    EXPECT_TRUE(CONFIG_IsModelChanged());
}

TEST_F(FileList, TemplateListScreen)
{
    Open("Right*2 Enter", [](const std::string &data) {
        // With a single template left, directory order can't change the golden picture.
        std::remove((data + "/template/multi.ini").c_str());
        std::remove((data + "/template/heli_std.ini").c_str());
    });
    EXPECT_EQ(Row(0), "1: Plane");
    ExpectGolden("pages_loadsave_template.pbm");
}

// ------------------------------------------------------------------ icon
TEST_F(FileList, IconPreviewFollowsTheSelectionAndEnterChoosesTheIcon)
{
    Open("Down*2 Enter");
    ASSERT_EQ(PAGE_GetID(), PAGEID_LOADSAVE);
    std::vector<std::string> names = Listing(Data() + "/modelico", ".bmp");
    // One more than the bitmaps, for the "Default" row on top; hence the + 1 wherever a file's
    // index becomes a row.
    EXPECT_EQ(List()->item_count, names.size() + 1);
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_EQ(Row(0), "Default");
    run_ms(200);
    EXPECT_GT(PreviewPixels(), 50);   // the heli's default icon
    // "Default" has no file of its own, so the preview falls back to the icon of the model's type.
    EXPECT_STREQ(gui_objs.u.modelload.image.file, "modelico/heli.bmp");
    int plane = IndexOf(names, "plane.bmp") + 1;
    Keys("Down*" + std::to_string(plane));
    EXPECT_EQ(Row(plane), "plane.bmp");
    EXPECT_STREQ(gui_objs.u.modelload.image.file, "modelico/plane.bmp");
    Keys("Enter");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    EXPECT_STREQ(Model.icon, "modelico/plane.bmp");
    // Opened again, the list starts on the model's icon; "Default" clears it.
    Keys("Enter");
    // Reopening must find the row by the stored icon's name, as the list always starting at the
    // top would also pass for "Default".
    EXPECT_EQ(SelectedRow(), plane);
    Keys("Up*" + std::to_string(plane) + " Enter");
    EXPECT_EQ(Model.icon[0], '\0');
    EXPECT_EQ(Model.icon[sizeof(Model.icon) - 1], '\0');
}

TEST_F(FileList, IconListScreen)
{
    Open("Down*2 Enter", [](const std::string &data) {
        // Leaves plane.bmp as the only bitmap, which fixes its row for the golden picture.
        std::remove((data + "/modelico/heli.bmp").c_str());
        std::remove((data + "/modelico/multi.bmp").c_str());
    });
    Keys("Down");
    EXPECT_EQ(Row(1), "plane.bmp");
    ExpectGolden("pages_loadsave_icon.pbm");
}

TEST_F(FileList, BrokenIconBitmapsShowNoPreview)
{
    Open("Down*2 Enter", [](const std::string &data) {
        WriteFile(data + "/modelico/empty.bmp", "");
        WriteFile(data + "/modelico/text.bmp", "not a bitmap at all\n");
        // The first 60 bytes keep the start of the header, but the file ends before its pixels do.
        std::string head = ReadFile(data + "/modelico/plane.bmp").substr(0, 60);
        WriteFile(data + "/modelico/cut.bmp", head);
        std::string huge = ReadFile(data + "/modelico/plane.bmp");
        // Bytes 18 and 19 are the low half of a bitmap's width, low byte first. Both at 0xFF make
        // it 65535, far wider than the 128-pixel screen.
        huge[18] = (char)0xFF;   // width 255 + ...
        huge[19] = (char)0xFF;
        WriteFile(data + "/modelico/wide.bmp", huge);
    });
    std::vector<std::string> names = Listing(Data() + "/modelico", ".bmp");
    ASSERT_EQ(names.size(), 7u);
    for (const char *broken : {"empty.bmp", "text.bmp", "cut.bmp", "wide.bmp"}) {
        int row = IndexOf(names, broken) + 1;
        // Selects the row directly, since its place depends on directory order. Zero pixels
        // afterwards also means that nothing of an earlier preview was left behind.
        guiObject_t *o = GUI_ShowScrollableRowCol(List(), row, 0);
        ASSERT_TRUE(o);
        GUI_SetSelected(o);
        run_ms(200);
        EXPECT_EQ(Row(row), broken);
        EXPECT_EQ(PreviewPixels(), 0) << broken;
    }
    // A good bitmap after the broken ones shows that they don't stop later previews from being
    // drawn.
    int plane = IndexOf(names, "plane.bmp") + 1;
    GUI_SetSelected(GUI_ShowScrollableRowCol(List(), plane, 0));
    run_ms(200);
    EXPECT_GT(PreviewPixels(), 50);
}

TEST_F(FileList, IconWhoseNameCannotBeAModelsIconIsNeitherShownNorChosen)
{
    Open("Down*2 Enter", [](const std::string &data) {
        // The contents are those of a good icon, so only the two dots in the name can keep it from
        // being shown.
        WriteFile(data + "/modelico/a..b.bmp", ReadFile(data + "/modelico/plane.bmp"));
    });
    std::vector<std::string> names = Listing(Data() + "/modelico", ".bmp");
    int row = IndexOf(names, "a..b.bmp") + 1;
    // Without this check a missing file would give row 0, "Default", and the last expectation
    // would pass for the wrong reason.
    ASSERT_GT(row, 0);
    GUI_SetSelected(GUI_ShowScrollableRowCol(List(), row, 0));
    run_ms(200);
    EXPECT_EQ(PreviewPixels(), 0);
    Keys("Enter");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    EXPECT_EQ(Model.icon[0], '\0');
}

// ---------------------------------------------------------------- layout
TEST_F(FileList, LayoutListOffersLayoutFilesThenModels)
{
    Open("", [](const std::string &data) {
        WriteFile(data + "/layout/second.ini", "name=Second\n[gui-128x64]\nModel=8,12\n");
    });
    // Pushed straight on top of the model setup page, so that is the page Enter goes back to.
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_LAYOUT);
    ASSERT_EQ(PAGE_GetID(), PAGEID_LOADSAVE);
    std::vector<std::string> names = Listing(Data() + "/layout", ".ini");
    ASSERT_EQ(names.size(), 2u);
    // Two layout files followed by the ten models. Numbering runs on through both, so the first
    // model, at index 2, reads "3: " and carries "(M)".
    EXPECT_EQ(List()->item_count, 12);
    int def = IndexOf(names, "default.ini"), second = IndexOf(names, "second.ini");
    EXPECT_EQ(SelectedRow(), def);
    EXPECT_EQ(Row(def), std::to_string(def + 1) + ": NONE");   // no name in it
    EXPECT_EQ(Row(second), std::to_string(second + 1) + ": Second");
    EXPECT_EQ(Row(2), "3: VUZE heli(M)");
    EXPECT_EQ(Row(3), "4: Plane(M)");
    // Enter on a layout file: its one element replaces the layout.
    GUI_SetSelected(GUI_ShowScrollableRowCol(List(), second, 0));
    Keys("Enter");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    // The file places one element, so the first entry is in use and the second is not: the old
    // layout was replaced, not added to.
    EXPECT_TRUE(ELEM_USED(&Model.pagecfg2.elem[0]));
    EXPECT_FALSE(ELEM_USED(&Model.pagecfg2.elem[1]));
    // Enter on a model row: that model's layout.
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_LAYOUT);
    // Row 3 less the two layout files is index 1, the second model.
    GUI_SetSelected(GUI_ShowScrollableRowCol(List(), 3, 0));
    Keys("Enter");
    // This entry lies beyond the single element loaded before, so it can only come from the
    // model's fuller layout. The name and the current slot stay, because just the layout is taken
    // over.
    EXPECT_TRUE(ELEM_USED(&Model.pagecfg2.elem[12]));
    EXPECT_STREQ(Model.name, "VUZE heli");
    EXPECT_EQ(CONFIG_GetCurrentModel(), 1);
}

TEST_F(FileList, LayoutListScreen)
{
    Open("");
    PAGE_PushByID(PAGEID_LOADSAVE, LOAD_LAYOUT);
    run_ms(200);
    EXPECT_EQ(Row(0), "1: NONE");
    EXPECT_EQ(Row(1), "2: VUZE heli(M)");
    ExpectGolden("pages_loadsave_layout.pbm");
}

// ------------------------------------------------------------ cancelling
class FileListExit : public FileList, public ::testing::WithParamInterface<int> {};

TEST_P(FileListExit, ExitActsOnNothing)
{
    Open("");
    // A checksum over the whole struct catches a change in any field without listing them.
    uint32_t before = Crc(&Model, sizeof(Model));
    PAGE_PushByID(PAGEID_LOADSAVE, GetParam());
    // Moving before leaving matters: with icons and layouts too, a selection alone must not touch
    // the model.
    Keys("Down Down Exit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODEL);
    EXPECT_EQ(Crc(&Model, sizeof(Model)), before);
    EXPECT_EQ(CONFIG_GetCurrentModel(), 1);
    EXPECT_EQ(File("models/model1.ini"), Shipped("models/model1.ini"));
    EXPECT_EQ(File("tx.ini"), "");
}

// The five values are the list's uses; a new use belongs here as well, so that leaving it is
// checked too.
INSTANTIATE_TEST_SUITE_P(EveryUse, FileListExit,
    ::testing::Values(LOAD_MODEL, SAVE_MODEL, LOAD_TEMPLATE, LOAD_ICON, LOAD_LAYOUT));

}  // namespace
