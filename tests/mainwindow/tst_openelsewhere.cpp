// A file named outside the dialog: on the command line (`mpegheader FILE`) or dropped on the
// window. Either runs the header command as if the file had been chosen in the dialog, by the
// name's very bytes.
#include "mainwindow/NativeFileName.h"
#include "mainwindow/StreamDetailsWindow.h"
#include "tests/mainwindow/WindowTestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QMimeData>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace windowtest;

namespace {

using Arguments = std::vector<std::string>;

std::string bytesOf(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString shownNameOf(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Empty where the field or the text does not matter.
const QPoint Background(440, 20);

} // namespace

Q_DECLARE_METATYPE(Arguments)
Q_DECLARE_METATYPE(std::optional<std::string>)

class TestOpenElsewhere : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileArgument_data();
    void fileArgument();
    void fileOfUrls_data();
    void fileOfUrls();

    void startWithFile_data();
    void startWithFile();
    void startWithUnreadableFile_data();
    void startWithUnreadableFile();
    void startWithNameNotUtf8();
    void startWithoutFile();
    void windowsBelongToMenuEntry();

    void dropOpensFile_data();
    void dropOpensFile();
    void dropWithoutLocalFileIsRefused_data();
    void dropWithoutLocalFileIsRefused();
    void droppedTextStaysInField();
    void dropOfUnreadableFileShowsBoxAfterDrop();

    void oddNamesOpenTheFileTheyName_data();
    void oddNamesOpenTheFileTheyName();

private:
    // What main() does with its arguments once the window is shown; waits until the current
    // file has changed to `expected`.
    void startWith(const Arguments& arguments);

    WindowFixture window_;
    QString startFolder_;
};

void TestOpenElsewhere::init() {
    startFolder_ = QDir::currentPath();
    window_.open(WindowFixture::Wait::Active);
}

void TestOpenElsewhere::cleanup() {
    // Out of the folder before it goes.
    QDir::setCurrent(startFolder_);
    window_.close();
}

void TestOpenElsewhere::startWith(const Arguments& arguments) {
    if (const auto file = NativeFileArgument(arguments))
        window_.form().openFileLater(*file);
}

void TestOpenElsewhere::fileArgument_data() {
    QTest::addColumn<Arguments>("arguments");
    QTest::addColumn<std::optional<std::string>>("file"); // "@" stands for the current folder

    using Name = std::optional<std::string>;
    QTest::newRow("none") << Arguments{} << Name();
    QTest::newRow("only --") << Arguments{"--"} << Name();
    QTest::newRow("empty name") << Arguments{""} << Name();
    QTest::newRow("full path") << Arguments{"/music/a.mp3"} << Name("/music/a.mp3");
    // With a symbolic link on the path, "old/.." is not where "old" stands: nothing is cleaned.
    QTest::newRow("not cleaned") << Arguments{"/music/./old/../a.mp3"} << Name("/music/./old/../a.mp3");
    QTest::newRow("relative") << Arguments{"a.mp3"} << Name("@/a.mp3");
    QTest::newRow("relative, up") << Arguments{"../a.mp3"} << Name("@/../a.mp3");
    QTest::newRow("relative, not cleaned") << Arguments{"link/.././a.mp3"} << Name("@/link/.././a.mp3");
    QTest::newRow("after --") << Arguments{"--", "-x.mp3"} << Name("@/-x.mp3");
    QTest::newRow("leading dash") << Arguments{"-x.mp3"} << Name("@/-x.mp3");
    QTest::newRow("the first of two") << Arguments{"/a.mp3", "/b.mp3"} << Name("/a.mp3");
    QTest::newRow("Latin-1 bytes") << Arguments{"/m\xfcll/\xc4rger.mp3"} << Name("/m\xfcll/\xc4rger.mp3");
}

void TestOpenElsewhere::fileArgument() {
    QFETCH(Arguments, arguments);
    QFETCH(std::optional<std::string>, file);

    QVERIFY(QDir::setCurrent(window_.folderPath()));
    // The current folder as the system tells it, and the name as it was given behind it.
    if (file && file->front() == '@')
        file = bytesOf(QDir::currentPath()) + file->substr(1);
    QCOMPARE(NativeFileArgument(arguments), file);
}

void TestOpenElsewhere::fileOfUrls_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<std::optional<std::string>>("file");

