// The commands beyond the form's buttons: the window's context menu, the keyboard shortcuts and
// the copied header report, which must equal what mpegheader-cli prints for the same file.
#include "mainwindow/StreamDetailsWindow.h"
#include "tests/mainwindow/WindowTestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <set>

using namespace windowtest;

namespace {

const QString OpenEntry = QStringLiteral("Datei analysieren …");
const QString ScanEntry = QStringLiteral("Analysiere Redundanz");
const QString ReportEntry = QStringLiteral("Bericht kopieren");
const QString DetailsEntry = QStringLiteral("Stream-Details …");

// The window's menu with the shortcuts it names.
const QStringList FormMenu{OpenEntry + QStringLiteral("\tCtrl+O"), ScanEntry + QStringLiteral("\tF5"),
                           QStringLiteral("-"), ReportEntry + QStringLiteral("\tCtrl+Shift+C"),
                           DetailsEntry + QStringLiteral("\tCtrl+I")};

// Counts the presses of one key that reach a widget.
class KeyCounter : public QObject {
public:
    explicit KeyCounter(int key)
        : key_(key) {}
    int count = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key_)
            ++count;
        return false;
    }

private:
    int key_;
};

} // namespace

class TestCommandsBeyondForm : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formMenuOffersWhatThereIs_data();
    void formMenuOffersWhatThereIs();
    void editFieldsKeepTheirOwnMenu();
    void formMenuRunsCommands();

    void openShortcut_data();
    void openShortcut();
    void scanShortcutOnlyWhenButtonOffersScan();
    void escapeEndsRunningScans_data();
    void escapeEndsRunningScans();
    void escapeIsLeftAloneWithoutScan();
    void detailsShortcut();

    void reportIsCliOutput_data();
    void reportIsCliOutput();
    void reportNamesFileOnShow();

    void formStaysAsStored();

private:
    QString clipboardAfter(const std::function<void()>& command);
    void activateForm();

    WindowFixture window_;
};

void TestCommandsBeyondForm::init() {
    window_.open(WindowFixture::Wait::Active);
}

void TestCommandsBeyondForm::cleanup() {
    window_.close();
}

// Shortcuts reach the active window. Off screen, nothing gives the window the keyboard back when a
// dialog closes, as a window manager does: the test does.
void TestCommandsBeyondForm::activateForm() {
    window_.form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window_.form()));
}

QString TestCommandsBeyondForm::clipboardAfter(const std::function<void()>& command) {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    command();
    return QGuiApplication::clipboard()->text();
}

void TestCommandsBeyondForm::formMenuOffersWhatThereIs_data() {
    QTest::addColumn<QString>(
        "before"); // "": nothing chosen; "sync", "no sync"; "failed": sync, then a failed read
    QTest::addColumn<QString>("where"); // the control right-clicked; empty: the window itself
    QTest::addColumn<QStringList>("enabled");

    QTest::newRow("nothing chosen, on a label") << ""
                                                << "Label1" << QStringList{OpenEntry};
    QTest::newRow("nothing chosen, on the window") << ""
                                                   << "" << QStringList{OpenEntry};
    QTest::newRow("no sync word, on a button")
        << "no sync"
        << "Button1" << QStringList{OpenEntry, ReportEntry, DetailsEntry};
    QTest::newRow("sync word, on the scale label")
        << "sync"
        << "Label13" << QStringList{OpenEntry, ScanEntry, ReportEntry, DetailsEntry};
    QTest::newRow("sync word, on the scan button")
        << "sync"
        << "Button2" << QStringList{OpenEntry, ScanEntry, ReportEntry, DetailsEntry};
    // The read-outs still show the earlier header, and the scan still offers itself.
    QTest::newRow("a failed read after a sync word")
        << "failed"
        << "Label14" << QStringList{OpenEntry, ScanEntry, ReportEntry, DetailsEntry};
}

