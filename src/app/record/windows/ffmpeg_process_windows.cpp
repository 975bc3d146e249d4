// FfmpegProcess on Windows: the same contract as ffmpeg_process.cpp with the
// calls Windows has. The program is found on PATH (or beside moonlark.exe)
// here, never by CreateProcessW's own search, which would try the current
// folder first; it starts with CREATE_NO_WINDOW (no console window flashes
// up, and a Ctrl+C in ours reaches only us, which then ends it) and inherits
// only its three standard handles: the picture pipe, NUL and the stderr pipe.
// Names go over as UTF-16, so any file name reaches it whole.
#include "app/record/ffmpeg_process.h"

#include <cstdlib>
#include <filesystem>

// clang-format off
#include <windows.h>
// clang-format on

#include "app/record/windows_command_line.h"
#include "app/stop_signals.h"
#include "platform/files.h"
#include "platform/messages.h"

namespace {

// A few pictures in the pipe, so the show and the encoder each keep working.
constexpr DWORD kPipeBytes = 1 << 20;
// How long a write may still wait after a stop before ffmpeg is ended: an
// ffmpeg that is only slow takes the picture by then, and the stop goes on
// as usual.
constexpr DWORD kStopGraceMs = 300;
constexpr DWORD kWatchMs = 20;

std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return L"";
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string environment(const wchar_t* name) {
  const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return "";
  std::wstring value(n, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), n));
  return utf8_path(std::filesystem::path(value));
}

// The full name of the program's file, or "" when there is none.
std::string find_program(const std::string& program) {
  std::vector<std::string> own;
  if (std::string dir = program_directory(); !dir.empty()) own.push_back(dir);
  for (const std::string& candidate :
       windows_program_candidates(program, own, environment(L"PATH"), environment(L"PATHEXT"))) {
    const DWORD attributes = GetFileAttributesW(wide(candidate).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return candidate;
  }
  return "";
}

std::string last_error_text(DWORD code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = text ? utf8_path(std::filesystem::path(text)) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  return message;
}

void close_handle(void** h) {
  if (*h) CloseHandle(*h);
  *h = nullptr;
}

}  // namespace

std::string ffmpeg_missing_message() {
  return "ffmpeg.exe was not found on PATH or beside moonlark.exe; install ffmpeg and put the folder of "
         "ffmpeg.exe on PATH (see README.txt), or write a .wav file, which needs no ffmpeg";
}

bool program_on_path(const std::string& program) { return !find_program(program).empty(); }

FfmpegProcess::~FfmpegProcess() {
  if (process_) abort();
  join_stderr();
}

