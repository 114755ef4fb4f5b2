// The inspector at a glance, through its real widgets: the verdict in words, colour and icon with
// the first finding beside it, the findings as tall as their lines, a new file seen from the top;
// every small range of the file on the map, at least three device pixels wide, with its tooltip;
// the window in German, checked against the core's tables of sentences; rows for the bytes between
// frames; the window inside the screen; a clock on the time axis; the names the exports propose;
// --help and --version on the terminal. Run twice by CTest: on a 1920 x 1080 screen, and at scale
// factor 2 on a 1600 x 1200 one.
#include "analysis/check/FileAnalysis.h"
#include "analysis/io/InputFile.h"
#include "analysis/repair/FileRepair.h"
#include "analysis/report/ReportText.h"
#include "analysis/report/Wordings.h"
#include "inspector/FindingList.h"
#include "inspector/FrameTableModel.h"
#include "inspector/InspectorView.h"
#include "inspector/MapStrip.h"
#include "inspector/StreamGraph.h"
#include "inspector/TimeAxis.h"
#include "mainwindow/RepairCommand.h"
#include "mainwindow/StreamDetailsWindow.h"
#include "tests/inspector/InspectorTestSupport.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <set>

using namespace windowtest;
using namespace inspectortest;

namespace {

const QString RepairEntry = QStringLiteral("Reparierte Kopie speichern …");
const QString PlanDialog = QStringLiteral("repairPlan");

// The 24 audio frames of lame_vbr_v2.mp3 behind its Xing frame, 97 times over (2328 frames, 482 KB:
// the first of them begins its main data in its own frame, so the repeats join without a break),
// with `junk` bytes that are neither tag nor frame (none of them 0xFF) after frame 498, counting the
// Xing frame as frame 0.
QByteArray junkBetween(int junk) {
    const QByteArray file = dataBytes(QStringLiteral("stream/lame_vbr_v2.mp3"));
    const QList<OracleFrame> frames = oracleFrames(dataFile(QStringLiteral("stream/lame_vbr_v2.mp3")));
    QByteArray stream = file.left(frames.at(1).offset);
    for (int round = 0, frame = 0; round < 97; ++round) {
        for (qsizetype i = 1; i < frames.size(); ++i, ++frame) {
            stream += file.mid(frames.at(i).offset, frames.at(i).length);
            if (frame + 1 == 498)
                for (int j = 0; j < junk; ++j)
                    stream.append(static_cast<char>((j * 37 + 11) % 251));
        }
    }
    return stream;
}

// The device columns of a grabbed strip in which the middle row has `color`.
QList<int> columnsIn(const QImage& picture, QRgb color) {
    QList<int> columns;
    const int y = picture.height() / 2;
    for (int x = 0; x < picture.width(); ++x)
        if (picture.pixel(x, y) == color)
            columns.append(x);
    return columns;
}

// The English of every table of sentences, its places taken out: the pieces of at least two words
// that no German sentence of the window may hold.
QStringList englishPieces() {
    QStringList pieces;
    for (const mpeg::Wording* wording : mpeg::everyWording()) {
        const QString english =
            QString::fromUtf8(wording->english.data(), static_cast<qsizetype>(wording->english.size()));
        QString plain;
        int depth = 0;
        for (const QChar c : english) {
            if (c == QLatin1Char('{') && depth++ == 0)
                plain += QLatin1Char('|');
            else if (c == QLatin1Char('}'))
                --depth;
            else if (depth == 0)
                plain += c;
        }
        for (const QString& piece : plain.split(QLatin1Char('|'))) {
            const QString trimmed = piece.trimmed();
            if (trimmed.size() >= 10 && trimmed.contains(QLatin1Char(' ')))
                pieces.append(trimmed);
        }
    }
    pieces.removeDuplicates();
    return pieces;
}

// What of `texts` is English from the tables of sentences.
QStringList englishIn(const QStringList& texts) {
    static const QStringList pieces = englishPieces();
    QStringList found;
    for (const QString& text : texts)
        for (const QString& piece : pieces)
            if (text.contains(piece))
                found.append(QStringLiteral("\"%1\" in \"%2\"").arg(piece, text));
    return found;
}

// Every text the overview shows: its labels and lists, the tooltips of the table's rows, the map's
// tooltips in every column, the graphs' tooltips.
QStringList overviewTexts(StreamDetailsWindow* details) {
    QStringList texts;
    for (const QLabel* label : details->inspector()->findChildren<QLabel*>())
        if (label->isVisible())
            texts.append(label->text());
    for (const QListWidget* list : details->inspector()->findChildren<QListWidget*>())
        for (int row = 0; row < list->count(); ++row)
            texts << list->item(row)->text() << list->item(row)->toolTip();
    const QTableView* table = frameTable(details);
    for (int row = 0; row < table->model()->rowCount(); ++row)
        texts.append(table->model()->index(row, 0).data(Qt::ToolTipRole).toString());
    auto* strip = details->findChild<MapStrip*>(QStringLiteral("mapStrip"));
    for (int x = 0; x < strip->width(); ++x)
        texts.append(strip->describeAt(x));
    for (const StreamGraph* shown : details->inspector()->graphs())
        for (int x = 0; x < shown->width(); x += 7)
            texts.append(shown->describe(x));
    return texts;
}

// For a look by eye: the widget as the screen shows it, under MPEGHEADER_PICTURE_DIR, its name
// ending in the scale factor ("overview-ok-x2.png").
void keepPicture(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("MPEGHEADER_PICTURE_DIR");
    if (!folder.isEmpty())
        widget->grab().save(
            QDir(folder).filePath(QStringLiteral("%1-x%2.png").arg(name).arg(widget->devicePixelRatioF())));
}

// The mpegheader executable beside the test's own build folders.
QString programPath() {
    return QStringLiteral(MPEGHEADER_GUI);
}

} // namespace

