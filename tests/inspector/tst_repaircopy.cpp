// Saving a repaired copy from the stream details window ("Reparierte Kopie speichern …"), driven
// through the real controls: when the command is there, the plan it shows against the one the
// command line prints, the bytes it marks on the map strip, the copy it writes against the healthy
// original, and the names and failures that must leave the open file and its folder as they were.
#include "analysis/io/InputFile.h"
#include "analysis/repair/FileRepair.h"
#include "analysis/report/ReportText.h"
#include "inspector/MapStrip.h"
#include "mainwindow/RepairCommand.h"
#include "mainwindow/StreamDetailsWindow.h"
#include "tests/inspector/InspectorTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace windowtest;
using namespace inspectortest;

namespace {

const QString RepairEntry = QStringLiteral("Reparierte Kopie speichern …");
const QString PlanDialog = QStringLiteral("repairPlan");
const QString Healthy = QStringLiteral("stream/lame_id3v2_id3v1.mp3");

// The healthy file with 300 bytes of junk after its ID3v2 tag (216 bytes): its repair is the
// healthy file again, byte for byte.
QByteArray damaged() {
    return withJunkAfterId3v2(dataBytes(Healthy), 300);
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every name in `folder`, hidden ones too: a copy that went wrong must leave none of its own.
QStringList entriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

unsigned permissionsOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QStringList itemTexts(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

// The plan as the command line's dry run prints it for `path`, looking inside the frames as the
// window does: the lines of its actions, or with `left` those of the findings it leaves ("not
// repaired: …"), without the name in front.
QStringList cliPlan(const QString& path, bool left) {
    const QString prefix = path + QStringLiteral(": ");
    const QString notRepaired = QStringLiteral("not repaired: ");
    const QStringList printed =
        QString::fromUtf8(runCli({QStringLiteral("--repair"), QStringLiteral("--deep"),
                                  QStringLiteral("--dry-run"), QStringLiteral("--"), path}))
            .split(QLatin1Char('\n'));
    QStringList lines;
    bool checkLine = true; // the first line of the file is the check's
    for (const QString& line : printed) {
        if (!line.startsWith(prefix))
            continue;
        const QString text = line.mid(prefix.size());
        if (std::exchange(checkLine, false) || text.startsWith(QStringLiteral("dry run: ")))
            continue;
        if (text.startsWith(notRepaired) == left)
            lines.append(left ? text.mid(notRepaired.size()) : text);
    }
    return lines;
}

// The plan's lines as the window words them, from the core's tables of sentences: its actions,
// or (`left`) the findings it leaves.
QStringList germanPlan(const QString& path, bool left) {
    mpeg::InputFile file(QFile::encodeName(path).toStdString());
    const std::optional<mpeg::RepairStart> start = mpeg::planFileRepair(file, true, {});
    QStringList lines;
    if (!start)
        return lines;
    if (left) {
        for (const mpeg::UnrepairedFinding& finding : start->plan.notRepaired)
            lines.append(QString::fromStdString(mpeg::unrepairedText(finding, mpeg::Language::German)));
    } else {
        for (const mpeg::RepairAction& action : start->plan.actions)
            lines.append(QString::fromStdString(mpeg::repairActionText(action, mpeg::Language::German)));
    }
    return lines;
}

// The command line's check of a file, after its name, as the window's box says it: "ok" as "in
// Ordnung", "warnings: music-crc-mismatch at 0" as "Warnungen: music-crc-mismatch bei 0".
QString germanCheck(QString line) {
    for (const auto& [english, german] :
         {std::pair{"errors", "Fehler"}, std::pair{"warnings", "Warnungen"}, std::pair{"ok", "in Ordnung"}}) {
        if (line.startsWith(QString::fromLatin1(english))) {
            line = QString::fromUtf8(german) + line.mid(static_cast<qsizetype>(std::strlen(english)));
            break;
        }
    }
    return QStringLiteral("Prüfung der Kopie: ") +
           line.replace(QStringLiteral(" at "), QStringLiteral(" bei "));
}

// The box of a copy saved as `target`: its name and folder, and its check.
QString savedText(const QString& target, const QString& check) {
    const QFileInfo file(target);
    return QStringLiteral("Die reparierte Kopie ist gespeichert und geprüft: „%1“ im Ordner „%2“.\n\n%3")
        .arg(file.fileName(), file.absolutePath(), check);
}

// The rights of "nobody" for the whole program for as long as it lives: root may write into any
// folder whatever its permissions. Every thread takes them (glibc changes them for all).
class OrdinaryUser {
public:
    OrdinaryUser()
        : root_(::geteuid() == 0) {
        if (root_)
            switched_ = ::seteuid(Nobody) == 0;
    }
    ~OrdinaryUser() {
        // Failing to take root's rights back would leave every later test without them.
        if (switched_ && ::seteuid(0) != 0)
            qFatal("could not take back root's rights");
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    bool active() const { return !root_ || switched_; }

private:
    static constexpr uid_t Nobody = 65534;
    bool root_;
    bool switched_ = false;
};

// What the plan dialog showed.
struct PlanSeen {
    QString title;
    QStringList actions;
    QStringList left;
    bool leftShown = false;
    bool nothingLeftShown = false;
    std::vector<MapStrip::Mark> marks;
    QList<QPair<int, int>> markColumns;
    QImage strip;
    std::int64_t fileEnd = 0;
    QStringList buttons;
};

PlanSeen lookAtPlan(const QDialog* dialog) {
    PlanSeen seen;
    seen.title = dialog->windowTitle();
    seen.actions = itemTexts(dialog->findChild<QListWidget*>(QStringLiteral("repairActions")));
    const auto* left = dialog->findChild<QListWidget*>(QStringLiteral("unrepaired"));
    seen.left = itemTexts(left);
    seen.leftShown = left->isVisible();
    seen.nothingLeftShown = dialog->findChild<QLabel*>(QStringLiteral("nothingLeft"))->isVisible();
    auto* strip = dialog->findChild<MapStrip*>(QStringLiteral("repairMap"));
    seen.marks = strip->marks();
    for (std::size_t i = 0; i < strip->marks().size(); ++i)
        seen.markColumns.append(strip->markColumns(i));
    seen.strip = strip->grab().toImage().convertToFormat(QImage::Format_RGB32);
    seen.fileEnd = strip->ranges().back().offset + strip->ranges().back().length;
    for (const QPushButton* button : dialog->findChildren<QPushButton*>())
        seen.buttons.append(button->text());
    return seen;
}

} // namespace

class TestRepairCopy : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandNeedsAPlan_data();
    void commandNeedsAPlan();
    void planShowsActionsFindingsAndMarks_data();
    void planShowsActionsFindingsAndMarks();
    void copyIsTheHealthyOriginal();
    void copyIsTheCommandLines_data();
    void copyIsTheCommandLines();
    void replacesOnlyAConfirmedFile();
    void planOfMoreRangesThanTheWindowMaps();
    void keyboardReachesTheCommand();
    void openFileIsRefused_data();
    void openFileIsRefused();
    void failedCopyLeavesNothing_data();
    void failedCopyLeavesNothing();
    void closingStopsTheCopy();

private:
    // Writes the damaged file as `name` into the test's folder and inspects it.
    StreamDetailsWindow* inspectDamaged(const QString& name = QStringLiteral("damaged.mp3"));

    WindowFixture window_;
};

void TestRepairCopy::init() {
    window_.open(WindowFixture::Wait::Active);
}

void TestRepairCopy::cleanup() {
    window_.close();
}

StreamDetailsWindow* TestRepairCopy::inspectDamaged(const QString& name) {
    return inspect(window_, window_.fixture(name, damaged()));
}

void TestRepairCopy::commandNeedsAPlan_data() {
    QTest::addColumn<QString>("file"); // in tests/data; empty for the damaged file
    QTest::addColumn<bool>("available");

    QTest::newRow("healthy VBR") << "stream/lame_vbr_v2.mp3" << false;
    QTest::newRow("the damaged file's healthy original") << Healthy << false;
    QTest::newRow("junk after the ID3v2 tag") << "" << true;
    QTest::newRow("sync losses") << "stream/sync_losses.mp3" << true;
}

// Available exactly when the plan does something; its shortcut is no other command's. A disabled
// command does nothing when its button is clicked.
void TestRepairCopy::commandNeedsAPlan() {
    QFETCH(QString, file);
    QFETCH(bool, available);
    StreamDetailsWindow* details = file.isEmpty() ? inspectDamaged() : inspect(window_, dataFile(file));
    QVERIFY(details != nullptr);
    QToolButton* button = commandButton(details, RepairEntry);
    QVERIFY(button != nullptr);
    QCOMPARE(button->isEnabled(), available);
    QCOMPARE(details->repairCommand()->isAvailable(), available);
    QCOMPARE(button->defaultAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // An unavailable command says why, in its tooltip and its status tip.
    if (available)
        QCOMPARE(button->toolTip(), QStringLiteral("Reparierte Kopie speichern … (Ctrl+Shift+S)"));
    else
        QVERIFY2(button->toolTip().startsWith(QStringLiteral("Nichts zu reparieren")),
                 qPrintable(button->toolTip()));
    QCOMPARE(button->defaultAction()->statusTip(), available ? QString() : button->toolTip());
    std::set<QKeySequence> shortcuts;
    for (const QAction* action : details->findChildren<QAction*>()) {
        if (action->shortcut().isEmpty())
            continue;
        QVERIFY2(!shortcuts.contains(action->shortcut()), qPrintable(action->shortcut().toString()));
        shortcuts.insert(action->shortcut());
    }
    QCOMPARE(shortcuts.size(), 3u);
    if (!available) {
        ModalDriver driver; // no dialog
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(details, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(driver.problems(), QString());
    }
}

void TestRepairCopy::planShowsActionsFindingsAndMarks_data() {
    QTest::addColumn<QString>("file");        // in tests/data; empty for the damaged file
    QTest::addColumn<std::int64_t>("offset"); // of the one action's bytes
    QTest::addColumn<std::int64_t>("length");
    QTest::addColumn<int>("left"); // findings left as they are

    QTest::newRow("junk after the ID3v2 tag") << "" << std::int64_t{216} << std::int64_t{300} << 0;
    // 100 bytes spliced in at 2089 go; the cut frame at 5115 and the frames that reach back into
    // what it lost stay (tests/data/README.md).
    QTest::newRow("sync losses") << "stream/sync_losses.mp3" << std::int64_t{2089} << std::int64_t{100} << 2;
}

// The actions and the findings left in the command line's words; the bytes of the action hatched
// in black and outlined in white on the map strip, and nothing else marked. "Abbrechen" writes
// nothing.
void TestRepairCopy::planShowsActionsFindingsAndMarks() {
    QFETCH(QString, file);
    QFETCH(std::int64_t, offset);
    QFETCH(std::int64_t, length);
    QFETCH(int, left);
    const QString path =
        file.isEmpty() ? window_.fixture(QStringLiteral("damaged.mp3"), damaged()) : dataFile(file);
    const QByteArray before = contentOf(path);
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    const QStringList entries = entriesOf(window_.folderPath());

    PlanSeen seen;
    ModalDriver driver;
    driver.answerDialog(
        PlanDialog,
        [&seen, &file](QDialog* dialog) {
            seen = lookAtPlan(dialog);
            // For a look by eye.
            const QString pictures = qEnvironmentVariable("MPEGHEADER_PICTURE_DIR");
            const QString name = file.isEmpty() ? QStringLiteral("junk") : QFileInfo(file).baseName();
            if (!pictures.isEmpty())
                dialog->grab().save(QDir(pictures).filePath(QStringLiteral("repair-plan-%1.png").arg(name)));
        },
        QDialogButtonBox::Cancel);
    QTest::mouseClick(commandButton(details, RepairEntry), Qt::LeftButton);
    QCOMPARE(driver.problems(), QString()); // and no save dialog after it

    QCOMPARE(seen.title, QStringLiteral("Reparierte Kopie speichern"));
    QCOMPARE(seen.buttons, (QStringList{QStringLiteral("&Speichern …"), QStringLiteral("Abbrechen")}));
    // The command line's plan, worded in German: the same actions at the same bytes.
    QCOMPARE(seen.actions, germanPlan(path, false));
    QCOMPARE(seen.actions.size(), cliPlan(path, false).size());
    QCOMPARE(seen.actions.size(), 1);
    QVERIFY(seen.actions.front().startsWith(
        QStringLiteral("%1 bei %2 (%3 Bytes): ")
            .arg(file.isEmpty() ? QStringLiteral("drop-leading-junk") : QStringLiteral("drop-junk"))
            .arg(offset)
            .arg(length)));
    QVERIFY(cliPlan(path, false)
                .front()
                .startsWith(QStringLiteral("%1 at %2 (%3 bytes): ")
                                .arg(file.isEmpty() ? QStringLiteral("drop-leading-junk")
                                                    : QStringLiteral("drop-junk"))
                                .arg(offset)
                                .arg(length)));
    QCOMPARE(seen.left, germanPlan(path, true));
    QCOMPARE(seen.left.size(), cliPlan(path, true).size());
    QCOMPARE(seen.left.size(), left);
    QCOMPARE(seen.leftShown, left > 0);
    QCOMPARE(seen.nothingLeftShown, left == 0);

    QCOMPARE(seen.marks, (std::vector<MapStrip::Mark>{{offset, length}}));
    const QImage& strip = seen.strip;
    const int width = strip.width();
    const auto from = static_cast<int>(offset * width / seen.fileEnd);
    const int to = std::max(static_cast<int>((offset + length) * width / seen.fileEnd), from + 3);
    QCOMPARE(seen.markColumns, (QList<QPair<int, int>>{{from, to}}));
    const std::set<QRgb> inside{MapStrip::Hatch, MapStrip::colorOf(mpeg::RangeKind::Junk).rgb()};
    std::set<QRgb> seenInside;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < strip.height(); ++y) {
            const QRgb pixel = strip.pixel(x, y);
            if (x < from || x >= to) {
                QVERIFY2(pixel != MapStrip::Hatch && pixel != MapStrip::Outline,
                         qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
            } else if (x == from || x == to - 1 || y == 0 || y == strip.height() - 1) {
                QCOMPARE(pixel, MapStrip::Outline);
            } else {
                QVERIFY2(inside.contains(pixel), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
                seenInside.insert(pixel);
            }
        }
    }
    QCOMPARE(seenInside, inside);

    QCOMPARE(entriesOf(window_.folderPath()), entries);
    QCOMPARE(contentOf(path), before);
    QVERIFY(details->repairCommand()->isAvailable());
}

// Through the real dialogs, under the name proposed: the healthy original, byte for byte, with
// the damaged file's permission bits; the damaged file as it was; a box that says so.
void TestRepairCopy::copyIsTheHealthyOriginal() {
    const QString path = window_.fixture(QStringLiteral("damaged.mp3"), damaged());
    QVERIFY(QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    RepairCommand* command = details->repairCommand();
    QSignalSpy writing(command, &RepairCommand::writingChanged);
    QSignalSpy ended(command, &RepairCommand::ended);

    const QString target = window_.filePath(QStringLiteral("damaged-repariert.mp3"));
    ModalDriver driver;
    driver.answerDialog(PlanDialog, {}, QDialogButtonBox::Save).saveFile(target).closeBox();
    QTest::mouseClick(commandButton(details, RepairEntry), Qt::LeftButton);
    QVERIFY(ended.count() == 1 || ended.wait(20000));
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.proposedFiles(), QStringList{target});
    QCOMPARE(driver.boxes().size(), 1);
    const BoxSeen& box = driver.boxes().front();
    QCOMPARE(box.text, savedText(target, QStringLiteral("Prüfung der Kopie: in Ordnung")));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.title, QStringLiteral("Mpegheader"));

    QCOMPARE(contentOf(target), dataBytes(Healthy));
    QCOMPARE(permissionsOf(target), 0640U);
    QCOMPARE(contentOf(path), damaged());
    QCOMPARE(permissionsOf(path), 0640U);
    QCOMPARE(entriesOf(window_.folderPath()),
             (QStringList{QStringLiteral("damaged-repariert.mp3"), QStringLiteral("damaged.mp3")}));
    // The window told while it wrote, and the command is there again.
    QCOMPARE(writing.size(), 2);
    QCOMPARE(writing.at(0).at(0).toBool(), true);
    QCOMPARE(writing.at(1).at(0).toBool(), false);
    QVERIFY(commandButton(details, RepairEntry)->isEnabled());
}

void TestRepairCopy::copyIsTheCommandLines_data() {
    QTest::addColumn<QString>("file");        // in tests/data/repair
    QTest::addColumn<QString>("reference");   // the healthy file it was made from, where the copy is it
    QTest::addColumn<QString>("proposed");    // the name the save dialog proposes
    QTest::addColumn<QList<qint64>>("marks"); // offset and length of each mark

    // tests/data/repair/cases.tsv
    QTest::newRow("junk between Layer II frames")
        << "junk_between_twolame.mp2"
        << "healthy_twolame.mp2"
        << "junk_between_twolame-repariert.mp2" << QList<qint64>{2282, 97, 6132, 251};
    QTest::newRow("junk after the last frame")
        << "trailing_junk_ffmpeg_lame.mp3"
        << "healthy_ffmpeg_lame.mp3"
        << "trailing_junk_ffmpeg_lame-repariert.mp3" << QList<qint64>{9239, 500};
    QTest::newRow("a cut last frame and its info frame")
        << "cut_last_frame_lame_cbr.mp3"
        << ""
        << "cut_last_frame_lame_cbr-repariert.mp3" << QList<qint64>{193, 417, 8969, 150};
    // The Xing frame goes in before the first frame: a place, not bytes of the file.
    QTest::newRow("VBR without its Xing frame")
        << "xing_stripped_lame_vbr.mp3"
        << ""
        << "xing_stripped_lame_vbr-repariert.mp3" << QList<qint64>{193, 0};
    // The check finds nothing wrong, but the repair has something to do; the copy is a bare stream.
    QTest::newRow("Layer II in RIFF/WAVE") << "riff_layer2.wav"
                                           << "ref_riff_layer2.mp2"
                                           << "riff_layer2-repariert.mp2" << QList<qint64>{0, 200};
    QTest::newRow("a failed CRC beside junk")
        << "crc_failed_and_junk.mp3"
        << "ref_crc_failed.mp3"
        << "crc_failed_and_junk-repariert.mp3" << QList<qint64>{6477, 256};
}

// Damaged files made from real encodes: the plan's marks, the name proposed, and the copy byte
// for byte what `mpegheader-cli --repair --deep --output-dir` writes (and where the repair gives it back,
// the healthy file), with the command line's check of it in the box.
void TestRepairCopy::copyIsTheCommandLines() {
    QFETCH(QString, file);
    QFETCH(QString, reference);
    QFETCH(QString, proposed);
    QFETCH(QList<qint64>, marks);
    const QString path = window_.fixture(file, dataBytes(QStringLiteral("repair/") + file));
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    QSignalSpy ended(details->repairCommand(), &RepairCommand::ended);
    const QString target = window_.filePath(proposed);
    std::vector<MapStrip::Mark> shown;
    ModalDriver driver;
    driver
        .answerDialog(
            PlanDialog,
            [&shown](QDialog* dialog) {
                shown = dialog->findChild<MapStrip*>(QStringLiteral("repairMap"))->marks();
            },
            QDialogButtonBox::Save)
        .saveFile(target)
        .closeBox();
    QTest::mouseClick(commandButton(details, RepairEntry), Qt::LeftButton);
    QVERIFY(ended.count() == 1 || ended.wait(20000));
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.proposedFiles(), QStringList{target});
    std::vector<MapStrip::Mark> expected;
    for (qsizetype i = 0; i + 1 < marks.size(); i += 2)
        expected.push_back({marks[i], marks[i + 1]});
    QCOMPARE(shown, expected);

    const QString cliFolder = window_.filePath(QStringLiteral("cli"));
    QVERIFY(QDir().mkdir(cliFolder));
    runCli({QStringLiteral("--repair"), QStringLiteral("--deep"), QStringLiteral("--output-dir"), cliFolder,
            QStringLiteral("--"), path});
    const QByteArray cliCopy = contentOf(QDir(cliFolder).filePath(file));
    QVERIFY(!cliCopy.isEmpty());
    QCOMPARE(contentOf(target), cliCopy);
    if (!reference.isEmpty())
        QCOMPARE(contentOf(target), dataBytes(QStringLiteral("repair/") + reference));
    const QString checked =
        QString::fromUtf8(runCli({QStringLiteral("--check"), QStringLiteral("--"), target}));
    QCOMPARE(driver.boxes().size(), 1);
    QCOMPARE(driver.boxes().front().text,
             savedText(target, germanCheck(checked.section(QLatin1Char('\n'), 0, 0).mid(target.size() + 2))));
}

// An existing file other than the open one is replaced once the save dialog's question is
// answered with yes.
void TestRepairCopy::replacesOnlyAConfirmedFile() {
    StreamDetailsWindow* details = inspectDamaged();
    QVERIFY(details != nullptr);
    const QString target = window_.fixture(QStringLiteral("old.mp3"), QByteArray("old bytes"));
    QSignalSpy ended(details->repairCommand(), &RepairCommand::ended);
    ModalDriver driver;
    driver.answerDialog(PlanDialog, {}, QDialogButtonBox::Save).replaceFile(target).closeBox();
    QTest::mouseClick(commandButton(details, RepairEntry), Qt::LeftButton);
    QVERIFY(ended.count() == 1 || ended.wait(20000));
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.boxes().size(), 2);
    QVERIFY(driver.boxes().at(0).text.contains(QStringLiteral("old.mp3")));
    QVERIFY(driver.boxes().at(0).buttons.contains(QMessageBox::Yes));
    QCOMPARE(driver.boxes().at(1).text, savedText(target, QStringLiteral("Prüfung der Kopie: in Ordnung")));
    QCOMPARE(contentOf(target), dataBytes(Healthy));
    QCOMPARE(entriesOf(window_.folderPath()),
             (QStringList{QStringLiteral("damaged.mp3"), QStringLiteral("old.mp3")}));
}

// 600 runs of junk between the frames: more ranges than the window's map keeps. The plan comes
// from a walk that maps them all, and its copy is the frames alone.
void TestRepairCopy::planOfMoreRangesThanTheWindowMaps() {
    const QByteArray frames = dataBytes(QStringLiteral("l3_44100_128_joint.mp3"));
    QByteArray junk;
    for (int i = 0; i < 20; ++i)
        junk.append(static_cast<char>((i * 37 + 11) % 251));
    const QString path = window_.fixture(QStringLiteral("many.mp3"), (frames + junk).repeated(600) + frames);
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    const auto* windowMap = details->findChild<MapStrip*>(QStringLiteral("mapStrip"));
    QCOMPARE(windowMap->ranges().size(), std::size_t{1000});

    QSignalSpy ended(details->repairCommand(), &RepairCommand::ended);
    const QString target = window_.filePath(QStringLiteral("many-repariert.mp3"));
    PlanSeen seen;
    std::size_t ranges = 0;
    ModalDriver driver;
    driver
        .answerDialog(
            PlanDialog,
            [&seen, &ranges](QDialog* dialog) {
                seen = lookAtPlan(dialog);
                ranges = dialog->findChild<MapStrip*>(QStringLiteral("repairMap"))->ranges().size();
            },
            QDialogButtonBox::Save)
        .saveFile(target)
        .closeBox();
    QTest::mouseClick(commandButton(details, RepairEntry), Qt::LeftButton);
    QVERIFY(ended.count() == 1 || ended.wait(20000));
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(ranges, std::size_t{1201});
    QCOMPARE(seen.actions.size(), 600);
    QCOMPARE(seen.actions.size(), cliPlan(path, false).size());
    QCOMPARE(seen.actions, germanPlan(path, false));
    QCOMPARE(seen.marks.size(), std::size_t{600});
    QCOMPARE(contentOf(target), frames.repeated(601));
}

// Ctrl+Shift+S brings the plan, which has the keys in its list of changes; Tab goes on to the
// save button, Alt and the caption's letter back to the list, and Return saves.
void TestRepairCopy::keyboardReachesTheCommand() {
    StreamDetailsWindow* details = inspectDamaged();
    QVERIFY(details != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(details));
    QSignalSpy ended(details->repairCommand(), &RepairCommand::ended);
    const QString target = window_.filePath(QStringLiteral("by-key.mp3"));
    QStringList focused;
    const auto noteFocus = [&focused] {
        QWidget* widget = QApplication::focusWidget();
        const auto* button = qobject_cast<QPushButton*>(widget);
        focused.append(widget == nullptr   ? QString()
                       : button != nullptr ? button->text()
                                           : widget->objectName());
    };
    ModalDriver driver;
    driver
        .answerDialog(
            PlanDialog,
            [&focused, &noteFocus](QDialog* dialog) {
                noteFocus();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                noteFocus();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
                noteFocus();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                if (dialog->isVisible())
                    focused.append(QStringLiteral("still open"));
            },
            QDialogButtonBox::NoButton)
        .saveFile(target)
        .closeBox();
    QTest::keyClick(details, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(ended.count() == 1 || ended.wait(20000));
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(focused, (QStringList{QStringLiteral("repairActions"), QStringLiteral("&Speichern …"),
                                   QStringLiteral("repairActions")}));
    QCOMPARE(contentOf(target), dataBytes(Healthy));
}

void TestRepairCopy::openFileIsRefused_data() {
    QTest::addColumn<QString>("name"); // what the save dialog is given
    QTest::addColumn<int>("link");     // 0: the file's own name, 1: a symbolic link, 2: a hard link

    QTest::newRow("its own name") << "damaged.mp3" << 0;
    QTest::newRow("a symbolic link to it") << "link.mp3" << 1;
    QTest::newRow("a hard link to it") << "hard.mp3" << 2;
}

// The open file is never the copy's target, by whatever name: the box says so, nothing is
// written, and the file stays as it is.
void TestRepairCopy::openFileIsRefused() {
    QFETCH(QString, name);
    QFETCH(int, link);
    const QString path = window_.fixture(QStringLiteral("damaged.mp3"), damaged());
    const QString target = window_.filePath(name);
    if (link == 1)
        QVERIFY(QFile::link(path, target));
    if (link == 2)
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()), 0);
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    const QStringList entries = entriesOf(window_.folderPath());
    QSignalSpy writing(details->repairCommand(), &RepairCommand::writingChanged);