    using Name = std::optional<std::string>;
    const QUrl web(QStringLiteral("https://example.org/a.mp3"));
    QTest::newRow("none") << QList<QUrl>{} << Name();
    QTest::newRow("one file") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/music/a.mp3"))}
                              << Name("/music/a.mp3");
    QTest::newRow("the first local file") << QList<QUrl>{web, QUrl::fromLocalFile(QStringLiteral("/a.mp3")),
                                                         QUrl::fromLocalFile(QStringLiteral("/b.mp3"))}
                                          << Name("/a.mp3");
    QTest::newRow("web only") << QList<QUrl>{web} << Name();
    QTest::newRow("another machine") << QList<QUrl>{QUrl(QStringLiteral("file://server/music/a.mp3"))}
                                     << Name();
    QTest::newRow("this machine by name")
        << QList<QUrl>{QUrl(QStringLiteral("file://localhost/music/a.mp3"))} << Name("/music/a.mp3");
    QTest::newRow("characters that URLs escape")
        << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/music/50% #1 ?.mp3"))}
        << Name("/music/50% #1 ?.mp3");
    QTest::newRow("UTF-8 name") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/music/Ärger.mp3"))}
                                << Name("/music/\xc3\x84rger.mp3");
    // As a file manager writes a name whose bytes are not UTF-8.
    QTest::newRow("Latin-1 name") << QList<QUrl>{QUrl::fromEncoded("file:///m%FCll/%C4rger.mp3")}
                                  << Name("/m\xfcll/\xc4rger.mp3");
    // No name holds a NUL byte or a "/": such a url names no file, and the next one is taken.
    QTest::newRow("escaped NUL byte")
        << QList<QUrl>{QUrl::fromEncoded("file:///music/a.mp3%00.txt")} << Name();
    QTest::newRow("escaped slash") << QList<QUrl>{QUrl::fromEncoded("file:///music%2Fa.mp3")} << Name();
    QTest::newRow("escaped slash, lower case")
        << QList<QUrl>{QUrl::fromEncoded("file:///music/old%2fa.mp3")} << Name();
    QTest::newRow("after one that names no file")
        << QList<QUrl>{QUrl::fromEncoded("file:///a.mp3%00"), QUrl::fromEncoded("file:///b%2520.mp3")}
        << Name("/b%20.mp3");
}

void TestOpenElsewhere::fileOfUrls() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(std::optional<std::string>, file);
    QCOMPARE(NativeFileOfUrls(urls), file);
}

void TestOpenElsewhere::startWithFile_data() {
    QTest::addColumn<bool>("relative"); // the name alone, in the current folder
    QTest::addColumn<bool>("afterDashes");

    QTest::newRow("full path") << false << false;
    QTest::newRow("relative name") << true << false;
    QTest::newRow("after --") << false << true;
}

void TestOpenElsewhere::startWithFile() {
    QFETCH(bool, relative);
    QFETCH(bool, afterDashes);

    const QString path = window_.fixture(QStringLiteral("-first.mp3"), scanFile({30, 31, 32}));
    QVERIFY(QDir::setCurrent(window_.folderPath()));
    Arguments arguments;
    if (afterDashes)
        arguments.emplace_back("--");
    arguments.push_back(bytesOf(relative ? QFileInfo(path).fileName() : path));

    ModalDriver driver; // no box may come
    startWith(arguments);
    QTRY_COMPARE(window_.form().FileName(), path);
    QCOMPARE(editTexts(window_.form()), goodHeaderTexts());
    QCOMPARE(window_.form().Label14->text(), QStringLiteral("9"));
    QVERIFY(window_.form().Button2->isEnabled());

    // It is the current file: the scan reads it, and the dialog proposes it.
    QCOMPARE(runScanCommand(window_.form()), QString());
    QCOMPARE(shownBarHeights(window_.form()).mid(0, 4), (QList<int>{30, 31, 32, 0}));
    driver.cancelFile();
    QTest::mouseClick(window_.form().Button1, Qt::LeftButton);
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.proposedFiles(), QStringList{path});
}

void TestOpenElsewhere::startWithUnreadableFile_data() {
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("message");

    QTest::newRow("missing") << QByteArray() << "Datei nicht gefunden.";
    QTest::newRow("three bytes") << hexBytes("FF FB 90") << "Versuch hinter dem Dateiende zu lesen.";
}

