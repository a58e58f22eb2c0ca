// Reading and writing files. A regular file (or a missing one) is replaced
// through a temporary: the new content is written in full to a hidden
// temporary file in the same directory (".NAME.HEX.tmp"), which takes the
// mode, owner and group of the earlier file where the process may set them,
// and is then renamed over the name, so a failure while writing leaves the
// earlier file whole and no temporary file behind. What is not ours to
// replace is written through instead: a device, a FIFO, "-" or /dev/stdout
// (standard output), and a regular file with more than one hard link (written
// in place, so its links stay one file). A symbolic link is followed and its
// target replaced in the target's directory. Temporary files of that pattern
// left by a killed run are deleted by a later run writing in the same
// directory once they are older than kStaleTemporary. Sources and compiled
// files are read only from regular files (or standard input where a command
// takes "-"). Failures throw FileError, naming the file and why.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "documents/row_table.h"
#include "model/byte_sink.h"

namespace compactor {

class FileError : public std::runtime_error {
 public:
  FileError(std::string path, std::string reason)
      : std::runtime_error(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {}
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

// A file refused for its size: its reason says the limit ("larger than N
// bytes, ..."); `size` is the file's size where it had one.
class FileTooLarge : public FileError {
 public:
  FileTooLarge(std::string path, std::string reason, std::optional<uintmax_t> size)
      : FileError(std::move(path), std::move(reason)), size_(size) {}
  const std::optional<uintmax_t>& size() const { return size_; }

 private:
  std::optional<uintmax_t> size_;
};

// Replaces the file at `path` with the bytes that `fill` writes to the sink.
void replace_file(const std::string& path, const std::function<void(ByteSink&)>& fill);

// Throws FileError (the system's "File name too long") when the last part of
// `path` is longer than any name its directory takes: the check a run makes
// for every file it will write before it replaces the first.
void check_name_fits(const std::string& path);

// A temporary file of a run killed while writing: older than this, a later
// run deletes it; a younger one may belong to a run still going.
inline constexpr std::chrono::minutes kStaleTemporary{10};

// Several files written all or nothing: each is written in full to its
// temporary by add() (every name checked there), and commit() then puts them
// all in place one right after the other, so a run stopped before commit()
// leaves every earlier file as it was, and a crash leaves the earlier set or
// the new one but for the few instants between the renames. Temporaries not
// committed are deleted by the destructor.
class FileSet {
 public:
  FileSet() = default;
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;
  ~FileSet();
  void add(const std::string& path, const std::function<void(ByteSink&)>& fill);
  void commit();

 private:
  enum class Way { kRename, kInPlace, kStandardOutput };
  struct Pending {
    std::string path;    // as given, for messages
    Way way = Way::kRename;
    std::string target;  // the file replaced or written into
    std::string temporary;
    std::string bytes;   // what is written through, for kInPlace and kStandardOutput
  };
  std::vector<Pending> pending_;
};

// Sources larger than this are refused: no source comes near it, and it
// bounds what an endless device or a wrong file can cost.
inline constexpr size_t kLargestSource = size_t{256} << 20;

// The whole content of a file of at most kLargestSource bytes.
std::string read_file(const std::string& path);

// The whole content of a file of at most kLargestSource bytes, held in the
// storage of large arrays (model/path_storage.h): a compiled path file is
// megabytes, and storage in 4 KiB pages costs a page fault for each.
class FileBytes {
 public:
  FileBytes() = default;
  FileBytes(FileBytes&& o) noexcept : data_(o.data_), size_(o.size_), capacity_(o.capacity_) {
    o.data_ = nullptr, o.size_ = o.capacity_ = 0;
  }
  FileBytes& operator=(FileBytes&&) = delete;
  FileBytes(const FileBytes&) = delete;
  ~FileBytes();
  std::string_view view() const { return {data_, size_}; }

 private:
  friend FileBytes read_file_bytes(const std::string& path, size_t largest, const std::string& what);
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// A file larger than `largest` bytes is refused with FileTooLarge ("larger
// than N bytes, " followed by `what`), by its size before reading where it
// has one.
FileBytes read_file_bytes(const std::string& path, size_t largest = kLargestSource,
                          const std::string& what = "too large for a compiled file");

bool file_exists(const std::string& path);

// Creates the directory `dir` and its parents where they are missing; an
// existing directory (or an empty name, the current one) is left as it is.
// Throws FileError when it cannot be made.
void make_directories(const std::string& dir);

// Creates `dir` as make_directories does and replaces the file `file.name`
// in it with `file.bytes`: with write_text_files below, the one writer of the
// texts the program makes (the built-in sources, the crew documents, a new
// scenario). Throws FileError.
void write_text_file(const std::string& dir, const TextFile& file);

// Creates `dir` as make_directories does and replaces the files of `files`
// in it as one FileSet, all or nothing: a failure at any of them leaves every
// earlier file in `dir` as it was. Throws FileError.
void write_text_files(const std::string& dir, const std::vector<TextFile>& files);

// Deletes the file; a missing file is no failure.
void remove_file(const std::string& path);

}  // namespace compactor
