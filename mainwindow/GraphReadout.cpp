/*
 * Keeps the numbers behind a bar graph and turns them into German tooltip text and a tab-separated
 * table. A scan begins with beginScan, whose returned number has to accompany each recordBar call.
 * From there data goes two ways: into a list of values for the latest scan only, and into a record
 * per pixel column, which may still hold bars of earlier scans. Both outputs derive block and byte
 * ranges from the latest scan's scale through spanOf.
 */
#include "mainwindow/GraphReadout.h"

#include "analysis/form/BlockScan.h"

#include <QStringList>
#include <algorithm>

namespace {

// Blocks and bytes one column stands for. A scale of 0 means one block per column, as the
// scan groups them.
struct Span {
    std::int64_t firstBlock;
    std::int64_t lastBlock;
    std::int64_t firstByte;
    std::int64_t lastByte;
};

// Both ends are inclusive. Column 3 at a scale of 4 gives blocks 12 to 15 and bytes 12 * BlockSize
// to 16 * BlockSize - 1; at a scale of 0 it is block 3 alone.
Span spanOf(std::int64_t column, std::int64_t blocksPerColumn) {
    const std::int64_t group = std::max<std::int64_t>(blocksPerColumn, 1);
    const std::int64_t firstBlock = column * group;
    const std::int64_t lastBlock = firstBlock + group - 1;
    return {firstBlock, lastBlock, firstBlock * mpeg::BlockSize, (lastBlock + 1) * mpeg::BlockSize - 1};
}

QString runText(int value) {
    return QStringLiteral("längster Füllbytes-Lauf: %1 Bytes").arg(value);
}

} // namespace

// The pixel records are left in place: their older scan number is what lets describe tell a
// leftover bar from a new one.
int GraphReadout::beginScan(std::int64_t blocksPerColumn, std::int64_t columnCount) {
    ++latestScan_;
    latestBlocksPerColumn_ = blocksPerColumn;
    values_.clear();
    // Room for the columns of a file of fixed size (see MaxValues); more as they come.
    values_.reserve(2 * static_cast<std::size_t>(std::clamp<std::int64_t>(columnCount, 1, 1 << 16)));
    lastLeftOut_ = -1;
    return latestScan_;
}

void GraphReadout::recordBar(int scan, std::int64_t column, int value, int x, int pictureWidth) {
    if (scan == latestScan_) {
        // Only the next column in order is appended, so an index into values_ is always the column
        // number.
        if (column == static_cast<std::int64_t>(values_.size()) && values_.size() < MaxValues)
            values_.push_back(value);
        else if (column >= static_cast<std::int64_t>(MaxValues))
            lastLeftOut_ = column;
    }
    // Checked after the value is stored, so a column without a visible bar still appears in
    // valuesText.
    if (x < 0 || x >= pictureWidth)
        return;
    if (pixels_.size() <= static_cast<std::size_t>(x))
        pixels_.resize(static_cast<std::size_t>(x) + 1);
    std::optional<Bar>& pixel = pixels_[static_cast<std::size_t>(x)];
    // With 800 pixels, columns 799, 800 and 801 drawn at x = 799 leave column 801 with a count of
    // 3. A bar from another scan restarts the count at 1.
    const std::int64_t landed = pixel && pixel->scan == scan ? pixel->landed + 1 : 1;
    pixel = Bar{scan, column, value, landed};
}

void GraphReadout::fitWidth(int pictureWidth) {
    // Only ever shrinks; recordBar grows the list on demand.
    if (pixels_.size() > static_cast<std::size_t>(std::max(pictureWidth, 0)))
        pixels_.resize(static_cast<std::size_t>(std::max(pictureWidth, 0)));
}

QString GraphReadout::blocksAndBytes(std::int64_t column) const {
    const Span span = spanOf(column, latestBlocksPerColumn_);
    const QString blocks = span.firstBlock == span.lastBlock
                               ? QStringLiteral("Block %1").arg(span.firstBlock)
                               : QStringLiteral("Blöcke %1–%2").arg(span.firstBlock).arg(span.lastBlock);
    return QStringLiteral("%1, Bytes %2–%3").arg(blocks).arg(span.firstByte).arg(span.lastByte);
}

QString GraphReadout::describe(int x) const {
    const std::optional<Bar> bar = x >= 0 && static_cast<std::size_t>(x) < pixels_.size()
                                       ? pixels_[static_cast<std::size_t>(x)]
                                       : std::nullopt;
    if (!bar)
        return QStringLiteral("Spalte %1: kein Balken").arg(x);
    // The scale of an earlier scan is gone, so its blocks and bytes can't be worked out.
    if (bar->scan != latestScan_)
        return QStringLiteral("Spalte %1: Balken eines früheren Scans, %2").arg(x).arg(runText(bar->value));
    // Columns past the right edge all land on the last pixel column; the last of them shows.
    const QString column = bar->column == x
                               ? QStringLiteral("Spalte %1").arg(x)
                               : QStringLiteral("Spalte %1 (Bildspalte %2)").arg(bar->column).arg(x);
    QString text = QStringLiteral("%1: %2, %3").arg(column, blocksAndBytes(bar->column), runText(bar->value));
    if (bar->landed > 1)
        text += QStringLiteral("; in dieser Bildspalte liegen %1 Spalten, der Balken zeigt die letzte")
                    .arg(bar->landed);
    return text;
}

QString GraphReadout::valuesText() const {
    QString text;
    for (std::size_t column = 0; column < values_.size(); ++column) {
        const Span span = spanOf(static_cast<std::int64_t>(column), latestBlocksPerColumn_);
        text += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(column)
                    .arg(span.firstByte)
                    .arg(span.lastByte)
                    .arg(values_[column]);
    }
    if (lastLeftOut_ >= 0)
        text +=
            QStringLiteral("Spalten %1 bis %2 nicht aufgenommen: es werden höchstens %1 Spalten behalten\n")
                .arg(MaxValues)
                .arg(lastLeftOut_);
    return text;
}