class TestInspectorGlance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void verdictStandsOut_data();
    void verdictStandsOut();
    void findingsAreAsTallAsTheirLines();
    void newFileShowsTheTop();
    void smallRangesShowOnTheMap_data();
    void smallRangesShowOnTheMap();
    void repairStripShowsThousandsOfDrops();
    void windowSpeaksGerman();
    void bytesBetweenFramesHaveRows();
    void windowFitsTheScreen();
    void oneHourReadsAsAClock();
    void exportsProposeNamesBesideTheFile();
    void longNameIsShortenedToFit();
    void helpAndVersionGoToTheTerminal();

private:
    WindowFixture window_;
};

void TestInspectorGlance::init() {
    window_.open(WindowFixture::Wait::Active);
}

void TestInspectorGlance::cleanup() {
    window_.close();
}

void TestInspectorGlance::verdictStandsOut_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("damage"); // frame 8's main data overwritten (tst_inspector's damaged frame)
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("first"); // the start of the first finding's line; empty for none

    QTest::newRow("ok") << "stream/lame_cbr128.mp3" << false << int(mpeg::Verdict::Ok) << "In Ordnung"
                        << "";
    QTest::newRow("warnings") << "check/trailing_junk.mp3" << false << int(mpeg::Verdict::Warnings)
                              << "Warnungen"
                              << "trailing-junk bei 9194: 1000 Bytes, weder Tag noch Frame";
    QTest::newRow("errors") << "stream/sync_losses.mp3" << false << int(mpeg::Verdict::Errors) << "Fehler"
                            << "sync-loss bei 2089 (2): 100 Bytes übersprungen bei 2089";
    QTest::newRow("damaged") << "deep/l3_44100_cbr128_joint.mp3" << true << int(mpeg::Verdict::Errors)
                             << "Fehler"
                             << "damaged-frame bei 3342: 1 Layer-III-Frame enthält Main-Data";
}

