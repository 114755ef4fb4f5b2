/*
 * Presents the result of one walk as linked panes: a summary with verdict, findings and figures, a
 * map of the file, graphs and a spectrogram over time, and the frame table. showResult empties
 * everything through clear() and then fills the panes from the result. frames_ holds the walk's
 * data, and the model and graphs receive pointers that share its ownership. Choices made in the
 * map, the findings or a graph lead to selecting a table row; the row's change is then marked in
 * the graphs. Frames that the table does not keep are marked in the graphs directly.
 */
#include "inspector/InspectorView.h"

#include "analysis/check/EncoderLowpass.h"
#include "analysis/report/ReportText.h"
#include "analysis/view/FrameTable.h"
#include "inspector/FindingList.h"
#include "inspector/FrameTableModel.h"
#include "inspector/MapStrip.h"
#include "inspector/StreamGraph.h"
#include "inspector/TimeAxis.h"

#include <QAction>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <string>

namespace {

// The rows of a report as the rows of a form: the label, and the values one below the other.
// Long values wrap: a file's tags and encoder are longer than the column is wide.
void fillForm(QFormLayout* form, const mpeg::ReportRows& rows) {
    // The forms are used again for the next file. removeRow also deletes the row's label and value
    // widgets, so no old ones pile up.
    while (form->rowCount() > 0)
        form->removeRow(0);
    for (const mpeg::ReportRow& row : rows) {
        QStringList values;
        for (const std::string& value : row.values)
            values.append(QString::fromStdString(value));
        // A row without values still appears, with a word saying there are none, so that the
        // reader can tell an empty entry from one that was not looked for.
        auto* value = new QLabel(values.isEmpty() ? QStringLiteral("keine") : values.join(QLatin1Char('\n')));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        value->setObjectName(QString::fromStdString(row.label));
        value->setAccessibleName(QString::fromStdString(row.label));
        form->addRow(QString::fromStdString(row.label) + QLatin1Char(':'), value);
    }
}

// Holds the file offset of a finding in its list item. Findings without an offset leave it unset,
// and chooseFinding tells them apart by isValid().
constexpr int OffsetRole = Qt::UserRole;

// Empty when the frames were not looked into, upon which showCheck hides the label. Otherwise the
// count of damaged frames is put in words for none and one: 1200 frames read with one damaged
// reads "1200 Layer-III-Frames gelesen, einer beschädigt".
QString deepText(const mpeg::StreamInfo& info) {
    if (!info.deepChecked)
        return {};
    if (info.judgedFrames == 0)
        return QStringLiteral("In die Frames geschaut: kein Layer-III-Frame.");
    const std::int64_t damaged = info.damagedFrames.count;
    const QString found = damaged == 0   ? QStringLiteral("keiner")
                          : damaged == 1 ? QStringLiteral("einer")
                                         : QString::number(damaged);
    return QStringLiteral("In die Frames geschaut: %1 Layer-III-Frames gelesen, %2 beschädigt.")
        .arg(info.judgedFrames)
        .arg(found);
}

// What belongs to one graph. `name` becomes the graph's object name, by which fileWordOf finds the
// entry again, so the names must differ from one another.
struct GraphWords {
    mpeg::FrameSeries series;
    const char* name;
    const char* caption;  // %1: the largest value; Alt and the marked letter take the keys there
    const char* fileWord; // in the name a saved picture is proposed under
};

// makeGraphs builds the graphs in this order, and showFrames takes the caption of graph i from
// entry i. The bitrate has to stay first: the graph at index 0 is shown for any stream and is the
// one fallen back to when the current graph is hidden.
constexpr std::array<GraphWords, mpeg::FrameSeriesCount> GraphCaptions{{
    {mpeg::FrameSeries::Bitrate, "bitrateGraph", "&Bitrate je Frame, bis %1 kBit/s", "bitrate"},
    {mpeg::FrameSeries::Reservoir, "reservoirGraph", "Bit-&Reservoir vor dem Frame, bis %1 Bytes",
     "reservoir"},
    {mpeg::FrameSeries::UnusedBytes, "unusedGraph", "&Ungenutzte Bytes je Frame, bis %1 Bytes", "ungenutzt"},
}};

} // namespace

