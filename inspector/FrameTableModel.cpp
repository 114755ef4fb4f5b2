#include "inspector/FrameTableModel.h"

#include "analysis/FrameTable.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

namespace {

// German headings over the columns of FrameColumns, in their order; the tooltip names the
// column as the CSV does.
const std::array<const char*, mpeg::FrameColumns.size()> Headings{
    "Frame", "Offset", "Länge",           "Bitrate",         "Modus",     "Padding",
    "CRC",   "Info",   "main_data_begin", "Main-Data-Bytes", "Reservoir", "Ungenutzt",
};

// The columns whose cells are numbers, which line up on the right.
constexpr std::array<bool, mpeg::FrameColumns.size()> Numeric{true,  true,  true, true, false, false,
                                                              false, false, true, true, true,  true};

} // namespace

FrameTableModel::FrameTableModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void FrameTableModel::setStore(std::shared_ptr<const mpeg::FrameStore> store) {
    beginResetModel();
    store_ = std::move(store);
    cachedRow_ = -1;
    endResetModel();
}

int FrameTableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !store_)
        return 0;
    // The store's bound lies far below what a view counts rows in.
    return static_cast<int>(std::min<std::size_t>(store_->size(), std::numeric_limits<int>::max()));
}

int FrameTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(mpeg::FrameColumns.size());
}

// The row's cells as the frame table's line gives them, so that the table says exactly what the
// CSV export and the command line say.
const QStringList& FrameTableModel::cells(int row) const {
    if (row != cachedRow_) {
        std::string line;
        mpeg::appendFrameLine(line, store_->record(static_cast<std::size_t>(row)), '\t');
        line.pop_back(); // the line break
        cachedCells_ = QString::fromStdString(line).split(QLatin1Char('\t'));
        cachedRow_ = row;
    }
    return cachedCells_;
}

QVariant FrameTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !store_ || index.row() >= rowCount())
        return {};
    const auto column = static_cast<std::size_t>(index.column());
    if (role == Qt::DisplayRole)
        return cells(index.row()).value(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (Numeric[column] ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

QVariant FrameTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const auto column = static_cast<std::size_t>(section);
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(Headings[column]);
    if (role == Qt::ToolTipRole)
        return QStringLiteral("Spalte „%1“ der CSV-Datei").arg(QString::fromUtf8(mpeg::FrameColumns[column]));
    return {};
}
