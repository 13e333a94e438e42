/*
 * Extracts the requested archive items into a TargetFolder. Extract first builds a plan indexed by
 * archive item that holds each requested item's properties and its checked, split name. One
 * Extraction object then serves the plugin as extract callback, output stream and password source.
 * For each item the plugin calls GetStream, which resets state and prepares a directory, file or
 * link target; then Write; then SetOperationResult, which finishes the item. The first failure
 * code recorded wins over the plugin's own result.
 */
#include "platform/posix/zeplib/extraction.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/posix/zeplib/entry_path.h"

namespace quillset::zeplib {

namespace {

// A link's data is its target; anything longer is no link a file system would hold.
constexpr size_t kLongestLinkTarget = 4096;

// One requested item: its properties and its name split into folder components, checked before
// extraction starts.
struct Planned {
  ItemInfo info;
  std::vector<std::string> path;  // below the target folder
};

// The overwrite callback takes 64-bit values as 32-bit halves: 0x100000002 gives Low 2 and High 1.
uint32_t Low(uint64_t value) { return static_cast<uint32_t>(value); }
uint32_t High(uint64_t value) { return static_cast<uint32_t>(value >> 32); }

// The callback object of one extraction, and the sink of the item being written.
class Extraction final : public IArchiveExtractCallback, public ISequentialOutStream, public PasswordAnswer {
 public:
  Extraction(const Plugin& plugin, TargetFolder& folder, PasswordSource& password,
             const ExtractionRequest& request, std::vector<std::optional<Planned>>& plan)
      : PasswordAnswer(plugin, password), folder_(folder), request_(request), plan_(plan) {}

  // The first failure code recorded, or 0 when there is none.
  int32_t code() const { return code_; }
  // Drops the item in progress, as when the plugin stops in the middle of it.
  void Discard() { file_.reset(); }

  HRESULT QueryInterface(const Guid& iid, void** object) override {
    if (iid == kIidUnknown || iid == kIidArchiveExtractCallback) {
      *object = static_cast<IArchiveExtractCallback*>(this);
    } else if (iid == kIidSequentialOutStream) {
      *object = static_cast<ISequentialOutStream*>(this);
    } else if (iid == kIidCryptoGetTextPassword) {
      *object = static_cast<ICryptoGetTextPassword*>(this);
    } else {
      *object = nullptr;
      return kNoInterface;
    }
    return kOk;
  }
  // We own this object; it outlives the plugin's Extract call.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }

  HRESULT SetTotal(uint64_t total) override {
    total_ = total;
    return kOk;
  }
  HRESULT SetCompleted(const uint64_t* completed) override {
    // A progress callback answering 0 cancels the whole extraction. The name is empty before any
    // item is current.
    if (!request_.progress || !completed) return kOk;
    const char* name = current_ ? current_->info.name.c_str() : "";
    if (request_.progress(name, static_cast<int64_t>(*completed), static_cast<int64_t>(total_)) == 0)
      return Fail(ZEP_ERROR_ABORTED);
    return kOk;
  }

  HRESULT GetStream(uint32_t index, ISequentialOutStream** stream, int32_t ask_mode) override;
  HRESULT PrepareOperation(int32_t) override { return kOk; }
  HRESULT SetOperationResult(int32_t result) override;

  HRESULT Write(const void* data, uint32_t size, uint32_t* processed) override {
    // processed stays 0 unless the whole block was taken, so a failed write reports no bytes.
    if (processed) *processed = 0;
    if (writing_link_) {
      // A link's target is collected here and created only in SetOperationResult. More than 4096
      // bytes in total fails as an unsafe path: 4000 bytes already collected plus a 200-byte block
      // fails.
      if (link_target_.size() + size > kLongestLinkTarget) return Fail(ZEP_ERROR_UNSAFE_PATH);
      link_target_.append(static_cast<const char*>(data), size);
    } else if (!file_ || !file_->Write(data, size)) {
      return Fail(ZEP_ERROR_WRITE);
    }
    if (processed) *processed = size;
    return kOk;
  }

 private:
  // Only the first code is kept, so a later failure that follows from it cannot hide the cause. A
  // cancel answers kAbort, everything else kFail.
  HRESULT Fail(int32_t code) {
    if (code_ == 0) code_ = code;
    return code == ZEP_ERROR_ABORTED ? kAbort : kFail;
  }
  HRESULT FailOn(WriteStatus status) {
    return Fail(status == WriteStatus::kUnsafe ? ZEP_ERROR_UNSAFE_PATH : ZEP_ERROR_WRITE);
  }
  ReplaceQuestion Replace() const {
    // The folder calls this when the target already exists, and it reads the item that is current
    // at that moment. With no overwrite callback the file is replaced; otherwise only the answer 4
    // replaces it.
    return [this](uint64_t existing_size, uint64_t existing_time) {
      if (!request_.overwrite) return true;
      const ItemInfo& item = current_->info;
      return request_.overwrite(Low(existing_size), High(existing_size), Low(existing_time),
                                High(existing_time), Low(item.size), High(item.size), Low(item.filetime),
                                High(item.filetime), static_cast<int32_t>(current_index_), 0) == 4;
    };
  }
  std::vector<std::string> Path() const {
    // Flat extraction writes every item straight into the target folder under the last component
    // of its name.
    return request_.flat ? std::vector<std::string>{current_->path.back()} : current_->path;
  }