InspectorView::InspectorView(QWidget* parent)
    : QWidget(parent)
    , problem_(new QLabel)
    , checkBox_(new QGroupBox(QStringLiteral("Prüfung")))
    , verdictIcon_(new QLabel)
    , verdict_(new QLabel)
    , verdictReason_(new QLabel)
    , deepLook_(new QLabel)
    , findings_(new FindingList)
    , streamBox_(new QGroupBox(QStringLiteral("Stream")))
    , streamForm_(new QFormLayout)
    , headerBox_(new QGroupBox(QStringLiteral("Erster Frame")))
    , headerForm_(new QFormLayout)
    , tableNote_(new QLabel)
    , table_(new QTableView)
    , model_(new FrameTableModel(this))
    , mapStrip_(new MapStrip)
    , mapLegend_(new QLabel)
    , timeAxis_(new TimeAxis)
    , spectrogramCaption_(new QLabel)
    , spectrogram_(new SpectrogramGraph)
    , spectrogramScale_(new SpectrogramScale) {
    // The widgets made in the initialiser list have no parent yet; they get one as the layouts and
    // scroll areas below take them in. The model is the exception, with this view as its parent
    // from the start.
    auto* sides = new QSplitter(Qt::Horizontal);
    sides->addWidget(makeSummary());
    auto* right = new QSplitter(Qt::Vertical);
    right->setObjectName(QStringLiteral("streamPanes"));
    // The map and the graphs scroll where the window is too low for them (a small screen, a large
    // scale factor): the window never needs more room than the screen has.
    auto* graphPane = new QScrollArea;
    graphPane->setObjectName(QStringLiteral("graphPane"));
    graphPane->setWidget(makeGraphs());
    graphPane->setWidgetResizable(true);
    graphPane->setFrameShape(QFrame::NoFrame);
    graphPane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphPane->setMinimumHeight(graphPane->fontMetrics().height() * 8);
    right->addWidget(graphPane);
    right->addWidget(makeTable());
    right->setStretchFactor(1, 1);
    sides->addWidget(right);
    panes_ = right;
    sides->setStretchFactor(1, 1);
    // The splitter scales these to the width it really has, so they set a proportion of 42 to 58
    // rather than pixels.
    sides->setSizes({420, 580});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sides);
    // makeGraphs has filled graphs_ by now, so there is a first one. From here on current_ is
    // never null, and selectedFrame() relies on that.
    current_ = graphs_.front();
    // Has to come after the panes are built, because it reaches into panes_, graphs_, captions_
    // and the table's model.
    clear();
}

QWidget* InspectorView::makeSummary() {
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setWordWrap(true);
    problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    checkBox_->setObjectName(QStringLiteral("checkBox"));
    // The verdict first, in its colour beside its icon, and what the first finding says.
    verdictIcon_->setObjectName(QStringLiteral("verdictIcon"));
    verdict_->setObjectName(QStringLiteral("verdict"));
    verdict_->setAccessibleName(QStringLiteral("Urteil"));
    QFont large = verdict_->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.5);
    verdict_->setFont(large);
    verdictReason_->setObjectName(QStringLiteral("verdictReason"));
    verdictReason_->setAccessibleName(QStringLiteral("Erster Befund"));
    verdictReason_->setWordWrap(true);
    verdictReason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    deepLook_->setObjectName(QStringLiteral("deepLook"));
    deepLook_->setAccessibleName(QStringLiteral("Blick in die Frames"));
    deepLook_->setWordWrap(true);
    findings_->setObjectName(QStringLiteral("findings"));
    findings_->setAccessibleName(QStringLiteral("Befunde"));
    // Bound to the current row and not to clicks, so moving through the list with the arrow keys
    // leads to the frames as well.
    connect(findings_, &QListWidget::currentRowChanged, this, &InspectorView::chooseFinding);
    auto* verdictRow = new QHBoxLayout;
    verdictRow->addWidget(verdictIcon_, 0, Qt::AlignTop);
    verdictRow->addWidget(verdict_, 0, Qt::AlignTop);
    verdictRow->addWidget(verdictReason_, 1);
    auto* checkLayout = new QVBoxLayout(checkBox_);
    checkLayout->addLayout(verdictRow);
    checkLayout->addWidget(deepLook_);
    checkLayout->addWidget(findings_);

    streamBox_->setObjectName(QStringLiteral("streamBox"));
    streamBox_->setLayout(streamForm_);
    headerBox_->setObjectName(QStringLiteral("headerBox"));
    headerBox_->setLayout(headerForm_);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(problem_);
    column->addWidget(checkBox_);
    column->addWidget(streamBox_);
    column->addWidget(headerBox_);
    // Takes up the height left over, so that the boxes stay together at the top instead of being
    // pulled apart when some are hidden.
    column->addStretch(1);
    summaryScroll_ = new QScrollArea;
    summaryScroll_->setObjectName(QStringLiteral("summary"));
    summaryScroll_->setWidget(page);
    summaryScroll_->setWidgetResizable(true);
    summaryScroll_->setMinimumWidth(280);
    return summaryScroll_;
}

