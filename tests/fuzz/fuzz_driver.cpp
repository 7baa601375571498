// libFuzzer target: whole runs of the program (the shell, the calendar driver, the print job and
// the file export) on the virtual machine, with key scripts from the fuzzer's bytes.
//
// Input: byte 0 the display (six adapters) and whether the screen starts on 43/50 rows, byte 1
// the command-line argument, byte 2 the printer status, bytes 3-4 the date (year 1901-2099 and
// month), then the keys as 16-bit little-endian words: FFFFh is Ctrl-Break, FFFEh a second of
// the clock. The keys are given one per wait, so at the path prompt prompt_guard keeps every
// accepted path inside the machine's own directory.
//
// Checked: the run ends with exit code 0, 255, the status of a failed job of mode P or F (91, 92,
// 93), or at the end of its keys; the screen has 25, 43 or 50 rows as the display allows; the
// printer and standard output hold whole year sheets only; no temporary file is left and every
// file written is one whole sheet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <string>

#include "app/shell.h"
#include "calendar/year_grid.h"
#include "kit/system.h"
#include "kit/txcrt.h"
#include "tests/support/prompt_guard.h"
#include "tests/support/sheet_oracle.h"
#include "virtual_machine/virtual_machine.h"

namespace {

using platform::VirtualMachine;

void Require(bool condition) {
    if (!condition) std::abort();
}

constexpr std::uint16_t kCtrlBreakWord = 0xFFFF;
constexpr std::uint16_t kSecondWord = 0xFFFE;

// The keys of one input, handed out one per wait.
struct KeyFeed {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0, at = 0;
    int prompt_keys = 0;

    void Next(VirtualMachine& vm) {
        if (vm.keys_left() > 0 || at + 1 >= size) return;
        auto word = static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
        at += 2;
        const bool at_prompt = prompt_guard::PathPromptShown(vm.last_picture());
        if (!at_prompt) prompt_keys = 0;
        if (word == kCtrlBreakWord) {
            vm.ctrl_break();
        } else if (word == kSecondWord) {
            vm.wait_seconds(1);
            return;
        } else {
            if (at_prompt) word = prompt_guard::GuardedKey(word, prompt_keys == 0, true);
            vm.keys({word});
        }
        if (at_prompt) ++prompt_keys;
    }
};

void CheckFiles(const VirtualMachine& vm) {
    DIR* dir = opendir(vm.files_dir().c_str());
    Require(dir != nullptr);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        Require(name.find(".kestro1-") == std::string::npos);
        const std::string bytes = sheet_oracle::ReadWholeFile(vm.file_path(name));
        Require(sheet_oracle::WholeSheets(bytes, false) && !bytes.empty());
    }
    closedir(dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    static const platform::DisplayType kDisplays[] = {
        platform::DisplayType::MONOHERC, platform::DisplayType::CGA, platform::DisplayType::MCGA,
        platform::DisplayType::EGA,      platform::DisplayType::VGA, platform::DisplayType::PGC};
    static const char* const kArgs[] = {"S", "P", "F", "s", "x", "/P"};
    const platform::DisplayType display = kDisplays[(data[0] & 0x7F) % 6];
    VirtualMachine vm(display);
    vm.set_starts_in_font8x8((data[0] & 0x80) != 0);
    vm.set_stdout_is_terminal((data[1] & 0x80) != 0);
    vm.set_printer_status(data[2]);
    constexpr int kYears = kestro::kLastYear - kestro::kFirstYear + 1;
    vm.set_clock({kestro::kFirstYear + (data[3] | ((data[4] & 0x0F) << 8)) % kYears,
                  1 + (data[4] >> 4) % 12, 28, 23, 59, 30, 0});

    KeyFeed feed{data, size, 5, 0};
    vm.on_wait([&feed](VirtualMachine& machine) { feed.Next(machine); });
    const int arg = data[1] & 0x7F;
    const int code = arg < 6 ? RunProgram(vm, kestro::KESTRO1, {kArgs[arg]})
                             : RunProgram(vm, kestro::KESTRO1);

    // Started with P or F, a job that printed or wrote nothing ends with a status of its own.
    const char mode = arg < 6 ? kArgs[arg][0] : 'S';
    const bool failed_job = (mode == 'P' && code == kestro::kExitPrinterNotReady) ||
                            (mode == 'F' && (code == kestro::kExitFileNotCreated ||
                                             code == kestro::kExitExportCancelled));
    Require(code == 0 || code == 255 || code == VirtualMachine::kScriptEnded || failed_job);
    Require(vm.left());
    const int rows = vm.last_picture().rows;
    Require(rows == 25 || (display >= platform::DisplayType::EGA && (rows == 43 || rows == 50)));
    Require(sheet_oracle::WholeSheets(vm.printer_bytes(), true));
    Require(sheet_oracle::WholeSheets(vm.stdout_bytes(), false));
    CheckFiles(vm);
    return 0;
}