// The verdict in German words, in its colour, beside its standard icon, the first finding's
// sentence beside it; each finding with its severity's icon; all of it named for screen readers.
void TestInspectorGlance::verdictStandsOut() {
    QFETCH(QString, file);
    QFETCH(bool, damage);
    QFETCH(int, verdict);
    QFETCH(QString, words);
    QFETCH(QString, first);
    QString path = dataFile(file);
    if (damage) {
        QByteArray bytes = dataBytes(file);
        bytes[3350] = static_cast<char>(0xFF);
        bytes[3351] = static_cast<char>(bytes[3351] | 0x80);
        path = window_.fixture(QStringLiteral("damaged.mp3"), bytes);
    }
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    keepPicture(details, QStringLiteral("overview-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
    const auto shown = static_cast<mpeg::Verdict>(verdict);

    auto* label = details->findChild<QLabel*>(QStringLiteral("verdict"));
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), words);
    QCOMPARE(label->palette().color(QPalette::WindowText), InspectorView::verdictColor(shown));
    const QImage drawn = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    bool coloured = false;
    for (int y = 0; y < drawn.height() && !coloured; ++y)
        for (int x = 0; x < drawn.width() && !coloured; ++x)
            coloured = drawn.pixel(x, y) == InspectorView::verdictColor(shown).rgb();
    QVERIFY2(coloured, "the verdict's words are drawn in its colour");
    // The three colours differ.
    QCOMPARE(std::set<QRgb>({InspectorView::verdictColor(mpeg::Verdict::Ok).rgb(),
                             InspectorView::verdictColor(mpeg::Verdict::Warnings).rgb(),
                             InspectorView::verdictColor(mpeg::Verdict::Errors).rgb()})
                 .size(),
             std::size_t{3});

    auto* icon = details->findChild<QLabel*>(QStringLiteral("verdictIcon"));
    QVERIFY(icon->isVisible());
    const QPixmap pixmap = icon->pixmap();
    const QImage expected = details->style()
                                ->standardIcon(InspectorView::verdictIcon(shown), nullptr, icon)
                                .pixmap(pixmap.deviceIndependentSize().toSize())
                                .toImage();
    QCOMPARE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32),
             expected.convertToFormat(QImage::Format_ARGB32));
    QVERIFY(!icon->accessibleName().isEmpty());
    QVERIFY(!label->accessibleName().isEmpty());

    auto* reason = details->findChild<QLabel*>(QStringLiteral("verdictReason"));
    if (first.isEmpty())
        QCOMPARE(reason->text(), QStringLiteral("Keine Befunde."));
    else
        QVERIFY2(reason->text().startsWith(first), qPrintable(reason->text()));

    auto* findings = details->findChild<QListWidget*>(QStringLiteral("findings"));
    QVERIFY(!findings->accessibleName().isEmpty());
    mpeg::InputFile input(QFile::encodeName(path).toStdString());
    mpeg::WalkOptions options;
    options.check = true;
    options.deep = true;
    const mpeg::FileWalk walk = mpeg::walkFile(input, options);
    QCOMPARE(findings->count(), static_cast<int>(walk.check->findings.size()));
    for (int row = 0; row < findings->count(); ++row) {
        const mpeg::Finding& finding = walk.check->findings[static_cast<std::size_t>(row)];
        const QIcon severity =
            details->style()->standardIcon(InspectorView::severityIcon(finding.severity), nullptr, findings);
        QCOMPARE(findings->item(row)->icon().pixmap(16).toImage(), severity.pixmap(16).toImage());
        QVERIFY(findings->item(row)->text().endsWith(
            QString::fromStdString(finding.message(mpeg::Language::German))));
        QVERIFY(!findings->item(row)->data(Qt::AccessibleTextRole).toString().isEmpty());
    }
    QCOMPARE(InspectorView::severityIcon(mpeg::Severity::Error), QStyle::SP_MessageBoxCritical);
    QCOMPARE(InspectorView::severityIcon(mpeg::Severity::Warning), QStyle::SP_MessageBoxWarning);
    QCOMPARE(InspectorView::severityIcon(mpeg::Severity::Info), QStyle::SP_MessageBoxInformation);
}

