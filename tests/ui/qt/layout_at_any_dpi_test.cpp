// Every window lays out at any resolution (run at 96, 120, 144 and 192 dpi
// and at Qt scale factors 1.25, 1.5 and 2): no shown control covers a
// neighbour in its container, other than where the design lays a button
// over a label's free part; a label's text, an option button's circle and
// caption and a navigation picture stay clear of the neighbours they stand
// beside; and every control lies within its container, as far as the
// design has it there.
#include "clicks.h"
#include "state/shared_state.h"
#include "test_support.h"
#include "ui/about/frm_about.h"
#include "ui/diskettes/frm_cre_disks.h"
#include "ui/diskettes/frm_do_disk.h"
#include "ui/main/frm_main.h"
#include "ui/qt/label_widget.h"
#include "ui/qt/picture_box_widget.h"
#include "ui/viewer/frm_text.h"

#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <functional>
#include <set>
#include <utility>

namespace {

// Pairs that the design overlaps on purpose: the Install panel's button
// lies over the lower right part of the label beside it, whose text stops
// short of it.
const std::set<std::pair<QString, QString>> DesignedCovers = {{"cmdDisk", "lblFloppyCD"}};

// Controls that the design lets reach past their container's edge, to be
// cut off there: the product information's picture box is 24 twips wider
// than the box that holds it.
const std::set<QString> DesignedOverhangs = {"Picture2@frmAbout"};

QString rectText(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// What of a control is seen, in its container's coordinates: a label's
// text lines, an option button's circle and caption, the whole rectangle
// otherwise (a picture box with a picture takes the picture's size).
QRect seenPart(QWidget* widget)
{
    if (auto* label = qobject_cast<LabelWidget*>(widget)) {
        const QFontMetrics metrics = label->fontMetrics();
        const QRect area = label->contentsRect();
        int width = 0;
        const QStringList lines = label->visibleLines();
        for (const QString& line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        if (width == 0)
            return {};
        const int height = std::min(area.height(), int(lines.size()) * metrics.lineSpacing());
        return QRect(widget->mapToParent(area.topLeft()), QSize(std::min(width, area.width()), height));
    }
    if (auto* option = qobject_cast<QRadioButton*>(widget)) {
        // The circle and the caption, centred in the button's height.
        QStyleOptionButton style;
        style.initFrom(option);
        style.text = option->text();
        style.rect = option->rect();
        return option->style()
            ->subElementRect(QStyle::SE_RadioButtonClickRect, &style, option)
            .translated(option->pos());
    }
    return widget->geometry();
}

bool shown(QWidget* widget)
{
    return widget->isVisibleTo(widget->window()) && !widget->objectName().isEmpty();
}

// The named controls that stand directly in `container`: on a picture
// box they lie on its surface.
QList<QWidget*> controlsIn(QWidget* container)
{
    QList<QWidget*> found;
    QList<QWidget*> areas{container};
    if (auto* box = qobject_cast<PictureBoxWidget*>(container))
        areas = {box->surface()};
    for (QWidget* area : areas)
        for (QObject* child : area->children())
            if (auto* widget = qobject_cast<QWidget*>(child); widget && shown(widget) && widget->isWidgetType())
                found.append(widget);
    return found;
}

void verifyContainer(QWidget* container, const QString& formName, QStringList& problems)
{
    const QList<QWidget*> controls = controlsIn(container);
    QWidget* area =
        qobject_cast<PictureBoxWidget*>(container) ? qobject_cast<PictureBoxWidget*>(container)->surface() : container;
    for (QWidget* control : controls) {
        const QString name = control->objectName();
        if (!area->rect().contains(control->geometry()) && !DesignedOverhangs.count(name + u'@' + formName)
            && name != u"menuBar")
            problems << QStringLiteral("%1 (%2) reaches out of %3 (%4)")
                            .arg(name, rectText(control->geometry()), container->objectName(), rectText(area->rect()));
        for (QWidget* other : controls) {
            if (other == control || DesignedCovers.count({name, other->objectName()})
                || DesignedCovers.count({other->objectName(), name}))
                continue;
            // The seen part of one against the whole of the other: a
            // label's empty right part may lie under a neighbour, its
            // text may not.
            const QRect seen = seenPart(control);
            if (seen.intersects(other->geometry()) && seenPart(other).intersects(control->geometry()))
                problems << QStringLiteral("%1 (%2) and %3 (%4) cover each other in %5")
                                .arg(name, rectText(seen), other->objectName(), rectText(seenPart(other)),
                                     container->objectName());
        }
        verifyContainer(control, formName, problems);
    }
}

QStringList layoutProblems(const char* formName)
{
    QWidget* window = testing::windowOf(formName);
    if (!window)
        return {QStringLiteral("%1 is not shown").arg(QLatin1String(formName))};
    QStringList problems;
    auto* client = window->findChild<QWidget*>(QStringLiteral("clientArea"));
    verifyContainer(client, QLatin1String(formName), problems);
    return problems;
}

} // namespace

class LayoutAtAnyDpiTest : public QObject {
    Q_OBJECT

private slots:
    void init() { clearSharedState(); }
    void cleanup() { testing::closeAllWindows(); }

    void windowsLayOut_data()
    {
        QTest::addColumn<std::function<void()>>("show");
        QTest::addColumn<QString>("form");
        const auto section = [](const char* label) {
            return std::function<void()>([label] {
                frmMain().show();
                testing::clickControl("frmMain", label);
            });
        };
        QTest::newRow("main window, Welcome") << section("lblWelcome") << "frmMain";
        QTest::newRow("main window, CD contents") << section("lblContents") << "frmMain";
        QTest::newRow("main window, Installation planning") << section("lblPlanning") << "frmMain";
        QTest::newRow("main window, Volume management") << section("lblLVM") << "frmMain";
        QTest::newRow("main window, Install") << section("lblInstall") << "frmMain";
        QTest::newRow("viewer") << std::function<void()>([] { frmText().show(); }) << "frmText";
        QTest::newRow("diskette selection") << std::function<void()>([] { frmCreDisks().show(); }) << "frmCreDisks";
        QTest::newRow("diskette write") << std::function<void()>([] { frmDoDisk().show(); }) << "frmDoDisk";
        QTest::newRow("product information") << std::function<void()>([] { frmAbout().show(); }) << "frmAbout";
    }
    void windowsLayOut()
    {
        QFETCH(std::function<void()>, show);
        QFETCH(QString, form);
        show();
        const QStringList problems = layoutProblems(form.toLatin1().constData());
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("at %1 dpi: ").arg(testing::screenDpi())
                                                + problems.join(QStringLiteral("; "))));
    }

