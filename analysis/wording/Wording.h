#pragma once

#include <cstdint>
#include <string_view>

namespace mpeg {

// The two languages of the front ends: the command line speaks English, the window German.
enum class Language : std::uint8_t { English, German };

// One sentence in both languages, as a table of codes keeps it beside the code, with places for
// its figures (Sentence.h fills them):
//
//   {name}            the figure `name`: a number in digits, a text as it is, a phrase in the
//                     language, a list of sentences joined by ", "
//   {name|one|other}  a number's words: `one` when it is 1, `other` else; "#" in them stands for
//                     the number ("{bytes|# byte|# bytes}")
//   {name?words}      `words` when the figure `name` is given, nothing when it is not
//   {name!words}      `words` when the figure `name` is not given
//
// The words inside may hold places of their own. Both languages name the same figures.
struct Wording {
    std::string_view english;
    std::string_view german;

    constexpr std::string_view in(Language language) const {
        return language == Language::German ? german : english;
    }
};

} // namespace mpeg