    ModalDriver driver;
    // The refusal comes before any question whether to replace the file, and the save dialog
    // stays for another name; cancelling it goes back to the plan.
    driver.answerDialog(PlanDialog, {}, QDialogButtonBox::Save)
        .refusedFile(target)
        .cancelFile()
        .answerDialog(PlanDialog, {}, QDialogButtonBox::Cancel);
    QTest::mouseClick(commandButton(details, RepairEntry), Qt::LeftButton);
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.boxes().size(), 1); // the refusal alone
    QCOMPARE(
        driver.boxes().at(0).text,
        QStringLiteral("Die reparierte Kopie wurde nicht gespeichert: „%1“ ist die geöffnete Datei, und die "
                       "bleibt, wie sie ist. Bitte einen anderen Namen wählen.")
            .arg(name));
    QCOMPARE(driver.boxes().at(0).icon, QMessageBox::Critical);
    QCOMPARE(writing.size(), 0);
    QCOMPARE(details->repairCommand()->runningWrites(), std::size_t{0});
    QCOMPARE(contentOf(path), damaged());
    QCOMPARE(entriesOf(window_.folderPath()), entries);
    QVERIFY(details->repairCommand()->isAvailable());
}

void TestRepairCopy::failedCopyLeavesNothing_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("why");

    QTest::newRow("full disk")
        << "full"
        << "E/A-Fehler 27: die Datei würde größer, als das System dem Programm erlaubt.";
    QTest::newRow("read-only folder") << "read-only"
                                      << "Dateizugriff verweigert.";
    // A byte of the last audio frame changed after the walk: the LAME tag's music CRC, which held
    // when the plan was made, fails in the copy.
    QTest::newRow("file changed since the walk") << "changed"
                                                 << "Die Kopie ist nicht, was der Plan verspricht: the "
                                                    "copy's check gives music-crc-mismatch where the "
                                                    "plan leaves none.";
}

