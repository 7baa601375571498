// Key storms: whole runs of the program on the virtual machine driven by random key words (every
// scan code and character, Ctrl-Break, the clock moving on, now and then a system date outside
// 1901-2099, with the calendar's commands weighted in), checked every time the program waits for
// its next key:
//   - the screen is 25, 43 or 50 rows (as the display allows), shown with its cursor on it;
//   - every cell holds a character and an attribute the program draws;
//   - the year title is a year of 1901-2099, and its January or July panel starts on the weekday
//     <chrono> gives for that year;
//   - no file appears or changes unless the key before answered the path prompt or the overwrite
//     question, and every file is a whole year sheet (no temporary file is left);
//   - the printer stream and standard output hold only whole sheets.
// A run ends with ESC (closing screen, exit code 0), Ctrl-Break (255) or when its keys run out.
//
// Seeded and reproducible: KESTRO1_STORM_SEED (decimal or 0x...) picks the seed, and every failure
// names the seed, the storm, the run and the key. Four storms of 250,000 keys drive 1,000,000 keys
// in the optimised build; builds with AddressSanitizer drive a tenth of that, to stay in time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/sendcal.h"
#include "app/shell.h"
#include "calendar/year_grid.h"
#include "kit/system.h"
#include "kit/txcrt.h"
#include "printer/printu.h"
#include "screen/year_page.h"
#include "tests/support/prompt_guard.h"
#include "tests/support/screen_expect.h"
#include "tests/support/sheet_oracle.h"
#include "virtual_machine/virtual_machine.h"

#if defined(__SANITIZE_ADDRESS__)
#define KESTRO1_STORM_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRO1_STORM_UNDER_ASAN 1
#endif
#endif

namespace {

using platform::Cell;
using platform::DisplayType;
using platform::VirtualMachine;

#ifdef KESTRO1_STORM_UNDER_ASAN
constexpr long kKeysPerStorm = 25'000;
#else
constexpr long kKeysPerStorm = 250'000;
#endif
constexpr std::uint64_t kDefaultSeed = 0x4B455354524F31ull;  // "KESTRO1"

std::uint64_t StormSeed() {
    const char* text = std::getenv("KESTRO1_STORM_SEED");
    if (text == nullptr || *text == '\0') return kDefaultSeed;
    return std::strtoull(text, nullptr, 0);
}

// The calendar with a default path that has no separator: a storm may then edit the offered path
// freely, and whatever it accepts still names an entry in drive C: (see prompt_guard.h).
void CalendarWithAPlainDefaultPath() {
    kestro::PRINTU_INIT();  // LST on LPT1, as the shell's start-up does
    std::int16_t year = 0, month = 0, day = 0, weekday = 0;
    platform::GETDATE(year, month, day, weekday);
    kestro::SENDCAL("S", year, "C:RUVAVADU.TXT");
}

// Attributes the program draws: those of the program's legend (support/attribute_legend.txt).
bool IsProgramAttribute(std::uint8_t attr) {
    for (const auto& [letter, program_attr] : platform::test::ProgramLegend())
        if (program_attr == attr) return true;
    return false;
}

// Characters the program draws outside the message row: ASCII text, the empty cell, the legend's
// arrows and the frame characters. The message row shows typed paths, so any byte may stand there.
bool IsProgramCharacter(std::uint8_t ch) {
    if (ch == 0x00 || (ch >= 0x20 && ch <= 0x7E) || (ch >= 0x18 && ch <= 0x1B)) return true;
    switch (ch) {
        case 0xD5:
        case 0xCD:
        case 0xB8:
        case 0xB3:
        case 0xD4:
        case 0xBE:  // ╒ ═ ╕ │ ╘ ╛
            return true;
        default: return false;
    }
}

std::string RowText(const platform::Picture& picture, int row, int col, int count) {
    std::string text;
    for (int c = col; c < col + count && c <= platform::kScreenColumns; ++c)
        text += static_cast<char>(picture.cells[(row - 1) * platform::kScreenColumns + (c - 1)].ch);
    return text;
}

const Cell& CellAt(const platform::Picture& picture, int row, int col) {
    return picture.cells[(row - 1) * platform::kScreenColumns + (col - 1)];
}

// Column 1 (Sunday) .. 7 (Saturday) of the first day of a month, from <chrono>.
int FirstWeekdayColumn(int year, int month) {
    using namespace std::chrono;
    const year_month_day first{std::chrono::year{year},
                               std::chrono::month{static_cast<unsigned>(month)}, day{1}};
    return kestro::ColumnOfWeekday(static_cast<int>(weekday{sys_days{first}}.c_encoding()));
}

// Where the storm stands between two keys.
enum class MessageRow : std::uint8_t { Other, PathPrompt, OverwriteQuestion };

// Every entry of a directory with its inode: a file created, or replaced by another (the export
// renames its temporary file over the old one), shows as a change.
std::map<std::string, unsigned long long> ListFiles(const std::string& dir) {
    std::map<std::string, unsigned long long> files;
    DIR* stream = opendir(dir.c_str());
    if (stream == nullptr) return files;
    while (const dirent* entry = readdir(stream)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        files.emplace(name, static_cast<unsigned long long>(entry->d_ino));
    }
    closedir(stream);
    return files;
}

class Storm {
public:
    // Each storm draws from the base seed mixed with a number of its own.
    Storm(std::uint64_t seed, std::uint64_t salt, std::vector<DisplayType> displays)
        : seed_(seed),
          rng_(seed ^ (salt * 0x9E3779B97F4A7C15ull)),
          displays_(std::move(displays)) {}

