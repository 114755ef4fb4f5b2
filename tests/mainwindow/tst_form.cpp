// The window as it is stored and started: its controls, geometry, tab order, focus, position,
// the bar graph's fit on resize, the application title, and the message box that reports a
// failed command.
#include "analysis/io/IoError.h"
#include "tests/mainwindow/WindowTestSupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QWindow>
#include <cerrno>
#include <memory>
#include <set>
#include <stdexcept>

using namespace windowtest;

// Builds a new form for each test function or data row, compares it with the layout it is stored
// with, then checks what changes once it is shown, resized or a command fails. The tests with a
// _data partner take their expected values from that table, one row per run. Tests of the stored
// state read the form before it is shown; the others show it themselves and wait for the window
// first. The error tests hand exceptions through the table as shared pointers, which is why that
// type is declared to Qt's type system here.
Q_DECLARE_METATYPE(std::shared_ptr<std::exception>)

class TestForm : public QObject {
    Q_OBJECT

public:
    // The name has to be read in the constructor: init() overwrites it before the first test
    // function runs. titleFromRunningExecutable() later checks this copy.
    TestForm()
        : startTitle_(QCoreApplication::applicationName()) {}

private slots:
    void init();
    void cleanup();

    void storedControls_data();
    void storedControls();
    void noOtherControls();
    void labelsFitTheirText();
    void labelsStayClearOfTheirFields_data();
    void labelsStayClearOfTheirFields();
    void formFont();
    void storedWindow();
    void storedBarGraph();
    void tabOrder();
    void startUp();

    void graphFollowsSize_data();
    void graphFollowsSize();

    void applicationTitle_data();
    void applicationTitle();
    void titleFromRunningExecutable();

    void errorBox_data();
    void errorBox();
    void failureInEventHandlerIsReported();

private:
    const QString startTitle_;
    // Set only between init() and cleanup(). The form is created hidden, and a test that needs it
    // on screen calls show() itself.
    std::unique_ptr<TForm1> form_;
};

void TestForm::init() {
    // Fixes the name to "Mpegheader", whatever this test executable is called. errorBox() and
    // failureInEventHandlerIsReported() expect it as the title of the message box.
    QCoreApplication::setApplicationName(ApplicationTitle(QStringLiteral("mpegheader")));
    form_ = std::make_unique<TForm1>();
}

void TestForm::cleanup() {
    // Destroys the form before the next init(). Left to the assignment there, the new form would
    // be built while the old one still existed.
    form_.reset();
}

void TestForm::storedControls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QRect>("geometry"); // labels size themselves: only their place counts
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    const QString label = QStringLiteral("QLabel");
    const QString edit = QStringLiteral("QLineEdit");
    const QString button = QStringLiteral("QPushButton");
    // The name serves both as the row's title and as the object name to look up. Labels pass 0 x 0
    // as a placeholder size, which storedControls() does not compare. Only Button2 starts out
    // disabled.
    auto row = [](const char* name, const QString& kind, QRect geometry, const QString& text,
                  bool enabled = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << kind << geometry << text << enabled;
    };
    row("Button1", button, {16, 16, 137, 25}, QStringLiteral("Datei analysieren"));
    row("Button2", button, {16, 208, 137, 25}, QStringLiteral("Analysiere Redundanz"), false);
    // Each field's stored text is its own name. The rows are 24 pixels apart and the fields 21
    // high, so 3 pixels stay free between them; Edit6 lands at 56 + 24 * 5 = 176.
    const char* leftEdits[] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6"};
    for (int i = 0; i < 6; ++i)
        row(leftEdits[i], edit, {96, 56 + 24 * i, 121, 21}, QString::fromLatin1(leftEdits[i]));
    // This column starts one row higher and holds one field more, so it ends level with the left
    // one: Edit13 is at 32 + 24 * 6 = 176.
    const char* rightEdits[] = {"Edit7", "Edit8", "Edit9", "Edit10", "Edit11", "Edit12", "Edit13"};
    for (int i = 0; i < 7; ++i)
        row(rightEdits[i], edit, {296, 32 + 24 * i, 121, 21}, QString::fromLatin1(rightEdits[i]));
    row("Label1", label, {16, 56, 0, 0}, QStringLiteral("Sync Word"));
    row("Label2", label, {16, 80, 0, 0}, QStringLiteral("MPEG Version"));
    row("Label3", label, {16, 104, 0, 0}, QStringLiteral("MPEG Layer"));
    row("Label4", label, {16, 128, 0, 0}, QStringLiteral("Protected"));
    row("Label5", label, {16, 152, 0, 0}, QStringLiteral("Bitrate"));
    row("Label6", label, {16, 176, 0, 0}, QStringLiteral("Sampling Rate"));
    row("Label7", label, {224, 32, 0, 0}, QStringLiteral("Padding Bit"));
    row("Label8", label, {224, 88, 0, 0}, QStringLiteral("Mode"));
    row("Label9", label, {224, 112, 0, 0}, QStringLiteral("Joint Bands"));
    row("Label10", label, {224, 136, 0, 0}, QStringLiteral("Copyright"));
    row("Label11", label, {224, 160, 0, 0}, QStringLiteral("Original Home"));
    row("Label12", label, {224, 184, 0, 0}, QStringLiteral("Deemphasis"));
    row("Label13", label, {176, 224, 0, 0}, QStringLiteral("Label13"));
    // Out of number order on the form: Label15 belongs to the second row on the right, beside
    // Edit8 at 32 + 24 = 56.
    row("Label14", label, {168, 8, 0, 0}, QStringLiteral("Label14"));
    row("Label15", label, {224, 56, 0, 0}, QStringLiteral("Private"));
}

