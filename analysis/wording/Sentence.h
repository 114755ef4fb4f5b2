#pragma once

#include "analysis/wording/Wording.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mpeg {

// A sentence of a table (Wording.h) with its figures, to be read in either language: a finding's
// message, a repair's reason. Figures are named; the wording's places take them.
class Sentence {
public:
    Sentence() = default;
    explicit Sentence(const Wording& wording)
        : wording_(&wording) {}

    // The figure `name`: a number, a text that is the same in both languages (a tag's type, a
    // format's name, a hexadecimal value), a phrase of another table, or sentences in a row.
    Sentence& number(std::string_view name, std::int64_t value);
    Sentence& text(std::string_view name, std::string value);
    Sentence& phrase(std::string_view name, const Wording& wording);
    Sentence& list(std::string_view name, std::vector<Sentence> sentences);

    // Gives figures collected first their words.
    void setWording(const Wording& wording) { wording_ = &wording; }

    bool empty() const { return wording_ == nullptr; }
    const Wording* wording() const { return wording_; }

    // The sentence in `language`, its places filled. A place whose figure is missing shows as
    // "{name}", so that a test sees it.
    std::string in(Language language) const;

    friend bool operator==(const Sentence&, const Sentence&) = default;

    // The names of the figures that `wording` has places for, or nothing when its braces do not
    // pair up or a place is malformed.
    static std::optional<std::set<std::string, std::less<>>> placesOf(std::string_view wording);

private:
    struct Figure {
        std::string_view name;
        std::optional<std::int64_t> number;
        std::string text;
        const Wording* phrase = nullptr;
        std::vector<Sentence> list;

        friend bool operator==(const Figure&, const Figure&) = default;
    };

    Figure& add(std::string_view name);
    const Figure* find(std::string_view name) const;
    void render(std::string& out, std::string_view wording, Language language) const;
    void renderFigure(std::string& out, const Figure& figure, Language language) const;

    const Wording* wording_ = nullptr;
    std::vector<Figure> figures_;
};

} // namespace mpeg