    // Runs whole programs until `keys` keys were driven or a check failed.
    void drive(long keys) {
        while (keys_driven_ < keys && failure_.empty()) run_once(keys);
    }

    const std::string& failure() const { return failure_; }
    long keys_driven() const { return keys_driven_; }
    long runs() const { return runs_; }
    long files_written() const { return files_written_; }
    long sheets_printed() const { return sheets_printed_; }

private:
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    void run_once(long total_keys) {
        ++runs_;
        VirtualMachine vm(displays_[static_cast<std::size_t>(
            uniform(0, static_cast<int>(displays_.size()) - 1))]);
        // Now and then a system date outside 1901-2099 (DOS dates reach 2107): the calendar then
        // shows the nearest year in range.
        static constexpr int kDatesOutOfRange[] = {1897, 1900, 2100, 2107};
        const int year = chance(0.1) ? kDatesOutOfRange[uniform(0, 3)]
                                     : uniform(kestro::kFirstYear, kestro::kLastYear);
        const int month = uniform(1, 12);
        vm.set_clock({year, month, uniform(1, 28), uniform(0, 23), uniform(0, 59), uniform(0, 59),
                      uniform(0, 99)});
        vm.set_printer_status(chance(0.75) ? 0x90 : static_cast<std::uint8_t>(uniform(0, 255)));
        vm.set_starts_in_font8x8(chance(0.2));
        vm.set_stdout_is_terminal(chance(0.2));

        plain_default_ = chance(0.15);
        esc_weight_ = std::vector<int>{2, 20, 60}[static_cast<std::size_t>(uniform(0, 2))];
        run_budget_ = std::min<long>(uniform(1, 4000), total_keys - keys_driven_);
        run_keys_ = 0;
        prompt_keys_ = 0;
        question_open_ = export_may_write_ = false;
        printer_checked_ = stdout_checked_ = 0;
        files_ = ListFiles(vm.files_dir());
        recent_.clear();
        vm.on_wait([this](VirtualMachine& machine) { on_wait(machine); });

        // Arguments: mostly none; sometimes each mode letter in its spellings, or a rejected one.
        static constexpr const char* kArgs[] = {"S", "s",    "Screen", "P",  "p",   "F",
                                                "f", "file", "x",      "/P", "1991"};
        int code = 0;
        const char* arg = nullptr;
        if (plain_default_) {
            code = RunProgram(vm, CalendarWithAPlainDefaultPath);
        } else if (chance(0.85)) {
            code = RunProgram(vm, kestro::KESTRO1);
        } else {
            arg = kArgs[uniform(0, static_cast<int>(std::size(kArgs)) - 1)];
            code = chance(0.2) ? RunProgram(vm, kestro::KESTRO1, {arg, "P"})
                               : RunProgram(vm, kestro::KESTRO1, {arg});
        }
        if (!failure_.empty()) return;
        check_outputs(vm);
        if (!failure_.empty()) return;

        // Started with P or F, a job that printed or wrote nothing has a status of its own.
        const char mode = arg == nullptr
                              ? 'S'
                              : static_cast<char>(std::toupper(static_cast<unsigned char>(arg[0])));
        const bool failed_job = (mode == 'P' && code == kestro::kExitPrinterNotReady) ||
                                (mode == 'F' && (code == kestro::kExitFileNotCreated ||
                                                 code == kestro::kExitExportCancelled));
        if (code != 0 && code != 255 && code != VirtualMachine::kScriptEnded && !failed_job)
            return fail(vm, "the run ended with exit code " + std::to_string(code) + " and \"" +
                                vm.final_text() + "\"");
        if (code == 255 && vm.final_text() != "^C\r\n")
            return fail(vm, "Ctrl-Break ended without \"^C\"");
        if (!vm.left()) return fail(vm, "the machine was not left");
        const bool known_mode = arg == nullptr ||
                                std::string("SsPpFf").find(arg[0]) != std::string::npos;
        if ((code == 0 || failed_job) && known_mode && !plain_default_) {
            const platform::Picture& last = vm.last_picture();
            if (last.rows != 25 ||
                RowText(last, 25, 17, 48) != " Thanks for using KESTRO1.EXE calendar utility. ")
                return fail(vm, "exit code " + std::to_string(code) +
                                    " without the closing screen on 25 rows");
        }
    }

