// The maker's credit: the five lines of the closing screen and the 34-character credit that ends
// the banner line of the year sheet. The maker is fictional.
#pragma once

#include <string_view>

namespace kestro {

inline constexpr std::string_view kCreditTradeName = "Kestrel Softworks 1991";
inline constexpr std::string_view kCreditAuthor = "written by Tamsin Harrowgate";
inline constexpr std::string_view kCreditStreet = "7 Weatherlight Lane";
inline constexpr std::string_view kCreditTown = "Duncarrow DN4 2QZ";
inline constexpr std::string_view kCreditCountry = "Norvania";

inline constexpr std::string_view kThanksLine = " Thanks for using KESTRO1.EXE calendar utility. ";

// Ends the banner line of the year sheet; exactly 34 characters.
inline constexpr std::string_view kSheetCredit = "Kestrel Softworks, Duncarrow, 1991";
static_assert(kSheetCredit.size() == 34);
static_assert(kThanksLine.size() == 48);

}  // namespace kestro