QWidget* InspectorView::makeGraphs() {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    // The map of the file above the graphs: where the tags, the junk and the frames lie.
    auto* mapCaption = new QLabel(QStringLiteral("&Karte der Datei, Byte für Byte"));
    mapCaption->setBuddy(mapStrip_);
    mapStrip_->setObjectName(QStringLiteral("mapStrip"));
    mapStrip_->setAccessibleName(QStringLiteral("Karte der Datei"));
    mapLegend_->setObjectName(QStringLiteral("mapLegend"));
    mapLegend_->setWordWrap(true);
    mapLegend_->setTextFormat(Qt::RichText);
    connect(mapStrip_, &MapStrip::rangeChosen, this, &InspectorView::selectRangeAt);
    column->addWidget(mapCaption);
    column->addWidget(mapStrip_);
    column->addWidget(mapLegend_);
    auto* legend = new QLabel(QStringLiteral(
        "Je Bildspalte ein Frame oder eine Gruppe von Frames: rot ihr Mittel, dunkelrot ihr Maximum. "
        "Gelb: Sync-Verlust, orange: beschädigter Frame, magenta: abgeschnittener letzter Frame, "
        "weiß: gewählter Frame."));
    legend->setObjectName(QStringLiteral("graphLegend"));
    legend->setWordWrap(true);
    column->addWidget(legend);
    // A graph and its caption are appended together, so the same index in graphs_ and captions_
    // means the same graph. showFrames, makeCurrent and savedPicture count on this. The captions
    // get their text only in showFrames, since it names the largest value.
    for (const GraphWords& words : GraphCaptions) {
        auto* caption = new QLabel;
        auto* graph = new StreamGraph(words.series);
        graph->setObjectName(QString::fromUtf8(words.name));
        // The letter after "&" in the caption moves the keyboard focus to the buddy.
        caption->setBuddy(graph);
        connect(graph, &StreamGraph::frameChosen, this, &InspectorView::selectFrame);
        // Whichever graph reports itself activated becomes the current one. `this` as the context
        // ends the connection with the view, so the lambda cannot run after it.
        connect(graph, &StreamGraph::activated, this, [this, graph] { makeCurrent(graph); });
        column->addWidget(caption);
        column->addWidget(graph, 1);
        captions_.append(caption);
        graphs_.append(graph);
    }
    // The spectrogram on the same time axis, above it.
    spectrogram_->setObjectName(QStringLiteral("spectrogram"));
    spectrogram_->setAccessibleName(QStringLiteral("Spektrogramm"));
    spectrogramCaption_->setObjectName(QStringLiteral("spectrogramCaption"));
    spectrogramCaption_->setWordWrap(true);
    spectrogramCaption_->setBuddy(spectrogram_);
    spectrogramScale_->setObjectName(QStringLiteral("spectrogramScale"));
    connect(spectrogram_, &SpectrogramGraph::frameChosen, this, &InspectorView::selectFrame);
    column->addWidget(spectrogramCaption_);
    // Twice the stretch of a single graph, so the spectrogram gets about twice the height when
    // there is room to share.
    column->addWidget(spectrogram_, 2);
    column->addWidget(spectrogramScale_);
    timeAxis_->setObjectName(QStringLiteral("timeAxis"));
    column->addWidget(timeAxis_);
    return panel;
}