void TestForm::storedControls() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    auto* control = form_->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    QVERIFY2(control != nullptr, qPrintable(name));
    // Accepts subclasses of the named kind and prints the actual class on failure. It must come
    // before the casts below: a failed check leaves the function, so what is neither label nor
    // edit field is a button by then, and the last cast cannot give null.
    QVERIFY2(control->inherits(kind.toLatin1().constData()), control->metaObject()->className());
    QCOMPARE(control->isEnabled(), enabled);
    if (auto* asLabel = qobject_cast<QLabel*>(control)) {
        QCOMPARE(control->pos(), geometry.topLeft());
        QCOMPARE(asLabel->text(), text);
    } else {
        QCOMPARE(control->geometry(), geometry);
        if (auto* asEdit = qobject_cast<QLineEdit*>(control))
            QCOMPARE(asEdit->text(), text);
        else
            QCOMPARE(qobject_cast<QPushButton*>(control)->text(), text);
    }
}

void TestForm::noOtherControls() {
    std::set<QString> names;
    // A file dialog is a widget too, so OpenDialog1 turns up among the direct children although it
    // is a window of its own. A child without a name would appear as an empty string and fail the
    // comparison, but two children sharing a name would count as one in the set.
    for (const QWidget* child : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        names.insert(child->objectName());
    std::set<QString> expected{QStringLiteral("Button1"), QStringLiteral("Button2"), QStringLiteral("Bars1"),
                               QStringLiteral("OpenDialog1")};
    for (int i = 1; i <= 13; ++i)
        expected.insert(QStringLiteral("Edit%1").arg(i));
    for (int i = 1; i <= 15; ++i)
        expected.insert(QStringLiteral("Label%1").arg(i));
    QCOMPARE(names, expected);
    // The name alone is not enough: the child found under it must be the very object the form's
    // member points to.
    QCOMPARE(form_->findChild<QFileDialog*>(QStringLiteral("OpenDialog1")), form_->OpenDialog1);
}

void TestForm::labelsFitTheirText() {
    const auto labels = form_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(labels.size(), 15);
    // The labels' sizes depend on the font, so they are measured against the size hint and not
    // against stored numbers.
    for (const QLabel* label : labels)
        QVERIFY2(label->size() == label->sizeHint(), qPrintable(label->objectName()));
}

void TestForm::labelsStayClearOfTheirFields_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("edit");
    // The numbers run in step up to Label7. Label15 then takes Edit8, so from Label8 to Label12
    // each label belongs to the field numbered one higher.
    const char* pairs[][2] = {{"Label1", "Edit1"},  {"Label2", "Edit2"},   {"Label3", "Edit3"},
                              {"Label4", "Edit4"},  {"Label5", "Edit5"},   {"Label6", "Edit6"},
                              {"Label7", "Edit7"},  {"Label15", "Edit8"},  {"Label8", "Edit9"},
                              {"Label9", "Edit10"}, {"Label10", "Edit11"}, {"Label11", "Edit12"},
                              {"Label12", "Edit13"}};
    for (const auto& pair : pairs)
        QTest::newRow(pair[0]) << QString::fromLatin1(pair[0]) << QString::fromLatin1(pair[1]);
}