// The findings' list is as tall as its lines, up to a dozen lines of text: four short findings
// show whole on a 1920 x 1080 screen; five long ones fill the dozen lines and scroll from there.
void TestInspectorGlance::findingsAreAsTallAsTheirLines() {
    StreamDetailsWindow* details =
        inspect(window_, dataFile(QStringLiteral("repair/cut_last_frame_lame_cbr.mp3")));
    QVERIFY(details != nullptr);
    auto* findings = details->findChild<QListWidget*>(QStringLiteral("findings"));
    const int cap = (FindingList::MostLines - 1) * findings->fontMetrics().lineSpacing();
    // Whole, or as tall as the dozen lines.
    const auto fits = [findings, cap] {
        if (findings->verticalScrollBar()->maximum() > 0)
            return findings->viewport()->height() >= cap;
        for (int row = 0; row < findings->count(); ++row)
            if (!findings->viewport()->rect().contains(findings->visualItemRect(findings->item(row))))
                return false;
        return true;
    };
    QCOMPARE(findings->count(), 4);
    QTRY_VERIFY(fits());
    if (details->screen()->geometry().size() == QSize(1920, 1080))
        QCOMPARE(findings->verticalScrollBar()->maximum(), 0);

    QCOMPARE(inspect(window_, dataFile(QStringLiteral("stream/info_frame_then_cut_frame.mp3"))), details);
    QCOMPARE(findings->count(), 5);
    QTRY_VERIFY(fits());
    QVERIFY(findings->verticalScrollBar()->maximum() > 0);
}

// Scrolled down in one file's overview, the next file shows its verdict.
void TestInspectorGlance::newFileShowsTheTop() {
    StreamDetailsWindow* details = inspect(window_, dataFile(QStringLiteral("stream/sync_losses.mp3")));
    QVERIFY(details != nullptr);
    auto* summary = details->findChild<QScrollArea*>(QStringLiteral("summary"));
    summary->widget()->setMinimumHeight(3 * summary->viewport()->height());
    QTRY_VERIFY(summary->verticalScrollBar()->maximum() > 0);
    summary->verticalScrollBar()->setValue(summary->verticalScrollBar()->maximum());
    QVERIFY(summary->verticalScrollBar()->value() > 0);
    QCOMPARE(inspect(window_, dataFile(QStringLiteral("check/trailing_junk.mp3"))), details);
    QCOMPARE(summary->verticalScrollBar()->value(), 0);
}

void TestInspectorGlance::smallRangesShowOnTheMap_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("tip"); // the start of the tooltip's line for it

    // 700 bytes of junk after frame 498 in 482 KB; the 417-byte Xing frame at 0.
    QTest::newRow("junk") << int(mpeg::RangeKind::Junk)
                          << "weder Tag noch Frame, Bytes %1–%2 (wo die Kette der Frames riss)";
    QTest::newRow("info frame") << int(mpeg::RangeKind::InfoFrame) << "Info-Frame, Bytes %1–%2";
}

// A range of a few hundred bytes in half a megabyte is at least three device pixels of its colour
// in the strip, at the default width and at any scale factor; hovering names it, a click selects
// its row.
void TestInspectorGlance::smallRangesShowOnTheMap() {
    QFETCH(int, kind);
    QFETCH(QString, tip);
    const QString path = window_.fixture(QStringLiteral("junk_between.mp3"), junkBetween(700));
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    keepPicture(details, QStringLiteral("glance-junk-between"));
    auto* strip = details->findChild<MapStrip*>(QStringLiteral("mapStrip"));
    const auto wanted = static_cast<mpeg::RangeKind>(kind);
    const auto range = std::find_if(strip->ranges().begin(), strip->ranges().end(),
                                    [wanted](const mpeg::MapRange& r) { return r.kind == wanted; });
    QVERIFY(range != strip->ranges().end());
    QVERIFY(range->length < 1000 && strip->ranges().back().offset + strip->ranges().back().length > 480000);

    const QPixmap grabbed = strip->grab();
    const QImage picture = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    const QList<int> columns = columnsIn(picture, MapStrip::colorOf(wanted).rgb());
    QVERIFY2(columns.size() >= 3, qPrintable(QString::number(columns.size())));
    // One run of columns, side by side.
    QCOMPARE(columns.back() - columns.front() + 1, columns.size());

    const int x = static_cast<int>((columns.front() + columns.back()) / 2 / grabbed.devicePixelRatio());
    const QString expected = tip.arg(range->offset).arg(range->offset + range->length - 1);
    const QString shown = toolTipAt(strip, {x, strip->height() / 2});
    QVERIFY2(shown.startsWith(expected), qPrintable(shown));

    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(x, strip->height() / 2));
    const QTableView* table = frameTable(details);
    const QModelIndex current = table->currentIndex();
    QVERIFY(current.isValid());
    QCOMPARE(current.siblingAtColumn(1).data().toString(), QString::number(range->offset));
}