    // Between two keys: check everything, then give the program its next step.
    void on_wait(VirtualMachine& vm) {
        if (!failure_.empty() || vm.keys_left() > 0) return;  // a step is still being taken
        const MessageRow row = check_screen(vm);
        if (!failure_.empty()) return;
        check_outputs(vm);
        if (!failure_.empty()) return;
        if (row != MessageRow::PathPrompt) prompt_keys_ = 0;
        if (row == MessageRow::OverwriteQuestion) question_open_ = true;
        export_may_write_ = false;
        if (run_keys_ >= run_budget_) return;  // the script ends: the run returns

        if (chance(0.01)) {
            vm.wait_seconds(uniform(1, 90));  // the clock moves on; no key
            return;
        }
        const HostStep step = next_step(row);
        // Only the key that answers the path prompt or the overwrite question may write a file.
        export_may_write_ = row == MessageRow::PathPrompt || question_open_;
        if (step.ctrl_break) {
            vm.ctrl_break();
        } else {
            vm.keys({step.word});
            if (question_open_ && answers_the_question(step.word)) question_open_ = false;
        }
        remember(step);
        ++run_keys_;
        ++keys_driven_;
        if (row == MessageRow::PathPrompt) ++prompt_keys_;
    }

    struct HostStep {
        std::uint16_t word = 0;
        bool ctrl_break = false;
    };

    // The question reads characters until Y or N; its row is cleared after the first key, so the
    // storm follows it by the keys. A key without a character (an extended key) is no answer,
    // whatever its scan code.
    static bool answers_the_question(std::uint16_t word) {
        const int c = word & 0xFF;
        return c == 'Y' || c == 'y' || c == 'N' || c == 'n';
    }

    HostStep next_step(MessageRow row) {
        HostStep step = random_step();
        if (row == MessageRow::PathPrompt && !step.ctrl_break)
            step.word = prompt_guard::GuardedKey(step.word, prompt_keys_ == 0, !plain_default_);
        return step;
    }