// Whatever fails, the box says why, the open file stays as it is, and no file is left in the
// folder, under the target's name or any other.
void TestRepairCopy::failedCopyLeavesNothing() {
    QFETCH(QString, failure);
    QFETCH(QString, why);
    const QString path = window_.fixture(QStringLiteral("damaged.mp3"), damaged());
    QString folder = window_.folderPath();
    if (failure == QStringLiteral("read-only")) {
        // The user's own folder may be read by others; the target's may be read by anyone and
        // written by no one.
        folder = window_.filePath(QStringLiteral("read-only"));
        QVERIFY(QDir().mkdir(folder));
        const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(folder, readable));
        QVERIFY(QFile::setPermissions(window_.folderPath(), readable | QFileDevice::WriteOwner));
    }
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    if (failure == QStringLiteral("changed")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(file.size() - 128 - 50)); // before the ID3v1 tag
        QVERIFY(file.putChar('\x5A') && file.flush());
    }
    const QByteArray before = contentOf(path);
    const QStringList entries = entriesOf(folder);
    const QString target = QDir(folder).filePath(QStringLiteral("damaged-repariert.mp3"));
    QSignalSpy ended(details->repairCommand(), &RepairCommand::ended);

    ModalDriver driver;
    driver.answerDialog(PlanDialog, {}, QDialogButtonBox::Save).saveFile(target).closeBox();
    {
        FullDisk disk;
        std::optional<OrdinaryUser> nobody;
        if (failure == QStringLiteral("full"))
            QVERIFY(disk.fill());
        if (failure == QStringLiteral("read-only")) {
            nobody.emplace();
            QVERIFY(nobody->active());
        }
        QTest::mouseClick(commandButton(details, RepairEntry), Qt::LeftButton);
        QVERIFY(ended.count() == 1 || ended.wait(20000));
    }
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.boxes().size(), 1);
    QCOMPARE(
        driver.boxes().front().text,
        QStringLiteral("Die reparierte Kopie „damaged-repariert.mp3“ wurde nicht gespeichert.\n\n%1\n\nDie "
                       "geöffnete Datei ist unverändert, und von der Kopie ist nichts geblieben.")
            .arg(why));
    QCOMPARE(driver.boxes().front().icon, QMessageBox::Critical);
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(entriesOf(folder), entries);
    QCOMPARE(contentOf(path), before);
    QVERIFY(details->repairCommand()->isAvailable());
}