// 1,199 three-byte drops in a stream of 4,800 frames: the plan's strip is hatched wherever a drop
// lies, the junk under it in its colour, never white end to end; each drop's columns hold the hatch.
void TestInspectorGlance::repairStripShowsThousandsOfDrops() {
    const QByteArray file = dataBytes(QStringLiteral("stream/lame_vbr_v2.mp3"));
    const QList<OracleFrame> frames = oracleFrames(dataFile(QStringLiteral("stream/lame_vbr_v2.mp3")));
    QByteArray stream = file.left(frames.at(1).offset);
    int count = 0;
    for (int round = 0; round < 200; ++round)
        for (qsizetype i = 1; i < frames.size(); ++i) {
            stream += file.mid(frames.at(i).offset, frames.at(i).length);
            if (++count % 4 == 0 && !(round == 199 && i + 1 == frames.size()))
                stream += QByteArray("\x01\x02\x03", 3);
        }
    StreamDetailsWindow* details = inspect(window_, window_.fixture(QStringLiteral("every4.mp3"), stream));
    QVERIFY(details != nullptr);
    QImage picture;
    std::vector<QPair<int, int>> marks;
    qreal ratio = 1;
    ModalDriver driver;
    driver.answerDialog(
        PlanDialog,
        [&](QDialog* dialog) {
            auto* strip = dialog->findChild<MapStrip*>(QStringLiteral("repairMap"));
            const QPixmap grabbed = strip->grab();
            ratio = grabbed.devicePixelRatio();
            picture = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
            for (std::size_t i = 0; i < strip->marks().size(); ++i)
                marks.push_back(strip->markColumns(i));
            keepPicture(dialog, QStringLiteral("glance-repair-every4"));
        },
        QDialogButtonBox::Cancel);
    QTest::mouseClick(commandButton(details, RepairEntry), Qt::LeftButton);
    QCOMPARE(driver.problems(), QString());
    QVERIFY(marks.size() > 1000);
    int white = 0;
    for (int x = 0; x < picture.width(); ++x) {
        bool all = true;
        for (int y = 0; y < picture.height() && all; ++y)
            all = picture.pixel(x, y) == MapStrip::Outline;
        white += all ? 1 : 0;
    }
    QVERIFY2(white <= 2 * qRound(ratio), qPrintable(QString::number(white)));
    for (const auto& [from, to] : marks) {
        bool hatched = false;
        for (int x = qRound(from * ratio); x < qRound(to * ratio) && !hatched; ++x)
            for (int y = 0; y < picture.height() && !hatched; ++y)
                hatched = picture.pixel(x, y) == MapStrip::Hatch;
        QVERIFY(hatched);
    }
    QVERIFY(!columnsIn(picture, MapStrip::colorOf(mpeg::RangeKind::Junk).rgb()).isEmpty() ||
            !columnsOf(picture, MapStrip::Hatch).isEmpty());
}

