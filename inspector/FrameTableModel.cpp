/*
 * Lays the frames of a store and the file's other ranges out as one run of table rows, and answers
 * the view's questions about them cell by cell. setStore decides which ranges become gap rows and
 * notes before which frame each of them stands. Translating between rows and frame numbers then
 * takes only a binary search in those notes, so no list of rows is held. data() first asks which
 * kind of row it has been given: a gap is answered from its range, a frame from the store's
 * record. The columns pass through a fixed order that puts a few chosen fields first.
 */
#include "inspector/FrameTableModel.h"

#include "analysis/layer3/Layer3MainData.h"
#include "analysis/view/FrameTable.h"
#include "inspector/MapStrip.h"

#include <QBrush>
#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

QString FrameTableModel::damageText(const mpeg::FrameDamage& damage) {
    return QStringLiteral("Beschädigt: Granule %1, Kanal %2: %3")
        .arg(damage.granule)
        .arg(damage.channel)
        .arg(QString::fromUtf8(mpeg::mainDataFaultWording(damage.fault).german));
}

namespace {

// These must equal keys in FrameColumns, since one that matches none is passed over. The first
// three places are relied on elsewhere: gapData writes a gap's offset and length into view columns
// 1 and 2, and InspectorView fits the widths of columns 0 and 1 to the file.
constexpr std::array<std::string_view, 6> FirstColumns{"frame",   "offset", "length",
                                                       "bitrate", "crc",    "damaged"};

// The frame table's columns in the view's order.
std::array<std::size_t, mpeg::FrameColumnCount> viewOrder() {
    // The first pass places the fields named above in their order, the second appends the others,
    // so no field is lost or shown twice. Fields keyed x, offset, y, frame would give the order 3,
    // 1, 0, 2.
    std::array<std::size_t, mpeg::FrameColumnCount> order{};
    std::size_t next = 0;
    for (const std::string_view key : FirstColumns) {
        for (std::size_t field = 0; field < mpeg::FrameColumns.size(); ++field) {
            if (mpeg::FrameColumns[field].key == key)
                order[next++] = field;
        }
    }
    for (std::size_t field = 0; field < mpeg::FrameColumns.size(); ++field) {
        if (std::find(FirstColumns.begin(), FirstColumns.end(), mpeg::FrameColumns[field].key) ==
            FirstColumns.end())
            order[next++] = field;
    }
    return order;
}

const std::array<std::size_t, mpeg::FrameColumnCount> ViewOrder = viewOrder();

} // namespace

// `column` must lie between 0 and columnCount() - 1, as it indexes the array directly.
std::size_t FrameTableModel::fieldOfColumn(int column) {
    return ViewOrder[static_cast<std::size_t>(column)];
}

FrameTableModel::FrameTableModel(QObject* parent)
    : QAbstractTableModel(parent) {}

// The members change between beginResetModel and endResetModel, so that attached views drop what
// they knew of the old rows. `map` has to be in order of offset: only then does gapFrames_ never
// decrease, which the binary searches need. Without a store, or with an empty one, there are no
// gap rows whatever the map holds.
void FrameTableModel::setStore(std::shared_ptr<const mpeg::FrameStore> store,
                               const std::vector<mpeg::MapRange>& map) {
    beginResetModel();
    store_ = std::move(store);
    gaps_.clear();
    gapFrames_.clear();
    if (store_ && store_->size() > 0) {
        const std::size_t last = store_->size() - 1;
        const std::int64_t first = store_->offset(0);
        // The offset just past the last frame in the store: a last frame at 41000 with 400 bytes
        // gives 41400.
        const std::int64_t kept = store_->offset(last) + store_->record(last).length;
        for (const mpeg::MapRange& range : map) {
            const bool frames =
                range.kind == mpeg::RangeKind::Audio || range.kind == mpeg::RangeKind::InfoFrame;
            // Past the frames the table keeps, nothing is shown of the file.
            if (frames || range.offset < first || (!store_->complete() && range.offset >= kept))
                continue;
            // Neighbouring gaps get the same frame number and keep the map's order. Where no frame
            // is found, the gap goes behind the last frame, under the store's size.
            const std::optional<std::size_t> after = store_->frameAt(range.offset);
            gaps_.push_back(range);
            gapFrames_.push_back(after ? static_cast<std::int64_t>(*after)
                                       : static_cast<std::int64_t>(store_->size()));
        }
    }
    endResetModel();
}

int FrameTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !store_)
        return 0;
    // The store's bound lies far below what a view counts rows in.
    return static_cast<int>(
        std::min<std::size_t>(store_->size() + gaps_.size(), std::numeric_limits<int>::max()));
}

