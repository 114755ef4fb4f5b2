#pragma once

#include "analysis/view/FrameStore.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <memory>

// The kept frames of a walk as a table: one row per frame, the columns of the command line's
// --frames and of the CSV export (analysis/view/FrameTable.h), their cells in the same words, each made
// by the column's own writer as the view asks for it, per role and column; nothing is held per row.
// A damaged frame's row is pale red, its "yes" red, and its tooltip says where and what failed.
class FrameTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr QRgb DamagedText = 0xFFC00000; // dark red
    static constexpr QRgb DamagedRow = 0xFFFFD8D8;  // pale red

    explicit FrameTableModel(QObject* parent = nullptr);

    // "Beschädigt: Granule 1, Kanal 0: ...": where a damaged frame's main data failed, and what.
    static QString damageText(const mpeg::FrameDamage& damage);

    // Shows `store`'s frames; nullptr shows none.
    void setStore(std::shared_ptr<const mpeg::FrameStore> store);
    const mpeg::FrameStore* store() const { return store_.get(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const mpeg::FrameStore> store_;
};