// Files with every kind of finding the fixtures give: no English sentence of the core's tables in
// the overview (labels, findings, the table's and the map's and the graphs' tooltips) or in the
// repair's plan; each finding's line is its German sentence.
void TestInspectorGlance::windowSpeaksGerman() {
    const QStringList files{
        QStringLiteral("stream/sync_losses.mp3"),
        QStringLiteral("check/trailing_junk.mp3"),
        QStringLiteral("check/xing_counts_itself.mp3"),
        QStringLiteral("check/lame_tag_crc_bad.mp3"),
        QStringLiteral("check/vbr_without_xing.mp3"),
        QStringLiteral("check/stream_change.mp3"),
        QStringLiteral("check/mode_changes.mp3"),
        QStringLiteral("check/riff_wave_mp3.wav"),
        QStringLiteral("check/cut_start.mp3"),
        QStringLiteral("stream/truncated_last_frame.mp3"),
        QStringLiteral("stream/lame_crc_one_failed.mp3"),
        QStringLiteral("stream/id3v2_size_past_end.mp3"),
        QStringLiteral("stream/lame_free200.mp3"),
        QStringLiteral("check/xing_bytes_short.mp3"),
        QStringLiteral("repair/every_third_frame.mp3"),
        QStringLiteral("stream/junk_after_id3v2.mp3"),
    };
    std::set<std::string_view> codes;
    for (const QString& file : files) {
        StreamDetailsWindow* details = inspect(window_, dataFile(file));
        QVERIFY2(details != nullptr, qPrintable(file));
        const QStringList english = englishIn(overviewTexts(details));
        QVERIFY2(english.isEmpty(),
                 qPrintable(file + QStringLiteral(": ") + english.join(QStringLiteral("; "))));
        mpeg::InputFile input(QFile::encodeName(dataFile(file)).toStdString());
        const std::optional<mpeg::RepairStart> start = mpeg::planFileRepair(input, true, {});
        QVERIFY(start.has_value());
        for (const mpeg::Finding& finding : start->check.findings)
            codes.insert(finding.code);
        if (!details->repairCommand()->isAvailable()) {
            QVERIFY(englishIn({commandButton(details, RepairEntry)->toolTip()}).isEmpty());
            continue;
        }
        QStringList plan;
        ModalDriver driver;
        driver.answerDialog(
            PlanDialog,
            [&plan](QDialog* dialog) {
                for (const QListWidget* list : dialog->findChildren<QListWidget*>())
                    for (int row = 0; row < list->count(); ++row)
                        plan.append(list->item(row)->text());
                for (const QLabel* label : dialog->findChildren<QLabel*>())
                    plan.append(label->text());
                auto* strip = dialog->findChild<MapStrip*>(QStringLiteral("repairMap"));
                for (int x = 0; x < strip->width(); ++x)
                    plan.append(strip->describeAt(x));
            },
            QDialogButtonBox::Cancel);
        QTest::mouseClick(commandButton(details, RepairEntry), Qt::LeftButton);
        QCOMPARE(driver.problems(), QString());
        QVERIFY(!plan.isEmpty());
        const QStringList inPlan = englishIn(plan);
        QVERIFY2(inPlan.isEmpty(),
                 qPrintable(file + QStringLiteral(": ") + inPlan.join(QStringLiteral("; "))));
    }
    // Nearly every code of the check came up.
    for (const char* code :
         {"sync-loss", "reservoir-underflow", "trailing-junk", "truncated-frame", "crc-mismatch",
          "lame-tag-crc-mismatch", "vbr-without-info-frame", "stream-changes", "mode-changes", "riff-wrapped",
          "starts-mid-stream", "id3v2-size-past-end", "free-format", "info-bytes-mismatch", "leading-junk",
          "no-gapless-info"})
        QVERIFY2(codes.contains(code), code);
}

// 700 bytes of junk between frames 498 and 499 have a row of their own, grey, with their offset,
// length and what they are; the columns looked for first are in view at the window's size.
void TestInspectorGlance::bytesBetweenFramesHaveRows() {
    const QString path = window_.fixture(QStringLiteral("junk_between.mp3"), junkBetween(700));
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    const QTableView* table = frameTable(details);
    const auto* model = qobject_cast<const FrameTableModel*>(table->model());
    const int before = model->rowOfFrame(498);
    QCOMPARE(model->frameOfRow(before), std::optional<std::int64_t>(498));
    QCOMPARE(model->frameOfRow(before + 1), std::nullopt);
    QCOMPARE(model->frameOfRow(before + 2), std::optional<std::int64_t>(499));
    const mpeg::FrameStore* store = details->inspector()->store();
    const std::int64_t junkAt = store->offset(498) + store->record(498).length;
    QCOMPARE(model->index(before + 1, 1).data().toString(), QString::number(junkAt));
    QCOMPARE(model->index(before + 1, 2).data().toString(), QStringLiteral("700"));
    QCOMPARE(store->offset(499), junkAt + 700);
    QVERIFY(model->index(before + 1, FrameTableModel::GapWordsColumn)
                .data()
                .toString()
                .startsWith(QStringLiteral("weder Tag noch Frame")));
    QCOMPARE(model->index(before + 1, 0).data(Qt::ForegroundRole).value<QBrush>().color().rgb(),
             FrameTableModel::GapText);
    QCOMPARE(table->columnSpan(before + 1, FrameTableModel::GapWordsColumn),
             model->columnCount() - FrameTableModel::GapWordsColumn);
    // No other row between frames: the offsets of the frames go on without a gap elsewhere.
    QCOMPARE(model->rowCount(), static_cast<int>(store->size()) + 1);

    const QStringList first{QStringLiteral("Frame"), QStringLiteral("Offset"),
                            QStringLiteral("Länge"), QStringLiteral("Bitrate"),
                            QStringLiteral("CRC"),   QStringLiteral("Beschädigt")};
    // In view at the window's size on a desktop's screen.
    const bool desktop = details->screen()->geometry().size() == QSize(1920, 1080);
    for (int column = 0; column < first.size(); ++column) {
        QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), first.at(column));
        if (!desktop)
            continue;
        const int right = table->horizontalHeader()->sectionViewportPosition(column) +
                          table->horizontalHeader()->sectionSize(column);
        QVERIFY2(right <= table->viewport()->width(), qPrintable(QStringLiteral("%1 ends at %2 of %3")
                                                                     .arg(first.at(column))
                                                                     .arg(right)
                                                                     .arg(table->viewport()->width())));
    }
}

