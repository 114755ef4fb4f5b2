#pragma once

#include "analysis/view/FrameStore.h"
#include "analysis/walk/FileMap.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

// The kept frames of a walk as a table: one row per frame, the columns of the command line's
// --frames and of the CSV export (analysis/view/FrameTable.h), their cells in the same words, each made
// by the column's own writer as the view asks for it, per role and column; nothing is held per row.
// A damaged frame's row is pale orange, its "yes" dark orange, and its tooltip says where and what failed.
class FrameTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Orange, the damaged frames' colour in the graphs too.
    static constexpr QRgb DamagedText = 0xFFB04A00; // dark orange
    static constexpr QRgb DamagedRow = 0xFFFFE2C8;  // pale orange

    // A gap's row: grey on a paler grey.
    static constexpr QRgb GapText = 0xFF707070;
    static constexpr QRgb GapRow = 0xFFEDEDED;
    // The column of a gap's row that tells what its bytes are, over the columns after it.
    static constexpr int GapWordsColumn = 3;

    explicit FrameTableModel(QObject* parent = nullptr);

    // The frame table's column (FrameColumns) that view column `column` shows: the columns a
    // reader looks for first (frame, offset, length, bitrate, CRC, damaged) come first, the
    // others follow in the frame table's order.
    static std::size_t fieldOfColumn(int column);

    // "Beschädigt: Granule 1, Kanal 0: ...": where a damaged frame's main data failed, and what.
    static QString damageText(const mpeg::FrameDamage& damage);

    // Shows `store`'s frames; nullptr shows none. The ranges of `map` that are not frames and lie
    // after the first frame (junk, tags, padding, another stream's frames, a cut frame) get rows of
    // their own among the frames, where the table holds the frames around them: offsets never jump
    // without a row that says why.
    void setStore(std::shared_ptr<const mpeg::FrameStore> store, const std::vector<mpeg::MapRange>& map = {});
    const mpeg::FrameStore* store() const { return store_.get(); }

    // The frame a row shows, or nothing for a gap's row; the row of a frame the table holds.
    std::optional<std::int64_t> frameOfRow(int row) const;
    int rowOfFrame(std::int64_t frame) const;
    // The range a gap's row shows, or nullptr for a frame's row; the row of the gap that begins at
    // `offset`, or -1.
    const mpeg::MapRange* gapOfRow(int row) const;
    int gapRowAt(std::int64_t offset) const;
    // The gaps' rows, for a view to span their words over the columns after GapWordsColumn.
    std::vector<int> gapRows() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant gapData(const mpeg::MapRange& gap, int column, int role) const;
    std::size_t gapsBefore(int row) const;
    bool isGapRow(std::size_t gap, int row) const;

    std::shared_ptr<const mpeg::FrameStore> store_;
    std::vector<mpeg::MapRange> gaps_;
    // Gap i stands before frame gapFrames_[i] (the store's size: after the last), in row
    // gapFrames_[i] + i.
    std::vector<std::int64_t> gapFrames_;
};