bool FfmpegProcess::start(const std::string& program, const std::vector<std::string>& args,
                          std::string* error, const std::string& directory) {
  const std::string file = find_program(program);
  if (file.empty()) {
    *error = ffmpeg_missing_message();
    return false;
  }
  // The child's ends are inheritable; ours are not.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE picture_read = nullptr, picture_write = nullptr, stderr_read = nullptr, stderr_write = nullptr;
  if (!CreatePipe(&picture_read, &picture_write, &inherit, kPipeBytes) ||
      !CreatePipe(&stderr_read, &stderr_write, &inherit, 0)) {
    *error = "cannot create pipes: " + last_error_text(GetLastError());
    for (HANDLE h : {picture_read, picture_write, stderr_read, stderr_write})
      if (h) CloseHandle(h);
    return false;
  }
  SetHandleInformation(picture_write, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(stderr_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE null_out = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                0, nullptr);

  // Only these three handles go to the child, whatever else is inheritable.
  HANDLE handles[] = {picture_read, null_out, stderr_write};
  SIZE_T list_bytes = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_bytes);
  std::vector<char> list_memory(list_bytes);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  const bool listed = InitializeProcThreadAttributeList(attributes, 1, 0, &list_bytes) &&
                      UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                                sizeof handles, nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = picture_read;
  startup.StartupInfo.hStdOutput = null_out;
  startup.StartupInfo.hStdError = stderr_write;
  if (listed) startup.lpAttributeList = attributes;

  std::vector<std::string> words = {file};
  words.insert(words.end(), args.begin(), args.end());
  const std::string line = windows_command_line(words);
  if (verbosity() == Verbosity::kVerbose) print_detail("running %s", line.c_str());
  std::wstring command = wide(line);
  const std::wstring folder = wide(directory);
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessW(
      wide(file).c_str(), command.data(), nullptr, nullptr, TRUE,
      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr,
      folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &info);
  const DWORD failure = GetLastError();
  if (listed) DeleteProcThreadAttributeList(attributes);
  CloseHandle(picture_read);
  CloseHandle(stderr_write);
  if (null_out != INVALID_HANDLE_VALUE) CloseHandle(null_out);
  if (!started) {
    CloseHandle(picture_write);
    CloseHandle(stderr_read);
    *error = "cannot start " + file + ": " + last_error_text(failure);
    return false;
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  picture_pipe_ = picture_write;
  stderr_pipe_ = stderr_read;
  stderr_thread_ = std::thread([this] { stderr_loop(); });
  stop_watch_ = std::thread([this] { watch_stop(); });
  return true;
}

bool FfmpegProcess::write_picture(const uint8_t* bytes, size_t count) {
  if (picture_failed_ || !picture_pipe_) return false;
  writing_.store(true);
  while (count > 0) {
    DWORD written = 0;
    const DWORD chunk = count > kPipeBytes ? kPipeBytes : static_cast<DWORD>(count);
    if (!WriteFile(picture_pipe_, bytes, chunk, &written, nullptr) || written == 0) {
      // ffmpeg has gone, or was ended by the stop watch (ERROR_NO_DATA,
      // ERROR_BROKEN_PIPE).
      picture_failed_ = true;
      break;
    }
    bytes += written;
    count -= written;
  }
  writing_.store(false);
  return !picture_failed_;
}

// Runs while the picture pipe is open. The console's Ctrl+C handler runs on
// a thread of its own and cannot wake a WriteFile; ending the process that
// should read the pipe does, as on POSIX a stop signal interrupts write().
void FfmpegProcess::watch_stop() {
  DWORD waited = 0;
  while (!picture_closed_.load()) {
    Sleep(kWatchMs);
    waited = stop_requested() && writing_.load() ? waited + kWatchMs : 0;
    if (waited >= kStopGraceMs) {
      // Only the process started here is ended, by its own handle.
      TerminateProcess(process_, 1);
      return;
    }
  }
}

void FfmpegProcess::stderr_loop() {
  char buffer[4096];
  for (;;) {
    // Polled, as on POSIX, so an abandoned ffmpeg whose pipe is still held
    // open does not keep this thread (and the abort that joins it) waiting.
    DWORD ready = 0;
    if (!PeekNamedPipe(stderr_pipe_, nullptr, 0, nullptr, &ready, nullptr)) break;  // closed
    if (ready == 0) {
      if (abandon_stderr_.load()) break;
      Sleep(20);
      continue;
    }
    DWORD n = 0;
    if (!ReadFile(stderr_pipe_, buffer, sizeof buffer, &n, nullptr) || n == 0) break;
    keep_stderr(buffer, n);
  }
  close_handle(&stderr_pipe_);
}

void FfmpegProcess::close_picture() {
  // The watch ends first: it may end the process, whose handle is closed
  // after this.
  picture_closed_.store(true);
  if (stop_watch_.joinable()) stop_watch_.join();
  close_handle(&picture_pipe_);
}

void FfmpegProcess::join_stderr() {
  if (stderr_thread_.joinable()) stderr_thread_.join();
}

std::string FfmpegProcess::exit_description(int status) const {
  return "ffmpeg exited with status " + std::to_string(status);
}

bool FfmpegProcess::finish(std::string* error) {
  close_picture();
  // At the end of its input ffmpeg finishes the file and exits; its stderr
  // closes with it.
  while (process_ && WaitForSingleObject(process_, 100) == WAIT_TIMEOUT) {
    if (stop_requested()) {
      abort();  // an ffmpeg that hangs does not hold up a stop
      *error = "stopped";
      return false;
    }
  }
  DWORD status = 1;
  if (process_) GetExitCodeProcess(process_, &status);
  close_handle(&process_);
  join_stderr();
  const bool ok = status == 0 && !picture_failed_;
  if (!ok) *error = failure_message(status == 0, exit_description(static_cast<int>(status)));
  return ok;
}

void FfmpegProcess::abort() {
  close_picture();
  if (process_) {
    // Only the process started here is ended, by its own handle.
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
    close_handle(&process_);
  }
  abandon_stderr_.store(true);
  join_stderr();
}
