// The maker's credit on the closing screen: five lines and the thank-you line. The maker is
// fictional; the sheet's own credit is in output/year_sheet.cpp.
#pragma once

#include <string_view>

namespace kestro {

inline constexpr std::string_view kCreditTradeName = "Kestrel Softworks 1991";
inline constexpr std::string_view kCreditAuthor = "written by Tamsin Harrowgate";
inline constexpr std::string_view kCreditStreet = "7 Weatherlight Lane";
inline constexpr std::string_view kCreditTown = "Duncarrow DN4 2QZ";
inline constexpr std::string_view kCreditCountry = "Norvania";

inline constexpr std::string_view kThanksLine = " Thanks for using KESTRO1.EXE calendar utility. ";

static_assert(kThanksLine.size() == 48);

}  // namespace kestro
