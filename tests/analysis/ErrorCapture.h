#pragma once

#include "analysis/io/IoError.h"

#include <optional>

// The IoError that `action` throws, or nothing when it returns normally.
template <typename Action> std::optional<mpeg::IoError> ioErrorOf(Action&& action) {
    try {
        action();
    } catch (const mpeg::IoError& error) {
        return error;
    }
    return std::nullopt;
}
