// The main window's layout, grid limit, splitter and fit rule, in twips.
#include "layout/geometry.h"

#include <QtTest>

using namespace geometry;

// Tests the geometry functions alone, with exact twip values for the design window of 9450 by 6975
// and a grid of 2295.
class main_geometry_test : public QObject {
    Q_OBJECT
private slots:
    void minimum_window_places_the_panes_below_the_grid();
    void extra_width_is_shared_between_the_panes();
    void grid_limit_keeps_the_text_pane_at_least_1000_high_data();
    void grid_limit_keeps_the_text_pane_at_least_1000_high();
    void splitter_strip_lies_strictly_between_grid_and_text_pane();
    void dragging_the_splitter_data();
    void dragging_the_splitter();
    void releasing_the_splitter_matches_the_last_drag();
    void fit_rule_data();
    void fit_rule();
};

void main_geometry_test::minimum_window_places_the_panes_below_the_grid()
{
    // Going by the comparisons below, the grid spans 420 to 2715 and the lower panes start 55
    // below it at 2770. They end at H - 1200 = 5775, with Image1 starting 700 below them at 3470
    // and Text1 starting 105 below their end at 5880.
    const main_layout l = layout_main(9450, 6975, 2295);
    QCOMPARE(l.Grid1.top, 420.0);
    QCOMPARE(l.Grid1.height, 2295.0);
    QCOMPARE(l.Text2.top, 2770.0);
    QCOMPARE(l.Text2.height, 3005.0);
    QCOMPARE(l.List1.top, 2770.0);
    QCOMPARE(l.Image1.top, 3470.0);
    QCOMPARE(l.Image1.height, 2305.0);
    QCOMPARE(l.Image1.width, 3675.0);
    QCOMPARE(l.Text1.top, 5880.0);
    QCOMPARE(l.Text2.top + l.Text2.height, 5775.0);
    QCOMPARE(l.Image1.top + l.Image1.height, 5775.0);
    QCOMPARE(main_picture_area_height(6975, 2295), 2305.0);
    QCOMPARE(main_picture_area_width(9450), 3675.0);
    QCOMPARE(l.title_column_width, 6515.0);
}

void main_geometry_test::extra_width_is_shared_between_the_panes()
{
    const main_layout a = layout_main(9450, 6975, 2295);
    const main_layout b = layout_main(10450, 6975, 2295);
    // Buttons keep their distance from the right edge; grid and help line take all of it.
    for (auto box : {&main_layout::Command2, &main_layout::Command7, &main_layout::Command8, &main_layout::Command6})
        QCOMPARE((b.*box).left - (a.*box).left, 1000.0);
    // The grid and the help line grow by the whole extra width, like the title column: 6515 + 1000
    // = 7515.
    QCOMPARE(b.Grid1.width - a.Grid1.width, 1000.0);
    QCOMPARE(b.Text1.width - a.Text1.width, 1000.0);
    // The combo boxes and the lower panes take half of it.
    for (auto box : {&main_layout::Combo1, &main_layout::Combo2, &main_layout::Text2, &main_layout::List1,
                     &main_layout::Image1})
        QCOMPARE((b.*box).width - (a.*box).width, 500.0);
    for (auto box : {&main_layout::Label2, &main_layout::Combo2, &main_layout::List1, &main_layout::Image1,
                     &main_layout::Label3})
        QCOMPARE((b.*box).left - (a.*box).left, 500.0);
    for (auto box : {&main_layout::Label1, &main_layout::Combo1, &main_layout::Text2, &main_layout::Text1})
        QCOMPARE((b.*box).left, (a.*box).left);
    QCOMPARE(b.title_column_width, 7515.0);
    // Odd extra width: half-twips are kept, the title column is whole.
    QCOMPARE(layout_main(9451, 6975, 2295).Combo1.width, 3315.5);
    QCOMPARE(layout_main(9451, 6975, 2295).title_column_width, 6516.0);
}