void TestCommandsBeyondForm::formMenuOffersWhatThereIs() {
    QFETCH(QString, before);
    QFETCH(QString, where);
    QFETCH(QStringList, enabled);

    if (!before.isEmpty()) {
        const QByteArray header = before == QStringLiteral("no sync") ? QByteArray(8, '\0') : goodHeader();
        QCOMPARE(runHeaderCommand(window_.form(), window_.fixture(QStringLiteral("a.mp3"), header)),
                 QString());
    }
    if (before == QStringLiteral("failed")) {
        ModalDriver driver;
        driver.chooseFile(window_.filePath(QStringLiteral("missing.mp3"))).closeBox();
        QTest::mouseClick(window_.form().Button1, Qt::LeftButton);
        QCOMPARE(driver.problems(), QString());
    }
    QWidget* widget = where.isEmpty() ? &window_.form() : window_.form().findChild<QWidget*>(where);
    QVERIFY(widget != nullptr);
    const QPoint at = where.isEmpty() ? QPoint(440, 20) : widget->rect().center();

    ModalDriver driver;
    driver.closeMenu();
    openContextMenu(widget, at);
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.menus().first().entries, FormMenu);
    QCOMPARE(driver.menus().first().enabled, enabled);
}

void TestCommandsBeyondForm::editFieldsKeepTheirOwnMenu() {
    ModalDriver driver;
    driver.closeMenu();
    openContextMenu(window_.form().Edit5, window_.form().Edit5->rect().center());
    // The field's own menu pops up without waiting for an answer.
    QTRY_COMPARE(driver.menus().size(), 1);
    QCOMPARE(driver.problems(), QString());
    QVERIFY(!driver.menus().first().enabled.isEmpty());
    for (const QString& entry : FormMenu) {
        if (entry != QStringLiteral("-"))
            QVERIFY2(!driver.menus().first().entries.contains(entry), qPrintable(entry));
    }
}

void TestCommandsBeyondForm::formMenuRunsCommands() {
    const QString path = window_.fixture(QStringLiteral("audio.mp3"), scanFile({30, 31, 32}));
    ModalDriver driver;
    driver.chooseMenuEntry(OpenEntry).chooseFile(path);
    openContextMenu(window_.form().Label3, {3, 3});
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(window_.form().FileName(), path);
    QCOMPARE(editTexts(window_.form()), goodHeaderTexts());

    driver.chooseMenuEntry(ScanEntry);
    openContextMenu(&window_.form(), {440, 20});
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(window_.form().Label13->text(), scaleText(0));
    QCOMPARE(shownBarHeights(window_.form()).mid(0, 4), (QList<int>{30, 31, 32, 0}));
}

void TestCommandsBeyondForm::openShortcut_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("focus on the first button") << "Button1";
    QTest::newRow("focus in an edit field") << "Edit5";
}

void TestCommandsBeyondForm::openShortcut() {
    QFETCH(QString, focus);
    auto* widget = window_.form().findChild<QWidget*>(focus);
    widget->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), widget);

    const QString path = window_.fixture(QStringLiteral("audio.mp3"), goodHeader());
    ModalDriver driver;
    driver.chooseFile(path);
    QTest::keyClick(widget, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(window_.form().FileName(), path);
    QCOMPARE(editTexts(window_.form()), goodHeaderTexts());
}

void TestCommandsBeyondForm::scanShortcutOnlyWhenButtonOffersScan() {
    // Five blocks after a header without the sync word: a scan would draw five bars.
    QByteArray noSync = scanFile({30, 31, 32, 33, 34});
    noSync.replace(0, 4, QByteArray(4, '\0'));
    QCOMPARE(runHeaderCommand(window_.form(), window_.fixture(QStringLiteral("nosync.mp3"), noSync)),
             QString());
    QVERIFY(!window_.form().Button2->isEnabled());
    activateForm();

    ModalDriver driver; // nothing may come up
    QTest::keyClick(window_.form().Button1, Qt::Key_F5);
    QCOMPARE(window_.form().Label13->text(), QStringLiteral("Label13"));
    QCOMPARE(shownBarHeights(window_.form()), QList<int>(GraphWidth, 0));

    // Whatever enables the button enables the key.
    window_.form().Button2->setEnabled(true);
    QTest::keyClick(window_.form().Button1, Qt::Key_F5);
    QCOMPARE(window_.form().Label13->text(), scaleText(0));
    QCOMPARE(shownBarHeights(window_.form()).mid(0, 6), (QList<int>{30, 31, 32, 33, 34, 0}));

    window_.form().Button2->setEnabled(false);
    window_.form().Label13->setText(QStringLiteral("unchanged"));
    QTest::keyClick(window_.form().Button1, Qt::Key_F5);
    QCOMPARE(window_.form().Label13->text(), QStringLiteral("unchanged"));
    QCOMPARE(driver.problems(), QString());
}

