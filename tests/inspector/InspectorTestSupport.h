#pragma once

#include "tests/mainwindow/WindowTestSupport.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <sys/resource.h>

class QTableView;
class QToolButton;
class StreamDetailsWindow;
class StreamGraph;

namespace inspectortest {

// The path of a file in tests/data.
QString dataFile(const QString& name);

// Makes `path` the form's current file with the header command, opens the stream details from
// the form's context menu and waits until their walk has ended. A failure fails the test
// function; check QTest::currentTestFailed() after it.
StreamDetailsWindow* inspect(windowtest::WindowFixture& window, const QString& path);

// The window's tool button for the command `text` ("Frames exportieren …").
QToolButton* commandButton(const StreamDetailsWindow* details, const QString& text);

// The frame table and a graph of the window ("bitrateGraph", "reservoirGraph", "unusedGraph").
QTableView* frameTable(const StreamDetailsWindow* details);
StreamGraph* graph(const StreamDetailsWindow* details, const char* name);

// A frame as tests/data/stream/frames.py finds it, walking the file by the format's arithmetic.
struct OracleFrame {
    std::int64_t offset = 0;
    int length = 0;
    int bitrate = 0; // kbit/s
};
QList<OracleFrame> oracleFrames(const QString& path);

// A Layer III frame as tests/data/stream/sideinfo.py reads its side information: offset,
// length, main_data_begin, main data bytes used, reservoir before it, unused bytes.
QList<QList<std::int64_t>> sideInfoRows(const QString& path);

// The frame table's lines (analysis/view/FrameTable.h) of the frames the walk hands on, the frames
// looked inside as the window's walk does, without line breaks, their fields joined by `separator`.
QStringList frameLines(const QString& path, char separator);

// An ID3v2.3 tag of 1024 bytes in all: the ten-byte header, then padding.
QByteArray id3Tag();

// The bytes of a file in tests/data.
QByteArray dataBytes(const QString& name);

// `file`, which begins with an ID3v2 tag, with `count` bytes put in after the tag that are
// neither tag nor frame (none of them 0xFF, so that no frame header can start among them): what
// a repair drops again.
QByteArray withJunkAfterId3v2(const QByteArray& file, int count);

// The height of the bar in device column `x` of a graph's picture: the rows from the bottom up
// that are not its background.
int barHeight(const QImage& picture, int x);
// The rows of that bar in the mean's colour.
int meanHeight(const QImage& picture, int x);

// The device columns of a picture in which every row has colour `color`.
QList<int> columnsOf(const QImage& picture, QRgb color);

// A full disk for as long as it lives, once filled: a file size limit of 0 with SIGXFSZ ignored,
// so that opening a file succeeds and every write fails (EFBIG). The limit holds for every thread.
class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool fill();

private:
    void (*handler_)(int);
    rlimit limit_{};
};

} // namespace inspectortest