// The window lies inside the screen's available area; on a 1920 x 1080 screen its table shows at
// least eight rows.
void TestInspectorGlance::windowFitsTheScreen() {
    StreamDetailsWindow* details = inspect(window_, dataFile(QStringLiteral("stream/lame_vbr_v2.mp3")));
    QVERIFY(details != nullptr);
    const QScreen* screen = details->screen();
    const QRect available = screen->availableGeometry();
    QVERIFY2(available.contains(details->frameGeometry()),
             qPrintable(QStringLiteral("%1x%2 at %3,%4 on %5x%6")
                            .arg(details->frameGeometry().width())
                            .arg(details->frameGeometry().height())
                            .arg(details->frameGeometry().x())
                            .arg(details->frameGeometry().y())
                            .arg(available.width())
                            .arg(available.height())));
    // In device pixels too.
    QVERIFY(details->frameGeometry().width() * screen->devicePixelRatio() <=
            available.width() * screen->devicePixelRatio());
    for (const QToolButton* button : details->findChildren<QToolButton*>())
        QVERIFY(details->rect().contains(QRect(button->mapTo(details, QPoint(0, 0)), button->size())));
    const QTableView* table = frameTable(details);
    if (screen->geometry().size() == QSize(1920, 1080))
        QVERIFY2(table->viewport()->height() >= 8 * table->verticalHeader()->defaultSectionSize(),
                 qPrintable(QString::number(table->viewport()->height())));
    keepPicture(details, QStringLiteral("glance-window"));
}

// An hour of MPEG 2.5 frames: the duration and the axis read as a clock, "1:00:00", every label
// inside the axis.
void TestInspectorGlance::oneHourReadsAsAClock() {
    // 9 frames of 576 samples at 8000 Hz, 0.648 s, 5556 times: 3600.288 s.
    const QByteArray hour = dataBytes(QStringLiteral("stream/lame_mpeg25_8000_cbr8_mono.mp3")).repeated(5556);
    StreamDetailsWindow* details = inspect(window_, window_.fixture(QStringLiteral("hour.mp3"), hour));
    QVERIFY(details != nullptr);
    const auto* axis = details->findChild<TimeAxis*>(QStringLiteral("timeAxis"));
    QStringList labels;
    for (const TimeAxis::Tick& tick : axis->ticks(axis->width())) {
        labels.append(tick.text);
        QVERIFY(tick.box.left() >= 0 && tick.box.right() < axis->width());
    }
    QVERIFY2(labels.contains(QStringLiteral("1:00:00")), qPrintable(labels.join(QLatin1Char(' '))));
    QCOMPARE(labels.front(), QStringLiteral("0:00"));
    QVERIFY(!labels.join(QString()).contains(QLatin1Char('s')));
    auto* duration = details->findChild<QLabel*>(QStringLiteral("Duration"));
    QCOMPARE(duration->text(), QStringLiteral("1:00:00"));
    // A short file's axis has thousandths, with a decimal comma.
    QCOMPARE(inspect(window_, dataFile(QStringLiteral("stream/sync_losses.mp3"))), details);
    QVERIFY(axis->ticks(axis->width()).back().text.contains(QLatin1Char(',')));
    QCOMPARE(details->findChild<QLabel*>(QStringLiteral("Duration"))->text(), QStringLiteral("0:00,522"));
}

