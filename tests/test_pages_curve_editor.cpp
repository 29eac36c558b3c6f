// The curve editor in-process: the rows of each curve type, point and value
// stepping, the graph, the keys between its objects, and when the curve
// reaches the mixer editor's line and the model.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "curves.h"
#include "gui/gui.h"
#include "inputs.h"
#include "mixer.h"
#include "page_test.h"
#include "pages/128x64x1/advanced/mixer_list.h"
#include "pages/128x64x1/page_mem.h"
#include "pages/128x64x1/pages.h"

using namespace pagetest;

namespace {

// OBJ, MP and ED reach straight into the live screen objects and page memory. ED, the curve being
// edited, is held apart from MP.mixer[0].curve, the mixer editor's line, so a test can compare the
// two to see whether an edit has been written back.
#define OBJ (gui_objs.u.advcurve)
#define MP (pagemem.u.mixer_page)
#define ED (pagemem.u.mixer_page.edit)

// Clearing the whole struct first makes every point not listed 0, so {} gives a flat curve and the
// points can later be compared with memcmp. The type may carry CURVE_SMOOTHING_BIT. The list must
// not be longer than the points array, as nothing here checks it.
struct Curve make_curve(unsigned type, std::initializer_list<int> points)
{
    struct Curve c;
    memset(&c, 0, sizeof(c));
    c.type = type;
    int i = 0;
    for (int p : points)
        c.points[i++] = (int8_t)p;
    return c;
}

// The curve editor on the curve of channel 1's line (model1: ELE, simple).
class CurveEditor : public PageTest {
  protected:
    // Goes the way a user would: main page, mixer list, the channel's mixer editor, then the curve
    // row. The curve and source under test are planted on the way, so the curve editor opens on
    // them through its normal entry.
    void Open(const struct Curve &curve, uint8_t src = INP_ELEVATOR)
    {
        MIXPAGE_ResetListPosition();
        BootToMain();
        PAGE_PushByID(PAGEID_MIXER, 0);
        GUI_SetSelected(GUI_ShowScrollableRowCol(&gui_objs.u.advmixer.scrollable, 0, 1));
        keys("Enter");
        ASSERT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
        // This changes the mixer editor's copy of the line only. The model keeps its own line,
        // which the save tests rely on.
        MP.mixer[0].curve = curve;
        MP.mixer[0].src = src;
        MIXPAGE_ChangeTemplate(1);
        guiScrollable_t *list = &gui_objs.u.advmixcfg.scrollable;
        GUI_ShowScrollableRowCol(list, 1, 0);
        // value[] is indexed by place on the screen, not by row of the list. Row 1 is therefore
        // looked up relative to the list's current row: with the list at row 0 that is value[1],
        // with it at row 1 value[0].
        GUI_SetSelected(&gui_objs.u.advmixcfg.value[1 - GUI_ScrollableCurrentRow(list)].header);
        keys("Enter");
        ASSERT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
        run_ms(200);
    }
    // A direction of 0 asks the selector for its present text without stepping it, so reading
    // never alters the curve.
    static std::string text(guiTextSelect_t &ts) { return ts.ValueCB(&ts.header, 0, ts.cb_data); }
    // Both x and the result are in hundredths of a percent: 10000 is full deflection.
    static int graph(int x) { return OBJ.graph.CallBack((int16_t)x, OBJ.graph.cb_data); }
};

// Checks the page before the selection, because OBJ is only meaningful while the curve editor is
// open. On another page the answer is its number, as in "page 18"; with nothing selected it is
// "none".
std::string where()
{
    if (PAGE_GetID() != PAGEID_EDITCURVE)
        return "page " + std::to_string((int)PAGE_GetID());
    guiObject_t *sel = GUI_GetSelected();
    if (!sel)
        return "none";
    if (sel == &OBJ.name.header) return "type";
    if (sel == &OBJ.save.header) return "save";
    if (sel == &OBJ.smooth.header) return "smooth";
    if (sel == &OBJ.point.header) return "point";
    if (sel == &OBJ.value.header) return "value";
    return "other";
}

// ---------------------------------------------------------------- types
TEST_F(CurveEditor, MultiPointCurveShowsSmoothingPointAndValue)
{
    Open(make_curve(CURVE_5POINT | CURVE_SMOOTHING_BIT, {-100, -20, 0, 20, 100}));
    EXPECT_EQ(where(), "point");
    EXPECT_EQ(text(OBJ.name), "5 Point");
    EXPECT_EQ(text(OBJ.smooth), "Yes");
    EXPECT_EQ(text(OBJ.point), "1");
    EXPECT_EQ(text(OBJ.value), "-100");
    EXPECT_EQ(graph(2500), 628);   // the smoothed curve
    ExpectGolden("pages_curve_5point.pbm");
    keys("Right Right Right Right Right");   // no point past the fifth
    EXPECT_EQ(text(OBJ.point), "5");
    keys("Down Left");
    // Down went to the value of point 5 and Left took it from 100 to 99.
    EXPECT_EQ(ED.curve.points[4], 99);
    keys("Up Up Left");   // smoothing off
    EXPECT_EQ(text(OBJ.smooth), "No");
    // Without smoothing the graph is straight between points. 2500 lies halfway between point 3 (x
    // 0, value 0) and point 4 (x 5000, value 20), which gives 10 %, or 1000; the smoothed curve
    // gave 628 there.
    EXPECT_EQ(graph(2500), 1000);
}

TEST_F(CurveEditor, TypeStepsOnlyAmongTheMultiPointCurvesKeepingTheSmoothing)
{
    Open(make_curve(CURVE_3POINT | CURVE_SMOOTHING_BIT, {0, 50, 100}));
    GUI_SetSelected(&OBJ.name.header);
    keys("Left");
    // Three points is the low end of the range, so Left changes nothing. Comparing the whole type,
    // not CURVE_TYPE, also proves that the smoothing bit survives.
    EXPECT_EQ(ED.curve.type, (uint32_t)(CURVE_3POINT | CURVE_SMOOTHING_BIT));
    keys("Right Right");
    EXPECT_EQ(ED.curve.type, (uint32_t)(CURVE_7POINT | CURVE_SMOOTHING_BIT));
    EXPECT_EQ(text(OBJ.name), "7 Point");
}

TEST_F(CurveEditor, FewerPointsBringTheSelectedPointBackIntoRange)
{
    Open(make_curve(CURVE_13POINT, {}));
    keys("LongRight LongRight LongRight");
    EXPECT_EQ(text(OBJ.point), "13");
    GUI_SetSelected(&OBJ.name.header);
    // One long press jumps from 13 points straight down to 3, leaving the selected point far
    // outside the new curve.
    keys("LongLeft");
    EXPECT_EQ(CURVE_TYPE(&ED.curve), (unsigned)CURVE_3POINT);
    run_ms(200);   // the point selector is shown again
    // pointnum counts from 0 while the selector shows it from 1, so the last of three points is 2
    // here and "3" on the screen.
    EXPECT_EQ(ED.pointnum, 2);
    EXPECT_EQ(text(OBJ.point), "3");
}

TEST_F(CurveEditor, SymmetricExpoChangesBothHalvesUntilOneIsChosen)
{
    // Equal halves make the editor open on "Symmetric"; the ten steps below then take both from 30
    // to 40.
    Open(make_curve(CURVE_EXPO, {30, 30}));
    EXPECT_EQ(text(OBJ.point), "Symmetric");
    ExpectGolden("pages_curve_expo.pbm");
    keys("Down");
    for (int i = 0; i < 10; i++)
        keys("Right");
    EXPECT_EQ(ED.curve.points[0], 40);
    EXPECT_EQ(ED.curve.points[1], 40);
    EXPECT_EQ(graph(-5000), -graph(5000));
    keys("Up Right Down");   // Pos
    EXPECT_EQ(where(), "value");
    for (int i = 0; i < 30; i++)
        keys("Left");
    // With Pos chosen, thirty steps down reach points[0] only, from 40 to 10. points[1] holds the
    // Neg half and stays at 40, so the graph is no longer the same on both sides of the centre.
    EXPECT_EQ(ED.curve.points[0], 10);
    EXPECT_EQ(ED.curve.points[1], 40);
    EXPECT_NE(graph(-5000), -graph(5000));
    keys("Up Right");   // Neg
    EXPECT_EQ(text(OBJ.point), "Neg");
    EXPECT_EQ(text(OBJ.value), "40");
}

TEST_F(CurveEditor, DeadbandPointIsTenthsOfAPercentUpTo255)
{
    Open(make_curve(CURVE_DEADBAND, {25, 25}));
    EXPECT_EQ(text(OBJ.value), "2.5");
    keys("Down");
    for (int i = 0; i < 10; i++)
        keys("LongRight");
    // The point is stored in a signed byte but read as unsigned for a deadband. 255 is kept as -1,
    // hence the cast; on the screen it is 25.5, just as 25 is 2.5. The long presses stop at that
    // limit and do not wrap.
    EXPECT_EQ((uint8_t)ED.curve.points[0], 255);
    EXPECT_EQ(text(OBJ.value), "25.5");
    EXPECT_EQ(ED.curve.points[1], ED.curve.points[0]);
}

TEST_F(CurveEditor, OnePointCurveShowsOnlyItsValue)
{
    Open(make_curve(CURVE_MIN_MAX, {20}));
    // With no point selector to start on, the page opens with nothing selected, so the test
    // selects the type itself further down.
    EXPECT_EQ(where(), "none");
    EXPECT_FALSE(OBJ.point.header.flags & OBJ_USED);
    EXPECT_EQ(text(OBJ.name), "Min/Max");
    EXPECT_EQ(text(OBJ.value), "20");
    ExpectGolden("pages_curve_minmax.pbm");
    GUI_SetSelected(&OBJ.name.header);
    keys("Right");
    EXPECT_EQ(CURVE_TYPE(&ED.curve), (unsigned)CURVE_MIN_MAX);   // only multi-point types step
}

TEST_F(CurveEditor, InvertedSourceMirrorsTheGraph)
{
    // The halves differ on purpose. With equal halves, negating the result would look the same as
    // mirroring x, and the test could not tell them apart.
    struct Curve c = make_curve(CURVE_EXPO, {100, 0});
    Open(c, INP_ELEVATOR | SRC_INV);
    EXPECT_EQ(ED.reverse, SRC_INV);
    EXPECT_EQ(graph(5000), CURVE_Evaluate(-5000, &c));
    EXPECT_EQ(graph(-5000), CURVE_Evaluate(5000, &c));
    ExpectGolden("pages_curve_mirrored.pbm");
}

// ----------------------------------------------------------- writing back
TEST_F(CurveEditor, ExitDropsEveryChangeAndLeavesOnlyTheCurveEditor)
{
    struct Curve c = make_curve(CURVE_3POINT, {0, 50, 100});
    Open(c);
    keys("Up Up Right");   // smoothing on
    GUI_SetSelected(&OBJ.name.header);
    keys("Right");         // 5 Point
    keys("Exit");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    run_ms(500);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);   // its release did not close the mixer editor
    EXPECT_EQ(MP.mixer[0].curve.type, c.type);
    EXPECT_EQ(memcmp(MP.mixer[0].curve.points, c.points, sizeof(c.points)), 0);
}