    // The navigation pictures keep their own pixel size and end left of
    // their labels' text, whatever the resolution.
    void navigationPicturesStayLeftOfTheirLabels()
    {
        frmMain().show();
        const QStringList rows[] = {{"picWelcome", "lblWelcome"},   {"picOverView", "lblOverview"},
                                    {"picContents", "lblContents"}, {"picPlanning", "lblPlanning"},
                                    {"picLVM", "lblLVM"},           {"picInstall", "lblInstall"}};
        for (const QStringList& row : rows) {
            auto* picture = testing::widgetOf<PictureBoxWidget>("frmMain", row[0].toLatin1().constData());
            auto* label = testing::widgetOf<LabelWidget>("frmMain", row[1].toLatin1().constData());
            QVERIFY(picture && label);
            QCOMPARE(picture->size(), picture->picture().deviceIndependentSize().toSize());
            QVERIFY2(picture->geometry().right() < seenPart(label).left(),
                     qPrintable(QStringLiteral("%1 ends at %2, %3's text starts at %4 (%5 dpi)")
                                    .arg(row[0])
                                    .arg(picture->geometry().right())
                                    .arg(row[1])
                                    .arg(seenPart(label).left())
                                    .arg(testing::screenDpi())));
        }
    }
};

ORVWIN_TEST_MAIN(LayoutAtAnyDpiTest)
#include "layout_at_any_dpi_test.moc"