QWidget* InspectorView::makeTable() {
    tableNote_->setObjectName(QStringLiteral("tableNote"));
    tableNote_->setWordWrap(true);
    table_->setObjectName(QStringLiteral("frameTable"));
    table_->setAccessibleName(QStringLiteral("Frames"));
    // The model must be set before the selection model is connected below: setModel gives the view
    // a new selection model, and a connection to the earlier one would hear nothing.
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setWordWrap(false);
    table_->setAlternatingRowColors(true);
    // A million rows of one height: the view need not measure any of them.
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    // Wide enough for the heading and the widest cell a column may hold (offsets of files of
    // tens of gigabytes); measured once, not from the rows.
    const QFontMetrics metrics = table_->fontMetrics();
    // A width is the larger of two measures. With a heading 50 wide and a widest cell 70 wide it
    // is max(50 + 24, 70 + 16) = 86. showFrames measures the first two columns again for the file
    // at hand.
    for (int column = 0; column < model_->columnCount(); ++column) {
        const QString heading = model_->headerData(column, Qt::Horizontal).toString();
        const std::string_view cell = mpeg::FrameColumns[FrameTableModel::fieldOfColumn(column)].widest;
        const QString widest = QString::fromLatin1(cell.data(), static_cast<qsizetype>(cell.size()));
        table_->setColumnWidth(column, std::max(metrics.horizontalAdvance(heading) + 24,
                                                metrics.horizontalAdvance(widest) + 16));
    }
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // This is where the table leads the graphs. A gap's row has no frame and an
                // invalid index no row; both give nullopt, which takes the marks out of the
                // graphs.
                markInGraphs(current.isValid() ? model_->frameOfRow(current.row()) : std::nullopt);
            });

    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(tableNote_);
    column->addWidget(table_, 1);
    return panel;
}

// Brings the view back to the state without a file, also before each new result. Boxes are hidden
// here and shown again only by the method that fills them, so a part the next result lacks stays
// hidden without further care.
void InspectorView::clear() {
    // The data need not go with this: the model shares its ownership through the pointer it was
    // given, so its rows stay valid until setStore(nullptr) below.
    frames_.reset();
    // A failed walk hides the panes, and the next result needs them back.
    panes_->show();
    problem_->hide();
    checkBox_->hide();
    streamBox_->hide();
    headerBox_->hide();
    findings_->clear();
    verdictReason_->clear();
    for (StreamGraph* graph : graphs_)
        graph->setGroups(nullptr, {});
    mapStrip_->setRanges({});
    mapLegend_->clear();
    timeAxis_->setStream(0, 0, 0, false);
    spectrogram_->setSpectrogram(nullptr, nullptr, {}, {});
    spectrogramCaption_->hide();
    spectrogram_->hide();
    spectrogramScale_->hide();
    for (QLabel* caption : captions_)
        caption->clear();
    tableNote_->hide();
    model_->setStore(nullptr);
}

// The order matters. clear() comes first, as the methods below only add and show. showCheck runs
// before showFrames, so frames_ is still empty while the findings are listed, and a change of the
// current row during that time cannot select a frame.
void InspectorView::showResult(const StreamWalk::Result& result) {
    clear();
    // A new file is seen from the top: its verdict first.
    summaryScroll_->verticalScrollBar()->setValue(0);
    if (result.failed) {
        // The message alone: a file that could not be walked has no graphs and no frames.
        problem_->setText(result.report);
        problem_->show();
        panes_->hide();
        return;
    }
    showCheck(result.check, result.info);
    showFigures(result.info);
    mapStrip_->setRanges(result.map.ranges());
    mapLegend_->setText(mapStrip_->legend());
    showFirstHeader(result);
    showFrames(result);
}

// The verdict, and below it what the look inside the frames read and found.
void InspectorView::showCheck(const mpeg::StreamCheck& check, const mpeg::StreamInfo& info) {
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    verdictIcon_->setPixmap(
        style()->standardIcon(verdictIcon(check.verdict), nullptr, this).pixmap(iconSize));
    const QString words = QString::fromUtf8(mpeg::verdictWording(check.verdict).german.data());
    // Only the first letter is raised; the rest keeps the case of the wording.
    verdict_->setText(words.left(1).toUpper() + words.mid(1));
    QPalette palette = verdict_->palette();
    palette.setColor(QPalette::WindowText, verdictColor(check.verdict));
    verdict_->setPalette(palette);
    verdictIcon_->setAccessibleName(QStringLiteral("Urteil: %1").arg(verdict_->text()));
    // The list below repeats this finding as its first entry, so its rows match check.findings one
    // to one.
    verdictReason_->setText(check.findings.empty() ? QStringLiteral("Keine Befunde.")
                                                   : findingText(check.findings.front()));
    deepLook_->setText(deepText(info));
    deepLook_->setVisible(!deepLook_->text().isEmpty());
    for (const mpeg::Finding& finding : check.findings) {
        auto* item = new QListWidgetItem(style()->standardIcon(severityIcon(finding.severity), nullptr, this),
                                         findingText(finding));
        const QString severity = QString::fromUtf8(mpeg::severityWording(finding.severity).german.data());
        item->setToolTip(QStringLiteral("%1: %2").arg(severity, item->text()));
        // The icon alone carries the severity on the screen, so a screen reader is given the text
        // with the severity in front.
        item->setData(Qt::AccessibleTextRole, item->toolTip());
        if (finding.offset)
            item->setData(OffsetRole, QVariant::fromValue<qint64>(*finding.offset));
        findings_->addItem(item);
    }
    findings_->setVisible(!check.findings.empty());
    // No finding starts out as the current one. Otherwise a click on that row would not change the
    // current row, chooseFinding would not be called and the frame would not be shown.
    findings_->setCurrentRow(-1);
    checkBox_->show();
}