void TestForm::labelsStayClearOfTheirFields() {
    QFETCH(QString, label);
    QFETCH(QString, edit);
    const auto* labelWidget = form_->findChild<QLabel*>(label);
    const auto* editWidget = form_->findChild<QLineEdit*>(edit);
    QVERIFY(labelWidget != nullptr && editWidget != nullptr);
    // Same row: the label starts level with its field, or 8 pixels lower from "Mode" down.
    QVERIFY2(labelWidget->y() - editWidget->y() == 0 || labelWidget->y() - editWidget->y() == 8,
             qPrintable(QString::number(labelWidget->y() - editWidget->y())));
    // Touching is allowed: a label that ends at 96 covers pixels up to 95, and the field starts at
    // 96. The label's width comes from the font in use, so a wider substitute font can make this
    // fail.
    QVERIFY2(labelWidget->x() + labelWidget->width() <= editWidget->x(),
             qPrintable(QStringLiteral("label ends at %1, field starts at %2")
                            .arg(labelWidget->x() + labelWidget->width())
                            .arg(editWidget->x())));
}

void TestForm::formFont() {
    // QFontInfo describes the font actually found on this system, while the widget's QFont only
    // holds what was asked for.
    const QFontInfo shown(form_->Label1->font());
    QCOMPARE(shown.pixelSize(), 11);
    // The metric twin of MS Sans Serif stands in wherever it is installed.
    if (QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
        QCOMPARE(shown.family(), QStringLiteral("Liberation Sans"));
}

void TestForm::storedWindow() {
    QCOMPARE(form_->objectName(), QStringLiteral("TForm1"));
    QCOMPARE(form_->windowTitle(), QStringLiteral("Zeig mir den MPEG Header !"));
    QCOMPARE(form_->size(), QSize(472, 330));
    QCOMPARE(form_->minimumSize(), QSize(472, 330));
    // QWIDGETSIZE_MAX is Qt's default maximum, so the window has a lower limit on its size but no
    // upper one.
    QCOMPARE(form_->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QVERIFY(form_->isWindow());
}

void TestForm::storedBarGraph() {
    TBars* bars = form_->Bars1;
    QCOMPARE(bars->objectName(), QStringLiteral("Bars1"));
    // Not fitted yet: the window has had no change of size since it was created.
    QCOMPARE(bars->geometry(), QRect(8, 240, 457, 81));
    QCOMPARE(bars->property("BarIndex").toInt(), 0);
    QCOMPARE(bars->property("BarValue").toInt(), 0);
    QCOMPARE(bars->property("BackColor").toUInt(), 0u);
    QCOMPARE(bars->property("ForeColor").toUInt(), 255u);
    QCOMPARE(bars->property("VersionDate").toString(), QStringLiteral("06.04.99 23:00"));

    // Showing the window delivers its first resize event, and that fits the graph: 457 x 81 as
    // stored becomes 460 x 80. The geometry check above therefore has to come before this call.
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QCOMPARE(bars->geometry(), QRect(8, 240, 460, 80));
    const QList<int> heights = shownBarHeights(*form_);
    QCOMPARE(heights.size(), 460);
    QCOMPARE(heights, QList<int>(460, 0)); // all black
}

// Follows Qt's focus chain once around from Button1. The chain is a ring that also holds labels
// and the window itself, so only widgets of this window that accept the Tab key are collected. The
// limit of 100 names, far above the 15 expected, stops a walk that keeps collecting without coming
// back to Button1.
void TestForm::tabOrder() {
    QStringList order;
    QWidget* widget = form_->Button1;
    do {
        if (widget->window() == form_.get() && (widget->focusPolicy() & Qt::TabFocus))
            order.append(widget->objectName());
        widget = widget->nextInFocusChain();
    } while (widget != form_->Button1 && order.size() < 100);

    QStringList expected{QStringLiteral("Button1")};
    for (int i = 1; i <= 13; ++i)
        expected.append(QStringLiteral("Edit%1").arg(i));
    // Button2 comes last, although it stands in the left column below Edit6: the order does not
    // follow the positions.
    expected.append(QStringLiteral("Button2"));
    QCOMPARE(order, expected);
}

void TestForm::startUp() {
    QCOMPARE(form_->pos(), QPoint(20, 20)); // moved there on creation
    form_->show();
    // Waits for activation and not just exposure, because QApplication::focusWidget() is null as
    // long as no window of the application is active.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QCOMPARE(form_->pos(), QPoint(20, 20));
    QCOMPARE(form_->size(), QSize(472, 330));
    QCOMPARE(QApplication::focusWidget(), form_->Button1);
}

// The client size is the requested one, raised to 472 x 330 separately in each direction: 471 x
// 500 becomes 472 x 500. The graph is 12 pixels narrower and 250 lower than the client, so 800 x
// 600 gives 788 x 350.
void TestForm::graphFollowsSize_data() {
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("graph");

    QTest::newRow("the smallest") << QSize(472, 330) << QSize(472, 330) << QSize(460, 80);
    QTest::newRow("larger") << QSize(800, 600) << QSize(800, 600) << QSize(788, 350);
    QTest::newRow("one pixel above the smallest") << QSize(473, 331) << QSize(473, 331) << QSize(461, 81);
    QTest::newRow("too small, both ways") << QSize(300, 200) << QSize(472, 330) << QSize(460, 80);
    QTest::newRow("too narrow") << QSize(471, 500) << QSize(472, 500) << QSize(460, 250);
    QTest::newRow("too low") << QSize(900, 329) << QSize(900, 330) << QSize(888, 80);
}

void TestForm::graphFollowsSize() {
    QFETCH(QSize, requested);
    QFETCH(QSize, client);
    QFETCH(QSize, graph);

    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->resize(1000, 700); // start from elsewhere, so that every row is a change
    // Handles what the first resize left in the queue, so that no late event for 1000 x 700 mixes
    // with the size under test.
    QCoreApplication::processEvents();
    form_->resize(requested);
    QCoreApplication::processEvents();

    QCOMPARE(form_->size(), client);
    QCOMPARE(form_->Bars1->geometry(), QRect(QPoint(8, 240), graph));
    // grab() renders the graph, so this checks the size it is painted at as well. The pixmap
    // counts device pixels, so the comparison holds at a scale factor of 1.
    QCOMPARE(form_->Bars1->grab().size(), graph);
    // The window system is told the smallest size too, so that dragging cannot go below it.
    QCOMPARE(form_->windowHandle()->minimumSize(), QSize(472, 330));
}

// The rows pin down the order of steps: the folder goes first, then everything from the first dot,
// and what is left gets a capital first letter and small ones after it. With the dot looked for
// first, "/opt/tool.d/mpegheader" would be cut inside the folder. ".hidden" leaves an empty title.
void TestForm::applicationTitle_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("title");

    QTest::newRow("plain name") << "mpegheader"
                                << "Mpegheader";
    QTest::newRow("folder and extension") << "/usr/bin/MPEGHEADER.exe"
                                          << "Mpegheader";
    QTest::newRow("mixed case") << "MpegHeader"
                                << "Mpegheader";
    QTest::newRow("cut at the first dot") << "a.b.c"
                                          << "A";
    QTest::newRow("dot in a folder") << "/opt/tool.d/mpegheader"
                                     << "Mpegheader";
    QTest::newRow("relative path") << "./build/mainwindow/mpegheader"
                                   << "Mpegheader";
    QTest::newRow("non-ASCII") << QStringLiteral("/usr/bin/ÜBERSICHT.bin") << QStringLiteral("Übersicht");
    QTest::newRow("nothing before the dot") << ".hidden"
                                            << "";
}

void TestForm::applicationTitle() {
    QFETCH(QString, executable);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(executable), title);
}

