#include "driver/files.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <random>
#include <optional>
#include <system_error>
#ifndef _WIN32
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "driver/platform.h"
#include "model/path_storage.h"

namespace compactor {
namespace fs = std::filesystem;
namespace {

std::string errno_text(int err) { return std::strerror(err); }

// Writes through a C stream, remembering the first failure.
class FileSink : public ByteSink {
 public:
  FileSink(std::FILE* f, const std::string& path) : f_(f), path_(path) {}
  void write(const char* data, size_t size) override {
    if (size == 0) return;
    if (std::fwrite(data, 1, size, f_) != size) {
      throw FileError(path_, "cannot write: " + errno_text(errno ? errno : EIO));
    }
  }

 private:
  std::FILE* f_;
  const std::string& path_;
};

// A hidden name beside the target: its directory, "." and its name (cut to
// kTemporaryNameBytes, so that the temporary's name is no longer than any
// name the file system takes), a random suffix. The path is cut as text
// rather than through std::filesystem::path, whose narrow strings need not
// come back in the code page they went in with (MinGW reads them in the ANSI
// code page and gives them back in UTF-8).
constexpr size_t kTemporaryNameBytes = 100;
constexpr std::string_view kTemporaryEnd = ".tmp";
constexpr size_t kSuffixDigits = 16;

size_t name_start(const std::string& path) {
  const char separators[] = {'/', static_cast<char>(fs::path::preferred_separator), '\0'};
  const size_t cut = path.find_last_of(separators);
  return cut == std::string::npos ? 0 : cut + 1;
}

std::string directory_of(const std::string& path) {
  const size_t name = name_start(path);
  return name == 0 ? std::string(".") : path.substr(0, name);
}

// Guards the state files.cpp shares between the threads that write files.
std::mutex shared_state;

std::string temporary_name(const std::string& target) {
  static std::mt19937_64 generator{std::random_device{}()};
  char suffix[24];
  {
    const std::lock_guard<std::mutex> lock(shared_state);
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(generator()));
  }
  const size_t name = name_start(target);
  size_t length = std::min(target.size() - name, kTemporaryNameBytes);
  // Never half a UTF-8 character.
  while (length > 0 && name + length < target.size() &&
         (static_cast<unsigned char>(target[name + length]) & 0xC0) == 0x80) {
    --length;
  }
  return target.substr(0, name) + "." + target.substr(name, length) + "." + suffix +
         std::string(kTemporaryEnd);
}

// ".NAME.0123456789abcdef.tmp", as temporary_name makes them.
bool is_temporary_name(const std::string& name) {
  const size_t tail = 1 + kSuffixDigits + kTemporaryEnd.size();
  if (name.size() < 1 + tail || name[0] != '.') return false;
  if (name.compare(name.size() - kTemporaryEnd.size(), kTemporaryEnd.size(), kTemporaryEnd) != 0) {
    return false;
  }
  const size_t digits = name.size() - kTemporaryEnd.size() - kSuffixDigits;
  if (name[digits - 1] != '.') return false;
  for (size_t i = digits; i < digits + kSuffixDigits; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Deletes the temporaries that killed runs left in `dir`, once for each
// directory in a process. Only regular files of our pattern older than
// kStaleTemporary: a younger one may be another run's, still writing.
void remove_stale_temporaries(const std::string& dir) {
  static std::vector<std::string> done;
  {
    const std::lock_guard<std::mutex> lock(shared_state);
    if (std::find(done.begin(), done.end(), dir) != done.end()) return;
    done.push_back(dir);
  }
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(fs::path(dir), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (!is_temporary_name(p.filename().string())) continue;
    std::error_code ignored;
    if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
    const auto written = fs::last_write_time(p, ignored);
    if (ignored || now - written < kStaleTemporary) continue;
    fs::remove(p, ignored);
  }
}

#ifndef _WIN32
// The longest name the directory takes.
size_t longest_name(const std::string& dir) {
  const long n = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  return n > 0 ? static_cast<size_t>(n) : 255;
}

// Follows the links from `path` to a name that is no link (possibly missing).
std::string follow_links(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string to(static_cast<size_t>(PATH_MAX), '\0');
    const ssize_t n = ::readlink(at.c_str(), to.data(), to.size());
    if (n < 0) throw FileError(path, errno_text(errno));
    to.resize(static_cast<size_t>(n));
    if (!to.empty() && to[0] == '/') at = to;
    else at = (name_start(at) == 0 ? std::string() : at.substr(0, name_start(at))) + to;
  }
  throw FileError(path, errno_text(ELOOP));
}
#endif

// Opens the temporary for the target it will replace; it takes the mode,
// owner and group of the earlier file where the process may set them.
std::FILE* create_temporary(const std::string& path, const std::string& tmp, const std::string& target) {
#ifndef _WIN32
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw FileError(path, "cannot create: " + errno_text(errno));
  struct stat earlier;
  if (::stat(target.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode)) {
    if (earlier.st_uid != ::geteuid() || earlier.st_gid != ::getegid()) {
      if (::fchown(fd, earlier.st_uid, earlier.st_gid) != 0) {
        [[maybe_unused]] const int group_only = ::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid);
      }
    }
    ::fchmod(fd, earlier.st_mode & 07777);
  }
  std::FILE* f = ::fdopen(fd, "wb");
  if (f == nullptr) {
    const int err = errno;
    ::close(fd);
    std::remove(tmp.c_str());
    throw FileError(path, "cannot create: " + errno_text(err));
  }
  return f;
#else
  (void)target;
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (f == nullptr) throw FileError(path, "cannot create: " + errno_text(errno));
  return f;
#endif
}

// Writes `bytes` into the file that is not ours to replace.
void write_through(const std::string& path, const std::string& target, const std::string& bytes) {
#ifndef _WIN32
  const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw FileError(path, "cannot open: " + errno_text(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      throw FileError(path, "cannot write: " + errno_text(err));
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && errno != EINTR) throw FileError(path, "cannot write: " + errno_text(errno));
#else
  std::FILE* f = std::fopen(target.c_str(), "wb");
  if (f == nullptr) throw FileError(path, "cannot open: " + errno_text(errno));
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) throw FileError(path, "cannot write: " + errno_text(errno));
#endif
}

}  // namespace