    HostStep random_step() {
        // Weights per thousand-ish: raw key words, extended keys, the calendar's commands (year
        // keys, M, P, F weighted in), ESC (per run), Ctrl-Break, and the editor's keys.
        enum class Kind {
            Raw,
            Extended,
            YearKey,
            MKey,
            PKey,
            FKey,
            Esc,
            Break,
            Enter,
            Space,
            Answer,
            Typed,
            Editing,
            Control,
            Other,
        };
        std::discrete_distribution<int> kinds({120.0, 80.0, 200.0, 60.0, 50.0, 70.0,
                                               double(esc_weight_), 5.0, 60.0, 40.0, 40.0, 100.0,
                                               40.0, 10.0, 30.0});
        static constexpr std::uint16_t kYearKeys[] = {VirtualMachine::kUp,
                                                      VirtualMachine::kDown,
                                                      VirtualMachine::kLeft,
                                                      VirtualMachine::kRight,
                                                      VirtualMachine::kHome,
                                                      0x48E0,
                                                      0x50E0,
                                                      0x4BE0,
                                                      0x4DE0,
                                                      0x47E0};  // grey keys
        static constexpr std::uint16_t kEditing[] = {
            VirtualMachine::kBackspace, VirtualMachine::kDel,
            VirtualMachine::kIns,       VirtualMachine::kEnd,
            VirtualMachine::kCtrlLeft,  VirtualMachine::kCtrlRight,
            VirtualMachine::kTab,       0x0E7F};
        static constexpr std::uint16_t kOther[] = {VirtualMachine::kPgUp,
                                                   VirtualMachine::kPgDn,
                                                   VirtualMachine::kF1,
                                                   0x4400,
                                                   0x4737,
                                                   0x4838,
                                                   0x4939,
                                                   0x4B34,
                                                   0x4C35,
                                                   0x4D36,
                                                   0x4F31,
                                                   0x5032,
                                                   0x5133,
                                                   0x5230,
                                                   0x532E,
                                                   0xE00D,
                                                   0x1C0A};
        HostStep step;
        switch (static_cast<Kind>(kinds(rng_))) {
            case Kind::Raw: step.word = static_cast<std::uint16_t>(uniform(0, 0xFFFF)); break;
            case Kind::Extended:
                step.word = static_cast<std::uint16_t>(uniform(0, 255) << 8);
                break;
            case Kind::YearKey:
                step.word = kYearKeys[uniform(0, static_cast<int>(std::size(kYearKeys)) - 1)];
                break;
            case Kind::MKey: step.word = VirtualMachine::key_of(chance(0.5) ? 'm' : 'M'); break;
            case Kind::PKey: step.word = VirtualMachine::key_of(chance(0.5) ? 'p' : 'P'); break;
            case Kind::FKey: step.word = VirtualMachine::key_of(chance(0.5) ? 'f' : 'F'); break;
            case Kind::Esc: step.word = VirtualMachine::kEsc; break;
            case Kind::Break: step.ctrl_break = true; break;
            case Kind::Enter: step.word = VirtualMachine::kEnter; break;
            case Kind::Space: step.word = VirtualMachine::kSpace; break;
            case Kind::Answer: step.word = VirtualMachine::key_of("yYnN"[uniform(0, 3)]); break;
            case Kind::Typed:
                step.word = VirtualMachine::key_of(static_cast<char>(uniform(0x20, 0x7E)));
                break;
            case Kind::Editing:
                step.word = kEditing[uniform(0, static_cast<int>(std::size(kEditing)) - 1)];
                break;
            case Kind::Control: {
                // Ctrl-A .. Ctrl-Z: the letter's scan code, code 1..26.
                const int letter = uniform(1, 26);
                step.word = static_cast<std::uint16_t>(
                    (VirtualMachine::key_of(static_cast<char>('a' + letter - 1)) & 0xFF00) |
                    letter);
                break;
            }
            default: step.word = kOther[uniform(0, static_cast<int>(std::size(kOther)) - 1)]; break;
        }
        return step;
    }