void main_geometry_test::grid_limit_keeps_the_text_pane_at_least_1000_high_data()
{
    QTest::addColumn<double>("H");
    QTest::addColumn<double>("g");
    QTest::addColumn<double>("limited");
    // In the 6975 window the grid may be at most 4250, so 6000 and 4251 are both cut back to 4250.
    QTest::newRow("tall grid in a minimum window") << 6975.0 << 6000.0 << 4250.0;
    QTest::newRow("design grid stays") << 6975.0 << 2295.0 << 2295.0;
    QTest::newRow("exactly 1000 left stays") << 6975.0 << 4250.0 << 4250.0;
    QTest::newRow("one twip short") << 6975.0 << 4251.0 << 4250.0;
    // At 9000 the same rule leaves room for a 6000 grid, which is kept.
    QTest::newRow("tall window keeps a tall grid") << 9000.0 << 6000.0 << 6000.0;
}

void main_geometry_test::grid_limit_keeps_the_text_pane_at_least_1000_high()
{
    QFETCH(double, H);
    QFETCH(double, g);
    QFETCH(double, limited);
    QCOMPARE(grid_limit(H, g), limited);
}

void main_geometry_test::splitter_strip_lies_strictly_between_grid_and_text_pane()
{
    // After a resize with the design grid: grid bottom 2715, text pane top 2770.
    QVERIFY(!in_splitter_strip(2715, 2295, 2770));
    QVERIFY(in_splitter_strip(2716, 2295, 2770));
    QVERIFY(in_splitter_strip(2769, 2295, 2770));
    QVERIFY(!in_splitter_strip(2770, 2295, 2770));
    // A point inside the grid is outside the strip.
    QVERIFY(!in_splitter_strip(100, 2295, 2770));
}

void main_geometry_test::dragging_the_splitter_data()
{
    QTest::addColumn<double>("H");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("grid");
    QTest::addColumn<double>("text_top");
    QTest::addColumn<double>("text_height");
    QTest::addColumn<double>("image_top");
    QTest::addColumn<double>("image_height");
    // Above the upper limit the grid keeps 1000.
    QTest::newRow("y 300") << 6975.0 << 300.0 << 1000.0 << 1525.0 << 6975.0 - 2725 << 2245.0 << 6975.0 - 3445;
    // The grid is y - 470 held to at least 1000: 1469 gives 999 and 1470 gives exactly 1000, both
    // 1000.
    QTest::newRow("y 1469") << 6975.0 << 1469.0 << 1000.0 << 1525.0 << 4250.0 << 2245.0 << 3530.0;
    QTest::newRow("y 1470") << 6975.0 << 1470.0 << 1000.0 << 1525.0 << 4250.0 << 2245.0 << 3530.0;
    // y 2000 gives a grid of 1530. The text pane starts 525 below the grid's height at 2055, and
    // the image 720 below that at 2775. Both end at H - 1200, so their heights are 6975 - 3255 and
    // 6975 - 3975.
    QTest::newRow("y 2000") << 6975.0 << 2000.0 << 1530.0 << 2055.0 << 6975.0 - 3255 << 2775.0 << 6975.0 - 3975;
    QTest::newRow("y 2000 tall window") << 9000.0 << 2000.0 << 1530.0 << 2055.0 << 9000.0 - 3255 << 2775.0
                                        << 9000.0 - 3975;
    // The lower limit: H - 2250 is still in the middle zone.
    QTest::newRow("y H-2250") << 6975.0 << 4725.0 << 4255.0 << 4780.0 << 995.0 << 5500.0 << 275.0;
    // Past H - 2250 the grid is held at 4250, so y 6000 and y 20000 give the same layout.
    QTest::newRow("y below the limit") << 6975.0 << 6000.0 << 4250.0 << 4775.0 << 1000.0 << 5495.0 << 280.0;
    QTest::newRow("y outside the window") << 6975.0 << 20000.0 << 4250.0 << 4775.0 << 1000.0 << 5495.0 << 280.0;
    // A y above the window is held like the upper limit, with a grid of 1000.
    QTest::newRow("y above the window") << 6975.0 << -500.0 << 1000.0 << 1525.0 << 4250.0 << 2245.0 << 3530.0;
}

