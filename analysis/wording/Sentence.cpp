/*
 * Builds a sentence from a wording, whose named places stand in braces, and from figures stored
 * under those names. Callers chain the setters, each of which appends one figure, and then ask for
 * the text in a language; rendering walks that language's wording, looks each place up among the
 * figures and recurses into the words nested inside it. A separate check parses the same syntax
 * without any figures and gives the names used. The check refuses malformed wordings, while
 * rendering copies what it cannot fill into the output.
 */
#include "analysis/wording/Sentence.h"

#include <algorithm>
#include <utility>

namespace mpeg {

namespace {

// Where the place that opens at `open` closes: the brace that pairs with it, or npos.
std::size_t closingBrace(std::string_view wording, std::size_t open) {
    int depth = 0;
    for (std::size_t at = open; at < wording.size(); ++at) {
        // `open` must point at a '{', so that the depth is 1 before any '}' counts.
        if (wording[at] == '{')
            ++depth;
        else if (wording[at] == '}' && --depth == 0)
            return at;
    }
    return std::string_view::npos;
}

// A place's parts: the name, the sign after it ('|', '?', '!', or 0 for a bare name) and the rest.
struct Place {
    std::string_view name;
    char sign = 0;
    std::string_view rest;
};

// The views point into the wording. "n|file|files" gives the name "n", the sign '|' and the rest
// "file|files". Braces are searched for as well, so that a brace inside a name turns up as the
// sign, which namesIn refuses.
Place placeOf(std::string_view inside) {
    const std::size_t sign = inside.find_first_of("|?!{}");
    if (sign == std::string_view::npos)
        return {inside, 0, {}};
    return {inside.substr(0, sign), inside[sign], inside.substr(sign + 1)};
}

// The words of a number's place split at its top-level '|': "one|other".
std::vector<std::string_view> alternatives(std::string_view rest) {
    std::vector<std::string_view> parts;
    int depth = 0;
    std::size_t from = 0;
    for (std::size_t at = 0; at < rest.size(); ++at) {
        if (rest[at] == '{')
            ++depth;
        else if (rest[at] == '}')
            --depth;
        else if (rest[at] == '|' && depth == 0) {
            parts.push_back(rest.substr(from, at - from));
            from = at + 1;
        }
    }
    // The tail is added even when empty, so the result has at least one part and front() is valid
    // for callers.
    parts.push_back(rest.substr(from));
    return parts;
}

// Collects the names at every nesting depth and returns false at the first malformed place;
// `names` may then be partly filled.
bool namesIn(std::string_view wording, std::set<std::string, std::less<>>& names) {
    for (std::size_t at = 0; at < wording.size(); ++at) {
        // Paired braces are skipped through `close`, so a '}' met here has no opening one.
        if (wording[at] == '}')
            return false;
        if (wording[at] != '{')
            continue;
        const std::size_t close = closingBrace(wording, at);
        if (close == std::string_view::npos)
            return false;
        const Place place = placeOf(wording.substr(at + 1, close - at - 1));
        if (place.name.empty() || place.sign == '{' || place.sign == '}')
            return false;
        names.emplace(place.name);
        if (place.sign == '|') {
            const auto words = alternatives(place.rest);
            // A number's place needs exactly two forms here, though render also takes one.
            if (words.size() != 2 || !namesIn(words[0], names) || !namesIn(words[1], names))
                return false;
        } else if (place.sign != 0 && !namesIn(place.rest, names)) {
            return false;
        }
        at = close;
    }
    return true;
}

} // namespace

// Appends without looking for an earlier figure of that name; find returns the first, so a
// repeated name keeps its first value.
Sentence::Figure& Sentence::add(std::string_view name) {
    figures_.push_back({});
    figures_.back().name = name;
    return figures_.back();
}

Sentence& Sentence::number(std::string_view name, std::int64_t value) {
    add(name).number = value;
    return *this;
}

Sentence& Sentence::text(std::string_view name, std::string value) {
    add(name).text = std::move(value);
    return *this;
}

// Keeps only the address: the wording must outlive the rendering.
Sentence& Sentence::phrase(std::string_view name, const Wording& wording) {
    add(name).phrase = &wording;
    return *this;
}

Sentence& Sentence::list(std::string_view name, std::vector<Sentence> sentences) {
    add(name).list = std::move(sentences);
    return *this;
}

const Sentence::Figure* Sentence::find(std::string_view name) const {
    const auto found =
        std::find_if(figures_.begin(), figures_.end(), [name](const Figure& f) { return f.name == name; });
    return found == figures_.end() ? nullptr : &*found;
}

std::string Sentence::in(Language language) const {
    std::string out;
    if (wording_ != nullptr)
        render(out, wording_->in(language), language);
    return out;
}

void Sentence::renderFigure(std::string& out, const Figure& figure, Language language) const {
    if (figure.number) {
        out += std::to_string(*figure.number);
    } else if (figure.phrase != nullptr) {
        out += figure.phrase->in(language);
    } else if (!figure.list.empty()) {
        // An empty list falls through to the text, which list() leaves unset, yet the figure still
        // counts as present for '?' and '!'.
        for (std::size_t i = 0; i < figure.list.size(); ++i)
            out += (i == 0 ? "" : ", ") + figure.list[i].in(language);
    } else {
        out += figure.text;
    }
}

void Sentence::render(std::string& out, std::string_view wording, Language language) const {
    for (std::size_t at = 0; at < wording.size(); ++at) {
        const std::size_t close = wording[at] == '{' ? closingBrace(wording, at) : std::string_view::npos;
        // An unclosed '{' is copied like any other character, as is a stray '}'.
        if (close == std::string_view::npos) {
            out += wording[at];
            continue;
        }
        const std::string_view inside = wording.substr(at + 1, close - at - 1);
        const Place place = placeOf(inside);
        const Figure* figure = find(place.name);
        at = close;
        // Handled before the missing-figure case, because here absence is an answer: '?' shows its
        // words when the figure exists, '!' when it doesn't.
        if (place.sign == '?' || place.sign == '!') {
            if ((figure != nullptr) == (place.sign == '?'))
                render(out, place.rest, language);
            continue;
        }
        // Puts the place back with its braces, so that it stays visible in the text.
        if (figure == nullptr || (place.sign == '|' && !figure->number)) {
            out += '{';
            out += inside;
            out += '}';
            continue;
        }
        if (place.sign != '|') {
            renderFigure(out, *figure, language);
            continue;
        }
        // A number's words, "#" standing for the number.
        const auto words = alternatives(place.rest);
        // With "# file|# files", 1 gives "1 file", while 0 and 3 give "0 files" and "3 files".
        const std::string_view chosen = *figure->number == 1 || words.size() < 2 ? words.front() : words[1];
        std::string filled;
        // Nested places are filled first, so an inner number has already replaced its own "#"
        // before the outer digits go in.
        render(filled, chosen, language);
        const std::string digits = std::to_string(*figure->number);
        for (const char c : filled) {
            if (c == '#')
                out += digits;
            else
                out += c;
        }
    }
}

// An empty set means a well-formed wording without places; nullopt means a malformed one.
std::optional<std::set<std::string, std::less<>>> Sentence::placesOf(std::string_view wording) {
    std::set<std::string, std::less<>> names;
    if (!namesIn(wording, names))
        return std::nullopt;
    return names;
}

} // namespace mpeg