    // The screen as the terminal would show it now.
    MessageRow check_screen(VirtualMachine& vm) {
        const platform::Picture& picture = vm.last_picture();
        if (picture.cells == nullptr)
            return fail(vm, "the program waits before anything was shown"), MessageRow::Other;
        const int rows = picture.rows;
        const bool tall_allowed = vm.display() >= DisplayType::EGA;
        if (rows != platform::SCREENHEIGHT() ||
            !(rows == 25 || (tall_allowed && (rows == 43 || rows == 50))))
            return fail(vm, "the screen has " + std::to_string(rows) + " rows"), MessageRow::Other;
        if (picture.cursor_row < 1 || picture.cursor_row > rows || picture.cursor_col < 1 ||
            picture.cursor_col > platform::kScreenColumns)
            return fail(vm, "the cursor stands off the screen"), MessageRow::Other;
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= platform::kScreenColumns; ++c) {
                const Cell& cell = CellAt(picture, r, c);
                if (!IsProgramAttribute(cell.attr))
                    return fail(vm,
                                "attribute " + std::to_string(cell.attr) + " at " + where(r, c)),
                           MessageRow::Other;
                if (r != rows - 1 && !IsProgramCharacter(cell.ch))
                    return fail(vm, "character " + std::to_string(cell.ch) + " at " + where(r, c)),
                           MessageRow::Other;
            }
        }
        check_year_on_view(vm, picture);

        if (prompt_guard::PathPromptShown(picture)) return MessageRow::PathPrompt;
        if (RowText(picture, rows - 1, 1, 11) == " Overwrite " &&
            CellAt(picture, rows - 1, 1).attr == 79)
            return MessageRow::OverwriteQuestion;
        return MessageRow::Other;
    }

    // The year title, when it stands whole in its attribute, names a year of 1901-2099, and the
    // first panel (January or July) shows that year's month.
    void check_year_on_view(VirtualMachine& vm, const platform::Picture& picture) {
        for (int c = kestro::kTitleColumn; c < kestro::kTitleColumn + 6; ++c)
            if (CellAt(picture, 1, c).attr != 112) return;  // no title (yet), or written over
        const std::string title = RowText(picture, 1, kestro::kTitleColumn, 6);
        int year = 0;
        for (int i = 1; i <= 4; ++i) {
            if (title[i] < '0' || title[i] > '9')
                return fail(vm, "the year title reads \"" + title + "\"");
            year = year * 10 + (title[i] - '0');
        }
        if (title[0] != ' ' || title[5] != ' ' || !kestro::IsSupportedYear(year))
            return fail(vm, "the year title reads \"" + title + "\"");
        const std::string panel_title = RowText(picture, 3, 1, 24);
        int month = 0;
        if (panel_title.find(" January ") != std::string::npos) month = 1;
        if (panel_title.find(" July ") != std::string::npos) month = 7;
        if (month == 0) return;  // the panels were written over (the sheet on the console)
        const int column = FirstWeekdayColumn(year, month);
        if (RowText(picture, 5, 1, 24).substr(static_cast<std::size_t>(3 * column - 1), 2) != " 1")
            fail(vm, "the first panel does not start on the weekday of 1 " +
                         std::string(month == 1 ? "January " : "July ") + std::to_string(year));
    }

    // Files, the printer and standard output since the last check.
    void check_outputs(VirtualMachine& vm) {
        if (vm.unmarked_row_changes() != 0)
            return fail(vm, "a row changed on screen without being marked as written");
        const auto files = ListFiles(vm.files_dir());
        if (files != files_) {
            if (!export_may_write_)
                return fail(vm, "a file changed although no export was accepted");
            for (const auto& [name, inode] : files) {
                if (name.find(".kestro1-") != std::string::npos)
                    return fail(vm, "a temporary file was left: " + name);
                const auto old = files_.find(name);
                if (old != files_.end() && old->second == inode) continue;
                const std::string bytes = sheet_oracle::ReadWholeFile(vm.file_path(name));
                std::size_t pos = 0;
                const int year = sheet_oracle::YearOfSheetAt(bytes, 0);
                if (!sheet_oracle::ConsumeWholeSheets(bytes, pos, false) || year == 0 ||
                    bytes.size() != sheet_oracle::FileSheet(year).size())
                    return fail(vm, "the file " + name + " is not one whole year sheet");
                ++files_written_;
            }
            files_ = files;
        }
        const std::size_t printed_before = printer_checked_;
        if (!sheet_oracle::ConsumeWholeSheets(vm.printer_bytes(), printer_checked_, true))
            return fail(vm, "the printer got part of a sheet");
        if (printer_checked_ != printed_before) ++sheets_printed_;
        if (!sheet_oracle::ConsumeWholeSheets(vm.stdout_bytes(), stdout_checked_, false))
            return fail(vm, "standard output got part of a sheet");
    }

    void remember(const HostStep& step) {
        char text[16];
        if (step.ctrl_break) {
            std::snprintf(text, sizeof text, "Break");
        } else {
            std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(step.word));
        }
        recent_.push_back(text);
        if (recent_.size() > 24) recent_.pop_front();
    }

    static std::string where(int row, int col) {
        return "row " + std::to_string(row) + ", column " + std::to_string(col);
    }

    void fail(VirtualMachine& vm, const std::string& what) {
        if (!failure_.empty()) return;
        std::ostringstream out;
        char seed[32];
        std::snprintf(seed, sizeof seed, "0x%" PRIX64, seed_);
        out << what << "\n  seed " << seed << " (KESTRO1_STORM_SEED), run " << runs_ << ", key "
            << run_keys_ << " of the run, " << keys_driven_ << " keys in all; display "
            << static_cast<int>(vm.display()) << (plain_default_ ? ", plain default path" : "")
            << "\n  last keys:";
        for (const auto& key : recent_) out << ' ' << key;
        out << "\n" << platform::test::ScreenDump();
        failure_ = out.str();
    }

    std::uint64_t seed_;
    std::mt19937_64 rng_;
    std::vector<DisplayType> displays_;

    long keys_driven_ = 0, runs_ = 0, files_written_ = 0, sheets_printed_ = 0;
    long run_budget_ = 0, run_keys_ = 0;
    int esc_weight_ = 20;
    bool plain_default_ = false;
    int prompt_keys_ = 0;            // keys given to the path prompt on screen
    bool question_open_ = false;     // the overwrite question reads keys (its row may be clear)
    bool export_may_write_ = false;  // the last key answered the prompt or the question
    std::map<std::string, unsigned long long> files_;
    std::size_t printer_checked_ = 0, stdout_checked_ = 0;
    std::deque<std::string> recent_;
    std::string failure_;
};

