/*
 * Loads the archive library on first use and drives its C interface to list and extract archives.
 * The library's callbacks carry no context, so each call installs an OperationScope. The scope
 * points a thread-local at an Operation holding the wrapper, the progress callback, the password
 * room and any exception raised inside a callback, and it restores the previous pointer when it
 * ends. ListArchive opens a listing, copies the entry names and closes it. ExtractArchiveFiles
 * lists first, fails when listing fails, and otherwise hands every listed name back to the
 * extractor.
 */
#include "media/seven_zip_wrap.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "platform/archive_library.h"

namespace quillset::media {

// Function pointers resolved from the loaded library; EnsureLoaded fills all four before the
// wrapper keeps any of them.
struct SevenZipWrap::Exports {
  ZepOpenListArchive open_list = nullptr;
  ZepCloseListArchive close_list = nullptr;
  ZepGetLastArchiveError last_error = nullptr;
  ZepExtractArchive extract = nullptr;
};

// What the library's callbacks need of the call in progress.
struct SevenZipWrap::Operation {
  SevenZipWrap& wrap;
  const ExtractionProgress* progress;
  size_t password_room;              // the library's buffer holds at least this many bytes
  std::exception_ptr failure;        // raised in a callback, rethrown once the library returns
};

struct Callbacks {
  // The callbacks carry no context argument: they find the operation of their thread here.
  static thread_local SevenZipWrap::Operation* current;

  // Hands over pending_password_ once, cut to password_room - 1 bytes and NUL-terminated, then
  // empties it, so a repeated request in the same call gets 0. No operation on this thread, or no
  // pending password, also gives 0.
  static int32_t Password(char* buffer) {
    if (!current) return 0;
    std::string& pending = current->wrap.pending_password_;
    if (pending.empty()) return 0;
    size_t length = std::min(pending.size(), current->password_room - 1);
    std::memcpy(buffer, pending.data(), length);
    buffer[length] = '\0';
    pending.clear();
    return 1;
  }

  // Gives 1 to continue when there is no operation or no non-empty progress callback; otherwise 1
  // or 0 from the callback's answer. A null name is passed on as an empty string.
  static int32_t Progress(const char* name, int64_t done, int64_t total) {
    if (!current || !current->progress || !*current->progress) return 1;
    try {
      return (*current->progress)(name ? name : "", done, total) ? 1 : 0;
    } catch (...) {
      // The library is C: the exception waits until it returns.
      current->failure = std::current_exception();
      return 0;
    }
  }

  // Answers 1 whatever it is asked.
  static int32_t Second(int32_t, int32_t) { return 1; }

  // Ignores every argument: one fixed code when the wrapper's overwrite_answer_ is set, another
  // when it is not or when no operation runs on this thread.
  static int32_t Overwrite(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {
    return current && current->wrap.overwrite_answer_ ? 4 : 1;
  }
};

thread_local SevenZipWrap::Operation* Callbacks::current = nullptr;

class SevenZipWrap::OperationScope {
 public:
  // The room is the password's length up to its first NUL plus one, but never below
  // ZEP_PASSWORD_BUFFER_MIN. Password copies at most room - 1 bytes plus the terminating NUL.
  OperationScope(SevenZipWrap& wrap, const ExtractionProgress* progress, const std::string& password)
      : operation_{wrap, progress, std::max<size_t>(std::strlen(password.c_str()) + 1, ZEP_PASSWORD_BUFFER_MIN), {}},
        outer_(Callbacks::current) {
    Callbacks::current = &operation_;
  }
  // Restoring the outer pointer instead of clearing it keeps an enclosing scope on the same thread
  // working after an inner one ends.
  ~OperationScope() { Callbacks::current = outer_; }
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;

  // Called after the library returns and inside the caller's try block, so a std::exception from
  // the progress callback ends as error_text.
  void RethrowFailure() const {
    if (operation_.failure) std::rethrow_exception(operation_.failure);
  }

