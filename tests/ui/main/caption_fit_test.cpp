// Every caption of every window is wholly visible with the standard dialog
// font, at 96 and at 120 dpi: no label text below its label's bottom or past
// its right edge or under a button, no button caption cut.
#include "state/settings.h"
#include "state/shared_state.h"
#include "test_support.h"
#include "ui/about/frm_about.h"
#include "ui/diskettes/frm_cre_disks.h"
#include "ui/diskettes/frm_do_disk.h"
#include "ui/main/frm_main.h"
#include "ui/qt/label_widget.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

namespace {

// The area of `label` that other controls of the window cover, in the
// label's coordinates: text must stay out of it.
QRegion coveredPart(LabelWidget* label)
{
    // Collected as a region rather than one bounding rectangle, so the gaps between two buttons
    // still count as free space for text.
    QRegion covered;
    QWidget* window = label->window();
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // Only buttons beside the label under the same parent are taken. A button's position is
        // relative to its parent, and mapFrom() requires that widget to be an ancestor of the
        // label, which this check guarantees.
        if (button->parentWidget() != label->parentWidget())
            continue;
        covered += QRect(label->mapFrom(button->parentWidget(), button->pos()), button->size());
    }
    return covered;
}

// A failed check returns from this helper only, not from the test that called it. The loop in
// dialogCaptionsFit therefore goes on to the next label, and one run can report several misfits.
void verifyLabelFits(LabelWidget* widget)
{
    QVERIFY(widget);
    const QFontMetrics metrics = widget->fontMetrics();
    const QRect area = widget->contentsRect();
    const QStringList lines = widget->visibleLines();
    // The leading is the gap between two lines, so the last line needs none. Three lines with a
    // spacing of 16 px and a leading of 1 px need 3 * 16 - 1 = 47 px.
    QVERIFY2(lines.size() * metrics.lineSpacing() - metrics.leading() <= area.height(),
             qPrintable(QStringLiteral("%1: %2 lines of %3 px in %4 px: %5")
                            .arg(widget->objectName())
                            .arg(lines.size())
                            .arg(metrics.lineSpacing())
                            .arg(area.height())
                            .arg(lines.join(u'|'))));
    const QRegion covered = coveredPart(widget);
    for (int i = 0; i < lines.size(); ++i) {
        // Lines are placed from the top left corner of the contents, one line spacing apart.
        // QRect::right() is the last pixel inside, so text exactly as wide as the area passes: 100
        // px from x = 0 ends at 99 in both rectangles, while 101 px fails.
        const QRect line(area.left(), area.top() + i * metrics.lineSpacing(), metrics.horizontalAdvance(lines.at(i)),
                         metrics.height());
        QVERIFY2(line.right() <= area.right(), qPrintable(lines.at(i)));
        QVERIFY2(!covered.intersects(line), qPrintable(QStringLiteral("under a button: ") + lines.at(i)));
    }
}

// For a push button the caption needs 12 px to spare in width and 4 px in height: a text 60 px
// wide and 15 px high asks for a button of at least 72 by 19 px.
void verifyButtonFits(QAbstractButton* button)
{
    // The ampersand marks the shortcut letter and is not drawn, so it must not count towards the
    // width.
    QString text = button->text();
    text.remove(u'&');
    const QFontMetrics metrics = button->fontMetrics();
    if (qobject_cast<QRadioButton*>(button)) {
        // The indicator, its spacing and the text.
        QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(text));
        // The style's size hint has already covered the radio button's width, so the push button
        // margins below do not apply to it.
        return;
    }
    // Fusion keeps a few pixels of frame and margin on either side.
    QVERIFY2(metrics.horizontalAdvance(text) + 12 <= button->width(), qPrintable(text));
    QVERIFY2(metrics.height() + 4 <= button->height(), qPrintable(text));
}

} // namespace

class CaptionFitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The sample CD's settings fill the CD contents list.
        QDir::setCurrent(QStringLiteral(ORVWIN_DEMO_DIR));
        // Drops state from before, so that the windows start from the settings in the folder
        // chosen above.
        clearSharedState();
    }
    void cleanup() { testing::closeAllWindows(); }

    void labelTextFits_data();
    void labelTextFits();
    void buttonCaptionsFit();
    void dialogCaptionsFit_data();
    void dialogCaptionsFit();
};