TEST_F(CurveEditor, SaveWritesTheCurveToTheLineAndGoesBack)
{
    Open(make_curve(CURVE_3POINT, {0, 50, 100}));
    // Right selects point 2, Down goes to its value and Right raises it from 50 to 51.
    keys("Right Down Right");   // point 2 = 51
    GUI_SetSelected(&OBJ.save.header);
    keys("Enter");
    EXPECT_EQ(PAGE_GetID(), PAGEID_MIXTEMPL);
    EXPECT_EQ(MP.mixer[0].curve.points[1], 51);
    struct Mixer saved;
    MIXER_GetMixers(0, &saved, 1);
    // Enter on save hands the curve to the mixer editor's copy. The model's line still has no
    // curve at this stage.
    EXPECT_EQ(CURVE_TYPE(&saved.curve), (unsigned)CURVE_NONE);   // not in the model yet
}

TEST_F(CurveEditor, SaveOfASymmetricCurveStoresBothHalves)
{
    Open(make_curve(CURVE_EXPO, {30, 30}));
    // Set behind the editor's back after it opened, so the view is still symmetric while the
    // halves are 30 and 0. Both must end as 31; a leftover 0 would show that the hidden half was
    // missed.
    ED.curve.points[1] = 0;   // a half the symmetric view does not show
    keys("Down Right");
    GUI_SetSelected(&OBJ.save.header);
    keys("Enter");
    EXPECT_EQ(MP.mixer[0].curve.points[0], 31);
    EXPECT_EQ(MP.mixer[0].curve.points[1], 31);
}

