// The virtual machine: the machine of in-process tests. Keys come from a script, the clock is
// fixed and moves only when the program waits, the printer's bytes and standard output are
// captured, and files live in a directory of the test's own (drive C:).
//
// A run ends when the program ends, or when the program waits for a key and the script is empty:
// then RunProgram returns kScriptEnded and the screen stays as it was for the test to read.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/machine.h"
#include "host/scan_codes.h"

namespace platform {

class VirtualMachine : public Machine {
public:
    static constexpr int kScriptEnded = -1;

    // Key words of the PC keyboard (host/scan_codes.h), for scripts.
    enum Key : std::uint16_t {
        kEsc = KeyWordOf(kScanEsc, kCharEsc),
        kEnter = KeyWordOf(kScanEnter, kCharEnter),
        kSpace = KeyWordOf(kScanSpace, ' '),
        kBackspace = KeyWordOf(kScanBackspace, kCharBackspace),
        kTab = KeyWordOf(kScanTab, kCharTab),
        kUp = ExtendedKeyWord(kScanUp),
        kDown = ExtendedKeyWord(kScanDown),
        kLeft = ExtendedKeyWord(kScanLeft),
        kRight = ExtendedKeyWord(kScanRight),
        kHome = ExtendedKeyWord(kScanHome),
        kEnd = ExtendedKeyWord(kScanEnd),
        kPgUp = ExtendedKeyWord(kScanPgUp),
        kPgDn = ExtendedKeyWord(kScanPgDn),
        kIns = ExtendedKeyWord(kScanIns),
        kDel = ExtendedKeyWord(kScanDel),
        kF1 = ExtendedKeyWord(kScanF1),
        kCtrlLeft = ExtendedKeyWord(kScanCtrlLeft),
        kCtrlRight = ExtendedKeyWord(kScanCtrlRight),
    };
    // The key word of a printable character typed on a US keyboard ('a' gives 1E61h).
    static std::uint16_t key_of(char c);

    // One step of the script: a key word (of a paste, or typed), a Ctrl-Break, or the clock
    // moving on by some seconds.
    struct Step {
        enum class Kind : std::uint8_t { KeyWord, CtrlBreak, Seconds } kind = Kind::KeyWord;
        std::uint16_t value = 0;
        HostKey::Paste paste = HostKey::Paste::None;
    };

    explicit VirtualMachine(DisplayType display = DisplayType::VGA);
    ~VirtualMachine() override;                      // removes its files directory
    VirtualMachine(const VirtualMachine&) = delete;  // one owner of the files directory
    VirtualMachine& operator=(const VirtualMachine&) = delete;

    // --- Setting up a run -----------------------------------------------------------------------
    VirtualMachine& set_clock(const ClockReading& now);
    VirtualMachine& set_printer_status(std::uint8_t status);  // default 90h (ready)
    VirtualMachine& set_starts_in_font8x8(bool on);
    VirtualMachine& set_stdout_is_terminal(bool on);  // default false (captured)
    // Keys from a script (default false): at the end of the script every wait for a key takes
    // Esc and keys_ended() is true, instead of the run ending with kScriptEnded; a program that
    // still waits after kMostEscsAtEnd such keys ends the run with kScriptEnded.
    VirtualMachine& set_keys_end_with_esc(bool on) {
        keys_end_with_esc_ = on;
        return *this;
    }
    static constexpr int kMostEscsAtEnd = 100;
    VirtualMachine& keys(std::initializer_list<std::uint16_t> words);
    VirtualMachine& type(std::string_view text);  // printable characters
    VirtualMachine& ctrl_break();
    // Printable characters as the terminal's bracketed paste brings them: one paste.
    VirtualMachine& paste(std::string_view text);
    // A Ctrl-Break typed while the printer has `after_bytes` of the run's bytes: it comes before
    // every key of the script, and ctrl_break_waiting() says so until the kit takes it.
    VirtualMachine& ctrl_break_after_printer_bytes(std::size_t after_bytes);
    // The same, typed during the n-th call (1-based, counted over the run) of file_write.
    VirtualMachine& ctrl_break_at_file_write(int nth_call);
    VirtualMachine& wait_seconds(int seconds);
    // Faults: the n-th call (1-based, counted over the run) of file_write fails with `err`
    // (0 for a short write of half the bytes); printer writes after `after_bytes` fail with `code`.
    VirtualMachine& fail_file_write(int nth_call, int err);
    // Every file_sync, or every file_rename, of the run fails with `err` (0: none fails).
    VirtualMachine& fail_file_sync(int err);
    VirtualMachine& fail_file_rename(int err);
    // Every file_link of the run fails with `err` (0: none fails).
    VirtualMachine& fail_file_link(int err);
    // Whether drive C:'s file system has unnamed files (default true, as ext4 and tmpfs): without
    // them file_open_unnamed fails with EOPNOTSUPP and the sheet goes through a named temporary.
    VirtualMachine& set_unnamed_files(bool on);
    VirtualMachine& fail_printer_after(std::size_t after_bytes, int code);
    // Every end of a print job fails with `code` (160 or 162), as a print server refusing it.
    VirtualMachine& fail_printer_end_job(int code);
    // Called each time the program waits for a key (read_host_key with `wait`), before the script
    // is consulted: a test can look at the screen between two keys and add the next steps.
    VirtualMachine& on_wait(std::function<void(VirtualMachine&)> hook);

