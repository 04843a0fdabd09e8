// `cmake --install` into a scratch prefix: the program, its desktop entry,
// the hicolor icons and the AppStream metadata, checked by the desktop's
// own validators.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Base name of the installed desktop entry, icons and metainfo; the entry's Icon key and the
// metainfo's id must equal it as well.
const QString appId = QStringLiteral("org.example.orvwin");

// The default exit code of -1 marks a run that gave no usable result, so comparing with 0 covers
// that case too.
struct Outcome {
    int exitCode = -1;
    QByteArray output; // standard output and error together
};

// Runs a tool to its end, with no shell between, so each argument arrives exactly as listed. On
// failure the output holds Qt's error text in place of whatever the tool printed.
Outcome runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    // Without merging, readAll would return standard output alone, and complaints written to
    // standard error would be lost from the failure messages.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // waitForFinished also returns false when the program could not be started, so a missing tool,
    // a crash and a run of more than 100 seconds all end up here.
    if (!p.waitForFinished(100000) || p.exitStatus() != QProcess::NormalExit)
        return {-1, p.errorString().toUtf8()};
    return {p.exitCode(), p.readAll()};
}

// Does not fail the test itself: the result is empty when the tool is not on the PATH. The caller
// has to check, because QVERIFY2 only returns from the function it stands in.
QString requireTool(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

// The text of every element of the given name, in document order, and
// optionally the value of one of its attributes.
QStringList elementTexts(const QByteArray& xml, const QString& name, const QString& attribute = {},
                         QStringList* attributeValues = nullptr)
{
    QStringList texts;
    QXmlStreamReader reader(xml);
    // atEnd is also true after a parse error, so malformed XML ends the loop with the texts found
    // up to that point.
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != name)
            continue;
        // Has to come before readElementText, which moves the reader on to the end tag, where the
        // attributes are gone. An element without the attribute adds an empty string, so both
        // lists stay in step.
        if (attributeValues)
            attributeValues->append(reader.attributes().value(attribute).toString());
        // Child elements are included because a text with paragraphs inside would otherwise raise
        // a parse error. simplified turns line breaks and indentation into single spaces: "\n  a\n
        // b\n" becomes "a b".
        texts.append(reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified());
    }
    return texts;
}

} // namespace

// Installs once in initTestCase; the other tests only read the installed tree, so they do not
// depend on each other's order.
class DesktopInstallTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before the other slots and runs none of them if it fails.
    void initTestCase();
    void installsFiles_data();
    void installsFiles();
    void desktopEntryNamesInstalledProgramAndIcon();
    void desktopEntryPassesValidator();
    void metainfoDescribesRelease();
    void metainfoPassesValidator();

private:
    // Only meaningful once initTestCase has set prefix_.
    QString installed(const QString& relative) const { return QDir(prefix_).filePath(relative); }

    // Deletes the whole installed tree when the test object goes away.
    QTemporaryDir root_;
    // The usr folder below root_, not root_ itself, so that root_ can stand for a file system root
    // in the validate-tree check.
    QString prefix_;
};

void DesktopInstallTest::initTestCase()
{
    QVERIFY(root_.isValid());
    prefix_ = QDir(root_.path()).filePath(QStringLiteral("usr"));
    // The path of cmake is a string literal fixed at compile time, while the build folder to
    // install from comes from the environment at run time.
    const Outcome install =
        runTool(QStringLiteral(ORVWIN_CMAKE), {QStringLiteral("--install"), qEnvironmentVariable("ORVWIN_BINARY_DIR"),
                                               QStringLiteral("--prefix"), prefix_});
    QVERIFY2(install.exitCode == 0, install.output.constData());
}

// Paths are relative to the prefix. A non-zero icon size also switches on the image checks for
// that row.
void DesktopInstallTest::installsFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("iconSize"); // 0: not an icon
    QTest::newRow("program") << QStringLiteral("bin/orvwin") << 0;
    QTest::newRow("diskette writer") << QStringLiteral("bin/orvwin-diskwriter") << 0;
    QTest::newRow("desktop entry") << QStringLiteral("share/applications/%1.desktop").arg(appId) << 0;
    QTest::newRow("metainfo") << QStringLiteral("share/metainfo/%1.metainfo.xml").arg(appId) << 0;
    QTest::newRow("icon 16") << QStringLiteral("share/icons/hicolor/16x16/apps/%1.png").arg(appId) << 16;
    QTest::newRow("icon 32") << QStringLiteral("share/icons/hicolor/32x32/apps/%1.png").arg(appId) << 32;
}

void DesktopInstallTest::installsFiles()
{
    QFETCH(QString, path);
    QFETCH(int, iconSize);
    const QFileInfo file(installed(path));
    QVERIFY2(file.isFile(), qPrintable(path));
    if (path.startsWith(QStringLiteral("bin/")))
        QVERIFY(file.isExecutable());
    if (iconSize > 0) {
        const QImage icon(file.filePath());
        // An image that cannot be loaded has size 0x0, so a damaged file fails here too.
        QCOMPARE(icon.size(), QSize(iconSize, iconSize));
        QVERIFY(icon.hasAlphaChannel());
    }
}