// Errors leaves the switch for the return below it, and so would a value that is not listed: it
// shows in the gravest colour instead of passing for a good verdict. verdictIcon and severityIcon
// are built the same way.
QColor InspectorView::verdictColor(mpeg::Verdict verdict) {
    switch (verdict) {
    case mpeg::Verdict::Ok:
        return QColor::fromRgb(0xFF1E7B1E); // green
    case mpeg::Verdict::Warnings:
        return QColor::fromRgb(0xFFB35C00); // amber
    case mpeg::Verdict::Errors:
        break;
    }
    return QColor::fromRgb(0xFFC00000); // red
}

QStyle::StandardPixmap InspectorView::verdictIcon(mpeg::Verdict verdict) {
    switch (verdict) {
    case mpeg::Verdict::Ok:
        return QStyle::SP_DialogApplyButton;
    case mpeg::Verdict::Warnings:
        return QStyle::SP_MessageBoxWarning;
    case mpeg::Verdict::Errors:
        break;
    }
    return QStyle::SP_MessageBoxCritical;
}

// Warnings and errors get the same icons as in verdictIcon, so the list and the verdict above it
// speak alike.
QStyle::StandardPixmap InspectorView::severityIcon(mpeg::Severity severity) {
    switch (severity) {
    case mpeg::Severity::Info:
        return QStyle::SP_MessageBoxInformation;
    case mpeg::Severity::Warning:
        return QStyle::SP_MessageBoxWarning;
    case mpeg::Severity::Error:
        break;
    }
    return QStyle::SP_MessageBoxCritical;
}

// The verdict's reason and the list items both take their text from here and therefore agree word
// for word.
QString InspectorView::findingText(const mpeg::Finding& finding) {
    return QString::fromStdString(mpeg::findingSummary(finding, mpeg::Language::German) + ": " +
                                  finding.message(mpeg::Language::German));
}

// The stream's figures, as the text report has them.
void InspectorView::showFigures(const mpeg::StreamInfo& info) {
    fillForm(streamForm_, mpeg::streamRows(StreamWalk::detailsOf(info), mpeg::Language::German));
    streamBox_->show();
}

// The header of the first audio frame (not the info frame, whose header a muxer writes), read as
// the walk reads headers: an MPEG 2.5 frame shows as one.
void InspectorView::showFirstHeader(const StreamWalk::Result& result) {
    // Both the offset and the header are needed. Without them the box stays as clear() left it,
    // hidden.
    if (!result.info.firstAudioFrameOffset || !result.firstAudioHeader)
        return;
    headerBox_->setTitle(
        QStringLiteral("Erster Audio-Frame, bei Byte %1").arg(*result.info.firstAudioFrameOffset));
    fillForm(headerForm_, mpeg::streamHeaderRows(*result.firstAudioHeader));
    headerBox_->show();
}