void TestOpenElsewhere::startWithUnreadableFile() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    const QString path = content.isEmpty() ? window_.filePath(QStringLiteral("missing.mp3"))
                                           : window_.fixture(QStringLiteral("short.mp3"), content);
    const WindowState before = windowState(window_.form());
    ModalDriver driver;
    driver.closeBox();
    startWith({bytesOf(path)});
    QTRY_COMPARE(driver.boxes().size(), 1);
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.boxes().first().text, message);
    QCOMPARE(driver.boxes().first().title, QStringLiteral("Mpegheader"));
    QCOMPARE(driver.boxes().first().icon, QMessageBox::Critical);

    // As after a failed read of a file chosen in the dialog: nothing on show changed, and the
    // file is the current one.
    WindowState expected = before;
    expected.fileName = path;
    QCOMPARE(windowState(window_.form()), expected);
    QVERIFY(window_.form().isVisible());
}

// Two names that differ only in bytes that are not UTF-8 read the same as text; the dialog
// cannot tell them apart, but a name from the command line comes as bytes and opens the one
// it names.
void TestOpenElsewhere::startWithNameNotUtf8() {
    const std::string folder = bytesOf(window_.folderPath()) + "/M\xfcll";
    QVERIFY(std::filesystem::create_directory(folder));
    QVERIFY(writeRaw(folder + "/a\xff.mp3", scanFile({30})));
    QVERIFY(writeRaw(folder + "/a\xfe.mp3", scanFile({40})));

    for (const auto& [name, run] :
         {std::pair{std::string("a\xfe.mp3"), 40}, std::pair{std::string("a\xff.mp3"), 30}}) {
        ModalDriver driver;
        startWith({folder + '/' + name});
        QTRY_COMPARE(window_.form().Edit1->text(), QStringLiteral("Sync ok"));
        QCOMPARE(window_.form().FileName(), shownNameOf(folder + '/' + name));
        QCOMPARE(runScanCommand(window_.form()), QString());
        QCOMPARE(shownBarHeights(window_.form()).first(), run);
        QCOMPARE(driver.problems(), QString());
        window_.form().Edit1->clear();
    }
}

void TestOpenElsewhere::startWithoutFile() {
    const WindowState before = windowState(window_.form());
    ModalDriver driver; // a box or a dialog would be unexpected
    startWith({});
    // Whatever a start with no file might do, it would do at the event loop's next turn.
    QCoreApplication::processEvents();
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(windowState(window_.form()), before);
}

// The desktop shows the menu entry's name and icon for the windows, and finds the entry that
// started the tool with a file.
void TestOpenElsewhere::windowsBelongToMenuEntry() {
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.mpegheader.mpegheader"));
}

void TestOpenElsewhere::dropOpensFile_data() {
    QTest::addColumn<QString>("target");       // the control the files are dropped on; empty: the form
    QTest::addColumn<QByteArrayList>("names"); // the dropped files' names as bytes; empty: a web address
    QTest::addColumn<int>("opened");           // which of them opens

    const QByteArrayList one{"a.mp3"};
    QTest::newRow("on the window") << QString() << one << 0;
    QTest::newRow("on a label") << "Label1" << one << 0;
    QTest::newRow("on an edit field") << "Edit3" << one << 0;
    QTest::newRow("on the graph") << "Bars1" << one << 0;
    QTest::newRow("on a button") << "Button1" << one << 0;
    QTest::newRow("several files: the first") << QString() << QByteArrayList{"a.mp3", "b.mp3"} << 0;
    QTest::newRow("after a web address: the first local file")
        << "Edit9" << QByteArrayList{"", "b.mp3", "a.mp3"} << 1;
    QTest::newRow("name not UTF-8") << QString()
                                    << QByteArrayList{"\xc4rger \xfc"
                                                      "ber.mp3"}
                                    << 0;
}