void TestForm::titleFromRunningExecutable() {
    // This executable is tst_form; the application object named itself after it.
    QCOMPARE(startTitle_, QStringLiteral("Tst_form"));
}

void TestForm::errorBox_data() {
    QTest::addColumn<std::shared_ptr<std::exception>>("error");
    QTest::addColumn<QString>("text");

    auto io = [](mpeg::IoError::Cause cause) {
        return std::make_shared<mpeg::IoError>(cause);
    };
    auto fromSystem = [](int errorNumber) {
        return std::make_shared<mpeg::IoError>(mpeg::IoError::fromErrno(errorNumber));
    };
    auto other = [](const char* message) {
        return std::make_shared<std::runtime_error>(message);
    };
    // The column is declared as a pointer to std::exception, and QTestLib compares cell types
    // exactly, hence the cast in each row. The object behind the pointer keeps its real class.
    QTest::newRow("file not found") << std::shared_ptr<std::exception>(io(mpeg::IoError::FileNotFound))
                                    << "Datei nicht gefunden.";
    QTest::newRow("folder not found")
        << std::shared_ptr<std::exception>(io(mpeg::IoError::PathNotFound)) << "Ungültiger Dateiname.";
    QTest::newRow("too many files") << std::shared_ptr<std::exception>(io(mpeg::IoError::TooManyOpenFiles))
                                    << "Zu viele geöffnete Dateien.";
    QTest::newRow("access denied") << std::shared_ptr<std::exception>(io(mpeg::IoError::AccessDenied))
                                   << "Dateizugriff verweigert.";
    QTest::newRow("past the end") << std::shared_ptr<std::exception>(io(mpeg::IoError::ReadPastEnd))
                                  << "Versuch hinter dem Dateiende zu lesen.";
    // The expected numbers are the Linux values: EPIPE is 32 and EIO is 5.
    QTest::newRow("other number") << std::shared_ptr<std::exception>(fromSystem(EPIPE)) << "E/A-Fehler 32.";
    // A system error is reported by its number, even where that number matches one of the causes;
    // it must not bring up "Dateizugriff verweigert.".
    QTest::newRow("system number equal to access denied")
        << std::shared_ptr<std::exception>(fromSystem(EIO)) << "E/A-Fehler 5.";
    // From here on the rows cover the closing full stop: it is added after a letter or a slash,
    // but not after a full stop, an exclamation mark or a comma. The last letter here takes two
    // bytes in UTF-8, so looking at the final byte alone would not recognise it.
    QTest::newRow("ends in a letter beyond ASCII")
        << std::shared_ptr<std::exception>(other("Datei zu groß")) << QStringLiteral("Datei zu groß.");
    QTest::newRow("ends in a full stop")
        << std::shared_ptr<std::exception>(other("Schon ein Satz.")) << "Schon ein Satz.";
    QTest::newRow("ends in !") << std::shared_ptr<std::exception>(other("Halt!")) << "Halt!";
    QTest::newRow("ends in a comma") << std::shared_ptr<std::exception>(other("Halt,")) << "Halt,";
    QTest::newRow("ends in a slash") << std::shared_ptr<std::exception>(other("Ordner/")) << "Ordner/.";
}