  TargetFolder& folder_;
  const ExtractionRequest& request_;
  std::vector<std::optional<Planned>>& plan_;
  uint64_t total_ = 0;
  int32_t code_ = 0;
  const Planned* current_ = nullptr;
  uint32_t current_index_ = 0;
  std::unique_ptr<NewFile> file_;
  bool writing_link_ = false;
  std::string link_target_;
};

HRESULT Extraction::GetStream(uint32_t index, ISequentialOutStream** stream, int32_t ask_mode) {
  *stream = nullptr;
  // Reset first so nothing of the previous item carries over, even when the plugin never reported
  // that item's result.
  file_.reset();
  writing_link_ = false;
  current_ = index < plan_.size() && plan_[index] ? &*plan_[index] : nullptr;
  current_index_ = index;
  // Items outside the request, and calls for testing or skipping, get no stream, so nothing is
  // written for them.
  if (ask_mode != kAskExtract || !current_) return kOk;
  if (current_->info.is_directory) {
    // Directories exist only in the tree form; flat extraction creates none.
    if (request_.flat) return kOk;
    WriteStatus status = folder_.MakeDirectory(current_->path);
    return status == WriteStatus::kOk ? kOk : FailOn(status);
  }
  if (current_->info.IsLink()) {
    // A link gets the stream too, but its data collects in memory as the link's target.
    writing_link_ = true;
    link_target_.clear();
  } else {
    WriteStatus status = folder_.CreateFile(Path(), Replace(), &file_);
    // A declined overwrite leaves *stream null, so the plugin skips the data without an error.
    if (status == WriteStatus::kSkipped) return kOk;
    if (status != WriteStatus::kOk) return FailOn(status);
  }
  *stream = static_cast<ISequentialOutStream*>(this);
  return kOk;
}

HRESULT Extraction::SetOperationResult(int32_t result) {
  if (!current_) return kOk;
  const ItemInfo& item = current_->info;
  // Any failed item drops its open file and fails the extraction.
  if (result != kResultOk) {
    file_.reset();
    // A wrong password never says so: it shows as damaged data of an encrypted item.
    bool password = result == kResultWrongPassword ||
                    (item.encrypted && (result == kResultDataError || result == kResultCrcError));
    // When password_.refused() is true the failure is also reported as CANNOT_OPEN; otherwise it
    // is a data error.
    return Fail(password || password_.refused() ? ZEP_ERROR_CANNOT_OPEN : ZEP_ERROR_DATA);
  }
  if (file_) {
    // Only permission bits are applied: 0777 drops the file type and the setuid, setgid and sticky
    // bits.
    uint32_t mode = item.UnixMode() & 0777;
    bool written = file_->Finish(item.filetime, mode);
    file_.reset();
    if (!written) return Fail(ZEP_ERROR_WRITE);
  } else if (writing_link_) {
    writing_link_ = false;
    auto path = Path();
    // SafeLinkTarget is given the number of folders above the link inside the target: the path a,
    // b, link gives 2.
    auto target = SafeLinkTarget(link_target_, path.size() - 1);
    if (!target) return Fail(ZEP_ERROR_UNSAFE_PATH);
    WriteStatus status = folder_.CreateLink(path, *target, Replace());
    // A link whose replacement was declined counts as done.
    if (status != WriteStatus::kOk && status != WriteStatus::kSkipped) return FailOn(status);
  }
  // item_done follows every item whose result arrives while it is current, declined ones included;
  // answering 0 cancels.
  if (request_.item_done && request_.item_done(static_cast<int32_t>(current_index_),
                                                  static_cast<int32_t>(request_.indices.size())) == 0)
    return Fail(ZEP_ERROR_ABORTED);
  return kOk;
}

}  // namespace

int32_t Extract(Archive& archive, TargetFolder& folder, PasswordSource& password,
                const ExtractionRequest& request) {
  // The plan is indexed by archive item, so GetStream finds a requested item directly and every
  // other slot stays empty.
  std::vector<std::optional<Planned>> plan(archive.count());
  for (uint32_t index : request.indices) {
    ItemInfo info = archive.Item(index);
    auto path = SplitEntryName(info.name);
    // One unsafe name rejects the whole request before anything is written.
    if (!path) return ZEP_ERROR_UNSAFE_PATH;
    plan[index] = Planned{std::move(info), std::move(*path)};
  }
  if (request.indices.empty()) return 0;
  Extraction extraction(archive.plugin(), folder, password, request, plan);
  // The third argument, 0, asks for real extraction, not a test.
  HRESULT result = archive.handler().Extract(request.indices.data(), static_cast<uint32_t>(request.indices.size()),
                                             0, &extraction);
  // Drops a file the plugin left unfinished.
  extraction.Discard();
  // The callback's own code comes first. A plugin failure without one is blamed on the password
  // only when the password was refused.
  if (extraction.code() != 0) return extraction.code();
  if (result == kOk) return 0;
  return password.refused() ? ZEP_ERROR_CANNOT_OPEN : ZEP_ERROR_GENERAL;
}

}  // namespace quillset::zeplib