    // A run of the program (the kit's RunProgram: program name "KESTRO1.EXE") starts with empty
    // captures (printer, standard output, final text, counts); the script, the clock and the
    // faults carry over. The kit's video memory stays as the run left it until the next run, for
    // the test to read. A run returns its exit code, or kScriptEnded.
    void program_starts() override;

    // --- What the run left ------------------------------------------------------------------------
    const std::string& printer_bytes() const { return printer_; }
    // The print jobs the program ended this run, in order: each its title and its bytes.
    struct PrintJob {
        std::string title, bytes;
    };
    const std::vector<PrintJob>& printer_jobs() const { return jobs_; }
    const std::string& stdout_bytes() const { return stdout_; }
    const std::string& final_text() const { return final_text_; }
    // The failure lines the program reported (note_failure) this run, in order.
    const std::vector<std::string>& failure_notes() const { return failure_notes_; }
    int beeps() const { return beeps_; }
    int file_writes() const { return file_writes_; }  // file_write calls of the run
    int file_syncs() const { return file_syncs_; }    // file_sync calls of the run
    int presents() const { return presents_; }
    // Rows that changed between two presented pictures without being marked as written: always 0
    // when the kit marks every row it writes.
    int unmarked_row_changes() const { return unmarked_row_changes_; }
    bool left() const { return left_; }                    // Machine::leave was called
    const std::string& files_dir() const { return dir_; }  // drive C:
    std::string file_path(const std::string& name) const { return dir_ + "/" + name; }
    std::size_t keys_left() const { return script_.size(); }
    // The last presented picture (what a terminal would show) and its cursor.
    const Picture& last_picture() const { return picture_; }

    // --- Machine --------------------------------------------------------------------------------
    DisplayType display() const override { return display_; }
    bool starts_in_font8x8() const override { return font8x8_; }
    void present(const Picture& picture) override;
    void beep() override { ++beeps_; }
    bool read_host_key(HostKey& key, bool wait) override;
    bool keys_ended() const override { return keys_ended_; }
    void note_failure(std::string_view text) override { failure_notes_.emplace_back(text); }
    ClockReading now() override { return clock_; }
    std::uint8_t printer_status() override { return printer_status_; }
    int printer_open() override { return 0; }
    int printer_write(const char* bytes, std::size_t n) override;
    int printer_end_job(std::string_view title) override;
    bool stdout_is_terminal() const override { return stdout_tty_; }
    ssize_t stdout_write(const char* bytes, std::size_t n) override;
    int start_directory_fd() const override { return dir_fd_; }
    const char* start_directory() const override { return dir_.c_str(); }
    ssize_t file_write(int fd, const void* bytes, std::size_t n) override;
    int file_sync(int fd) override;
    int file_close(int fd) override;
    int file_rename(int dir_fd, const char* from, const char* to, bool replace) override;
    int file_open_unnamed(int dir_fd, mode_t mode) override;
    int file_link(int held_fd, int dir_fd, const char* to) override;
    void leave(const Picture& last, const Ending& ending) override;

private:
    void advance_clock(int seconds);
    void type_ctrl_break_now();  // a Ctrl-Break ahead of every key of the script, not yet taken

    DisplayType display_;
    bool font8x8_ = false;
    bool stdout_tty_ = false;
    ClockReading clock_{};
    std::uint8_t printer_status_ = 0x90;
    std::deque<Step> script_;
    std::string printer_, stdout_, final_text_, dir_;
    std::vector<Cell> picture_cells_;
    Picture picture_{};
    int beeps_ = 0, presents_ = 0, file_writes_ = 0, file_syncs_ = 0;
    int unmarked_row_changes_ = 0;
    int fail_write_nth_ = 0, fail_write_err_ = 0, fail_sync_err_ = 0, fail_rename_err_ = 0;
    int fail_link_err_ = 0;
    bool unnamed_files_ = true;
    int dir_fd_ = -1;  // drive C:, held open as the terminal machine holds its start directory
    std::size_t printer_fail_after_ = SIZE_MAX;
    std::size_t printer_break_after_ = SIZE_MAX;
    int file_break_nth_ = 0;
    bool break_waiting_ = false;
    bool keys_end_with_esc_ = false, keys_ended_ = false;
    int escs_at_end_ = 0;
    std::vector<std::string> failure_notes_;
    int printer_fail_code_ = 0;
    int end_job_fail_code_ = 0;
    std::size_t job_start_ = 0;  // where in printer_ the job under way began
    std::vector<PrintJob> jobs_;
    std::function<void(VirtualMachine&)> on_wait_;
    bool left_ = false;
};

}  // namespace platform
