/*
 * Lets tests open the stream details through the form's own controls and compare what they show
 * with expected values. Those come from two sides: Python scripts that read the file
 * independently, and the analysis library's own walk, recorded line by line. Further helpers build
 * input bytes, measure bars and marks in a graph's picture, and make writes fail through the
 * process's file size limit. Broken test data or a failing script ends the whole program, while a
 * failure in the window only fails the current test.
 */
#include "tests/inspector/InspectorTestSupport.h"

#include "analysis/io/InputFile.h"
#include "analysis/view/FrameTable.h"
#include "analysis/walk/StreamProbe.h"
#include "analysis/walk/WalkListener.h"
#include "inspector/StreamGraph.h"
#include "mainwindow/StreamDetailsWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>
#include <csignal>
#include <string>

namespace inspectortest {

namespace {

// Must match the menu entry's text to the letter, ellipsis included.
const QString DetailsEntry = QStringLiteral("Stream-Details …");

// Blocks until the script ends and returns what it printed.
QString runPython(const QString& script, const QStringList& arguments) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{dataFile(script)} + arguments);
    // The wait also fails when Python cannot be started or needs more than 60 seconds.
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        qFatal("%s did not run: %s", qPrintable(script), python.readAllStandardError().constData());
    return QString::fromUtf8(python.readAllStandardOutput());
}

class LineRecorder : public mpeg::WalkListener {
public:
    explicit LineRecorder(char separator)
        : separator_(separator) {}
    void record(const mpeg::FrameRecord& record) override {
        std::string line;
        mpeg::appendFrameLine(line, record, separator_);
        // Drops the line break that ends the appended line, as callers join the lines themselves.
        line.pop_back();
        lines.append(QString::fromStdString(line));
    }
    QStringList lines;

private:
    char separator_;
};

} // namespace

QString dataFile(const QString& name) {
    return QDir(QStringLiteral(MPEGHEADER_TEST_DATA)).filePath(name);
}

QByteArray dataBytes(const QString& name) {
    QFile file(dataFile(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(name));
    return file.readAll();
}

// Relies on the tag being there: it reads the size without looking for "ID3" and needs at least
// ten bytes.
QByteArray withJunkAfterId3v2(const QByteArray& file, int count) {
    // The tag's size stands in bytes 6 to 9, seven bits each, and leaves out its ten-byte header.
    qsizetype end = 10;
    // With the size bytes 00 00 07 76 of id3Tag: 10 + (7 << 7) + 118 = 1024. The cast keeps a byte
    // above 0x7F from turning negative.
    for (int i = 6; i < 10; ++i)
        end += qsizetype{static_cast<unsigned char>(file.at(i)) & 0x7F} << (7 * (9 - i));
    QByteArray junk;
    // The remainder is at most 250, so 0xFF cannot occur; the bytes begin 11, 48, 85.
    for (int i = 0; i < count; ++i)
        junk.append(static_cast<char>((i * 37 + 11) % 251));
    return file.left(end) + junk + file.mid(end);
}

StreamDetailsWindow* inspect(windowtest::WindowFixture& window, const QString& path) {
    const QString problems = windowtest::runHeaderCommand(window.form(), path);
    if (!problems.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("header command: ") + problems), __FILE__, __LINE__);
        return nullptr;
    }
    // The driver gets its instructions before the menu opens, because an open menu holds up this
    // function until it is closed.
    windowtest::ModalDriver driver;
    driver.chooseMenuEntry(DetailsEntry);
    windowtest::openContextMenu(window.form().Label1, {2, 2});
    StreamDetailsWindow* details = window.form().detailsWindow();
    if (!driver.problems().isEmpty() || details == nullptr) {
        QTest::qFail(qPrintable(QStringLiteral("details: ") + driver.problems()), __FILE__, __LINE__);
        return nullptr;
    }
    // Keeps the event loop running while it waits, without which the walk's result could not
    // arrive.
    if (!QTest::qWaitFor([details] { return !details->isBusy(); }, 20000)) {
        QTest::qFail("the walk did not end", __FILE__, __LINE__);
        return nullptr;
    }
    // The result came in the last turn of the event loop; the layouts it changed settle in the
    // next ones, before the window paints.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::sendPostedEvents();
    return details;
}