void TestOpenElsewhere::dropOpensFile() {
    QFETCH(QString, target);
    QFETCH(QByteArrayList, names);
    QFETCH(int, opened);

    // Each file's first block has a fill run of its own: 30 for the first, 31, ...
    QList<QUrl> urls;
    QMap<int, std::string> files;
    int run = 30;
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].isEmpty()) {
            urls.append(QUrl(QStringLiteral("https://example.org/a.mp3")));
            continue;
        }
        const QByteArray path = QFile::encodeName(window_.folderPath()) + '/' + names[i];
        QVERIFY(writeRaw(path.toStdString(), scanFile({run})));
        // As a file manager names a file: its bytes, percent-escaped.
        urls.append(QUrl::fromEncoded("file://" + path.toPercentEncoding("/")));
        files[i] = path.toStdString();
        ++run;
    }
    const int openedRun =
        30 + static_cast<int>(std::count_if(names.begin(), names.begin() + opened,
                                            [](const QByteArray& name) { return !name.isEmpty(); }));

    QWidget* widget = target.isEmpty() ? &window_.form() : window_.form().findChild<QWidget*>(target);
    QVERIFY(widget != nullptr);
    const QPoint at = target.isEmpty() ? Background : widget->rect().center();
    ModalDriver driver; // no box may come
    QVERIFY(dropUrls(widget, at, urls));
    QTRY_COMPARE(window_.form().FileName(), shownNameOf(files[opened]));
    QCOMPARE(editTexts(window_.form()), goodHeaderTexts()); // no edit field took the drop as text
    QCOMPARE(runScanCommand(window_.form()), QString());
    QCOMPARE(shownBarHeights(window_.form()).first(), openedRun);
    QCOMPARE(driver.problems(), QString());
}

void TestOpenElsewhere::dropWithoutLocalFileIsRefused_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("onlyMove"); // the source offers to move the file, not to copy it

    const QList<QUrl> web{QUrl(QStringLiteral("https://example.org/a.mp3"))};
    QTest::newRow("web address on the window") << QString() << web << false;
    QTest::newRow("web address on the graph") << "Bars1" << web << false;
    QTest::newRow("nothing on the window") << QString() << QList<QUrl>{} << false;
    // Taking it would let the source delete its file.
    QTest::newRow("a file only to be moved, on the window") << QString() << QList<QUrl>{QUrl()} << true;
    QTest::newRow("a file only to be moved, on an edit field") << "Edit4" << QList<QUrl>{QUrl()} << true;
}

void TestOpenElsewhere::dropWithoutLocalFileIsRefused() {
    QFETCH(QString, target);
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, onlyMove);

    if (onlyMove)
        urls = {QUrl::fromLocalFile(window_.fixture(QStringLiteral("a.mp3"), goodHeader()))};
    QWidget* widget = target.isEmpty() ? &window_.form() : window_.form().findChild<QWidget*>(target);
    const QPoint at = target.isEmpty() ? Background : widget->rect().center();
    const WindowState before = windowState(window_.form());
    const Qt::DropActions offered =
        onlyMove ? Qt::DropActions(Qt::MoveAction) : Qt::CopyAction | Qt::MoveAction;
    // Not even the drag is taken: the user sees that the window will not have it.
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QVERIFY(!enter.isAccepted());
    QVERIFY(!dropUrls(widget, at, urls, offered));
    QCoreApplication::processEvents();
    QCOMPARE(windowState(window_.form()), before);
}

// Dragged text still lands in an edit field, as in any editable field.
void TestOpenElsewhere::droppedTextStaysInField() {
    QMimeData data;
    data.setText(QStringLiteral("dropped"));
    const QPoint at = window_.form().Edit3->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.form().Edit3, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.form().Edit3, &drop);
    QVERIFY(window_.form().Edit3->text().contains(QStringLiteral("dropped")));
    QCOMPARE(window_.form().FileName(), QString());
}

// The drop is answered first; the box comes after, so that the program the file came from is
// not held up while it waits.
void TestOpenElsewhere::dropOfUnreadableFileShowsBoxAfterDrop() {
    const QString path = window_.fixture(QStringLiteral("empty.mp3"), QByteArray());
    ModalDriver driver;
    driver.closeBox();
    QVERIFY(dropUrls(&window_.form(), Background, {QUrl::fromLocalFile(path)}));
    QCOMPARE(driver.boxes().size(), 0);
    QTRY_COMPARE(driver.boxes().size(), 1);
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.boxes().first().text, QStringLiteral("Versuch hinter dem Dateiende zu lesen."));
    QCOMPARE(window_.form().FileName(), path);
    QCOMPARE(window_.form().Edit1->text(), QStringLiteral("Edit1"));
}