TEST_F(CurveEditor, LongEnterStoresTheCurveAndTheLinesAndStays)
{
    Open(make_curve(CURVE_3POINT, {0, 50, 100}));
    keys("Down Left");
    keys("LongEnter");
    EXPECT_EQ(PAGE_GetID(), PAGEID_EDITCURVE);
    struct Mixer saved;
    // Unlike Enter on save, a long Enter goes through to the model, so the line read back already
    // has the curve with its first point at -1.
    ASSERT_EQ(MIXER_GetMixers(0, &saved, 1), 1);
    EXPECT_EQ(CURVE_TYPE(&saved.curve), (unsigned)CURVE_3POINT);
    EXPECT_EQ(saved.curve.points[0], -1);
    EXPECT_EQ(MP.mixer[0].curve.points[0], -1);
    keys("Left");   // the value selector works on
    EXPECT_EQ(ED.curve.points[0], -2);
}

// ---------------------------------------------------------------- keys
struct Nav {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    unsigned type;
    // Pressed one after another from the selection the page opens with; an empty string presses
    // nothing.
    const char *keys;
    // Compared with the text from where(). "page 18" is the mixer editor, so renumbering the page
    // IDs means changing these cases too.
    const char *to;
};

class CurveEditorNav : public CurveEditor, public ::testing::WithParamInterface<Nav> {};