void CaptionFitTest::labelTextFits_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("label");

    const QStringList navigation = {"lblWelcome", "lblOverview", "lblContents", "lblPlanning", "lblLVM", "lblInstall"};
    for (const QString& label : navigation)
        QTest::newRow(qPrintable(label)) << "welcome" << label;
    QTest::newRow("Label1") << "welcome"
                            << "Label1";
    QTest::newRow("Label3") << "welcome"
                            << "Label3";
    // lblStatus is measured once in each section, so its row names carry the section to stay
    // distinct.
    QTest::newRow("lblStatus welcome") << "welcome"
                                       << "lblStatus";
    QTest::newRow("lblPlanText") << "planning"
                                 << "lblPlanText";
    QTest::newRow("lblStatus planning") << "planning"
                                        << "lblStatus";
    QTest::newRow("lblUsingLVM") << "lvm"
                                 << "lblUsingLVM";
    QTest::newRow("lblStatus lvm") << "lvm"
                                   << "lblStatus";
    QTest::newRow("lblInstallText") << "install"
                                    << "lblInstallText";
    QTest::newRow("lblFloppyCD") << "install"
                                 << "lblFloppyCD";
    QTest::newRow("lblStatus install") << "install"
                                       << "lblStatus";
    QTest::newRow("lblContentsText") << "contents"
                                     << "lblContentsText";
    QTest::newRow("lblStatus contents") << "contents"
                                        << "lblStatus";
}

void CaptionFitTest::labelTextFits()
{
    QFETCH(QString, section);
    QFETCH(QString, label);

    FrmMain& main = frmMain();
    main.show();
    // Maps the section column to the step that brings that section up. "welcome" needs none,
    // because its labels are measured in the window as first shown. A new section name in the
    // table needs an entry here, or at() throws.
    const std::map<QString, std::function<void()>> sections = {
        {"welcome", [] {}},
        {"planning", [&main] { main.DoPlanning(); }},
        {"lvm", [&main] { main.DoLVM(); }},
        {"contents", [&main] { main.DoContents(); }},
        {"install", [] { testing::widgetOf<LabelWidget>("frmMain", "lblInstall")->clicked(); }},
    };
    sections.at(section)();

    auto* widget = testing::widgetOf<LabelWidget>("frmMain", label.toStdString());
    QVERIFY(widget);
    // An empty caption has no text that could overflow, so the fit check would prove nothing for
    // it.
    QVERIFY(!widget->caption().isEmpty());
    verifyLabelFits(widget);
}

void CaptionFitTest::buttonCaptionsFit()
{
    frmMain().show();
    // findChildren() also returns buttons that are hidden at the moment, so those on other panels
    // of the window are measured without opening their sections.
    for (QAbstractButton* button : testing::windowOf("frmMain")->findChildren<QAbstractButton*>())
        verifyButtonFits(button);
}

void CaptionFitTest::dialogCaptionsFit_data()
{
    QTest::addColumn<QString>("dialog");
    // A dialog added here also needs its own branch in dialogCaptionsFit, where the last else
    // shows frmAbout for any other name.
    QTest::newRow("frmCreDisks") << "frmCreDisks";
    QTest::newRow("frmDoDisk") << "frmDoDisk";
    QTest::newRow("frmAbout") << "frmAbout";
}

void CaptionFitTest::dialogCaptionsFit()
{
    QFETCH(QString, dialog);
    // Set before the dialog is shown, so that a caption built from the title on opening has its
    // text when it is measured.
    gsDiskTitle = "Disk #2";
    // Shown modeless here, only to be measured.
    if (dialog == u"frmCreDisks")
        frmCreDisks().show();
    else if (dialog == u"frmDoDisk")
        frmDoDisk().show();
    else
        frmAbout().show();
    QWidget* window = testing::windowOf(dialog.toStdString());
    QVERIFY(window);
    const QList<LabelWidget*> labels = window->findChildren<LabelWidget*>();
    // Without this, a window in which no label was found would pass, since the loop would have
    // nothing to check.
    QVERIFY(!labels.isEmpty());
    for (LabelWidget* label : labels) {
        QVERIFY2(!label->caption().isEmpty(), qPrintable(label->objectName()));
        verifyLabelFits(label);
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        verifyButtonFits(button);
}

ORVWIN_TEST_MAIN(CaptionFitTest)
#include "caption_fit_test.moc"