void check_name_fits(const std::string& path) {
#ifndef _WIN32
  if (path.size() - name_start(path) > longest_name(directory_of(path))) {
    throw FileError(path, errno_text(ENAMETOOLONG));
  }
#else
  (void)path;
#endif
}

FileSet::~FileSet() {
  for (const Pending& p : pending_) {
    if (!p.temporary.empty()) std::remove(p.temporary.c_str());
  }
}

void FileSet::add(const std::string& path, const std::function<void(ByteSink&)>& fill) {
  Pending p;
  p.path = path;
  p.target = path;
  if (path == "-" || path == "/dev/stdout") {
    p.way = Way::kStandardOutput;
  } else {
#ifndef _WIN32
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) throw FileError(path, errno_text(errno));
    } else if (S_ISLNK(st.st_mode)) {
      if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) throw FileError(path, "is a directory");
        if (!S_ISREG(st.st_mode) || st.st_nlink > 1) {
          p.way = Way::kInPlace;  // written through the link
        } else {
          char real[PATH_MAX];
          if (::realpath(path.c_str(), real) == nullptr) throw FileError(path, errno_text(errno));
          p.target = real;
        }
      } else if (errno == ENOENT) {
        p.target = follow_links(path);  // a link to a file yet to be made
      } else {
        throw FileError(path, errno_text(errno));
      }
    } else if (S_ISDIR(st.st_mode)) {
      throw FileError(path, "is a directory");
    } else if (!S_ISREG(st.st_mode) || st.st_nlink > 1) {
      p.way = Way::kInPlace;
    }
#else
    std::error_code ec;
    if (fs::is_directory(fs::path(path), ec)) throw FileError(path, "is a directory");
