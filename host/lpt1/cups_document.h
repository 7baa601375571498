// The document of a print job on a CUPS destination. The ESC/P stream goes as it is
// (application/vnd.cups-raw) to a raw queue and to a printer whose make and model is an ESC/P
// printer (Epson and compatible dot-matrix); any other printer (laser, inkjet, IPP Everywhere)
// gets the page the stream prints, as text (text/plain), with the job options that keep its
// layout: 6 lines per inch, so the sheet's lines stand on one page, and 12 characters per inch,
// so its 75 columns fit A4 as well as Letter (17, condensed, when the stream prints its widest
// line condensed).
#pragma once

#include <string>
#include <string_view>

namespace platform::lpt1 {

struct CupsDocument {
    const char* format = nullptr;  // the MIME type
    std::string data;
    const char* cpi = nullptr;  // text only: characters and lines per inch
    const char* lpi = nullptr;
};

// True for a raw queue ("Local Raw Printer") and for a make and model that names ESC/P (not the
// raster-only ESC/P-R) or an Epson dot-matrix series (LX, FX, LQ, DFX, DLQ, MX, RX, SQ, EX, PLQ).
bool TakesEscpAsIs(std::string_view make_and_model);

CupsDocument DocumentFor(std::string_view make_and_model, std::string_view escp_stream);

}  // namespace platform::lpt1
