#include "inspector/FrameTableModel.h"

#include "analysis/layer3/Layer3MainData.h"
#include "analysis/view/FrameTable.h"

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

FrameTableModel::FrameTableModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void FrameTableModel::setStore(std::shared_ptr<const mpeg::FrameStore> store) {
    beginResetModel();
    store_ = std::move(store);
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

QVariant FrameTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !store_ || index.row() >= rowCount())
        return {};
    const mpeg::FrameColumn& column = mpeg::FrameColumns[static_cast<std::size_t>(index.column())];
    // A damaged frame's row stands out in every column, with what failed as its tooltip; its
    // "yes" is red.
    if (role == Qt::BackgroundRole || role == Qt::ToolTipRole ||
        (role == Qt::ForegroundRole && column.kind == mpeg::CellKind::Judged)) {
        const mpeg::FrameRecord record = store_->record(static_cast<std::size_t>(index.row()));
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
        mpeg::appendCell(cell, column, store_->record(static_cast<std::size_t>(index.row())));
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
    const auto column = static_cast<std::size_t>(section);
    const mpeg::FrameColumn& columnOf = mpeg::FrameColumns[column];
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(columnOf.heading.data(), static_cast<qsizetype>(columnOf.heading.size()));
    if (role == Qt::ToolTipRole)
        return QStringLiteral("Spalte „%1“ der CSV-Datei")
            .arg(QString::fromLatin1(columnOf.key.data(), static_cast<qsizetype>(columnOf.key.size())));
    return {};
}