void TestForm::errorBox() {
    QFETCH(std::shared_ptr<std::exception>, error);
    QFETCH(QString, text);

    form_->show();
    ModalDriver driver;
    // The answer has to be lined up before ShowException(), which does not return until the modal
    // box is closed.
    driver.closeBox();
    ShowException(*error);
    QCOMPARE(driver.problems(), QString());
    // The count is checked first because first() must not be called on an empty list.
    QCOMPARE(driver.boxes().size(), 1);
    const BoxSeen& box = driver.boxes().first();
    QCOMPARE(box.text, text);
    QCOMPARE(box.title, QStringLiteral("Mpegheader"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    QCOMPARE(box.modality, Qt::ApplicationModal);
}

namespace {

// An object whose event handler fails, as a command would.
class FailingReceiver : public QObject {
public:
    bool event(QEvent* event) override {
        // Only the test's own event fails; all others go to QObject as usual.
        if (event->type() == QEvent::User)
            throw mpeg::IoError(mpeg::IoError::AccessDenied);
        return QObject::event(event);
    }
};

} // namespace

void TestForm::failureInEventHandlerIsReported() {
    FailingReceiver receiver;
    ModalDriver driver;
    driver.closeBox();
    QEvent event(QEvent::User);
    // sendEvent() delivers at once and does not take ownership, so the event can live on the
    // stack. The box opens and is closed within this call, which is why the driver is prepared
    // beforehand.
    QCoreApplication::sendEvent(&receiver, &event); // must not unwind out of the dispatch
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.boxes().size(), 1);
    QCOMPARE(driver.boxes().first().text, QStringLiteral("Dateizugriff verweigert."));
    QCOMPARE(driver.boxes().first().title, QStringLiteral("Mpegheader"));
}

int main(int argc, char* argv[]) {
    return runTests<TestForm>(argc, argv);
}

#include "tst_form.moc"
