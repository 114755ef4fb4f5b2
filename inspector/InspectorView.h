#pragma once

#include "inspector/SpectrogramGraph.h"
#include "inspector/SpectrogramScale.h"
#include "inspector/StreamWalk.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStyle>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

class FindingList;
class FrameTableModel;
class MapStrip;
class TimeAxis;
class QAction;
class QFormLayout;
class QGroupBox;
class QLabel;
class QListWidget;
class QScrollArea;
class QTableView;
class StreamGraph;

// What one walk found in a file, laid out for a look: on the left the check's verdict (the walk
// looks inside the frames, as mpegheader-cli --deep does, and the verdict says what it read) and
// findings, the stream's figures and the first frame's header, each as labels and values; on
// the right the graphs over the whole stream and the table of its frames. The parts are tied
// together: choosing a finding, a point of a graph or a row of the table selects that frame in
// the table and marks it in every graph.
class InspectorView : public QWidget {
    Q_OBJECT

public:
    explicit InspectorView(QWidget* parent = nullptr);

    // The verdict's colour and standard icon, and each severity's icon in the list of findings.
    static QColor verdictColor(mpeg::Verdict verdict);
    static QStyle::StandardPixmap verdictIcon(mpeg::Verdict verdict);
    static QStyle::StandardPixmap severityIcon(mpeg::Severity severity);
    // A finding's line in the list: its code, where and how often, and its German sentence.
    static QString findingText(const mpeg::Finding& finding);

    // Shows nothing: before a walk, or while one runs.
    void clear();
    // Shows what a walk found, or the message of its failure.
    void showResult(const StreamWalk::Result& result);

    // The frames the table shows; nullptr when it shows none.
    const mpeg::FrameStore* store() const;
    // Every graph, the bitrate's first; and the one that "Grafik speichern" saves: the one used
    // last (it took the focus, or its context menu was asked for), at first the bitrate's.
    const QList<StreamGraph*>& graphs() const { return graphs_; }
    StreamGraph* currentGraph() const { return current_; }
    // A graph as "Grafik speichern" saves it, in the graph's device pixels: its caption above, its
    // scale (the top edge's value and 0) to its left, the time axis under it. `area` is where the
    // graph's own picture stands in it, in device pixels.
    QImage savedPicture(StreamGraph* graph, QRect* area = nullptr) const;
    // A word for the graph in file names: "bitrate", "reservoir", "ungenutzt".
    static QString fileWordOf(const StreamGraph* graph);

    SpectrogramGraph* spectrogram() const { return spectrogram_; }
    // Puts `action` into every graph's context menu.
    void addGraphAction(QAction* action);

    // Selects frame `frame` in the table (where the table holds it) and marks it in the graphs.
    void selectFrame(std::int64_t frame);
    // Selects the frame that holds byte `offset`, or else the first after it.
    void selectFrameAt(std::int64_t offset);
    // Selects the table's row of the range between frames that begins at `offset`, or else as
    // selectFrameAt does.
    void selectRangeAt(std::int64_t offset);
    std::optional<std::int64_t> selectedFrame() const;

private:
    QWidget* makeSummary();
    QWidget* makeGraphs();
    QWidget* makeTable();
    void showCheck(const mpeg::StreamCheck& check, const mpeg::StreamInfo& info);
    void showFigures(const mpeg::StreamInfo& info);
    void showFirstHeader(const StreamWalk::Result& result);
    void showFrames(const StreamWalk::Result& result);
    void chooseFinding(int row);
    void markInGraphs(std::optional<std::int64_t> frame);
    void makeCurrent(StreamGraph* graph);
    void showSpectrogram(const StreamWalk::Result& result, const FrameGraph::Timing& timing);

    QLabel* problem_;
    QGroupBox* checkBox_;
    QLabel* verdictIcon_;
    QLabel* verdict_;
    QLabel* verdictReason_;
    QLabel* deepLook_;
    FindingList* findings_;
    QScrollArea* summaryScroll_ = nullptr;
    QGroupBox* streamBox_;
    QFormLayout* streamForm_;
    QGroupBox* headerBox_;
    QFormLayout* headerForm_;
    QList<QLabel*> captions_;
    QList<StreamGraph*> graphs_;
    StreamGraph* current_ = nullptr;
    QLabel* tableNote_;
    QTableView* table_;
    QWidget* panes_ = nullptr; // the graphs and the table
    FrameTableModel* model_;
    MapStrip* mapStrip_;
    QLabel* mapLegend_;
    TimeAxis* timeAxis_;
    QLabel* spectrogramCaption_;
    SpectrogramGraph* spectrogram_;
    SpectrogramScale* spectrogramScale_;
    std::shared_ptr<const mpeg::FrameCollector> frames_;
};
