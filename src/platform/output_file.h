// Output files that are whole or absent. The bytes go to a new hidden file
// beside the target (".NAME.korvex-partial-XXXXXX", created exclusively),
// which is renamed onto the target only after its last write and its close
// succeeded. Until then the target keeps its older content; a run that
// fails, or is ended by SIGINT, SIGTERM, SIGHUP or SIGPIPE, leaves no
// partial file behind. The rename is atomic on one file system, and the
// data are flushed before it and the folder after it: after a power cut the
// target holds the old bytes or the whole new ones.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace korvex {

class OutputFile {
 public:
  // nullopt when the target names something other than a plain file (a
  // directory, a FIFO, a device) or no temporary can be made beside it. A
  // symlink as the target is replaced by the new file; what it points to is
  // never written. An existing target's owner, group, permission bits and
  // access ACL (or its lack of one: a default ACL the folder gives the new
  // file goes) are kept, the mode whatever the umask, but never
  // set-user-ID or set-group-ID: an output
  // is data, and those bits on it could only make a privileged file of
  // bytes someone else chose (a hard link to a root program in a folder a
  // user may write). Where the process may not give the new file the older
  // one's group, the group bits are those a new file gets. A file whose ACL
  // cannot be read is not replaced, and nothing is made in a folder that is
  // append-only or immutable (the temporary could not go).
  static std::optional<OutputFile> create(std::string_view path, DirectoryCache* cache = nullptr);
  // Why the last create or commit that failed failed.
  static Refusal last_refusal();

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary unless it was committed.
  ~OutputFile();

  File& file() { return file_; }
  // The identity the committed file will have.
  FileId id() const { return file_.id(); }
  // The file now under the target's name, which the commit will replace (a
  // symlink there is itself replaced).
  std::optional<FileId> replaced() const { return replaced_; }
  // Flushes the file, closes it, renames it onto the target and flushes
  // the folder. false when a step fails (last_refusal says why); the
  // temporary is then gone and the target untouched, save where only the
  // folder's flush failed, after the rename. `keep`,
  // when given, receives a handle on the committed file where the system
  // could otherwise give its identity to another file once it is replaced.
  bool commit(std::optional<File>* keep = nullptr);

 private:
  OutputFile(File file, std::string temporary, std::string target, int slot);
  void discard();
  // The temporary is gone or has become the target: nothing to remove.
  void forget_temporary();

  File file_;
  std::string temporary_;
  std::string target_;
  int slot_ = -1;  // in the table of files the signal handler removes
  std::optional<FileId> replaced_;
  DirectoryCache* cache_ = nullptr;  // told of the committed file
  // What the commit gives the new file: the older one's permission bits
  // (POSIX) or attributes (Windows).
  std::optional<unsigned> mode_;
  // The older file's owner and group (POSIX), which the new file takes
  // where the process may give them.
  struct Owner {
    unsigned user = 0;
    unsigned group = 0;
  };
  std::optional<Owner> owner_;
  // The older file's access ACL as the system stores it (POSIX), empty
  // when it has none.
  std::string access_acl_;
};

// Makes SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXCPU, SIGUSR1,
// SIGUSR2 and SIGALRM remove the temporaries in flight and then end the run
// as the signal would. Signals ignored at start stay ignored. SIGXFSZ is
// ignored, so that a file that outgrows the size limit fails its write.
void remove_partial_outputs_on_signals();

// Opens descriptors 0 to 2 on /dev/null where they are closed, so that no
// file the run opens can take their place. true when standard output was
// one of them.
bool ensure_standard_descriptors();

}  // namespace korvex