// Gives the table, the graphs, the time axis and the spectrogram the same frames. A result without
// frames leaves them as empty as clear() made them.
void InspectorView::showFrames(const StreamWalk::Result& result) {
    frames_ = result.frames;
    if (!frames_)
        return;
    // The frame numbers and offsets as wide as this file's are, not as those of any file.
    const QFontMetrics metrics = table_->fontMetrics();
    // Same measure as in makeTable, with a number's digits in place of the widest cell. `widest`
    // must be at least as long as any number shown in the column, which is why the frame count and
    // the file size are passed.
    const auto fit = [this, &metrics](int column, std::int64_t widest) {
        const QString heading = model_->headerData(column, Qt::Horizontal).toString();
        table_->setColumnWidth(column, std::max(metrics.horizontalAdvance(heading) + 24,
                                                metrics.horizontalAdvance(QString::number(widest)) + 16));
    };
    fit(0, std::max<std::int64_t>(frames_->groups().frames(), 1));
    fit(1, std::max<std::int64_t>(result.info.fileSize, 1));
    // The table and the graphs share the walk's data, which outlives them here.
    model_->setStore(std::shared_ptr<const mpeg::FrameStore>(frames_, &frames_->store()),
                     result.map.ranges());
    // A gap's words run over the columns after its length.
    table_->clearSpans();
    // Spans belong to the view and go by row number, so they are laid only after setStore has
    // settled the rows. A gap's span begins at column 3 and reaches the last one; with 10 columns
    // it would cover 7.
    for (const int row : model_->gapRows())
        table_->setSpan(row, FrameTableModel::GapWordsColumn, 1,
                        model_->columnCount() - FrameTableModel::GapWordsColumn);
    // Points at the groups but owns the whole of frames_, as the store's pointer does: the data
    // lives as long as one of its users holds it.
    const auto groups = std::shared_ptr<const mpeg::FrameGroups>(frames_, &frames_->groups());
    // The info frame carries no audio, so its presence has to be known when frame numbers are
    // turned into times.
    const FrameGraph::Timing timing{result.info.firstFrame.samplesPerFrame,
                                    result.info.firstFrame.samplingRate, result.info.info.has_value()};
    for (qsizetype i = 0; i < graphs_.size(); ++i) {
        StreamGraph* graph = graphs_[i];
        graph->setGroups(groups, timing);
        // Layers I and II have no reservoir: their graphs would stay empty.
        const bool shown = i == 0 || graph->hasValues();
        graph->setVisible(shown);
        captions_[i]->setVisible(shown);
        // Comes after setGroups, since the largest value depends on the frames just given.
        captions_[i]->setText(
            QString::fromUtf8(GraphCaptions[static_cast<std::size_t>(i)].caption).arg(graph->scaleMaximum()));
    }
    // The current graph may have been hidden just now, and the keys and the selected frame should
    // not hang on one the user cannot see. isVisible() is false under a hidden ancestor too, so a
    // result that arrives before the window is shown also makes the bitrate graph current.
    if (!current_->isVisible())
        makeCurrent(graphs_.front());
    timeAxis_->setStream(groups->frames(), timing.samplesPerFrame, timing.samplingRate, timing.infoFrame);
    showSpectrogram(result, timing);
    const mpeg::FrameStore& records = frames_->store();
    if (!records.complete()) {
        tableNote_->setText(QStringLiteral("Die Tabelle zeigt die ersten %1 von %2 Frames; die Frames ab %1 "
                                           "fehlen in ihr und im CSV-Export. Die Grafiken zeigen alle.")
                                .arg(records.size())
                                .arg(records.total()));
        tableNote_->show();
    }
}

// The pointer is good until the next result or clear(); nullptr means that no frames are loaded.
const mpeg::FrameStore* InspectorView::store() const {
    return frames_ ? &frames_->store() : nullptr;
}

// Finds the entry by the object name that makeGraphs set. A null graph or an unknown name gets a
// general word, so a file name can be proposed in any case.
QString InspectorView::fileWordOf(const StreamGraph* graph) {
    for (const GraphWords& words : GraphCaptions) {
        if (graph != nullptr && graph->objectName() == QLatin1String(words.name))
            return QString::fromUtf8(words.fileWord);
    }
    return QStringLiteral("grafik");
}