void TestCommandsBeyondForm::escapeEndsRunningScans_data() {
    QTest::addColumn<int>("nestAt");   // the outer column after which a second scan starts; -1: none
    QTest::addColumn<int>("escapeAt"); // the column (of the inner scan, if any) after which Escape comes

    QTest::newRow("one scan") << -1 << 2;
    QTest::newRow("a scan within a scan") << 1 << 3;
}

void TestCommandsBeyondForm::escapeEndsRunningScans() {
    QFETCH(int, nestAt);
    QFETCH(int, escapeAt);

    // 5 GiB with a frame header and nothing but zero bytes after it, stored sparse.
    const QString huge = window_.filePath(QStringLiteral("huge.mp3"));
    QVERIFY(writeSparseFile(huge, goodHeader(), Q_INT64_C(5) << 30));
    QCOMPARE(runHeaderCommand(window_.form(), huge), QString());
    activateForm();

    const StoppedScan scan = scanStoppedAt(window_.form(), nestAt, escapeAt, [this] {
        QTest::keyClick(window_.form().Button1, Qt::Key_Escape);
    });
    QCOMPARE(scan.problems, QString());
    QVERIFY(scan.stopped);
    QCOMPARE(scan.innerProblems, QString());
    QVERIFY(window_.form().isVisible());
    // The scale and the bars drawn stay; no bar came after the key.
    QCOMPARE(window_.form().Label13->text(), scaleText(27988)); // (5 << 30) / 417 / 460
    QCOMPARE(window_.form().Bars1->BarIndex(), escapeAt);
    QCOMPARE(shownBarHeights(window_.form()),
             QList<int>(escapeAt + 1, 79) + QList<int>(GraphWidth - escapeAt - 1, 0));

    // The next scan runs to its end.
    QCOMPARE(runHeaderCommand(window_.form(),
                              window_.fixture(QStringLiteral("small.mp3"), scanFile({10, 11, 12}))),
             QString());
    QCOMPARE(runScanCommand(window_.form()), QString());
    QCOMPARE(window_.form().Label13->text(), scaleText(0));
    const QList<int> expected = QList<int>{10, 11, 12} + QList<int>(escapeAt - 2, 79) + QList<int>{0};
    QCOMPARE(shownBarHeights(window_.form()).mid(0, escapeAt + 2), expected);
}

// Without a scan the key reaches the focused control, as before.
void TestCommandsBeyondForm::escapeIsLeftAloneWithoutScan() {
    KeyCounter escapes(Qt::Key_Escape);
    window_.form().Edit2->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), window_.form().Edit2);
    window_.form().Edit2->installEventFilter(&escapes);
    QTest::keyClick(window_.form().Edit2, Qt::Key_Escape);
    QCOMPARE(escapes.count, 1);
}

void TestCommandsBeyondForm::detailsShortcut() {
    ModalDriver driver; // nothing may come up
    QTest::keyClick(window_.form().Button1, Qt::Key_I, Qt::ControlModifier);
    QVERIFY(window_.form().detailsWindow() == nullptr); // no file yet

    const QString path = window_.fixture(QStringLiteral("audio.mp3"), goodHeader());
    QCOMPARE(runHeaderCommand(window_.form(), path), QString());
    activateForm();
    QTest::keyClick(window_.form().Button1, Qt::Key_I, Qt::ControlModifier);
    StreamDetailsWindow* details = window_.form().detailsWindow();
    QVERIFY(details != nullptr);
    QVERIFY(details->isVisible());
    QCOMPARE(details->windowTitle(), QStringLiteral("Stream-Details – audio.mp3"));
    QCOMPARE(driver.problems(), QString());
}

void TestCommandsBeyondForm::reportIsCliOutput_data() {
    QTest::addColumn<QString>("file"); // of the test data; or a fixture: "zeros", "tag"
    QTest::addColumn<bool>("byMenu");  // or by the shortcut

    for (const char* file : {"l3_44100_128_joint.mp3", "l3_22050_32_mono_crc.mp3",
                             "l2_44100_192_dual_crc.mp2", "l2_24000_64_mono.mp2"})
        QTest::newRow(file) << file << false;
    QTest::newRow("no sync word, by the menu") << "zeros" << true;
    QTest::newRow("an ID3 tag at the start, by the menu") << "tag" << true;
    QTest::newRow("lame, by the menu") << "l3_48000_192_stereo_copyright.mp3" << true;
}