void main_geometry_test::dragging_the_splitter()
{
    QFETCH(double, H);
    QFETCH(double, y);
    const splitter_drag_layout d = splitter_drag(H, y);
    QTEST(d.grid_height, "grid");
    QTEST(d.text_top, "text_top");
    QTEST(d.text_height, "text_height");
    // List1 is expected at Text2's top, so it is checked against the same column.
    QTEST(d.list_top, "text_top");
    QTEST(d.image_top, "image_top");
    QTEST(d.image_height, "image_height");
    // The panes end where they end after a resize.
    QCOMPARE(d.text_top + d.text_height, H - 1200);
}

void main_geometry_test::releasing_the_splitter_matches_the_last_drag()
{
    // The y values cover both holds, both zone edges (4725 and 4726) and points outside the
    // window.
    for (double y : {-10.0, 300.0, 1470.0, 2000.0, 4725.0, 4726.0, 9000.0}) {
        const splitter_drag_layout d = splitter_drag(6975, y);
        const splitter_release_layout r = splitter_release(6975, y);
        QCOMPARE(r.grid_height, d.grid_height);
        QCOMPARE(r.text_top, d.text_top);
        QCOMPARE(r.text_height, d.text_height);
    }
    QCOMPARE(splitter_release(6975, 2000).grid_height, 2000.0 - 470);
    // y 5000 is past the middle zone, so the grid is 4250 and the text pane starts 105 below its
    // bottom at 420 + 4250.
    QCOMPARE(splitter_release(6975, 5000).text_top, 420.0 + 4250 + 105);
}

void main_geometry_test::fit_rule_data()
{
    QTest::addColumn<double>("pw");
    QTest::addColumn<double>("ph");
    QTest::addColumn<double>("aw");
    QTest::addColumn<double>("ah");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<bool>("stretched");
    // A picture within the area keeps its natural size and is not stretched; the same holds when
    // it is exactly the area's size.
    QTest::newRow("fits: natural size") << 3000.0 << 1500.0 << 3675.0 << 2305.0 << 3000.0 << 1500.0 << false;
    // Too tall: the scale is 1000 / 1500, so 3000 by 1500 becomes 2000 by 1000, and stretched
    // reports that the size changed.
    QTest::newRow("too tall") << 3000.0 << 1500.0 << 3675.0 << 1000.0 << 2000.0 << 1000.0 << true;
    // Too wide: the scale is 1500 / 3000 = 0.5, giving 1500 by 750.
    QTest::newRow("too wide") << 3000.0 << 1500.0 << 1500.0 << 2305.0 << 1500.0 << 750.0 << true;
    QTest::newRow("exactly the area") << 3675.0 << 2305.0 << 3675.0 << 2305.0 << 3675.0 << 2305.0 << false;
    // A small picture is never enlarged to fill the area.
    QTest::newRow("small picture is not enlarged") << 150.0 << 150.0 << 3675.0 << 2305.0 << 150.0 << 150.0 << false;
    // Exactly twice the area in both directions, so it shrinks to the area itself.
    QTest::newRow("both too big, equal ratios") << 7350.0 << 4610.0 << 3675.0 << 2305.0 << 3675.0 << 2305.0 << true;
}

void main_geometry_test::fit_rule()
{
    QFETCH(double, pw);
    QFETCH(double, ph);
    QFETCH(double, aw);
    QFETCH(double, ah);
    // Qualified with the namespace because this slot's own name, fit_rule, hides the free
    // function.
    const fitted f = geometry::fit_rule(pw, ph, aw, ah);
    QTEST(f.width, "w");
    QTEST(f.height, "h");
    QTEST(f.stretched, "stretched");
}

QTEST_GUILESS_MAIN(main_geometry_test)
#include "main_geometry_test.moc"