// Closing the window while the copy is written stops it: no box, no file.
void TestRepairCopy::closingStopsTheCopy() {
    // 64 MiB of frames behind 300 bytes of junk: the copy takes far longer than the turn of the
    // event loop in which the window closes.
    const QByteArray frames = dataBytes(QStringLiteral("l3_44100_128_joint.mp3"));
    QByteArray big = withJunkAfterId3v2(id3Tag(), 300);
    big += frames.repeated(static_cast<qsizetype>((std::int64_t{64} << 20) / frames.size()));
    const QString path = window_.fixture(QStringLiteral("big.mp3"), big);
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    RepairCommand* command = details->repairCommand();
    QVERIFY(command->isAvailable());
    const QStringList entries = entriesOf(window_.folderPath());
    QSignalSpy ended(command, &RepairCommand::ended);

    const QString target = window_.filePath(QStringLiteral("big-repariert.mp3"));
    ModalDriver driver;
    driver.answerDialog(PlanDialog, {}, QDialogButtonBox::Save).saveFile(target);
    QTest::mouseClick(commandButton(details, RepairEntry), Qt::LeftButton);
    QVERIFY(command->isWriting());
    auto* busy = details->findChild<QLabel*>();
    QVERIFY(busy->isVisible());
    QCOMPARE(busy->text(), QStringLiteral("Reparierte Kopie wird geschrieben und geprüft …"));
    QVERIFY(!commandButton(details, RepairEntry)->isEnabled());

    details->close();
    QVERIFY(!command->isWriting());
    QTRY_COMPARE(command->runningWrites(), std::size_t{0});
    QCOMPARE(ended.count(), 0);
    QCOMPARE(driver.problems(), QString()); // no box
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(entriesOf(window_.folderPath()), entries);
    QVERIFY(contentOf(path) == big);
}

int main(int argc, char* argv[]) {
    return runTests<TestRepairCopy>(argc, argv);
}

#include "tst_repaircopy.moc"