// Composes the graph as an image of its own: the caption on top, the scale's largest value and 0
// at the left, the bars, and the time axis beneath. The bars are copied from the graph's picture
// at the same pixel ratio and are not drawn anew.
QImage InspectorView::savedPicture(StreamGraph* graph, QRect* area) const {
    const QImage& bars = graph->picture();
    const qreal ratio = bars.devicePixelRatio();
    const qsizetype index = graphs_.indexOf(graph);
    // The "&" marks a key on the screen and would be printed as it is here. The text is a copy, so
    // the label keeps its mark.
    const QString caption = index >= 0 ? captions_[index]->text().remove(QLatin1Char('&')) : QString();
    const QFontMetrics metrics(font());
    constexpr int Gap = 6;
    const QString top = QString::number(graph->scaleMaximum());
    const int scaleWidth = metrics.horizontalAdvance(top) + Gap;
    const int captionHeight = metrics.height() + Gap;
    const int width = qRound(bars.width() / ratio);
    const int height = qRound(bars.height() / ratio);
    const int axisHeight = timeAxis_->sizeHint().height();
    // In logical pixels. Bars of 1600 device pixels at a ratio of 2 are 800 wide; with a scale
    // column of 40 and the gap of 6 the picture is 846 wide, which makes 1692 device pixels.
    const QSize size(scaleWidth + width + Gap, captionHeight + height + axisHeight + Gap);
    QImage picture(size * ratio, QImage::Format_RGB32);
    // Must be set before the painter begins, so that the logical sizes used below land on the
    // right device pixels.
    picture.setDevicePixelRatio(ratio);
    picture.fill(palette().color(QPalette::Window));
    QPainter painter(&picture);
    painter.setFont(font());
    const QColor text = palette().color(QPalette::WindowText);
    painter.setPen(text);
    painter.drawText(QRect(scaleWidth, 0, width, captionHeight), Qt::AlignLeft | Qt::AlignVCenter, caption);
    painter.drawImage(QPoint(scaleWidth, captionHeight), bars);
    painter.drawText(QRect(0, captionHeight, scaleWidth - Gap / 2, metrics.height()),
                     Qt::AlignRight | Qt::AlignTop, top);
    painter.drawText(
        QRect(0, captionHeight + height - metrics.height(), scaleWidth - Gap / 2, metrics.height()),
        Qt::AlignRight | Qt::AlignBottom, QStringLiteral("0"));
    // Moves the origin to the lower left corner of the bars, so that the axis, drawn from 0 to
    // `width`, lines up with their columns.
    painter.translate(scaleWidth, captionHeight + height);
    timeAxis_->draw(painter, 0, width, text);
    painter.end();
    // In device pixels, unlike the sizes above: a scale column of 40 at a ratio of 2 puts the left
    // edge at 80. Callers that do not need the area pass nullptr.
    if (area != nullptr)
        *area = QRect(QPoint(qRound(scaleWidth * ratio), qRound(captionHeight * ratio)), bars.size());
    return picture;
}

// One action shared by all the graphs. addAction does not take ownership, so the caller keeps it
// alive.
void InspectorView::addGraphAction(QAction* action) {
    for (StreamGraph* graph : graphs_)
        graph->addAction(action);
}

// `row` is -1 when no finding is current; item() then gives nullptr and nothing is selected. A
// finding without an offset also leaves the selection alone.
void InspectorView::chooseFinding(int row) {
    const QListWidgetItem* item = findings_->item(row);
    if (item != nullptr && item->data(OffsetRole).isValid())
        selectFrameAt(item->data(OffsetRole).toLongLong());
}

// The frame at `offset`: from the table where it keeps the frame, else the first frame of the
// graphs' group that holds the offset (the graphs show every frame).
void InspectorView::selectRangeAt(std::int64_t offset) {
    // A range between frames has a row of its own.
    if (const int row = model_->gapRowAt(offset); row >= 0) {
        // The table's current row changes to one without a frame, and through the connection made
        // in makeTable the marks vanish from the graphs.
        const QModelIndex index = model_->index(row, 0);
        table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        table_->scrollTo(index, QAbstractItemView::PositionAtCenter);
        return;
    }
    selectFrameAt(offset);
}

void InspectorView::selectFrameAt(std::int64_t offset) {
    if (!frames_)
        return;
    const mpeg::FrameStore& records = frames_->store();
    // The store may answer with a frame that begins only after the offset. If it gives the frame
    // at 5000 for offset 4800, the comparison turns it down and the groups are asked instead.
    if (const auto frame = records.frameAt(offset); frame && records.offset(*frame) <= offset) {
        selectFrame(static_cast<std::int64_t>(*frame));
        return;
    }
    if (const auto frame = frames_->groups().frameNear(offset))
        selectFrame(*frame);
}

// Findings, map, graphs and spectrogram all select a frame through here. A number outside the
// stream is ignored, and the present selection stays.
void InspectorView::selectFrame(std::int64_t frame) {
    if (!frames_ || frame < 0 || frame >= frames_->groups().frames())
        return;
    if (frames_->store().size() > static_cast<std::size_t>(frame)) {
        // The row is not the frame number once gaps stand among the frames, so it has to come from
        // rowOfFrame.
        const QModelIndex index = model_->index(model_->rowOfFrame(frame), 0);
        table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
        table_->scrollTo(index, QAbstractItemView::PositionAtCenter);
    } else {
        // Past the frames the table keeps: the graphs still show where, and the note says why the
        // table shows no row.
        table_->selectionModel()->clear();
        tableNote_->setText(
            QStringLiteral("Frame %1 ist nicht in der Tabelle: sie behält die ersten %2 von %3 "
                           "Frames. Die Grafiken zeigen ihn.")
                .arg(frame)
                .arg(frames_->store().size())
                .arg(frames_->groups().frames()));
        tableNote_->show();
    }
    // Has to come last. Clearing the table's selection above reports an invalid current row, which
    // takes the marks out of the graphs, and this puts the frame's mark back. For a frame with a
    // row the handler has already set the same mark.
    markInGraphs(frame);
}

