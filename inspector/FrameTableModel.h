#pragma once

#include "analysis/FrameStore.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <memory>

// The kept frames of a walk as a table: one row per frame, the columns of the command line's
// --frames and of the CSV export (analysis/FrameTable.h), their cells in the same words, each made
// by the column's own writer as the view asks for it, per role and column; nothing is held per row.
class FrameTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit FrameTableModel(QObject* parent = nullptr);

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