// Names that a careless reading turns into another file's: "link/.." cleaned away, an escaped NUL
// byte that cuts the name, an escaped "/" that makes a folder of part of it, a line break that
// forges report lines. Next to each stands the file that the careless reading would open.
void TestOpenElsewhere::oddNamesOpenTheFileTheyName_data() {
    QTest::addColumn<bool>("dropped");     // dropped as a url; otherwise named on the command line
    QTest::addColumn<QByteArray>("name");  // relative to the folder: the argument, or the url's path
    QTest::addColumn<QByteArray>("opens"); // the file the window must show; empty: the drop is refused
    QTest::addColumn<int>("run");          // the fill run of that file's first block

    const QByteArray forged("first\nSync Word:     FORGED.mp3");
    // "link" stands for the folder elsewhere/inner: "link/.." is elsewhere, not the folder itself.
    QTest::newRow("link/.. named") << false << QByteArray("link/../f.mp3") << QByteArray("link/../f.mp3")
                                   << 40;
    QTest::newRow("link/.. dropped") << true << QByteArray("link/../f.mp3") << QByteArray("link/../f.mp3")
                                     << 40;
    // Taken up to the NUL byte, the name is a.mp3's.
    QTest::newRow("escaped NUL dropped") << true << QByteArray("a.mp3%00.txt") << QByteArray() << 0;
    // Unescaped before it is split, the name is sub/a.mp3's.
    QTest::newRow("escaped slash dropped") << true << QByteArray("sub%2Fa.mp3") << QByteArray() << 0;
    QTest::newRow("line break named") << false << forged << forged << 42;
    QTest::newRow("line break dropped") << true << forged.toPercentEncoding() << forged << 42;
}

void TestOpenElsewhere::oddNamesOpenTheFileTheyName() {
    QFETCH(bool, dropped);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, opens);
    QFETCH(int, run);

    window_.fixture(QStringLiteral("a.mp3"), scanFile({30}));
    window_.fixture(QStringLiteral("sub/a.mp3"), scanFile({31}));
    window_.fixture(QStringLiteral("f.mp3"), scanFile({41}));
    window_.fixture(QStringLiteral("elsewhere/f.mp3"), scanFile({40}));
    QVERIFY(QDir().mkpath(window_.filePath(QStringLiteral("elsewhere/inner"))));
    QVERIFY(QFile::link(window_.filePath(QStringLiteral("elsewhere/inner")),
                        window_.filePath(QStringLiteral("link"))));
    const std::string folder = bytesOf(window_.folderPath());
    QVERIFY(writeRaw(folder + "/first\nSync Word:     FORGED.mp3", scanFile({42})));
    QVERIFY(QDir::setCurrent(window_.folderPath()));

    const WindowState before = windowState(window_.form());
    ModalDriver driver; // no box may come
    if (dropped) {
        const QUrl url = QUrl::fromEncoded(
            "file://" + QByteArray::fromStdString(folder).toPercentEncoding("/") + '/' + name);
        QCOMPARE(dropUrls(&window_.form(), Background, {url}), !opens.isEmpty());
    } else {
        startWith({name.toStdString()});
    }
    if (opens.isEmpty()) {
        QCoreApplication::processEvents();
        QCOMPARE(windowState(window_.form()), before);
        QCOMPARE(driver.problems(), QString());
        return;
    }
    // The name as it was given, behind the folder; the bytes the window opens.
    const std::string opened = (dropped ? folder : bytesOf(QDir::currentPath())) + '/' + opens.toStdString();
    QTRY_COMPARE(window_.form().FileName(), shownNameOf(opened));
    QCOMPARE(editTexts(window_.form()), goodHeaderTexts());
    QCOMPARE(runScanCommand(window_.form()), QString());
    QCOMPARE(shownBarHeights(window_.form()).first(), run);

    // The report is what the command line prints for the same name: one line per field, the
    // name's line break escaped.
    QGuiApplication::clipboard()->clear();
    driver.chooseMenuEntry(QStringLiteral("Bericht kopieren"));
    openContextMenu(window_.form().Label2, {2, 2});
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied, QString::fromUtf8(runCli({QStringLiteral("--"), shownNameOf(opened)})));
    QCOMPARE(copied.count(QStringLiteral("\nSync Word:")), 1);

    // So are the stream details.
    driver.chooseMenuEntry(QStringLiteral("Stream-Details …"));
    openContextMenu(window_.form().Label2, {2, 2});
    StreamDetailsWindow* details = window_.form().detailsWindow();
    QVERIFY(details != nullptr);
    QTRY_VERIFY(!details->isBusy());
    QCOMPARE(details->text(), detailsReportOf(shownNameOf(opened)));
    QCOMPARE(driver.problems(), QString());
}

int main(int argc, char* argv[]) {
    return runTests<TestOpenElsewhere>(argc, argv);
}

#include "tst_openelsewhere.moc"