// Gives null when no button has exactly this text.
QToolButton* commandButton(const StreamDetailsWindow* details, const QString& text) {
    for (auto* button : details->findChildren<QToolButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

QTableView* frameTable(const StreamDetailsWindow* details) {
    return details->findChild<QTableView*>(QStringLiteral("frameTable"));
}

StreamGraph* graph(const StreamDetailsWindow* details, const char* name) {
    return details->findChild<StreamGraph*>(QString::fromLatin1(name));
}

QList<OracleFrame> oracleFrames(const QString& path) {
    // Multiline, so that ^ matches at each line of the script's output and other lines are passed
    // over.
    static const QRegularExpression line(QStringLiteral(R"(^  frame at (\d+), (\d+) bytes, (\d+) kbit/s)"),
                                         QRegularExpression::MultilineOption);
    QList<OracleFrame> frames;
    auto matches =
        line.globalMatch(runPython(QStringLiteral("stream/frames.py"), {QStringLiteral("--frames"), path}));
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        frames.append({match.captured(1).toLongLong(), match.captured(2).toInt(), match.captured(3).toInt()});
    }
    return frames;
}

// A script that prints nothing gives an empty list, which the table test takes as a stream without
// side information.
QList<QList<std::int64_t>> sideInfoRows(const QString& path) {
    QList<QList<std::int64_t>> rows;
    for (const QString& line : runPython(QStringLiteral("stream/sideinfo.py"), {path})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QList<std::int64_t> row;
        for (const QString& field : line.split(QLatin1Char('\t')))
            row.append(field.toLongLong());
        rows.append(row);
    }
    return rows;
}

// Uses the same library as the window, so it checks how the table presents the frames; the scripts
// check the numbers.
QStringList frameLines(const QString& path, char separator) {
    LineRecorder recorder(separator);
    mpeg::InputFile file(QFile::encodeName(path).toStdString());
    mpeg::walkStream(file, file.knownSize().value_or(0),
                     {.listeners = {&recorder}, .records = true, .reservoir = true, .deep = true});
    return recorder.lines;
}

QByteArray id3Tag() {
    // The size field holds the 1014 bytes after the header as a synchsafe number (7 * 128 + 118).
    QByteArray tag("ID3\x03\x00\x00\x00\x00\x07\x76", 10);
    tag.append(QByteArray(1014, '\0'));
    return tag;
}

// Stops at the first background pixel from below, so anything above a gap is not counted.
int barHeight(const QImage& picture, int x) {
    int height = 0;
    while (height < picture.height() && picture.pixel(x, picture.height() - 1 - height) != StreamGraph::Back)
        ++height;
    return height;
}

// Counts only the unbroken run of the mean's colour from the bottom.
int meanHeight(const QImage& picture, int x) {
    int height = 0;
    while (height < picture.height() && picture.pixel(x, picture.height() - 1 - height) == StreamGraph::Mean)
        ++height;
    return height;
}

QList<int> columnsOf(const QImage& picture, QRgb color) {
    QList<int> columns;
    for (int x = 0; x < picture.width(); ++x) {
        // One pixel of another colour rules the column out and ends its loop early.
        bool whole = true;
        for (int y = 0; y < picture.height() && whole; ++y)
            whole = picture.pixel(x, y) == color;
        if (whole)
            columns.append(x);
    }
    return columns;
}

FullDisk::FullDisk()
    : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &limit_);
}

FullDisk::~FullDisk() {
    ::setrlimit(RLIMIT_FSIZE, &limit_);
    // Comes after the limit is restored: with the default handler back too soon, a write over the
    // limit would end the program.
    std::signal(SIGXFSZ, handler_);
}

bool FullDisk::fill() {
    // Lowers only the soft limit. The hard one stays, so the destructor may raise the soft limit
    // again without special rights.
    const rlimit nothing{0, limit_.rlim_max};
    return ::setrlimit(RLIMIT_FSIZE, &nothing) == 0;
}

} // namespace inspectortest