// The gaps in the rows before `row`: gap i's row, gapFrames_[i] + i, grows with i.
std::size_t FrameTableModel::gapsBefore(int row) const {
    // Looks for the first gap whose row is not below `row`. With gapFrames_ {3, 3, 7} the gaps
    // stand in rows 3, 4 and 9: row 8 has two gaps before it, and so has row 9, which is the third
    // gap itself.
    std::size_t low = 0;
    std::size_t high = gapFrames_.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (gapFrames_[middle] + static_cast<std::int64_t>(middle) < row)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// `gap` may be one past the last gap, which is what gapsBefore gives for a row behind all of them.
bool FrameTableModel::isGapRow(std::size_t gap, int row) const {
    return gap < gapFrames_.size() && gapFrames_[gap] + static_cast<std::int64_t>(gap) == row;
}

// With gaps in rows 3, 4 and 9, row 8 shows frame 8 - 2 = 6. The row must exist: one past the end
// would give a number past the last frame.
std::optional<std::int64_t> FrameTableModel::frameOfRow(int row) const {
    const std::size_t gaps = gapsBefore(row);
    if (isGapRow(gaps, row))
        return std::nullopt;
    return row - static_cast<std::int64_t>(gaps);
}

// A gap noted for this very frame stands before it and has to be counted, hence upper_bound and
// not lower_bound. With gapFrames_ {3, 3, 7} frame 3 is in row 5 and frame 7 in row 10.
int FrameTableModel::rowOfFrame(std::int64_t frame) const {
    const auto gaps = std::upper_bound(gapFrames_.begin(), gapFrames_.end(), frame) - gapFrames_.begin();
    return static_cast<int>(frame + gaps);
}

// The pointer leads into gaps_ and holds only until the next setStore.
const mpeg::MapRange* FrameTableModel::gapOfRow(int row) const {
    const std::size_t gap = gapsBefore(row);
    return isGapRow(gap, row) ? &gaps_[gap] : nullptr;
}

// Only the exact beginning of a range matches; an offset inside one gives -1.
int FrameTableModel::gapRowAt(std::int64_t offset) const {
    const auto gap = std::find_if(gaps_.begin(), gaps_.end(),
                                  [offset](const mpeg::MapRange& range) { return range.offset == offset; });
    if (gap == gaps_.end())
        return -1;
    const auto index = gap - gaps_.begin();
    return static_cast<int>(gapFrames_[static_cast<std::size_t>(index)] + index);
}

std::vector<int> FrameTableModel::gapRows() const {
    std::vector<int> rows(gaps_.size());
    for (std::size_t i = 0; i < gaps_.size(); ++i)
        rows[i] = static_cast<int>(gapFrames_[i] + static_cast<std::int64_t>(i));
    return rows;
}

// A gap's row: its offset and length in their columns, what it is over the rest, in grey.
QVariant FrameTableModel::gapData(const mpeg::MapRange& gap, int column, int role) const {
    // The column numbers are the view's, not the frame table's. Column 0 stays empty, because a
    // gap has no frame number.
    switch (role) {
    case Qt::DisplayRole:
        if (column == 1)
            return QString::number(gap.offset);
        if (column == 2)
            return QString::number(gap.length);
        if (column == GapWordsColumn)
            return MapStrip::describe(gap);
        return {};
    case Qt::ToolTipRole:
        return MapStrip::describe(gap);
    case Qt::ForegroundRole:
        return QBrush(QColor::fromRgb(GapText));
    case Qt::BackgroundRole:
        return QBrush(QColor::fromRgb(GapRow));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (column < GapWordsColumn ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

int FrameTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(mpeg::FrameColumns.size());
}

QVariant FrameTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !store_ || index.row() >= rowCount())
        return {};
    const std::optional<std::int64_t> frame = frameOfRow(index.row());
    // frameOfRow finds no frame exactly where gapOfRow finds a gap, as both rest on gapsBefore and
    // isGapRow, so the pointer is not null here.
    if (!frame)
        return gapData(*gapOfRow(index.row()), index.column(), role);
    const auto number = static_cast<std::size_t>(*frame);
    const mpeg::FrameColumn& column = mpeg::FrameColumns[fieldOfColumn(index.column())];
    // A damaged frame's row stands out in every column, with what failed as its tooltip; its
    // "yes" is red.
    if (role == Qt::BackgroundRole || role == Qt::ToolTipRole ||
        (role == Qt::ForegroundRole && column.kind == mpeg::CellKind::Judged)) {
        const mpeg::FrameRecord record = store_->record(number);
        // An empty answer leaves the view its own colours, the alternating rows included, and
        // shows no tooltip.
        if (record.damaged != mpeg::DamageState::Damaged)
            return {};
        if (role == Qt::BackgroundRole)
            return QBrush(QColor::fromRgb(DamagedRow));
        if (role == Qt::ForegroundRole)
            return QBrush(QColor::fromRgb(DamagedText));
        return damageText(record.damage);
    }
    if (role == Qt::DisplayRole) {
        // The cell in the words of the text line and the CSV export.
        std::string cell;
        mpeg::appendCell(cell, column, store_->record(number));
        return QString::fromLatin1(cell.data(), static_cast<qsizetype>(cell.size()));
    }
    if (role == Qt::TextAlignmentRole) {
        const bool numeric = column.kind == mpeg::CellKind::Number || column.kind == mpeg::CellKind::Layer3;
        return QVariant::fromValue(Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant FrameTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const mpeg::FrameColumn& columnOf = mpeg::FrameColumns[fieldOfColumn(section)];
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(columnOf.heading.data(), static_cast<qsizetype>(columnOf.heading.size()));
    if (role == Qt::ToolTipRole)
        return QStringLiteral("Spalte „%1“ der CSV-Datei")
            .arg(QString::fromLatin1(columnOf.key.data(), static_cast<qsizetype>(columnOf.key.size())));
    return {};
}