 private:
  Operation operation_;
  Operation* outer_;
};

// Codes without their own text, including unknown ones, fall back to the general failure text.
std::string ListingErrorText(const script::ResourceStrings& texts, int32_t code) {
  switch (code) {
    case ZEP_ERROR_NOT_FOUND:
      return texts.Get(script::kResArchiveNotFound);
    case ZEP_ERROR_ILLEGAL_PATH:
      return texts.Get(script::kResArchiveIllegalPath);
    case ZEP_ERROR_CANNOT_OPEN:
      return texts.Get(script::kResArchiveCannotOpen);
    default:
      return texts.Get(script::kResArchiveGeneralFailure);
  }
}

SevenZipWrap::SevenZipWrap(platform::Libraries& libraries, std::string library_path,
                           const script::ResourceStrings& texts)
    : libraries_(libraries), library_path_(std::move(library_path)), texts_(texts) {}

SevenZipWrap::~SevenZipWrap() = default;

// The library and its exports are stored only after all four symbols resolve, so a failed load
// leaves the wrapper unloaded and the next call tries again.
void SevenZipWrap::EnsureLoaded() {
  if (exports_) return;
  std::string error;
  auto library = libraries_.Load(library_path_, &error);
  if (!library) throw std::runtime_error("The archive library " + library_path_ + " cannot be loaded: " + error);
  auto symbol = [&](const char* name) {
    void* address = library->Symbol(name);
    if (!address) throw std::runtime_error("The archive library " + library_path_ + " lacks " + name);
    return address;
  };
  auto exports = std::make_unique<Exports>();
  exports->open_list = reinterpret_cast<ZepOpenListArchive>(symbol("OpenListArchive"));
  exports->close_list = reinterpret_cast<ZepCloseListArchive>(symbol("CloseListArchive"));
  exports->last_error = reinterpret_cast<ZepGetLastArchiveError>(symbol("GetLastArchiveError"));
  exports->extract = reinterpret_cast<ZepExtractArchive>(symbol("ExtractArchive"));
  library_ = std::move(library);
  exports_ = std::move(exports);
}

bool SevenZipWrap::ListArchive(const std::string& archive, const std::string& password,
                               std::vector<std::string>& names, std::string& error_text) {
  error_text.clear();
  names.clear();
  try {
    EnsureLoaded();
    // Set before the scope so that the Password callback can answer while open_list runs; the
    // password is also passed directly.
    pending_password_ = password;
    OperationScope scope(*this, nullptr, password);
    ZepArchiveEntry* entries = nullptr;
    int32_t count = 0;
    int32_t handle = exports_->open_list(archive.c_str(), 0, &Callbacks::Password, 0, 0, 0, password.c_str(),
                                         &entries, &count);
    // A zero handle means failure, and the library's last error code picks the text.
    if (handle == 0) {
      error_text = ListingErrorText(texts_, exports_->last_error());
      return false;
    }
    // The listing is released even when copying a name fails.
    struct Closer {
      ZepCloseListArchive close;
      int32_t handle;
      ~Closer() { close(handle); }
    } closer{exports_->close_list, handle};
    // A negative count reserves nothing and copies no name. A null entry name is kept as an empty
    // string, so positions stay in archive order.
    names.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i) names.emplace_back(entries[i].name ? entries[i].name : "");
    return true;
  } catch (const std::exception& e) {
    error_text = e.what();
    return false;
  }
}

bool SevenZipWrap::ExtractArchiveFiles(const std::string& archive, const std::string& password,
                                       const std::string& target_folder, bool keep_folders, bool overwrite,
                                       const ExtractionProgress& progress, std::string& error_text) {
  error_text.clear();
  try {
    std::vector<std::string> names;
    if (!ListArchive(archive, password, names, error_text)) return false;
    // One allocation per name, handed over by address; all of them go whatever the outcome.
    std::vector<std::unique_ptr<char[]>> copies;
    std::vector<char*> pointers;
    copies.reserve(names.size());
    pointers.reserve(names.size());
    for (const auto& name : names) {
      copies.push_back(std::make_unique<char[]>(name.size() + 1));
      std::memcpy(copies.back().get(), name.c_str(), name.size() + 1);
      pointers.push_back(copies.back().get());
    }
    // Once copied, the strings are no longer needed; only the owned buffers back the pointers
    // during extraction.
    names.clear();
    TSZW_TARGETFILES target_files{pointers.data(), static_cast<int32_t>(pointers.size())};

    pending_password_ = password;  // the listing may have taken it
    // Read by the Overwrite callback for every collision during this extraction.
    overwrite_answer_ = overwrite;
    OperationScope scope(*this, &progress, password);
    // keep_folders is passed inverted: 0 when folders are kept, 1 otherwise. A nonzero result
    // means success.
    int32_t result = exports_->extract(archive.c_str(), 1, target_folder.c_str(), &target_files, keep_folders ? 0 : 1,
                                       password.c_str(), &Callbacks::Password, &Callbacks::Progress,
                                       &Callbacks::Second, &Callbacks::Overwrite);
    // Rethrown before the result is read, so an exception from a callback takes precedence over
    // the library's own failure code.
    scope.RethrowFailure();
    if (result != 0) return true;
    error_text = "#" + std::to_string(exports_->last_error());
    return false;
  } catch (const std::exception& e) {
    error_text = e.what();
    return false;
  }
}

}  // namespace quillset::media