void TestCommandsBeyondForm::reportIsCliOutput() {
    QFETCH(QString, file);
    QFETCH(bool, byMenu);

    QString path = QDir(QStringLiteral(MPEGHEADER_TEST_DATA)).filePath(file);
    if (file == QStringLiteral("zeros"))
        path = window_.fixture(QStringLiteral("zeros.bin"), QByteArray(16, '\0'));
    else if (file == QStringLiteral("tag"))
        path = window_.fixture(QStringLiteral("tagged file.mp3"),
                               QByteArray("ID3\x03\x00\x00\x00\x00\x10\x00", 10));
    QCOMPARE(runHeaderCommand(window_.form(), path), QString());
    activateForm();

    ModalDriver driver;
    const QString copied = clipboardAfter([&] {
        if (byMenu) {
            driver.chooseMenuEntry(ReportEntry);
            openContextMenu(window_.form().Label2, {2, 2});
        } else {
            QTest::keyClick(window_.form().Button1, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        }
    });
    QCOMPARE(driver.problems(), QString());
    const QString cli = QString::fromUtf8(runCli({QStringLiteral("--"), path}));
    QVERIFY(cli.startsWith(QStringLiteral("File:          ") + path + QLatin1Char('\n')));
    QCOMPARE(copied, cli);
}

// A failed read leaves the earlier header on show: the report is that one's, under its name.
void TestCommandsBeyondForm::reportNamesFileOnShow() {
    const QString shown =
        QDir(QStringLiteral(MPEGHEADER_TEST_DATA)).filePath(QStringLiteral("l2_48000_128_joint.mp2"));
    QCOMPARE(runHeaderCommand(window_.form(), shown), QString());
    ModalDriver driver;
    driver.chooseFile(window_.fixture(QStringLiteral("short.mp3"), hexBytes("FF FB 90"))).closeBox();
    QTest::mouseClick(window_.form().Button1, Qt::LeftButton);
    QCOMPARE(driver.problems(), QString());
    activateForm();

    const QString copied = clipboardAfter([this] {
        QTest::keyClick(window_.form().Button1, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    });
    QCOMPARE(copied, QString::fromUtf8(runCli({QStringLiteral("--"), shown})));
}

// Menus, shortcuts and the details window leave the form as it is stored: the same controls,
// the same focus, no tooltip and no menu of its own on any control.
void TestCommandsBeyondForm::formStaysAsStored() {
    const auto children = [this] {
        std::set<QString> names;
        for (const QWidget* child : window_.form().findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            names.insert(child->objectName());
        return names;
    };
    const std::set<QString> stored = children();
    QCOMPARE(stored.size(), 32u); // 15 labels, 13 edit fields, 2 buttons, the graph, the dialog

    const QString path = window_.fixture(QStringLiteral("audio.mp3"), scanFile({30, 31}));
    QCOMPARE(runHeaderCommand(window_.form(), path), QString());
    ModalDriver driver;
    driver.closeMenu().closeMenu();
    openContextMenu(&window_.form(), {440, 20});
    openContextMenu(window_.form().Bars1, {3, 3});
    activateForm();
    QTest::keyClick(window_.form().Button1, Qt::Key_I, Qt::ControlModifier);
    QVERIFY(window_.form().detailsWindow() != nullptr);
    QCOMPARE(driver.problems(), QString());

    QCOMPARE(children(), stored);
    QVERIFY(window_.form().detailsWindow()->parent() == nullptr);
    for (const QWidget* child : window_.form().findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QVERIFY2(child->toolTip().isEmpty(), qPrintable(child->objectName()));
        QVERIFY2(child->contextMenuPolicy() == Qt::DefaultContextMenu, qPrintable(child->objectName()));
        // The dialog brings actions of its own.
        QVERIFY2(child->actions().isEmpty() || child == window_.form().OpenDialog1,
                 qPrintable(child->objectName()));
    }
    QCOMPARE(window_.form().contextMenuPolicy(), Qt::DefaultContextMenu);
    // The commands' actions hang on the window for their shortcuts; no widget shows them.
    for (const QAction* action : window_.form().actions())
        QCOMPARE(action->associatedObjects(), QList<QObject*>{&window_.form()});
}

int main(int argc, char* argv[]) {
    return runTests<TestCommandsBeyondForm>(argc, argv);
}

#include "tst_commandsbeyondform.moc"