#endif
  }
  if (p.way != Way::kRename) {
    StringSink sink;
    fill(sink);
    p.bytes = std::move(sink.bytes);
    pending_.push_back(std::move(p));
    return;
  }
  const std::string dir = directory_of(p.target);
  try {
    check_name_fits(p.target);
  } catch (const FileError& e) {
    throw FileError(path, e.reason());
  }
  remove_stale_temporaries(dir);
  p.temporary = temporary_name(p.target);
  std::FILE* f = create_temporary(path, p.temporary, p.target);
  // Writers hand over their bytes in large chunks; a stream buffer would only
  // copy them once more and split each chunk in two writes.
  std::setvbuf(f, nullptr, _IONBF, 0);
  bool closed = false;
  try {
    FileSink sink(f, path);
    fill(sink);
    if (std::fflush(f) != 0) throw FileError(path, "cannot write: " + errno_text(errno));
    closed = true;
    if (std::fclose(f) != 0) throw FileError(path, "cannot write: " + errno_text(errno));
  } catch (...) {
    if (!closed) std::fclose(f);
    std::remove(p.temporary.c_str());
    throw;
  }
  pending_.push_back(std::move(p));
}

void FileSet::commit() {
  // The renames first, one right after the other; the earlier files they
  // leave under the temporary names are deleted after.
  std::vector<std::string> earlier;
  std::optional<FileError> failure;
  for (Pending& p : pending_) {
    if (p.way != Way::kRename) continue;
    bool left = false;
    const std::string why = platform::move_over(p.temporary, p.target, &left);
    if (!why.empty()) {
      if (!failure) failure.emplace(p.path, "cannot replace: " + why);
      continue;
    }
    if (left) earlier.push_back(p.temporary);
    p.temporary.clear();
  }
  for (const std::string& e : earlier) std::remove(e.c_str());
  if (failure) throw *failure;
  for (Pending& p : pending_) {
    if (p.way == Way::kInPlace) {
      write_through(p.path, p.target, p.bytes);
    } else if (p.way == Way::kStandardOutput) {
      if (std::fwrite(p.bytes.data(), 1, p.bytes.size(), stdout) != p.bytes.size() ||
          std::fflush(stdout) != 0) {
        throw FileError(p.path == "-" ? "standard output" : p.path, "cannot write: " + errno_text(errno));
      }
    }
  }
  pending_.clear();
}

void replace_file(const std::string& path, const std::function<void(ByteSink&)>& fill) {
  FileSet set;
  set.add(path, fill);
  set.commit();
}

namespace {

#ifndef _WIN32
// The null device reads as empty at once, as an empty file would: authors
// and scripts give it for a source that is to be empty ("check LINE
// /dev/null"), and it can neither block nor run on.
bool is_null_device(const struct stat& st) {
  struct stat null_device;
  return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null_device) == 0 && S_ISCHR(null_device.st_mode) &&
         st.st_rdev == null_device.st_rdev;
}
#endif

// Opens an existing regular file for reading, or says why not. A FIFO or
// another device would block or never end, so only /dev/stdin and the null
// device are taken of those.
std::FILE* open_for_reading(const std::string& path) {
#ifndef _WIN32
  // Opened without waiting for a writer, then looked at: a FIFO is refused
  // before anything blocks on it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) throw FileError(path, "no such file");
    throw FileError(path, "cannot open: " + errno_text(err));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw FileError(path, "cannot open: " + errno_text(err));
  }
  if (!S_ISREG(st.st_mode) && path != "/dev/stdin" && !is_null_device(st)) {
    ::close(fd);
    if (S_ISDIR(st.st_mode)) throw FileError(path, "is a directory");
    throw FileError(path, S_ISFIFO(st.st_mode)   ? "is a FIFO, not a regular file"
                          : S_ISSOCK(st.st_mode) ? "is a socket, not a regular file"
                                                 : "is a device, not a regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) {
    const int err = errno;
    ::close(fd);
    throw FileError(path, "cannot open: " + errno_text(err));
  }
  return f;
#else
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) throw FileError(path, "no such file");
  if (fs::is_directory(st)) throw FileError(path, "is a directory");
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw FileError(path, "cannot open: " + errno_text(errno));
  return f;