// "Frames exportieren …" proposes NAME-frames.csv beside the file, "Grafik speichern …"
// NAME-bitrate.png.
void TestInspectorGlance::exportsProposeNamesBesideTheFile() {
    const QString path =
        window_.fixture(QStringLiteral("Lied eins.mp3"), dataBytes(QStringLiteral("stream/sync_losses.mp3")));
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    ModalDriver driver;
    driver.cancelFile();
    QTest::mouseClick(commandButton(details, QStringLiteral("Frames exportieren …")), Qt::LeftButton);
    driver.cancelFile();
    QTest::mouseClick(commandButton(details, QStringLiteral("Grafik speichern …")), Qt::LeftButton);
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.proposedFiles(),
             (QStringList{window_.filePath(QStringLiteral("Lied eins-frames.csv")),
                          window_.filePath(QStringLiteral("Lied eins-bitrate.png"))}));
}

// A file whose name is 250 bytes long: the name proposed for its copy fits the folder's 255, ends
// as every copy's does, and the copy is saved under it.
void TestInspectorGlance::longNameIsShortenedToFit() {
    const QString name = QString(246, QLatin1Char('a')) + QStringLiteral(".mp3");
    const QString path = window_.fixture(
        name, withJunkAfterId3v2(dataBytes(QStringLiteral("stream/lame_id3v2_id3v1.mp3")), 300));
    StreamDetailsWindow* details = inspect(window_, path);
    QVERIFY(details != nullptr);
    QSignalSpy ended(details->repairCommand(), &RepairCommand::ended);
    const QString proposed = RepairCommand::proposedName(QFile::encodeName(path).toStdString(), 0);
    const QString file = QFileInfo(proposed).fileName();
    QVERIFY(QFile::encodeName(file).size() <= 255);
    QVERIFY(file.endsWith(QStringLiteral("-repariert.mp3")));
    QVERIFY(file.startsWith(QStringLiteral("aaaa")));
    QCOMPARE(QFileInfo(proposed).absolutePath(), QFileInfo(path).absolutePath());
    ModalDriver driver;
    driver.answerDialog(PlanDialog, {}, QDialogButtonBox::Save).saveFile(proposed).closeBox();
    QTest::mouseClick(commandButton(details, RepairEntry), Qt::LeftButton);
    QVERIFY(ended.count() == 1 || ended.wait(20000));
    QCOMPARE(driver.problems(), QString());
    QCOMPARE(driver.proposedFiles(), QStringList{proposed});
    QVERIFY(QFileInfo::exists(proposed));
}

// --help and --version print and exit, before any window; after -- the same word is a file name.
void TestInspectorGlance::helpAndVersionGoToTheTerminal() {
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("--version")}) {
        QProcess program;
        program.start(programPath(), {QStringLiteral("-platform"), QStringLiteral("offscreen"), option});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString printed = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(option == QStringLiteral("--help") ? printed.startsWith(QStringLiteral("Usage: "))
                                                    : printed == QStringLiteral("mpegheader 1.0.0\n"),
                 qPrintable(printed));
        QVERIFY(printed.contains(option) || option == QStringLiteral("--version"));
    }
    QProcess program;
    program.start(programPath(), {QStringLiteral("-platform"), QStringLiteral("offscreen"),
                                  QStringLiteral("--"), QStringLiteral("--help")});
    // The window opens and tells that no file "--help" is there: the program goes on.
    QVERIFY(program.waitForStarted(10000));
    QVERIFY(!program.waitForFinished(2000));
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    program.kill();
    QVERIFY(program.waitForFinished(10000));
}

int main(int argc, char* argv[]) {
    return runTests<TestInspectorGlance>(argc, argv);
}

#include "tst_inspectorglance.moc"
