#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// What the bars of the graph stand for, kept beside it: the graph holds only its picture.
//
// For every pixel column the bar last drawn there (its scan, the scan's column number and its
// value), and for the latest scan its scale and every value it reported, also the ones that
// landed together on the last pixel column. The record of pixel columns follows the picture's
// width: what the picture cuts off is forgotten here too.
class GraphReadout {
public:
    // The values of a scan kept at most: its first 2^20 columns, 4 MiB. An input of known size
    // gives fewer than twice as many columns as the graph is wide; more come only from one of
    // unknown size (a pipe gives a column per block: 2^20 columns are 437 MB of it), one that
    // grows while it is read, or one without an end (a device), which must not fill the memory.
    static constexpr std::size_t MaxValues = std::size_t{1} << 20;

    // A scan has started and reported its scale; `columnCount` is the width it fits the file
    // into. Returns the number under which its bars are recorded.
    int beginScan(std::int64_t blocksPerColumn, std::int64_t columnCount);

    // Scan `scan` reported `column` with `value`, and the graph drew it into pixel column `x`
    // of its picture, `pictureWidth` pixels wide. A bar outside the picture was not drawn, and
    // is not recorded either.
    void recordBar(int scan, std::int64_t column, int value, int x, int pictureWidth);

    // The picture is now `pictureWidth` pixels wide: the bars beyond its right edge are gone.
    void fitWidth(int pictureWidth);

    // The tooltip for pixel column `x`, in German: which column and blocks the bar stands for,
    // their bytes in the file and the value, and where more than one column of the scan landed
    // there (the last pixel column, when the scan reported more columns than the graph has)
    // how many did; for a bar of an earlier scan, or none, just that.
    QString describe(int x) const;

    // The latest scan's values as tab-separated lines "column, first byte, last byte, value".
    // When the scan reported more than MaxValues columns, a last line says which were left out:
    // "Spalten 1048576 bis N nicht aufgenommen: es werden höchstens 1048576 Spalten
    // behalten".
    QString valuesText() const;

    // Whether the latest scan reported any value.
    bool hasValues() const { return !values_.empty(); }

private:
    struct Bar {
        int scan = 0;
        std::int64_t column = 0; // the last one drawn here, whose bar shows
        int value = 0;
        std::int64_t landed = 1; // how many of the scan's columns were drawn here
    };

    QString blocksAndBytes(std::int64_t column) const;

    std::vector<std::optional<Bar>> pixels_; // one per pixel column, as far as bars were drawn
    int latestScan_ = 0;                     // 0: no scan yet
    std::int64_t latestBlocksPerColumn_ = 0;
    std::vector<int> values_;       // the latest scan's, by column, the first MaxValues
    std::int64_t lastLeftOut_ = -1; // the latest scan's last column beyond them, -1 for none
};