// Asks a graph and not the table, since a frame past those the table keeps has no row.
// markInGraphs gives all graphs the same frame, so the current one can speak for them.
std::optional<std::int64_t> InspectorView::selectedFrame() const {
    return current_->selectedFrame();
}

void InspectorView::markInGraphs(std::optional<std::int64_t> frame) {
    for (StreamGraph* graph : graphs_)
        graph->setSelectedFrame(frame);
    spectrogram_->setSelectedFrame(frame);
}

namespace {

// "16,5 kHz".
QString kiloHertz(int hz) {
    // QString::number writes a point whatever the locale, and the German text wants a comma: 16000
    // becomes "16,0 kHz".
    return QString::number(hz / 1000.0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral(" kHz");
}

} // namespace

// The spectrogram of a Layer III stream, its caption with the measured bandwidth and the
// encoder's lowpass; Layers I and II have none.
void InspectorView::showSpectrogram(const StreamWalk::Result& result, const FrameGraph::Timing& timing) {
    const mpeg::StreamInfo& info = result.info;
    // Lines that are not set here stay unset: a stream without a known lowpass or a measured
    // bandwidth gets neither the line nor its words in the caption.
    SpectrogramGraph::Lines lines;
    const std::optional<mpeg::EncoderLowpass> lowpass = mpeg::encoderLowpass(info);
    if (lowpass)
        lines.lowpassHz = lowpass->hz;
    if (info.bandwidth)
        lines.audioHz = info.bandwidth->audioHz;
    const auto groups = std::shared_ptr<const mpeg::FrameGroups>(frames_, &frames_->groups());
    spectrogram_->setSpectrogram(result.spectrogram, groups, timing, lines);
    // Asked only after setSpectrogram, as the answer depends on the data just handed over.
    const bool shown = spectrogram_->hasSpectrogram();
    QString caption;
    if (!shown) {
        caption = info.firstFrame.layer == 3
                      ? QStringLiteral("Spektrogramm: keine lesbaren Main-Data")
                      : QStringLiteral("Kein Spektrogramm: es wird aus den Spektrallinien von Layer III "
                                       "gezeichnet, Layer I und II haben nur 32 Teilbänder");
    } else {
        // The scale ends at half the sampling rate, the highest frequency a sampled signal can
        // hold: 16 kHz for 32000 Hz.
        caption = QStringLiteral("&Spektrogramm aus den requantisierten Linien, 0 bis %1")
                      .arg(kiloHertz(info.firstFrame.samplingRate / 2));
        if (info.bandwidth)
            caption += QStringLiteral("; weiß: Bandbreite %1%2")
                           .arg(kiloHertz(info.bandwidth->audioHz),
                                info.bandwidth->sharpEdge ? QStringLiteral(" (scharfe Kante)") : QString());
        if (lowpass)
            caption +=
                QStringLiteral("; cyan: Tiefpass des Encoders %1 (%2)")
                    .arg(kiloHertz(lowpass->hz), lowpass->source == mpeg::EncoderLowpass::Source::LameTag
                                                     ? QStringLiteral("LAME-Tag")
                                                     : QStringLiteral("nach der Bitrate"));
    }
    spectrogramCaption_->setText(caption);
    // Shown even without a spectrogram, because the caption then says why there is none.
    spectrogramCaption_->show();
    spectrogram_->setVisible(shown);
    spectrogramScale_->setVisible(shown);
}

// The bold caption tells the user which graph is the current one. All captions are set anew, so
// the former one loses its bold type without having to be remembered.
void InspectorView::makeCurrent(StreamGraph* graph) {
    current_ = graph;
    for (qsizetype i = 0; i < graphs_.size(); ++i) {
        QFont font = captions_[i]->font();
        font.setBold(graphs_[i] == graph);
        captions_[i]->setFont(font);
    }
}