void DesktopInstallTest::desktopEntryNamesInstalledProgramAndIcon()
{
    // A desktop entry has the groups and key=value lines of an INI file. A missing file raises no
    // error here but gives empty values, so the Type comparison fails.
    QSettings entry(installed(QStringLiteral("share/applications/%1.desktop").arg(appId)), QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    QCOMPARE(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
    QCOMPARE(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("Orvanta"));
    // The program and the icon that the entry names are the ones installed;
    // a folder dropped on the entry is the CD's folder.
    const QStringList exec = entry.value(QStringLiteral("Exec")).toString().split(u' ');
    // Exactly a program and one field code: "orvwin %f" splits into "orvwin", which is looked up
    // in bin, and "%f". A further argument would make three parts.
    QCOMPARE(exec.size(), 2);
    QVERIFY2(QFileInfo(installed(QStringLiteral("bin/") + exec.first())).isExecutable(), qPrintable(exec.first()));
    QCOMPARE(exec.last(), QStringLiteral("%f"));
    const QString icon = entry.value(QStringLiteral("Icon")).toString();
    QCOMPARE(icon, appId);
    for (const QString& size : {QStringLiteral("16x16"), QStringLiteral("32x32")})
        QVERIFY(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/%1/apps/%2.png").arg(size, icon))));
}

void DesktopInstallTest::desktopEntryPassesValidator()
{
    const QString validator = requireTool(QStringLiteral("desktop-file-validate"));
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing: run tools/install-deps.sh");
    const Outcome check = runTool(validator, {installed(QStringLiteral("share/applications/%1.desktop").arg(appId))});
    QVERIFY2(check.exitCode == 0, check.output.constData());
    // The validator can exit with 0 and still print warnings or hints, so the exit code alone is
    // not enough.
    QVERIFY2(check.output.trimmed().isEmpty(), check.output.constData()); // not even a hint
}

void DesktopInstallTest::metainfoDescribesRelease()
{
    QFile file(installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(appId)));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();

    // Comparing with a one-element list checks the text and also that the element occurs just once
    // in the document.
    QCOMPARE(elementTexts(xml, QStringLiteral("id")), QStringList{appId});
    QCOMPARE(elementTexts(xml, QStringLiteral("name")), QStringList{QStringLiteral("Orvanta")});
    QCOMPARE(elementTexts(xml, QStringLiteral("summary")).size(), 1);
    // Relies on the size check above, which returns on failure: constFirst must not be called on
    // an empty list.
    QVERIFY(!elementTexts(xml, QStringLiteral("summary")).constFirst().isEmpty());
    QCOMPARE(elementTexts(xml, QStringLiteral("description")).size(), 1);
    QVERIFY(elementTexts(xml, QStringLiteral("description")).constFirst().size() > 40);
    QCOMPARE(elementTexts(xml, QStringLiteral("developer_name")), QStringList{QStringLiteral("Orvanta Softworks")});

    // The launchable is the installed desktop entry.
    const QStringList launchables = elementTexts(xml, QStringLiteral("launchable"));
    QCOMPARE(launchables, QStringList{appId + QStringLiteral(".desktop")});
    QVERIFY(QFileInfo::exists(installed(QStringLiteral("share/applications/") + launchables.constFirst())));

    // One release: the project's version.
    QStringList versions;
    // Only the version attributes matter here, so the returned texts are dropped.
    elementTexts(xml, QStringLiteral("release"), QStringLiteral("version"), &versions);
    // The literal pins the release and the next line ties it to the build's version, so a version
    // change has to be made here as well.
    QCOMPARE(versions, QStringList{QStringLiteral("0.0.0.4")});
    QCOMPARE(versions.constFirst(), QStringLiteral(ORVWIN_VERSION));
}

void DesktopInstallTest::metainfoPassesValidator()
{
    const QString validator = requireTool(QStringLiteral("appstreamcli"));
    QVERIFY2(!validator.isEmpty(), "appstreamcli is missing: run tools/install-deps.sh");
    // The --no-net option keeps the result independent of a network connection.
    const Outcome file =
        runTool(validator, {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"),
                            installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(appId))});
    QVERIFY2(file.exitCode == 0, file.output.constData());
    // The installed tree as a whole: metadata, desktop entry and icons
    // agree with each other.
    const Outcome tree = runTool(validator, {QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                                             QStringLiteral("--pedantic"), root_.path()});
    QVERIFY2(tree.exitCode == 0, tree.output.constData());
}

QTEST_GUILESS_MAIN(DesktopInstallTest)
#include "desktop_install_test.moc"