#endif
}

// Closes a file that was read, and says if reading it failed.
void close_after_reading(std::FILE* f, const std::string& path) {
  const bool failed = std::ferror(f) != 0;
  const int err = errno;
  std::fclose(f);
  if (failed) throw FileError(path, "cannot read: " + errno_text(err));
}

}  // namespace

std::string read_file(const std::string& path) {
  std::error_code ec;
  std::FILE* f = open_for_reading(path);
  // Read straight into one string sized to the file, so a source is held in
  // memory once, never twice while the string grows. A source larger than any
  // real one (or an endless device) is refused once it passes the limit.
  std::string text;
  const auto too_large = [&] {
    std::fclose(f);
    return FileError(path, "larger than " + std::to_string(kLargestSource >> 20) +
                               " MiB, too large for a source");
  };
  try {
    const uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > kLargestSource) throw too_large();
    if (!ec) text.reserve(static_cast<size_t>(size));
    char buffer[1 << 16];
    for (;;) {
      const size_t n = std::fread(buffer, 1, sizeof buffer, f);
      if (text.size() + n > kLargestSource) throw too_large();
      text.append(buffer, n);
      if (n < sizeof buffer) break;
    }
  } catch (const std::bad_alloc&) {
    throw too_large();
  }
  close_after_reading(f, path);
  return text;
}

FileBytes::~FileBytes() {
  if (data_ != nullptr) free_path_storage(data_, capacity_);
}

FileBytes read_file_bytes(const std::string& path, size_t largest, const std::string& what) {
  std::error_code ec;
  std::FILE* f = open_for_reading(path);
  std::setvbuf(f, nullptr, _IONBF, 0);
  FileBytes out;
  const auto too_large = [&](std::optional<uintmax_t> size = std::nullopt) {
    std::fclose(f);
    return FileTooLarge(path, "larger than " + std::to_string(largest) + " bytes, " + what, size);
  };
  // Sized to the file, with room to notice one that grows; refused by its
  // size alone, before a byte is read, when it is larger than the largest.
  const uintmax_t size = fs::file_size(path, ec);
  if (!ec && size > largest) throw too_large(size);
  size_t capacity = ec ? std::min(size_t{1} << 16, largest + 1) : static_cast<size_t>(size) + 1;
  try {
    for (;;) {
      if (out.capacity_ < capacity) {
        char* bigger = static_cast<char*>(allocate_path_storage(capacity));
        if (out.size_ > 0) std::memcpy(bigger, out.data_, out.size_);
        if (out.data_ != nullptr) free_path_storage(out.data_, out.capacity_);
        out.data_ = bigger;
        out.capacity_ = capacity;
      }
      const size_t n = std::fread(out.data_ + out.size_, 1, out.capacity_ - out.size_, f);
      out.size_ += n;
      if (out.size_ > largest) throw too_large();
      if (out.size_ < out.capacity_) break;
      capacity = std::min(out.capacity_ * 2, largest + 1);
    }
  } catch (const std::bad_alloc&) {
    throw too_large();
  }
  close_after_reading(f, path);
  return out;
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

void remove_file(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    throw FileError(path, "cannot delete: " + ec.message());
  }
}

void make_directories(const std::string& dir) {
  if (dir.empty()) return;
  std::error_code ec;
  if (fs::is_directory(fs::path(dir), ec)) return;
  fs::create_directories(fs::path(dir), ec);
  if (ec) throw FileError(dir, "cannot create the directory: " + ec.message());
}

void write_text_file(const std::string& dir, const TextFile& file) { write_text_files(dir, {file}); }

void write_text_files(const std::string& dir, const std::vector<TextFile>& files) {
  make_directories(dir);
  FileSet set;
  for (const TextFile& file : files) {
    set.add(platform::join(dir, file.name), [&](ByteSink& out) { out.write(file.bytes.data(), file.bytes.size()); });
  }
  set.commit();
}

}  // namespace compactor
