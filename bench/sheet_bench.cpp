// The year sheet in-process: every year from 1901 to 2099 exported the way the F key does it (the
// path prompt answered with Enter, and Y should the file exist), on the virtual machine.
// One benchmark iteration writes all 199 sheets; the "sheets" counter lets the harness report the
// time per sheet.
//
//   SheetToFile:           each year to its own file C:\<year>.TXT (temporary file, rename)
//   SheetReplacingFile:    each year over the last one in C:\SHEET.TXT (the question answered
//                             with Y; the new file synced to the disk before the rename)
//   SheetToNullDevice:     each year to the DOS device NUL, written through like the printer
//   SheetToStandardOutput: each year to the empty path, standard output captured in memory:
//                             the prompt and the layout without any system call
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "calendar/run_state.h"
#include "calendar/year_grid.h"
#include "kit/system.h"
#include "kit/txdos.h"
#include "output/file_export.h"
#include "virtual_machine/virtual_machine.h"

namespace {

constexpr std::int16_t kFirstYear = 1901;
constexpr std::int16_t kLastYear = 2099;
constexpr int kYears = kLastYear - kFirstYear + 1;

// Exports the year on view to `path` as SaveYearToFile does on the F key.
void ExportYear(platform::VirtualMachine& machine, kestro::RunState& state, std::int16_t year,
                const platform::PString& path) {
    state.Year = state.ViewYear = year;
    state.FirstWeekday = kestro::FirstWeekdayOfYear(year);
    kestro::BuildYearGrid(state);
    state.OutputPath = path;
    if (platform::EXISTFILE(state.OutputPath)) {
        machine.keys({platform::VirtualMachine::kEnter, platform::VirtualMachine::key_of('Y')});
    } else {
        machine.keys({platform::VirtualMachine::kEnter});
    }
    kestro::SaveYearToFile(state);
}

enum class Target { Files, ReplacedFile, NullDevice, StandardOutput };

std::size_t LineEnds(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2)) {
        ++count;
    }
    return count;
}

// A check outside the timing that the round really wrote its sheets of 54 lines.
bool WroteEverySheet(const platform::VirtualMachine& machine, Target target) {
    constexpr std::size_t kSheetLines = 54;
    switch (target) {
        case Target::Files:
        case Target::ReplacedFile: {
            std::ifstream last(
                machine.file_path(target == Target::Files ? "2099.TXT" : "SHEET.TXT"),
                std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(last), {}};
            return LineEnds(text) == kSheetLines;
        }
        case Target::StandardOutput:
            return LineEnds(machine.stdout_bytes()) == kSheetLines * kYears;
        case Target::NullDevice: return true;
    }
    return false;
}

void RunAllYears(benchmark::State& bench, Target target) {
    static platform::PString paths[kYears];
    for (int i = 0; i < kYears; ++i) {
        switch (target) {
            case Target::Files:
                paths[i].assign("C:\\" + std::to_string(kFirstYear + i) + ".TXT");
                break;
            case Target::ReplacedFile: paths[i] = "C:\\SHEET.TXT"; break;
            case Target::NullDevice: paths[i] = "NUL"; break;
            case Target::StandardOutput: paths[i] = ""; break;
        }
    }

    kestro::RunState state;
    state.Mode = "S";
    state.ThisYear = state.TodayYear = 1991;
    state.TodayMonth = state.TodayDay = 1;
    std::size_t keys_left = 0;

    for (auto _ : bench) {
        // A fresh machine per round: standard output is captured in memory and would only grow.
        bench.PauseTiming();
        auto machine = std::make_unique<platform::VirtualMachine>();
        platform::AttachMachine(*machine);
        bench.ResumeTiming();
        for (int i = 0; i < kYears; ++i) {
            ExportYear(*machine, state, static_cast<std::int16_t>(kFirstYear + i), paths[i]);
        }
        bench.PauseTiming();
        keys_left += machine->keys_left();
        if (!WroteEverySheet(*machine, target)) {
            bench.SkipWithError("the sheets were not written");
            break;
        }
        machine.reset();
        bench.ResumeTiming();
    }
    if (keys_left != 0) bench.SkipWithError("the export left keys unread");
    bench.counters["sheets"] = kYears;
    bench.SetItemsProcessed(bench.iterations() * kYears);
}

void SheetToFile(benchmark::State& bench) { RunAllYears(bench, Target::Files); }
void SheetReplacingFile(benchmark::State& bench) { RunAllYears(bench, Target::ReplacedFile); }
void SheetToNullDevice(benchmark::State& bench) { RunAllYears(bench, Target::NullDevice); }
void SheetToStandardOutput(benchmark::State& bench) { RunAllYears(bench, Target::StandardOutput); }

BENCHMARK(SheetToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(SheetReplacingFile)->Unit(benchmark::kMillisecond);
BENCHMARK(SheetToNullDevice)->Unit(benchmark::kMillisecond);
BENCHMARK(SheetToStandardOutput)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
