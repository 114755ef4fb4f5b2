#pragma once

#include "analysis/form/BlockScan.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Records what a scan reports, in order, as short lines ("scale 4", "yield", "column 0: 2"),
// and keeps the figures apart for checks that need numbers.
struct ScanRecorder {
    std::string prefix;    // put before every line, to tell nested scans apart in one log
    bool logYields = true; // long scans leave yields out of the log and only count them
    std::function<void()> onYield;
    std::vector<std::string>* log = &ownLog;

    std::vector<std::string> ownLog;
    std::vector<std::int64_t> scales;
    std::vector<std::int64_t> columns;
    std::vector<int> values;
    std::int64_t yields = 0;

    mpeg::ScanCallbacks callbacks() {
        return {
            [this](std::int64_t blocksPerColumn) {
                scales.push_back(blocksPerColumn);
                log->push_back(prefix + "scale " + std::to_string(blocksPerColumn));
            },
            [this](std::int64_t column, int value) {
                columns.push_back(column);
                values.push_back(value);
                log->push_back(prefix + "column " + std::to_string(column) + ": " + std::to_string(value));
            },
            [this] {
                ++yields;
                if (logYields)
                    log->push_back(prefix + "yield");
                if (onYield)
                    onYield();
            },
        };
    }
};