struct StormCase {
    const char* name;
    std::uint64_t salt;
    std::vector<DisplayType> displays;
};

void PrintTo(const StormCase& storm, std::ostream* out) { *out << storm.name; }

class KeyStorm : public ::testing::TestWithParam<StormCase> {};

TEST_P(KeyStorm, NothingBreaksBetweenTwoKeys) {
    Storm storm(StormSeed(), GetParam().salt, GetParam().displays);
    storm.drive(kKeysPerStorm);
    ASSERT_TRUE(storm.failure().empty()) << storm.failure();
    EXPECT_EQ(storm.keys_driven(), kKeysPerStorm);
    std::printf("[ storm    ] %s: %ld keys in %ld runs, %ld files written, %ld sheets printed\n",
                GetParam().name, storm.keys_driven(), storm.runs(), storm.files_written(),
                storm.sheets_printed());
}

INSTANTIATE_TEST_SUITE_P(
    Displays, KeyStorm,
    ::testing::Values(StormCase{"Vga", 0, {DisplayType::VGA}},
                      StormCase{"Ega", 1, {DisplayType::EGA, DisplayType::PGC}},
                      StormCase{"Cga", 2, {DisplayType::CGA, DisplayType::MCGA}},
                      StormCase{"Mono", 3, {DisplayType::MONOHERC, DisplayType::VGA}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