TEST_P(CurveEditorNav, KeysMoveTheSelection)
{
    // Equal points make the expo case open on its symmetric view.
    Open(make_curve(GetParam().type, {10, 10, 10}));
    keys(GetParam().keys);
    EXPECT_EQ(where(), GetParam().to);
}

// Down runs type, save, smoothing, point, value and round to the type again. Expo has no smoothing
// stop, so Up from the point goes to save; a one-point curve has only type, save and value.
const Nav nav_cases[] = {
    {"MultiPointOpensOnThePoint", CURVE_3POINT, "", "point"},
    {"PointDownGoesToTheValue", CURVE_3POINT, "Down", "value"},
    {"ValueDownWrapsToTheType", CURVE_3POINT, "Down Down", "type"},
    {"TypeDownGoesToSave", CURVE_3POINT, "Down Down Down", "save"},
    {"SaveDownGoesToSmoothing", CURVE_3POINT, "Down Down Down Down", "smooth"},
    {"PointUpGoesToSmoothing", CURVE_3POINT, "Up", "smooth"},
    {"RightStepsThePointNotTheSelection", CURVE_3POINT, "Right", "point"},
    {"ExpoOpensOnPosNeg", CURVE_EXPO, "", "point"},
    {"ExpoUpFromPosNegGoesToSave", CURVE_EXPO, "Up", "save"},
    {"OnePointOpensWithNothing", CURVE_MIN_MAX, "", "none"},
    {"OnePointDownGoesToTheType", CURVE_MIN_MAX, "Down", "type"},
    {"OnePointTypeSaveValue", CURVE_MIN_MAX, "Down Down Down", "value"},
    {"ExitLeaves", CURVE_3POINT, "Exit", "page 18"},
    {"LongExitLeavesOnlyTheCurveEditor", CURVE_3POINT, "LongExit", "page 18"},
    {"SaveLeaves", CURVE_3POINT, "Down Down Down Enter", "page 18"},
};
INSTANTIATE_TEST_SUITE_P(Keys, CurveEditorNav, ::testing::ValuesIn(nav_cases),
                         [](const ::testing::TestParamInfo<Nav> &i) { return std::string(i.param.name); });

}  // namespace
